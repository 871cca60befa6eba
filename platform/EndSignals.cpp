#include "platform/EndSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t caught = 0;
// The wake pipe; the handler reads only the write end.
int wakeRead = -1;
std::atomic<int> wakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the write end");

extern "C" void recordEndSignal(int signal)
{
    caught = signal;
    const int fd = wakeWrite.load(std::memory_order_relaxed);
    if (fd < 0) return;
    const int saved = errno;
    const char byte = 1;
    // A full pipe already wakes its reader: a failed write loses nothing.
    const ssize_t written = write(fd, &byte, 1);
    (void)written;
    errno = saved;
}

void makeWakePipe()
{
    if (wakeRead >= 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeRead = fds[0];
    wakeWrite.store(fds[1]);
}

} // namespace

void CatchEndSignals()
{
    makeWakePipe();
    struct sigaction action = {};
    action.sa_handler = recordEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits start again: the frame loop sees the flag at its next
    // frame, a toolkit waiting for input wakes on the pipe. The handler serves
    // one request: a second one (the program did not get to the first) ends
    // the process as the system would.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int EndSignalCaught() { return caught; }

void ForgetEndSignal()
{
    caught = 0;
    DrainEndSignalWake();
}

int EndSignalWakeDescriptor()
{
    makeWakePipe();
    return wakeRead;
}

void DrainEndSignalWake()
{
    if (wakeRead < 0) return;
    char bytes[64];
    while (read(wakeRead, bytes, sizeof bytes) > 0) {
    }
}
