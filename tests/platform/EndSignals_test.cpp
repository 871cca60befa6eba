#include "platform/EndSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

namespace {

// Each signal that asks the program to end is recorded, not obeyed: the
// process goes on until its frame loop has asked. The handler serves one
// request of each kind; a second one would end the process as the system does.
TEST(EndSignals, TermAndHangUpAreRecordedOnceAndTheProcessGoesOn)
{
    CatchEndSignals();
    EXPECT_EQ(EndSignalCaught(), 0);
    for (int signal : {SIGTERM, SIGHUP}) {
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(EndSignalCaught(), signal);
        ForgetEndSignal();
        EXPECT_EQ(EndSignalCaught(), 0);
        struct sigaction now = {};
        ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
    // Other signals are left as they were.
    std::signal(SIGUSR1, SIG_IGN);
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    EXPECT_EQ(EndSignalCaught(), 0);
    std::signal(SIGUSR1, SIG_DFL);
}

bool readable(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// A toolkit waiting for input wakes on the signal: the wake descriptor turns
// readable with it, and empty again when drained; the signal stays recorded
// until it is forgotten.
TEST(EndSignals, TheWakeDescriptorTurnsReadableWithTheSignal)
{
    CatchEndSignals();
    const int fd = EndSignalWakeDescriptor();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(EndSignalWakeDescriptor(), fd);
    EXPECT_FALSE(readable(fd));
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_TRUE(readable(fd));
    DrainEndSignalWake();
    EXPECT_FALSE(readable(fd));
    EXPECT_EQ(EndSignalCaught(), SIGHUP);
    ForgetEndSignal();

    CatchEndSignals();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ForgetEndSignal();
    EXPECT_FALSE(readable(fd));
    EXPECT_EQ(EndSignalCaught(), 0);
    std::signal(SIGHUP, SIG_DFL);
}

} // namespace
