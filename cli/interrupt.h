#pragma once
// Ctrl-C while vxconvert converts: the first asks the running conversion to stop, the second
// ends the process at once.

namespace vxconvert {

// Installs the handler for SIGINT. The handler only notes the signal; the main loop passes it on
// to the batch's cancellation flag.
void catch_interrupts();

// Whether a SIGINT has arrived since catch_interrupts().
bool interrupted();

}  // namespace vxconvert
