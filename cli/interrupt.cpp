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
    // The handler runs once; the default action is back in place for the second signal. No
    // SA_RESTART: an open that waits for a FIFO's other end returns, and the wait sees the flag.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A parent may start us with the signals blocked; held back they would never cancel, and one
    // that came before the handler was in place is taken now.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

bool interrupted() { return interrupt_seen.load(); }

}  // namespace vxconvert
