#include "cli/interrupt.h"

#include <atomic>
#include <csignal>

namespace vxconvert {

namespace {

std::atomic<bool> interrupt_seen{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void note_interrupt(int) { interrupt_seen.store(true); }

}  // namespace

void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    // The handler runs once; the default action is back in place for the second Ctrl-C.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

bool interrupted() { return interrupt_seen.load(); }

}  // namespace vxconvert
