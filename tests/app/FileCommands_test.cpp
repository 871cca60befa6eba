// The file commands on a bare application: save, save as, close with the save
// question, shut-down, open, recent files, imports and instance messages.
#include "app/App.h"
#include "app/FileCommands.h"
#include "app/RecentFiles.h"
#include "circuit/BoardEngine.h"
#include "circuit/ICDescription.h"
#include "platform/DebugLog.h"
#include "platform/EndSignals.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/Pixmap.h"
#include "platform/Resources.h"
#include "platform/TextCodec.h"
#include "platform/TextHelpers.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "circuit/HistoryFolder.h"
#include "tools/TextBoardEngine.h"

#include "tests/circuit/FileTestSupport.h"
#include "tests/support/AppRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <set>
#include <thread>

namespace {

class FileCommandsTest : public AppRig {
protected:
    FileCommandsTest() : AppRig({.scratch = TScratchUse::workingFolder}) {}
    // A board file on disk with one caption-free empty board.
    std::string boardFile(const std::string& name)
    {
        auto b = TBoardEngine::Create(LuaScriptedTypes());
        std::string path = dir + "/" + name;
        EXPECT_EQ(b->writeToFile(path, 1), 1);
        b->Destroy();
        return path;
    }
    // A new changed board in a new tab with the given path.
    void changedTab(const std::string& path)
    {
        app->addNewBoard(nullptr, 0);
        app->setLastSavepath(path);
        app->board->setChanged(1);
    }
};

TEST_F(FileCommandsTest, SaveWritesTheBoardAndOldFilesBecomeQvx2)
{
    changedTab(dir + "/old.qvx");
    app->menSave("");
    EXPECT_TRUE(FileExists(dir + "/old.qvx2"));
    EXPECT_FALSE(FileExists(dir + "/old.qvx"));
    EXPECT_EQ(app->getLastSavepath(), dir + "/old.qvx2");
    EXPECT_EQ(app->board->isChanged(), 0);
    TBank bytes;
    ASSERT_TRUE(LoadBank(dir + "/old.qvx2", bytes));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 42);
}

TEST_F(FileCommandsTest, SaveAsReportsFailureAsFailure)
{
    changedTab("");
    // Cancelled: nothing written, 0.
    EXPECT_EQ(app->menSaveAs(""), 0);
    // A folder that does not exist: the write fails, 0, not recorded, notice shown.
    dialogs->files.push_back(dir + "/missing/x.qvx2");
    EXPECT_EQ(app->menSaveAs(""), 0);
    EXPECT_EQ(app->board->isChanged(), 1);
    EXPECT_TRUE(ReadRecentFiles().empty());
    EXPECT_EQ(dialogs->notices.size(), 1u);
    EXPECT_TRUE(logHas("Wanted to save '" + dir + "/missing/x.qvx2' but failed"));
    // Success: 1 and recorded.
    dialogs->files.push_back(dir + "/x.qvx2");
    EXPECT_EQ(app->menSaveAs(""), 1);
    EXPECT_EQ(app->board->isChanged(), 0);
    EXPECT_EQ(ReadRecentFiles(), std::vector<std::string>{dir + "/x.qvx2"});
}

TEST_F(FileCommandsTest, CloseKeepsTheTabUnlessSavedOrDiscarded)
{
    struct Case {
        const char* what;
        std::string path;        // the tab's path
        std::vector<int> answers;
        std::vector<std::string> files;
        int result;
        int tabsLeft;
    };
    std::vector<Case> cases{
        {"cancel", dir + "/a.qvx2", {-1}, {}, -1, 1},
        {"no discards", dir + "/a.qvx2", {0}, {}, 0, 0},
        {"yes saves and closes", dir + "/a.qvx2", {1}, {}, 0, 0},
        {"yes with a cancelled save-as", "", {1}, {}, -1, 1},
        {"yes with a failed write", dir + "/missing/a.qvx2", {1}, {}, -1, 1},
        {"yes with save-as", "", {1}, {dir + "/b.qvx2"}, 0, 0},
    };
    for (const auto& c : cases) {
        changedTab(c.path);
        dialogs->answers.assign(c.answers.begin(), c.answers.end());
        dialogs->files.assign(c.files.begin(), c.files.end());
        EXPECT_EQ(app->menClose(1), c.result) << c.what;
        EXPECT_EQ(app->tabCount(), c.tabsLeft) << c.what;
        if (c.tabsLeft) {
            EXPECT_EQ(app->board->isChanged(), 1) << c.what;
            app->board->setChanged(0);
            EXPECT_EQ(app->menClose(1), 0);
        } else {
            EXPECT_EQ(app->board, nullptr) << c.what;
        }
    }
    EXPECT_TRUE(FileExists(dir + "/a.qvx2"));
    EXPECT_TRUE(FileExists(dir + "/b.qvx2"));
}

TEST_F(FileCommandsTest, ShutDownStopsAtACancelAndKeepsTheHistory)
{
    CreateDir("history", false);
    std::string snapshot = "history/0_1000_move.tmp";
    ASSERT_TRUE(AtomicWriteFile(snapshot, TBank{1, 2, 3}));
    changedTab(dir + "/first.qvx2");
    changedTab(dir + "/middle.qvx2");
    changedTab(dir + "/last.qvx2");
    // last: no (discard); middle: cancel. Nothing closes, not even the discarded one.
    dialogs->answers = {0, -1};
    app->cmdClose();
    EXPECT_EQ(app->valid, 1);
    EXPECT_EQ(app->tabCount(), 3);
    EXPECT_TRUE(dialogs->answers.empty());
    EXPECT_TRUE(FileExists(snapshot));
    EXPECT_FALSE(logHas("Goodbye"));

    // Then everything discarded: the history goes and the loop ends.
    dialogs->answers = {0, 0, 0};
    app->cmdClose();
    EXPECT_EQ(app->valid, 0);
    EXPECT_EQ(app->tabCount(), 0);
    EXPECT_FALSE(FileExists(snapshot));
    EXPECT_TRUE(logHas("Goodbye"));
}

// Two copies running from one folder: the one that exits first leaves the
// other's undo history alone, so Ctrl+Z there still undoes.
TEST_F(FileCommandsTest, ASecondCopysShutDownLeavesTheFirstCopysUndo)
{
    ASSERT_EQ(app->ownHistory.claim(), 1);
    const std::string firstFolder = TBoardEngine::getHistoryDir();
    EXPECT_EQ(firstFolder, "history/1");
    app->addNewBoard(nullptr, 0);
    TBoardEnginePtr board = app->board;
    board->willChange("add caption");
    auto caption = TCaption::Create();
    caption->txt = "kept";
    board->captionList.push_back(caption);
    ASSERT_EQ(board->captionList.size(), 1u);
    ASSERT_EQ(board->arrDoneChanges.size(), 1u);

    // The second copy: its own folder; its clean shut-down deletes only that.
    TApp* second = startCopy();
    ASSERT_EQ(second->ownHistory.claim(), 1);
    EXPECT_EQ(TBoardEngine::getHistoryDir(), "history/2");
    second->cmdClose();
    EXPECT_EQ(second->valid, 0);
    endCopy(second);
    EXPECT_EQ(FileType("history/2"), FILETYPE_NONE);
    EXPECT_TRUE(FileExists(board->arrDoneChanges[0]));

    // Back in the first copy (each process has its own folder setting).
    TBoardEngine::historySubfolder = app->ownHistory.name();
    currentApp = app;
    app->performMenuAction(tagUndo, nullptr);   // Ctrl+Z
    EXPECT_TRUE(board->captionList.empty());
    EXPECT_EQ(board->arrRedoChanges.size(), 1u);

    // The first copy's clean exit empties and removes its own folder.
    dialogs->answers = {0};
    app->cmdClose();
    app->ownHistory.release();
    EXPECT_EQ(FileType(firstFolder), FILETYPE_NONE);
    EXPECT_TRUE(TBoardEngine::historySubfolder.empty());
}

// A tab closed without saving, or after saving, takes its snapshots (and a
// script tab's file-name note) along; the other tabs' stay.
TEST_F(FileCommandsTest, ClosingATabDeletesItsSnapshots)
{
    ASSERT_EQ(app->ownHistory.claim(), 1);
    const std::string own = TBoardEngine::getHistoryDir();
    app->addNewBoard(nullptr, 0);
    const TBoardEnginePtr neighbour = app->board;
    neighbour->willChange("set wire");
    const struct {
        const char* what;
        bool script;
        std::vector<int> answers;
        std::string path;   // the tab's file
    } cases[] = {
        {"a board, no", false, {0}, ""},
        {"a board, saved by yes", false, {1}, dir + "/b.qvx2"},
        {"a script, no", true, {0}, dir + "/s.lua"},
        {"a script, saved by yes", true, {1}, dir + "/s.lua"},
    };
    for (const auto& c : cases) {
        if (c.script) {
            app->addNewBoard(app->generateNewTextBoard(), 0);
            app->setLastSavepath(c.path);
            std::dynamic_pointer_cast<TTextBoardEngine>(app->board)->filename = c.path;
        } else {
            changedTab(c.path);
        }
        const TBoardEnginePtr closing = app->board;
        closing->willChange("textarea edit");
        ASSERT_FALSE(closing->saveCurrentState().empty()) << c.what;
        if (c.script) {
            ASSERT_TRUE(FileExists(closing->fileNameNotePath())) << c.what;
        }
        dialogs->answers.assign(c.answers.begin(), c.answers.end());
        ASSERT_EQ(app->menClose(1), 0) << c.what;
        // Only the neighbour's snapshot is left (beside the folder's lock).
        std::vector<std::string> left;
        for (const auto& n : ListDir(own))
            if (n != THistoryFolder::kLockName) left.push_back(n);
        EXPECT_EQ(left, std::vector<std::string>{StripDir(neighbour->arrDoneChanges[0])}) << c.what;
        if (!c.path.empty()) {
            EXPECT_EQ(FileExists(c.path), c.answers[0] == 1) << c.what;
        }
        DeleteFile(c.path);
    }
}

// SIGTERM (or SIGHUP) ends the program at its next event like Exit without
// questions: the settings are written, an unsaved tab keeps its snapshots with
// its state as it is, a saved one's go; the folder is left for recovery.
TEST_F(FileCommandsTest, AnEndSignalEndsLikeExitWithoutQuestions)
{
    ASSERT_EQ(app->ownHistory.claim(), 1);
    const std::string own = TBoardEngine::getHistoryDir();
    app->settings.readIniFile("cfg.ini");
    app->settings.iniKeyComPort->SetValue("3");   // chosen in memory, not yet written
    changedTab("");
    const TBoardEnginePtr unsaved = app->board;
    unsaved->willChange("set wire");
    unsaved->setBackgroundColor(7, 8, 9);
    changedTab(dir + "/saved.qvx2");
    const TBoardEnginePtr saved = app->board;
    saved->willChange("set wire");
    app->menSave("");
    ASSERT_EQ(saved->isChanged(), 0);

    CatchEndSignals();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(app->valid, 1);   // the handler only sets the flag
    app->OnEvent(TEvent::Create(EVENT_TIMERTICK, nullptr));
    std::signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(EndSignalCaught(), 0);
    EXPECT_EQ(app->valid, 0);
    EXPECT_TRUE(dialogs->questions.empty());
    EXPECT_TRUE(logHas("Goodbye"));
    TSettings written;
    written.readIniFile("cfg.ini");
    EXPECT_EQ(written.iniKeyComPort->getValue(), "3");

    std::vector<std::string> left;
    for (const auto& n : ListDir(own))
        if (n != THistoryFolder::kLockName) left.push_back(n);
    ASSERT_EQ(left.size(), 2u);   // the unsaved board's snapshot and its state now
    for (const auto& n : left) EXPECT_EQ(n.rfind(std::to_string(unsaved->tempID) + "_", 0), 0u) << n;
    const auto state = std::find_if(left.begin(), left.end(),
                                    [](const std::string& n) { return EndsWith(n, "_current state.tmp"); });
    ASSERT_NE(state, left.end());
    auto back = TBoardEngine::Create(LuaScriptedTypes());
    ASSERT_EQ(back->readFromFile(own + "/" + *state), 1);
    EXPECT_EQ(back->backgroundR, 7);
    back->Destroy();

    // The lock goes with the program; the folder stays for the next start.
    app->ownHistory.release();
    EXPECT_EQ(THistoryFolder::Abandoned("history"), std::vector<std::string>{own});
}

// An end signal while the save question is open closes it as cancelled,
// whatever it was about to answer: the tab stays with its snapshots, no
// further question is asked, and the next event ends the program.
TEST_F(FileCommandsTest, AnEndSignalDuringTheSaveQuestionCancelsTheClose)
{
    ASSERT_EQ(app->ownHistory.claim(), 1);
    const std::string own = TBoardEngine::getHistoryDir();
    changedTab("");
    app->board->willChange("set wire");
    changedTab(dir + "/second.qvx2");
    app->board->willChange("set wire");
    const std::vector<TBoardEnginePtr> boards = app->tabBoards;
    CatchEndSignals();
    dialogs->answers = {0, 0};   // No, were it asked
    dialogs->onQuestion = [] { std::raise(SIGTERM); };
    EXPECT_EQ(app->menClose(1), -1);
    app->cmdClose();
    EXPECT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(app->tabBoards, boards);
    EXPECT_EQ(app->valid, 1);
    app->OnEvent(TEvent::Create(EVENT_TIMERTICK, nullptr));
    std::signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(app->valid, 0);
    EXPECT_TRUE(logHas("Asked to end (signal 15)"));
    EXPECT_FALSE(logHas("without saving"));
    for (const auto& b : boards) {
        int snapshots = 0;
        for (const auto& n : ListDir(own))
            if (n.rfind(std::to_string(b->tempID) + "_", 0) == 0) ++snapshots;
        EXPECT_GE(snapshots, 2) << b->tempID;   // the edit's and the state at the end
    }
}

TEST_F(FileCommandsTest, ShutDownAsksEveryQuestionBeforeAnyTabCloses)
{
    // Saved tabs on both sides of an unsaved one; the question for the
    // unsaved one is cancelled, and the saved ones must stay too.
    std::string saved1 = boardFile("saved1.qvx2"), saved2 = boardFile("saved2.qvx2");
    app->menOpen(saved1);
    changedTab(dir + "/unsaved.qvx2");
    app->menOpen(saved2);
    ASSERT_EQ(app->tabCount(), 3);
    std::vector<TBoardEnginePtr> boards = app->tabBoards;
    dialogs->answers = {-1};
    app->cmdClose();
    EXPECT_EQ(app->valid, 1);
    ASSERT_EQ(app->tabCount(), 3);
    EXPECT_EQ(app->tabBoards, boards);
    EXPECT_EQ(app->tabFileNames[0], saved1);
    EXPECT_EQ(app->tabFileNames[2], saved2);
    EXPECT_TRUE(app->tabBoards[1]->isChanged());

    // A save that does not happen (save-as cancelled) keeps every tab as well.
    app->setLastSavepath("");
    dialogs->answers = {1};
    app->cmdClose();
    EXPECT_EQ(app->valid, 1);
    EXPECT_EQ(app->tabCount(), 3);
}

TEST_F(FileCommandsTest, SaveAsRenamesTheTitleAndFileRequestersStartInTheLastFolder)
{
    app->settings.readIniFile(dir + "/cfg.ini");
    app->generateWindow();
    ASSERT_TRUE(app->Window);
    CreateDir(dir + "/start", false);
    CreateDir(dir + "/other", false);
    app->settings.iniKeyLastPath->SetValue(dir + "/start/");

    // An unchanged board saved under a new name: the title follows.
    std::string first = boardFile("first.qvx2");
    app->menOpen(first);
    EXPECT_EQ(dialogs->fileRequests, 0);
    EXPECT_EQ(app->Window->Text(), "first.qvx2 - quorvex");
    dialogs->files.push_back(dir + "/other/second.qvx2");
    EXPECT_EQ(app->menSaveAs(""), 1);
    EXPECT_EQ(dialogs->lastStart, first);   // a named tab starts at its own file
    EXPECT_EQ(app->Window->Text(), "second.qvx2 - quorvex");
    EXPECT_EQ(app->settings.iniKeyLastPath->getValue(), dir + "/other/");

    // An unnamed tab starts in the folder used last; so does the open requester.
    app->menNew();
    dialogs->files.push_back("");
    EXPECT_EQ(app->menSaveAs(""), 0);
    EXPECT_EQ(dialogs->lastStart, dir + "/other/");
    app->menOpen("");
    EXPECT_EQ(dialogs->lastStart, dir + "/other/");
}

TEST_F(FileCommandsTest, OpenReadsRecordsAndSwitchesToAnOpenFile)
{
    std::string a = boardFile("a.qvx2");
    app->menOpen(a);
    ASSERT_EQ(app->tabCount(), 1);
    EXPECT_EQ(app->getLastSavepath(), a);
    // The same file by another spelling switches to its tab.
    app->addNewBoard(nullptr, 0);
    app->menOpen(dir + "/./a.qvx2");
    EXPECT_EQ(app->tabCount(), 2);
    EXPECT_EQ(app->currentTab, 0);
    EXPECT_TRUE(logHas("already open! (0)"));
    // Another case is another file on this system.
    EXPECT_FALSE(FileExists(dir + "/A.qvx2"));
    EXPECT_EQ(ReadRecentFiles(), std::vector<std::string>{a});
}

// The open requester's first choice shows every kind of file the command
// opens, so a folder of scripts or ICs does not look empty.
TEST_F(FileCommandsTest, OpenRequesterShowsEveryKindFirst)
{
    app->menOpen("");
    ASSERT_EQ(dialogs->fileRequests, 1);
    const std::string filter = dialogs->lastFilter;
    const std::string first = filter.substr(0, filter.find(';'));
    const std::string extensions = first.substr(first.find(':') + 1);
    std::set<std::string> kinds;
    for (const std::string& e : SplitAt(extensions, ',')) kinds.insert(e);
    EXPECT_EQ(kinds, (std::set<std::string>{"qvx2", "qvx", "ic", "lua"})) << filter;
    // Each kind keeps its own choice, and all files come last.
    for (const char* part : {";quorvex v2.x:qvx2;", ";Old quorvex files:qvx;", ";IC files:ic;", ";Lua scripts:lua;"})
        EXPECT_NE(filter.find(part), std::string::npos) << part;
    EXPECT_EQ(filter.substr(filter.rfind(';')), ";All files:*");
}

TEST_F(FileCommandsTest, FailedOpenAddsNoTabAndNoRecentEntry)
{
    ASSERT_TRUE(AtomicWriteFile(dir + "/bad.qvx2", TBank{1, 2, 3, 4}));
    app->menOpen(dir + "/bad.qvx2");
    EXPECT_EQ(app->tabCount(), 0);
    EXPECT_TRUE(ReadRecentFiles().empty());
    EXPECT_TRUE(logHas("Wanted to open '" + dir + "/bad.qvx2' but failed"));
    ASSERT_EQ(dialogs->notices.size(), 1u);
    EXPECT_EQ(dialogs->notices[0], "Sorry, I cannot open the file! Check debug.txt for more info.");
}

// A board refused for what its scripts are: the notice says why.
TEST_F(FileCommandsTest, ANoticeOfARefusedBoardSaysWhy)
{
    auto b = TBoardEngine::Create(LuaScriptedTypes());
    auto dumped = std::make_shared<TLuaDraft>();
    dumped->id = "$dumped";
    dumped->source = "\x1bLuaQ, as a precompiled chunk begins";
    b->addDevice(dumped, 0, 0, 0, "");
    ASSERT_EQ(b->writeToFile(dir + "/dumped.qvx2", 1), 1);
    b->Destroy();
    app->menOpen(dir + "/dumped.qvx2");
    EXPECT_EQ(app->tabCount(), 0);
    ASSERT_EQ(dialogs->notices.size(), 1u);
    EXPECT_EQ(dialogs->notices[0], "Sorry, I cannot open the file: a script is precompiled Lua (bytecode). Check "
                                    "debug.txt for more info.");
}

// The board of an IC read from its file, kept unbuilt until it is wanted,
// opens in a tab of its own with its carried script loaded once (the script
// logs a line each time its top level runs).
TEST_F(FileCommandsTest, OpeningAnICsUnbuiltBoardLoadsItsScriptsOnce)
{
    TRegistryGuard guard;
    auto desc = InverterDescription("$ic92");
    desc->circuit()->circuitData = TBoardEngine::Create(LuaScriptedTypes());
    auto counted = std::make_shared<TLuaDraft>();
    counted->id = "$counted";
    counted->source = "console('the counted script loads')\n"
                      "function init() setID('$counted') setMenuName('counted') end\nfunction update() end\n";
    desc->circuit()->circuitData->addDevice(counted, 0, 0, 0, "");
    ASSERT_EQ(desc->SaveToFile(dir + "/counted.ic"), 1);
    desc->circuit()->circuitData->Destroy();
    auto read = std::make_shared<TICDescription>();
    ASSERT_EQ(read->readFromFile(dir + "/counted.ic", LuaDeferringScriptedTypes()), 1);
    ASSERT_FALSE(read->circuit()->circuitData);
    ASSERT_EQ(logCount("the counted script loads"), 0);

    app->menOpenBoard(nullptr, read);
    ASSERT_EQ(app->tabCount(), 1);
    EXPECT_EQ(logCount("the counted script loads"), 1);
    ASSERT_EQ(app->board->deviceList.size(), 1u);
    EXPECT_EQ(app->board->deviceList[0]->draft->getID(), "$counted");
}

TEST_F(FileCommandsTest, OpenOfAFolderOpensItsFilesAndAMissingPathPrunes)
{
    CreateDir("boards", false);
    CreateDir("boards/sub", false);
    std::string one = boardFile("boards/1.qvx2");
    std::string two = boardFile("boards/2.qvx2");
    boardFile("boards/sub/3.qvx2");
    app->menOpen(dir + "/boards");
    ASSERT_EQ(app->tabCount(), 2);
    EXPECT_EQ(app->tabFileNames, (std::vector<std::string>{one, two}));

    DeleteFile(one);
    app->menOpen(one);
    EXPECT_EQ(ReadRecentFiles(), std::vector<std::string>{two});
}

TEST_F(FileCommandsTest, RecentFilesMenuIsNewestFirstAndDisabledWhenEmpty)
{
    auto root = CreateMenu("root", tagNone, nullptr);
    app->menuLastOpened = CreateMenu("recent", tagNone, root);
    app->addLastOpenedFile("");
    EXPECT_FALSE(app->menuLastOpened->Enabled());
    std::string a = boardFile("a.qvx2"), b = boardFile("b.qvx2");
    app->addLastOpenedFile(a);
    app->addLastOpenedFile(b);
    app->addLastOpenedFile(dir + "/s.lua");
    auto items = app->menuLastOpened->Children();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Text(), b);
    EXPECT_EQ(items[0]->tag, tagOpenRecent);
    EXPECT_EQ(ObjectText(items[1]->extra), a);
    EXPECT_TRUE(app->menuLastOpened->Enabled());
    EXPECT_EQ(app->_getLastOpenedFiles(), (std::vector<std::string>{a, b}));
}

TEST_F(FileCommandsTest, CarriedIcIsImportedUnderASafeName)
{
    auto desc = TICDescription::Create();
    desc->Name = "../../evil";
    desc->id = "$ic123/../x";
    int ics = 0, luas = 0;
    app->addDrafts({desc}, {}, 0, 0, 0, ics, luas);
    EXPECT_EQ(ics, 1);
    EXPECT_EQ(luas, 0);
    EXPECT_FALSE(DirExists("ics"));   // counting only
    dialogs->answers = {1};
    app->addDrafts({desc}, {}, 1, 1, 0, ics, luas);
    EXPECT_EQ(ListDir("ics"), std::vector<std::string>{"evil_x.ic"});
    EXPECT_FALSE(FileExists(dir + "/../evil_x.ic"));
    EXPECT_EQ(dialogs->notices.size(), 1u);   // the import report
}

TEST_F(FileCommandsTest, OpenMessageOpensEveryPath)
{
    std::string a = boardFile("a b.qvx2"), b = boardFile("b.qvx2");
    app->performInstanceComand("open " + a + std::string(1, '\0') + std::string(1, '\0') + b + std::string(1, '\0'));
    EXPECT_EQ(app->tabFileNames, (std::vector<std::string>{a, b}));
    app->performInstanceComand("");
    app->performInstanceComand("nonsense x");
    EXPECT_EQ(app->tabCount(), 2);
}

} // namespace

namespace {

TEST_F(FileCommandsTest, ExportOfTheViewWritesTheBoardAreaAsJpeg)
{
    app->generateWindow();
    app->generateLoadingWindow();
    app->prepareGraphics();
    app->addNewBoard(nullptr, 0);
    int y0 = 0, w = 0, h = 0;
    app->boardArea(y0, w, h);
    dialogs->files.push_back(dir + "/view.jpeg");
    app->exportCurrentView = 1;
    app->redrawCanvas(1, 1);
    EXPECT_EQ(app->exportCurrentView, 0);
    TBank bytes;
    ASSERT_TRUE(LoadBank(dir + "/view.jpeg", bytes));
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_TRUE(logHas("Save screen as '" + dir + "/view.jpeg'"));
    // The busy window is hidden again and the main window usable.
    ASSERT_TRUE(app->busy.window);
    EXPECT_TRUE(app->busy.window->Hidden());
    EXPECT_TRUE(app->Window->Enabled());
    // A .png name gives a PNG of exactly the board area.
    dialogs->files.push_back(dir + "/view.png");
    app->exportCurrentView = 1;
    app->redrawCanvas(1, 1);
    auto png = LoadPixmapPNG(dir + "/view.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, w);
    EXPECT_EQ(png->height, h);
}

} // namespace

#include "app/SingleInstance.h"
#include "platform/SingleInstance.h"

#include <cstdlib>
#include <future>
#include <sys/stat.h>

namespace {

// The application's lock lives in a private folder of this test.
class InstanceRoleTest : public FileCommandsTest {
protected:
    void SetUp() override
    {
        FileCommandsTest::SetUp();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime_ = old != nullptr;
        if (old) oldRuntime_ = old;
        char tmpl[] = "/tmp/qvrun-XXXXXX";   // short: socket paths are limited
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        runtime_ = tmpl;
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ReleaseSingleInstance();
    }
    void TearDown() override
    {
        ReleaseSingleInstance();
        std::system(("rm -rf '" + runtime_ + "'").c_str());
        if (hadRuntime_)
            setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        FileCommandsTest::TearDown();
    }
    std::string runtime_, oldRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(InstanceRoleTest, SurrenderHandsTheRoleToTheNewCopyAndTakesItBackLater)
{
    app->lookForOtherInstance(0);   // the first poll takes the role
    auto newer = TSingleInstance::Create(runtime_ + "/quorvex");
    ASSERT_TRUE(newer);
    EXPECT_TRUE(newer->OtherHolds());
    EXPECT_EQ(app->otherInstanceAvailable(), 0);

    // The newer copy takes the lock as soon as it is free.
    auto taker = std::async(std::launch::async, [&] {
        for (int i = 0; i < 300; ++i) {
            if (newer->TryAcquire()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    });
    app->performInstanceComand("surrender ");
    EXPECT_TRUE(taker.get());
    EXPECT_EQ(app->otherInstanceAvailable(), 1);

    // Paths sent now reach the newer copy.
    auto sent = std::async(std::launch::async, [&] { return app->sendToOtherInstance("open /x"); });
    std::vector<std::string> got;
    for (int i = 0; i < 300 && got.empty(); ++i) {
        got = newer->Receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sent.get(), 1);
    EXPECT_EQ(got, std::vector<std::string>{"open /x"});

    // When the newer copy ends, the older one takes the role back at a later poll.
    newer->Release();
    for (int i = 0; i < 100 && app->otherInstanceAvailable() == 0; ++i) {
        app->lookForOtherInstance(0);
        if (newer->OtherHolds()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(newer->OtherHolds());
}

TEST_F(InstanceRoleTest, AFailedHandOverLeavesTheFilesToThisCopy)
{
    // A holder that never answers: the hand-over fails after its time-out.
    auto holder = TSingleInstance::Create(runtime_ + "/quorvex");
    ASSERT_TRUE(holder && holder->TryAcquire());
    EXPECT_EQ(HandOverToRunningCopy(*app, {dir + "/a.qvx2"}), 0);
    EXPECT_TRUE(logHas("did not take the message"));
    EXPECT_TRUE(logHas("doing it here"));
}

TEST(ICScriptsQuestion, SaysScriptInTheSingularForOneAndScriptsForMore)
{
    RegisterEmbeddedResources();
    const bool wasOn = LocalizationMode();
    const TLanguagePtr was = LocalizationLanguage();
    struct Case {
        const char* file;
        int scripts;
        const char* says;
        const char* never;
    } cases[] = {
        {"english.lng", 1, "carries 1 Lua script on its board. It runs", "scripts"},
        {"english.lng", 2, "carries 2 Lua scripts on its board. They run", "script on"},
        {"english.lng", 11, "carries 11 Lua scripts", "script on"},
        {"german.lng", 1, "bringt auf seiner Schaltung 1 Lua-Skript mit. Es l", "Skripte"},
        {"german.lng", 2, "bringt auf seiner Schaltung 2 Lua-Skripte mit. Sie laufen", "Skript mit"},
    };
    SetLocalizationMode(true);
    for (const Case& c : cases) {
        const TLanguagePtr language = TLanguage::Load(std::string("incbin::lang/") + c.file);
        ASSERT_TRUE(language) << c.file;
        SetLocalizationLanguage(language);
        const std::string q = icScriptsQuestion("gate.ic", c.scripts);
        EXPECT_NE(q.find("gate.ic"), std::string::npos) << q;
        EXPECT_NE(q.find(c.says), std::string::npos) << q;
        EXPECT_EQ(q.find(c.never), std::string::npos) << q;
        EXPECT_EQ(q.find('%'), std::string::npos) << q;
    }
    SetLocalizationMode(wasOn);
    SetLocalizationLanguage(was);
}

} // namespace
