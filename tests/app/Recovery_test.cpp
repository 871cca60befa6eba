// Crash recovery on a bare application in a scratch folder: which snapshots
// of crashed copies are offered, the tabs they open, and what is left on disk.
#include "app/App.h"
#include "app/Recovery.h"
#include "circuit/BoardEngine.h"
#include "circuit/HistoryFolder.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TextHelpers.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "tools/TextBoardEngine.h"
#include "tests/support/AppRig.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Each test plays several copies of the program (the rig's copies), in a
// scratch folder.
class Recovery : public AppRig {
protected:
    // No to questions without a queued answer.
    Recovery() : AppRig({.makeApp = false, .scratch = TScratchUse::workingFolder, .proceedAnswer = 0}) {}
    // A copy of the program: a bare application with its own history folder.
    TApp* start()
    {
        TApp* a = startCopy();
        EXPECT_EQ(a->ownHistory.claim(), 1);
        return a;
    }
    // The copy ends without cleaning up: its snapshots stay in its folder.
    void crash(TApp* a) { endCopy(a); }
    // A snapshot whose board is known by its background's red part.
    static void snapshot(const std::string& path, int red)
    {
        auto b = TBoardEngine::Create(LuaScriptedTypes());
        b->setBackgroundColor(red, 1, 2);
        ASSERT_EQ(b->writeToFile(path, 0), 1);
        b->Destroy();
    }
    // A script tab's snapshot: the caret and anchor, then the text.
    static void scriptSnapshot(const std::string& path, std::array<int, 4> pos, const std::string& text)
    {
        TBank bytes;
        for (int v : pos)
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        bytes.insert(bytes.end(), text.begin(), text.end());
        ASSERT_TRUE(AtomicWriteFile(path, bytes));
    }
    static std::vector<int> tabReds(const TApp& a)
    {
        std::vector<int> out;
        for (const auto& b : a.tabBoards) out.push_back(b->backgroundR);
        return out;
    }
    std::vector<std::string> recoveredFolders() const
    {
        std::vector<std::string> out;
        for (const auto& n : ListDir("history"))
            if (n.rfind("recovered-", 0) == 0) out.push_back("history/" + n);
        return out;
    }
};

struct TRecoveryCase {
    const char* what;
    std::vector<std::pair<std::string, int>> files;   // name in history/1 (red -1: not a board)
    int answer;
    bool asked;
    std::vector<int> tabs;
    int notices;
};

} // namespace

TEST(RecoveryNames, NewestOfEachBoardInTextOrderOfTheBoardNumber)
{
    EXPECT_EQ(newestSnapshots({"1_5000_set wire.tmp", "1_7000_add caption.tmp", "2_100_build device.tmp"}),
              (std::vector<std::string>{"1_7000_add caption.tmp", "2_100_build device.tmp"}));
    EXPECT_EQ(newestSnapshots({"2_1_a.tmp", "10_1_b.tmp"}), (std::vector<std::string>{"10_1_b.tmp", "2_1_a.tmp"}));
    // Not a number counts as 0; the first met stays on a tie.
    EXPECT_EQ(newestSnapshots({"1_abc_x.tmp", "1_0_y.tmp"}), (std::vector<std::string>{"1_abc_x.tmp"}));
    // Times beyond 32 bits (wall-clock milliseconds) compare as numbers.
    EXPECT_EQ(newestSnapshots({"1_1765000000000_new.tmp", "1_2147483647_old.tmp", "1_5000_older.tmp"}),
              (std::vector<std::string>{"1_1765000000000_new.tmp"}));
    EXPECT_TRUE(newestSnapshots({}).empty());
    // Script tabs are owners of their own, after the boards, newest each.
    EXPECT_EQ(newestSnapshots({"lua_3_100_textarea edit.tmp", "lua_3_200_current state.tmp", "lua_12_5_x.tmp",
                               "3_50_set wire.tmp"}),
              (std::vector<std::string>{"3_50_set wire.tmp", "lua_12_5_x.tmp", "lua_3_200_current state.tmp"}));
    EXPECT_EQ(snapshotOwner("lua_3_100_x.tmp"), "lua_3");
    EXPECT_EQ(snapshotOwner("3_100_x.tmp"), "3");
}

// A note beside a script tab's snapshots names the file it belongs to; a
// note that names no usable path is left aside with a log line.
TEST(RecoveryNotes, TheNotedFileOfAScriptTab)
{
    const std::string dir = ScratchDir();
    TLog log;
    SetCurrentLog(&log);
    const struct {
        const char* what;
        std::string note;   // "-": no note
        std::string file;
    } cases[] = {
        {"no note", "-", ""},
        {"an absolute path", "/home/u/scripts/my xor.lua", "/home/u/scripts/my xor.lua"},
        {"Latin-1 letters", "/home/u/\xe4.lua", "/home/u/\xe4.lua"},
        {"a relative path", "scripts/a.lua", ""},
        {"a line break", "/a.lua\n/b.lua", ""},
        {"empty", "", ""},
        {"too long", "/" + std::string(5000, 'a'), ""},
    };
    for (const auto& c : cases) {
        DeleteFile(dir + "/lua_7.name");
        if (c.note != "-") {
            ASSERT_TRUE(AtomicWriteFile(dir + "/lua_7.name", TBank(c.note.begin(), c.note.end())));
        }
        log.debugData.clear();
        EXPECT_EQ(notedScriptFile(dir, "lua_7_100_current state.tmp"), c.file) << c.what;
        const bool refused = c.note != "-" && c.file.empty();
        EXPECT_EQ(log.debugData.find("names no usable file") != std::string::npos, refused) << c.what;
    }
    SetCurrentLog(nullptr);
}

TEST_F(Recovery, TheTableOfHistoryContents)
{
    const TRecoveryCase cases[] = {
        {"only a script tab's snapshot, too short to read", {{"lua_3_10_textarea edit.tmp", -1}}, 1, true, {}, 1},
        {"newest of board 1, then board 2",
         {{"1_5000_set wire.tmp", 10}, {"1_7000_add caption.tmp", 20}, {"2_100_build device.tmp", 30}},
         1, true, {20, 30}, 0},
        {"board 10 before board 2", {{"2_5_a.tmp", 50}, {"10_5_b.tmp", 40}}, 1, true, {40, 50}, 0},
        {"no number counts as 0, the first met stays", {{"1_abc_x.tmp", 60}, {"1_0_y.tmp", 70}}, 1, true, {70}, 0},
        {"64-bit times", {{"1_1765000000000_x.tmp", 80}, {"1_4294967297_y.tmp", 90}}, 1, true, {80}, 0},
        {"the extension is case-sensitive", {{"1_5_x.TMP", 10}}, 1, false, {}, 0},
        {"the temporary files of writes a crash cut short are no boards",
         {{"1_5000_set wire.tmp", 10}, {".1_6000_add caption.tmp.1a2b3c4d.tmp", -1}, {".lua_2.name.0badf00d.tmp", -1}},
         1, true, {10}, 0},
        {"nothing but such a file asks nothing", {{".2_100_a.tmp.0badf00d.tmp", -1}}, 1, false, {}, 0},
        {"answer no", {{"1_5000_set wire.tmp", 10}, {"2_100_build device.tmp", 30}}, 0, true, {}, 0},
        {"an unreadable snapshot among three", {{"1_100_a.tmp", 10}, {"2_100_b.tmp", -1}, {"3_100_c.tmp", 30}},
         1, true, {10, 30}, 1},
    };
    for (const auto& c : cases) {
        DeleteDir("history", true);
        DeleteFile("last.hist");
        ASSERT_TRUE(CreateDir("history/1", true));
        for (const auto& [name, red] : c.files) {
            if (red < 0) ASSERT_TRUE(AtomicWriteFile("history/1/" + name, TBank{9, 9, 9}));
            else snapshot("history/1/" + name, red);
        }
        *dialogs = TFakeDialogs(0, 0);
        dialogs->answers = {c.answer};
        log.debugData.clear();
        TApp* a = start();
        EXPECT_EQ(a->lookForLoosenFiles(), c.asked && c.answer == 1 ? 1 : 0) << c.what;
        EXPECT_EQ(dialogs->questions.size(), c.asked ? 1u : 0u) << c.what;
        EXPECT_EQ(tabReds(*a), c.tabs) << c.what;
        EXPECT_EQ(int(dialogs->notices.size()), c.notices) << c.what;
        for (int i = 0; i < a->tabCount(); ++i) {
            EXPECT_EQ(a->tabBoards[size_t(i)]->isChanged(), 1) << c.what;
            EXPECT_EQ(a->tabFileNames[size_t(i)], "") << c.what;
        }
        EXPECT_TRUE(a->_getLastOpenedFiles().empty()) << c.what;
        // Nothing is lost: the files are where they were, or, once restored,
        // in a folder no later start offers.
        const bool moved = c.asked && c.answer == 1;
        const auto recovered = recoveredFolders();
        ASSERT_EQ(recovered.size(), moved ? 1u : 0u) << c.what;
        const std::string now = moved ? recovered[0] + "/1" : "history/1";
        for (const auto& f : c.files) EXPECT_TRUE(FileExists(now + "/" + f.first)) << c.what << " " << f.first;
        EXPECT_EQ(DirExists("history/1"), !moved) << c.what;
        // Each snapshot that did not open is named in the log with where it lies now.
        const std::string said = "; the file is kept as '";
        int unreadable = 0;
        for (size_t at = log.debugData.find(said); at != std::string::npos; at = log.debugData.find(said, at + 1)) {
            ++unreadable;
            const size_t from = at + said.size();
            const std::string kept = log.debugData.substr(from, log.debugData.find('\'', from) - from);
            EXPECT_TRUE(FileExists(kept)) << c.what << " " << kept;
            EXPECT_EQ(kept.rfind(now + "/", 0), 0u) << c.what << " " << kept;
        }
        EXPECT_EQ(unreadable, c.notices) << c.what;
        crash(a);
    }
}

// Script tabs come back beside the boards: the newest snapshot of each, its
// text and caret, unsaved, with the noted file name (Save writes there) or
// without one; each writes its state into this copy's own folder at once.
TEST_F(Recovery, ScriptTabsComeBackWithTextCaretAndName)
{
    ASSERT_TRUE(CreateDir("history/1", true));
    scriptSnapshot("history/1/lua_3_100_textarea edit.tmp", {0, 0, -1, -1}, "old\r\n");
    scriptSnapshot("history/1/lua_3_200_current state.tmp", {1, 1, -1, -1}, "a\r\nb\r\n");
    const std::string file = dir + "/mine.lua";
    ASSERT_TRUE(AtomicWriteFile("history/1/lua_3.name", TBank(file.begin(), file.end())));
    scriptSnapshot("history/1/lua_5_50_textarea edit.tmp", {0, 0, -1, -1}, "five\r\n");
    snapshot("history/1/2_100_set wire.tmp", 20);

    TApp* a = start();
    dialogs->answers = {1};
    ASSERT_EQ(a->lookForLoosenFiles(), 1);
    EXPECT_EQ(dialogs->questions.size(), 1u);
    ASSERT_EQ(a->tabCount(), 3);
    EXPECT_EQ(a->tabBoards[0]->_filetype, 0);
    EXPECT_EQ(a->tabBoards[0]->backgroundR, 20);
    auto named = std::dynamic_pointer_cast<TTextBoardEngine>(a->tabBoards[1]);
    auto unnamed = std::dynamic_pointer_cast<TTextBoardEngine>(a->tabBoards[2]);
    ASSERT_TRUE(named && unnamed);
    EXPECT_EQ(named->editor->getArrText(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(named->editor->textarea->pos1, (TTextPos{1, 1}));
    EXPECT_EQ(a->tabFileNames[1], file);
    EXPECT_EQ(named->filename, file);
    EXPECT_EQ(unnamed->editor->getArrText(), (std::vector<std::string>{"five"}));
    EXPECT_EQ(a->tabFileNames[2], "");
    for (const auto& b : a->tabBoards) EXPECT_EQ(b->isChanged(), 1);
    EXPECT_TRUE(a->_getLastOpenedFiles().empty());
    EXPECT_FALSE(FileExists(file));   // nothing is written before the user saves

    // This copy's own folder holds each tab's state, the name noted again.
    const std::string own = TBoardEngine::getHistoryDir();
    EXPECT_EQ(notedScriptFile(own, "lua_" + std::to_string(named->tempID) + "_1_x.tmp"), file);
    EXPECT_FALSE(FileExists(unnamed->fileNameNotePath()));
    int states = 0;
    for (const auto& n : ListDir(own)) states += EndsWith(n, "_current state.tmp") ? 1 : 0;
    EXPECT_EQ(states, 3);
    ASSERT_EQ(recoveredFolders().size(), 1u);
    EXPECT_TRUE(FileExists(recoveredFolders()[0] + "/1/lua_3.name"));

    // Save writes the restored text where the script was meant to go.
    a->setNewBoard(1, 0, 1);
    a->menSave("");
    TBank saved;
    ASSERT_TRUE(LoadBank(file, saved));
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "a\r\nb\r\n");
    EXPECT_EQ(dialogs->fileRequests, 0);
}

TEST_F(Recovery, NoHistoryFolderAsksNothing)
{
    TApp* a = startCopy();
    EXPECT_EQ(a->lookForLoosenFiles(), 0);
    EXPECT_TRUE(dialogs->questions.empty());
    EXPECT_FALSE(DirExists("history"));
}

TEST_F(Recovery, TheBoardsOfACopyThatStillRunsAreNotOffered)
{
    TApp* running = start();
    running->addNewBoard(nullptr, 0);
    running->board->willChange("set wire");
    ASSERT_EQ(ListDir(TBoardEngine::getHistoryDir()).size(), 2u);   // run.lock and the snapshot
    const std::string runningDir = TBoardEngine::getHistoryDir();

    // A second copy starts beside it (this process plays both).
    auto second = THistoryFolder::Claim("history");
    ASSERT_TRUE(second);
    TApp* other = startCopy();
    EXPECT_EQ(other->lookForLoosenFiles(), 0);
    EXPECT_TRUE(dialogs->questions.empty());
    EXPECT_EQ(ListDir(runningDir).size(), 2u);
}

// Crash, restore, edit, crash again: the newest state of every board comes
// back, nothing older, also for a restored board that was not edited again.
TEST_F(Recovery, ASecondCrashBringsBackTheNewestStateOfEveryBoard)
{
    ASSERT_TRUE(CreateDir("history/1", true));
    snapshot("history/1/0_1000_set wire.tmp", 1);
    snapshot("history/1/0_2000_set wire.tmp", 2);
    snapshot("history/1/1_1500_add caption.tmp", 3);

    TApp* second = start();
    EXPECT_EQ(TBoardEngine::getHistoryDir(), "history/2");
    dialogs->answers = {1};
    ASSERT_EQ(second->lookForLoosenFiles(), 1);
    ASSERT_EQ(tabReds(*second), (std::vector<int>{2, 3}));
    // The first board is edited twice; the state after the second edit is
    // not recorded (a snapshot precedes each edit).
    second->setNewBoard(0, 0, 1);
    second->board->willChange("set wire");
    second->board->setBackgroundColor(4, 1, 2);
    second->board->willChange("set wire");
    second->board->setBackgroundColor(5, 1, 2);
    crash(second);

    TApp* third = start();
    dialogs->answers = {1};
    ASSERT_EQ(third->lookForLoosenFiles(), 1);
    EXPECT_EQ(tabReds(*third), (std::vector<int>{4, 3}));
    // The third copy crashes too, without edits: the same boards come back, nothing older.
    crash(third);
    TApp* fourth = start();
    dialogs->questions.clear();
    dialogs->answers = {1};
    EXPECT_EQ(fourth->lookForLoosenFiles(), 1);   // the third copy's restored boards
    EXPECT_EQ(tabReds(*fourth), (std::vector<int>{4, 3}));
}

// A copy that ends through exit() before its first snapshot (the terms
// declined at the first start) removes its history folder on the way out.
// The copy is this test program run again for the test below alone.
TEST_F(Recovery, ACopyEndingThroughExitLeavesNoFolder)
{
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(n, 0);
    self.resize(size_t(n));
    std::string filter = "--gtest_filter=RecoveryCopy.ClaimsItsFolderAndEndsThroughExit";
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> env = {"QV_EXIT_COPY_DIR=" + dir};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(DirExists("history"));
    EXPECT_FALSE(DirExists("history/1"));
}

// The copy of the test above; skipped in an ordinary run.
TEST(RecoveryCopy, ClaimsItsFolderAndEndsThroughExit)
{
    const char* folder = std::getenv("QV_EXIT_COPY_DIR");
    if (!folder) GTEST_SKIP() << "run by Recovery.ACopyEndingThroughExitLeavesNoFolder";
    ASSERT_TRUE(ChangeDir(folder));
    TApp* a = TApp::CreateBare();
    std::exit(a->ownHistory.claim() == 1 && DirExists("history/1") ? 0 : 3);
}
