/*
 * Tests of the debug log. DebugLog writes each line to stdout as plain text and appends it to the
 * current TLog's memory with a time stamp and CRLF. While debugOn is set, the debug file is kept
 * equal to the memory log. Further tests cover the limits on memory and file size, the console
 * callback for lines ending in "!", image errors queued for logging first, and claimFile choosing
 * between debug.txt and a per-copy file. LogFixture makes its log the current one, so that
 * DebugLog reaches it.
 */
#include "platform/DebugLog.h"

#include "tests/support/Scratch.h"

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
    // DebugLog returns 0 when it logs.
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
    // While debugOn is 0, the old file is left as it was.
    DebugLog("off");
    EXPECT_EQ(FileText(log.debugFile), "previous run, much longer than the new log\r\n"); // not touched
    log.debugOn = 1;
    DebugLog("on é");
    // Once debug is on, the file is replaced by the whole memory log, including the earlier "off"
    // line. The é is written as the UTF-8 bytes C3 A9. The three lines are "off", "on é" and
    // "again".
    EXPECT_EQ(FileText(log.debugFile), log.debugData); // the whole log, the old file emptied
    EXPECT_NE(FileText(log.debugFile).find("on \xc3\xa9\r\n"), std::string::npos);
    DebugLog("again");
    EXPECT_EQ(FileText(log.debugFile), log.debugData);
    EXPECT_EQ(std::count(log.debugData.begin(), log.debugData.end(), '\n'), 3);

    // A missing folder prints "Can't create debug file!" before the line on stdout, and the line
    // still reaches memory.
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
    // The 3001 lines are the one logged before debug was on plus the 3000 in the loop.
    EXPECT_EQ(std::count(log.debugData.begin(), log.debugData.end(), '\n'), 3001);

    // After a change of file name, and after the owner empties the memory log, the file again
    // equals the log.
    log.debugFile = dir + "/other.txt";
    DebugLog("moved");
    EXPECT_EQ(FileText(log.debugFile), log.debugData);
    log.debugData.clear();
    DebugLog("after clearing");
    EXPECT_EQ(FileText(log.debugFile), log.debugData);
    ::testing::internal::GetCapturedStdout();
}

// A run that logs without end keeps the newest lines in memory, cut at line
// starts, and counts what it dropped.
TEST_F(DebugLogTest, MemoryKeepsTheNewestEightMebibytes)
{
    EXPECT_EQ(log.memoryLimit, size_t(8) << 20);
    const std::string filler(1000, 'x');
    size_t logged = 0, lines = 0;
    // Each line is about 1010 bytes with CRLF, so 10000 lines make about 10 MB against the limit
    // of 8388608 bytes.
    for (int i = 0; i < 10000; ++i) {   // about 10 MB
        log.debugPrint("line " + std::to_string(i) + " " + filler, 1, 0);
        logged += ("line " + std::to_string(i) + " " + filler).size() + 2;
        ++lines;
        ASSERT_LE(log.debugData.size(), log.memoryLimit) << i;
    }
    EXPECT_GE(log.debugData.size(), (size_t(7) << 20));
    EXPECT_EQ(log.debugData.substr(log.debugData.size() - 3), "x\r\n");
    EXPECT_EQ(log.debugData.rfind("line 9999 "), log.debugData.size() - filler.size() - 12);
    EXPECT_EQ(log.debugData.rfind("line ", 0), 0u);   // a whole line first
    // Each logged line counts its text plus 2 bytes of CRLF, so kept and dropped bytes add up to
    // all that was logged.
    EXPECT_EQ(log.droppedBytes + log.debugData.size(), logged);
    EXPECT_EQ(log.droppedLines + size_t(std::count(log.debugData.begin(), log.debugData.end(), '\n')), lines);
}

TEST_F(DebugLogTest, ALineLongerThanTheLimitKeepsItsEnd)
{
    // With a 1024-byte limit, "short\r\n" (7 bytes) is dropped whole. Only the tail of the
    // 2005-byte long line is kept, starting on the lead byte 0xC3 of a character.
    log.memoryLimit = 1024;
    log.debugPrint("short", 1, 0);
    std::string longLine;
    for (int i = 0; i < 1000; ++i) longLine += "\xc3\xa9";   // 2000 bytes of é
    log.debugPrint(longLine + "end", 1, 0);
    ASSERT_LE(log.debugData.size(), 1024u);
    EXPECT_EQ(log.debugData.substr(log.debugData.size() - 5), "end\r\n");
    EXPECT_EQ(static_cast<unsigned char>(log.debugData[0]), 0xc3u);   // not inside a character
    EXPECT_EQ(log.droppedLines, 1u);
    EXPECT_EQ(log.droppedBytes + log.debugData.size(), 7 + longLine.size() + 5);
}

// debug.txt takes whole lines up to its limit, then one closing line, and
// nothing after it; another file starts anew.
TEST_F(DebugLogTest, DebugFileStopsAtItsLimitWithALastLine)
{
    const std::string dir = ScratchDir();
    log.debugFile = dir + "/debug.txt";
    log.debugOn = 1;
    // Each line is about 58 bytes, so about 70 lines fit in 4096. The closing line gives the limit
    // in whole MiB, so 4096 bytes shows as 0 MiB.
    log.fileLimit = 4096;
    std::string written;
    for (int i = 0; i < 100; ++i) {
        const std::string line = "line " + std::to_string(i) + " " + std::string(50, 'y');
        log.debugPrint(line, 1, 0);
        written += line + "\r\n";
    }
    const std::string file = FileText(log.debugFile);
    EXPECT_LE(file.size(), 4096u);
    EXPECT_GT(file.size(), 4096u - 200);
    // The search starts 3 bytes before the end to skip the final CRLF. It finds the end of the
    // line before the closing line, which splits the head from the closing line.
    const size_t last = file.rfind("\r\n", file.size() - 3);
    ASSERT_NE(last, std::string::npos);
    const std::string head = file.substr(0, last + 2), closing = file.substr(last + 2);
    EXPECT_EQ(written.compare(0, head.size(), head), 0);   // whole lines, in order
    EXPECT_TRUE(std::regex_match(closing, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]: .*debug\\.txt reached its limit "
                                                     "of 0 MiB; later lines are not written to it\r\n")))
        << closing;
    log.debugPrint("after the limit", 1, 0);
    EXPECT_EQ(FileText(log.debugFile), file);
    // The file limit does not affect memory, which keeps every line.
    EXPECT_EQ(log.debugData, written + "after the limit\r\n");   // memory goes on

    // A new file name starts a fresh file with only the lines logged after it.
    log.debugFile = dir + "/other.txt";
    log.debugData.clear();
    log.debugPrint("new file", 1, 0);
    EXPECT_EQ(FileText(log.debugFile), "new file\r\n");
}

TEST_F(DebugLogTest, DebugFileLimitIsSixtyFourMebibytes)
{
    const std::string dir = ScratchDir();
    log.debugFile = dir + "/debug.txt";
    log.debugOn = 1;
    EXPECT_EQ(log.fileLimit, size_t(64) << 20);
    // Memory is limited to 2 MiB so that 70 MiB of lines are not all held.
    log.memoryLimit = size_t(2) << 20;   // only the file is looked at here
    const std::string chunk((size_t(1) << 20) - 16, 'z');
    // Each chunk is 1 MiB less 16 bytes, so the file stops within two chunks of 64 MiB, with the
    // closing line in its last 200 bytes.
    for (int i = 0; i < 70; ++i) log.debugPrint(chunk, 1, 0);   // about 70 MiB
    const std::string file = FileText(log.debugFile);
    EXPECT_LE(file.size(), size_t(64) << 20);
    EXPECT_GT(file.size(), (size_t(64) << 20) - 2 * chunk.size());
    EXPECT_NE(file.find("reached its limit of 64 MiB", file.size() - 200), std::string::npos);
    // The file of about 64 MiB is removed from the scratch folder.
    DeleteFile(log.debugFile);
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
    // The queue is exchanged for an empty one on its first take. So only the first DebugLog call
    // gets the two paths, each logged as two lines ahead of its own text, and both calls take from
    // the queue.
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
    // With its third argument 1, debugPrint does not take queued errors.
    log.debugPrint("no flush", 1, 1);
    EXPECT_EQ(takes, 2);
}

TEST(DebugLog, WithoutALogPrintsTheErrorLineAndTheText)
{
    SetCurrentLog(nullptr);
    ::testing::internal::CaptureStdout();
    // Without a current log, the error line and the text are printed, and 0 is still returned.
    EXPECT_EQ(DebugLog("early"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "***Error*** Can't find current app!\nearly\n");
}

} // namespace

namespace {

// The log file of a copy of the program while others run from the same folder.
TEST(DebugLogFile, OnlyTheCopyHoldingTheLogLockUsesDebugTxt)
{
    // The first copy's claimFile returns 1, moves the previous debug.txt to _debug.txt and uses
    // debug.txt. While it holds the lock, other copies get 0 and a file named by their tag, or by
    // the process id when untagged. Once its fileLock is released, the next copy claims debug.txt
    // again and moves the first copy's log aside.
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
