#include "platform/EndSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void recordEndSignal(int signal) { caught = signal; }

} // namespace

void CatchEndSignals()
{
    struct sigaction action = {};
    action.sa_handler = recordEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits start again: the frame loop sees the flag at its next
    // frame. The handler serves one request: a second one (the program did
    // not get to the first, say behind a system dialog) ends the process as
    // the system would.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int EndSignalCaught() { return caught; }

void ForgetEndSignal() { caught = 0; }
