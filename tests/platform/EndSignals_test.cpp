#include "platform/EndSignals.h"

#include <gtest/gtest.h>

#include <csignal>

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

} // namespace
