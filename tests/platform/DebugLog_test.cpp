#include "platform/DebugLog.h"

#include "Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <utility>
#include <unistd.h>

namespace {

// Installs a log for one test and removes it again.
struct LogFixture : ::testing::Test {
    TLog log;
    void SetUp() override { SetCurrentLog(&log); }
    void TearDown() override { SetCurrentLog(nullptr); }
};

using DebugLogTest = LogFixture;

TEST_F(DebugLogTest, TimeStampedLineInMemoryAndTheTextAloneOnStdout)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(DebugLog("first line"), 0);
    DebugLog("second");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "first line\nsecond\n");
    EXPECT_TRUE(std::regex_match(log.debugData,
                                 std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]: first line\r\n"
                                            "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]: second\r\n")))
        << log.debugData;
    log.debugPrint("> echo", 0, 0);
    EXPECT_EQ(log.debugData.substr(log.debugData.size() - 8), "> echo\r\n");
}

TEST_F(DebugLogTest, DebugFileHoldsTheWholeLogInUtf8OnlyWhenDebugIsOn)
{
    std::string dir = ScratchDir();
    log.debugFile = dir + "/debug.txt";
    {
        TStreamPtr s = WriteStream(log.debugFile);
        s->WriteLine("previous run, much longer than the new log");
    }
    ::testing::internal::CaptureStdout();
    DebugLog("off");
    EXPECT_EQ(FileText(log.debugFile), "previous run, much longer than the new log\r\n"); // not touched
    log.debugOn = 1;
    DebugLog("on é");
    EXPECT_EQ(FileText(log.debugFile), log.debugData); // the whole log, the old file emptied
    EXPECT_NE(FileText(log.debugFile).find("on \xc3\xa9\r\n"), std::string::npos);
    DebugLog("again");
    EXPECT_EQ(FileText(log.debugFile), log.debugData);
    EXPECT_EQ(std::count(log.debugData.begin(), log.debugData.end(), '\n'), 3);

    log.debugFile = dir + "/missing/debug.txt";
    DebugLog("lost");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Can't create debug file!\nlost\n"), std::string::npos) << out;
    EXPECT_NE(log.debugData.find(": lost\r\n"), std::string::npos); // logging goes on
}

// Lines are appended one by one; the file stays equal to the log, also when
// the log file changes and when the log was emptied by its owner.
TEST_F(DebugLogTest, DebugFileEqualsTheLogAfterManyLines)
{
    const std::string dir = ScratchDir();
    log.debugFile = dir + "/debug.txt";
    ::testing::internal::CaptureStdout();
    DebugLog("before debug was switched on");
    log.debugOn = 1;
    for (int i = 0; i < 3000; ++i) {
        if (i % 3 == 0) log.debugPrint(">echo " + std::to_string(i), 0, 0);
        else DebugLog("line " + std::to_string(i) + (i % 7 == 0 ? " \xe2\x82\xac!" : ""));
    }
    EXPECT_EQ(FileText(log.debugFile), log.debugData);
    EXPECT_EQ(std::count(log.debugData.begin(), log.debugData.end(), '\n'), 3001);

    log.debugFile = dir + "/other.txt";
    DebugLog("moved");
    EXPECT_EQ(FileText(log.debugFile), log.debugData);
    log.debugData.clear();
    DebugLog("after clearing");
    EXPECT_EQ(FileText(log.debugFile), log.debugData);
    ::testing::internal::GetCapturedStdout();
}

TEST_F(DebugLogTest, ConsoleOpensOnlyForALineEndingWithExclamationMark)
{
    int opened = 0, changed = 0;
    log.onShowConsole = [&] { ++opened; };
    log.onContentChanged = [&] { ++changed; };
    ::testing::internal::CaptureStdout();
    struct Case {
        const char* text;
        int opens;
    } cases[] = {{"Error!", 1}, {"!", 1}, {"no", 0}, {"! not at the end", 0}, {"Error! ", 0}, {"", 0}};
    for (const Case& c : cases) {
        int before = opened;
        DebugLog(c.text);
        EXPECT_EQ(opened - before, c.opens) << c.text;
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(changed, int(std::size(cases)));
}

TEST_F(DebugLogTest, QueuedImageErrorsAreLoggedFirst)
{
    std::vector<std::string> queue = {"res/a.png", "res/b.png"};
    int takes = 0;
    log.takeQueuedErrors = [&] {
        ++takes;
        return std::exchange(queue, {});
    };
    ::testing::internal::CaptureStdout();
    DebugLog("next line");
    DebugLog("after");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "next line\nafter\n"); // queued lines reach the log, not stdout
    std::regex line("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]: ([^\r]*)\r\n");
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(log.debugData.begin(), log.debugData.end(), line); it != std::sregex_iterator();
         ++it)
        texts.push_back((*it)[1]);
    EXPECT_EQ(texts, (std::vector<std::string>{"TPics Error: res/a.png", "  ..it could be helpful to repair your system.",
                                               "TPics Error: res/b.png", "  ..it could be helpful to repair your system.",
                                               "next line", "after"}));
    EXPECT_EQ(takes, 2);
    log.debugPrint("no flush", 1, 1);
    EXPECT_EQ(takes, 2);
}

TEST(DebugLog, WithoutALogPrintsTheErrorLineAndTheText)
{
    SetCurrentLog(nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(DebugLog("early"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "***Error*** Can't find current app!\nearly\n");
}

} // namespace

namespace {

// The log file of a copy of the program while others run from the same folder.
TEST(DebugLogFile, OnlyTheCopyHoldingTheLogLockUsesDebugTxt)
{
    const std::string dir = ScratchDir() + "/";
    {
        TStreamPtr s = WriteStream(dir + "debug.txt");
        s->WriteString("run before");
    }
    ::testing::internal::CaptureStdout();
    // The first copy: the previous run's log goes aside, this run's to debug.txt.
    TLog first;
    first.debugOn = 1;
    EXPECT_EQ(first.claimFile("1", dir), 1);
    EXPECT_EQ(first.debugFile, dir + "debug.txt");
    EXPECT_EQ(FileText(dir + "_debug.txt"), "run before");
    first.debugPrint("first copy", 1, 0);

    // A second copy while the first runs: its own file; debug.txt and _debug.txt stay.
    {
        TLog second;
        second.debugOn = 1;
        EXPECT_EQ(second.claimFile("2", dir), 0);
        EXPECT_EQ(second.debugFile, dir + "debug-2.txt");
        second.debugPrint("second copy", 1, 0);
        EXPECT_EQ(FileText(dir + "debug-2.txt"), "second copy\r\n");
        EXPECT_EQ(FileText(dir + "debug.txt"), "first copy\r\n");
        EXPECT_EQ(FileText(dir + "_debug.txt"), "run before");
        TLog untagged;
        EXPECT_EQ(untagged.claimFile("", dir), 0);
        EXPECT_EQ(untagged.debugFile, dir + "debug-p" + std::to_string(getpid()) + ".txt");
    }

    // Once the first copy's log has ended, the next copy owns debug.txt again.
    first.fileLock.reset();
    TLog third;
    EXPECT_EQ(third.claimFile("3", dir), 1);
    EXPECT_EQ(third.debugFile, dir + "debug.txt");
    EXPECT_EQ(FileText(dir + "_debug.txt"), "first copy\r\n");
    ::testing::internal::GetCapturedStdout();
}

} // namespace
