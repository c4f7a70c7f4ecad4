#pragma once
// Ctrl-C (SIGINT) or SIGTERM while vxconvert runs: the first asks the running conversions to stop,
// a second of the same signal ends the process at once.

namespace vxconvert {

// Installs the handlers and unblocks both signals. Called first thing in main, so that no moment
// of the run is left where the signal would end the process before anything could clean up.
void catch_interrupts();

// Whether SIGINT or SIGTERM has arrived since catch_interrupts().
bool interrupted();

}  // namespace vxconvert
