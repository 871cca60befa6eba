// Scripts and the application: import of a script tab into the scripts
// folder, reload of its device type on every open board, the in-use test and
// the installation of scripts a board file carried.
#include "app/App.h"
#include "app/FileCommands.h"
#include "app/MenuTags.h"
#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/ICDescription.h"
#include "circuit/ICFileScan.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/Stream.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "tests/support/AppRig.h"
#include "tools/ICGeneration.h"
#include "tools/TextBoardEngine.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// A gate script with the given identifier and pins.
std::string gate(const std::string& id, int inputs, const std::string& extra = "")
{
    std::string s = "function init() setID('" + id + "') setMenuName('G " + id + "') setSize(2, 3) ";
    for (int i = 0; i < inputs; ++i) s += "addInputLeft('', " + std::to_string(i) + ", 0) ";
    return s + "addOutputRight('', 0, 0) " + extra + " end\nfunction update(a, b) return a and b end\n"
                                                     "function close() end";
}

class ScriptImportTest : public AppRig {
protected:
    // No to questions without a queued answer.
    ScriptImportTest() : AppRig({.scratch = TScratchUse::workingFolder, .proceedAnswer = 0}) {}
    void SetUp() override
    {
        RegisterEmbeddedResources();
        registry_ = draftRegistry;
        draftRegistry.clear();
        AppRig::SetUp();
    }
    void TearDown() override
    {
        endApp();
        draftRegistry = registry_;
        if (english_) {
            SetLocalizationMode(wasOn_);
            SetLocalizationLanguage(wasLanguage_);
        }
        AppRig::TearDown();
    }
    // Texts resolve in English until the test ends.
    void useEnglish()
    {
        english_ = true;
        wasOn_ = LocalizationMode();
        wasLanguage_ = LocalizationLanguage();
        SetLocalizationLanguage(TLanguage::Load("incbin::lang/english.lng"));
        SetLocalizationMode(true);
    }
    // A tab whose board holds one device of the type; the tab is made current.
    TBoardEnginePtr tabWith(const TDraftPtr& type, const std::string& path = "")
    {
        app->addNewBoard(nullptr, 0);
        app->setLastSavepath(path);
        if (type) app->board->deviceList.push_back(TDevice::Create(type, 0, 0));
        return app->board;
    }
    // A script tab (current) with a path.
    TBoardEnginePtr scriptTab(const std::string& path)
    {
        app->addNewBoard(app->generateNewTextBoard(), 0);
        app->setLastSavepath(path);
        return app->board;
    }
    // Reloads the script tab after its text became source.
    void reload(const TBoardEnginePtr& tab, const std::string& source)
    {
        auto script = std::dynamic_pointer_cast<TTextBoardEngine>(tab);
        ASSERT_TRUE(script);
        script->editor->setText(source + "\n");
        app->luaReloadScript(tab);
    }
    std::shared_ptr<TLuaDraft> installed(const std::string& source)
    {
        auto t = TLuaDraft::Create(source);
        EXPECT_TRUE(t);
        if (t) {
            EXPECT_TRUE(app->_addLuaObj(t, 1));
        }
        return t;
    }

    std::map<std::string, TDraftPtr> registry_;
    bool english_ = false, wasOn_ = false;
    TLanguagePtr wasLanguage_;
};

} // namespace

// ---- import -------------------------------------------------------------------------------

TEST_F(ScriptImportTest, AFreeNameIsSavedIntoTheScriptsFolderWithoutADialog)
{
    auto tab = scriptTab(dir + "/elsewhere/gate.lua");
    app->luaImportScript(tab);
    EXPECT_TRUE(FileExists("scripts/gate.lua"));
    EXPECT_EQ(app->getLastSavepath(), "scripts/gate.lua");
    EXPECT_TRUE(dialogs->notices.empty());
    EXPECT_EQ(dialogs->lastStart, "");   // no dialog
    // Only the current tab imports.
    auto other = scriptTab(dir + "/other.lua");
    app->setNewBoard(0, 0, 1);
    app->luaImportScript(other);
    EXPECT_FALSE(FileExists("scripts/other.lua"));
}

TEST_F(ScriptImportTest, ATakenOrMissingNameAsksAndKeepsTheOldPathUnlessSaved)
{
    useEnglish();
    const char* kTaken = "A script named gate.lua already exists. Please choose another name.";
    ASSERT_TRUE(CreateDir("scripts", false));
    ASSERT_TRUE(AtomicWriteFile("scripts/gate.lua", TBank{'-', '-'}));
    struct Case {
        const char* path;
        const char* answer;   // the save dialog's answer
        const char* notice;
        const char* after;
    } cases[] = {
        {"", "", "Please give your script a name.", ""},
        {"mine/gate.lua", "", kTaken, "mine/gate.lua"},
        // The dialog answers a path that cannot be written: the old path comes back.
        {"mine/gate.lua", "no/such/folder/x.lua", kTaken, "mine/gate.lua"},
        {"mine/gate.lua", "scripts/gate2.lua", kTaken, "scripts/gate2.lua"},
    };
    for (const auto& c : cases) {
        dialogs->notices.clear();
        auto tab = scriptTab(c.path);
        dialogs->files = {c.answer};
        app->luaImportScript(tab);
        ASSERT_GE(dialogs->notices.size(), 1u) << c.path;   // a failed save adds its own
        EXPECT_EQ(dialogs->notices[0], c.notice) << c.path;
        EXPECT_EQ(dialogs->lastStart, "scripts/" + StripDir(c.path)) << c.path;
        EXPECT_EQ(app->getLastSavepath(), c.after) << c.path << " " << c.answer;
    }
    // The other script was never touched.
    TBank bytes;
    ASSERT_TRUE(LoadBank("scripts/gate.lua", bytes));
    EXPECT_EQ(bytes, (TBank{'-', '-'}));
}

// ---- reload ---------------------------------------------------------------------------------

TEST_F(ScriptImportTest, ReloadWithTheSamePinsReplacesTheTypeEverywhereWithoutAsking)
{
    auto old = installed(gate("$g", 2));
    old->filePath = "scripts/g.lua";
    auto background = tabWith(old);
    TDevice* onBackground = background->deviceList[0].get();
    auto front = tabWith(old);
    front->modeDevice_Draft = old;
    auto tab = scriptTab("scripts/g.lua");
    EXPECT_EQ(app->draftInUse(old), 1);   // used on background tabs only

    reload(tab, gate("$g", 2, "setColor(1, 2, 3)"));
    EXPECT_TRUE(dialogs->questions.empty());
    auto now = std::dynamic_pointer_cast<TLuaDraft>(TDraftTool::getDraft("$g"));
    ASSERT_TRUE(now);
    EXPECT_NE(now, old);
    EXPECT_EQ(now->colR, 1);
    EXPECT_EQ(now->filePath, "scripts/g.lua");
    EXPECT_EQ(now->extra, 0);
    EXPECT_EQ(onBackground->draft.get(), now.get());
    EXPECT_EQ(front->deviceList[0]->draft.get(), now.get());
    EXPECT_EQ(front->modeDevice_Draft, now);
    EXPECT_TRUE(old->dead());
    EXPECT_EQ(app->draftInUse(old), 0);
    EXPECT_TRUE(logHas("Reloaded lua script (scripts/g.lua)"));
    // A holder left with the old type steps it without harm.
    std::vector<int> out(1, 7);
    old->Update(std::vector<int>{1, 1}, out, nullptr);
    EXPECT_EQ(out[0], 0);
}

TEST_F(ScriptImportTest, ReloadWithOtherPinsAsksAndNoChangesNothing)
{
    auto old = installed(gate("$g", 2));
    auto board = tabWith(old);
    auto tab = scriptTab("scripts/g.lua");
    dialogs->answers = {0};
    reload(tab, gate("$g", 3));
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_TRUE(logHas("There could be problems when reloading scripts/g.lua"));
    EXPECT_EQ(TDraftTool::getDraft("$g"), old);
    EXPECT_FALSE(old->dead());
    EXPECT_EQ(board->deviceList[0]->draft.get(), old.get());

    dialogs->answers = {1};
    reload(tab, gate("$g", 3));
    EXPECT_EQ(dialogs->questions.size(), 2u);
    EXPECT_NE(TDraftTool::getDraft("$g"), old);
    EXPECT_EQ(board->deviceList[0]->draft->countInputs(), 3);
    EXPECT_EQ(board->deviceList[0]->inputs.size(), 3u);
}

TEST_F(ScriptImportTest, ReloadFailuresChangeNothing)
{
    auto old = installed(gate("$g", 2));
    auto board = tabWith(old);
    auto tab = scriptTab("scripts/g.lua");
    TDraftTool::registerDraft(TLuaDraft::Create(gate("$other", 1)));
    struct Case {
        std::string source;
        const char* log;
    } cases[] = {
        {"function init(", "Lua script could not be loaded(scripts/g.lua)!"},
        {"function init() end", "Lua script could not be reloaded, no valid id given (scripts/g.lua)!"},
        {gate("$g", 2, "setSize(300, 2)"), "the device is too large"},
    };
    for (const auto& c : cases) {
        const size_t size = draftRegistry.size();
        reload(tab, c.source);
        EXPECT_TRUE(logHas(c.log)) << c.log;
        EXPECT_EQ(TDraftTool::getDraft("$g"), old);
        EXPECT_FALSE(old->dead());
        EXPECT_EQ(draftRegistry.size(), size);
    }
    EXPECT_TRUE(dialogs->questions.empty());
}

TEST_F(ScriptImportTest, AScriptNeverReplacesABuiltInOrAnIC)
{
    auto builtIn = TEmptyDraft::Create();
    draftRegistry["$ImEmpty"] = builtIn;
    auto tab = scriptTab("scripts/e.lua");
    reload(tab, gate("$ImEmpty", 1));
    EXPECT_TRUE(logHas("names a built-in device or an IC"));
    EXPECT_EQ(TDraftTool::getDraft("$ImEmpty"), builtIn);
    // Nor when it is loaded or handed over by a board.
    auto s = TLuaDraft::Create(gate("$ImEmpty", 1));
    ASSERT_TRUE(s);
    EXPECT_FALSE(app->_addLuaObj(s, 1));
    EXPECT_FALSE(app->_addLuaObj(s, 0));
    EXPECT_EQ(TDraftTool::getDraft("$ImEmpty"), builtIn);
}

// A follower whose pins move when it is loaded again: before, q follows a on
// the left edge's first place; after, the device is larger, a and b have
// swapped places and q sits one place lower on the right edge.
const char* kFollowerBefore = "function init() setID('$follow') setSize(2, 3) addInputLeft('a', 0, 0) "
                              "addInputLeft('b', 1, 0) addOutputRight('q', 0, 0) end\n"
                              "function update(a, b) return a end";
const char* kFollowerAfter = "function init() setID('$follow') setSize(3, 4) addInputLeft('a', 2, 0) "
                             "addInputLeft('b', 1, 0) addOutputRight('q', 1, 0) end\n"
                             "function update(a, b) return a end";

// The board an IC is made from: a follower at (10, 10) on three nets, the
// IC's pins: A ends at (9, 10), B at (9, 11), Q at (11, 10) and, after a
// loop above the device, at (12, 10). Before the reload q drives Q from
// (11, 10) and a reads A; after it q drives Q from (12, 10) and a reads B.
TBoardEnginePtr followerBoard(const TDraftPtr& type)
{
    auto b = TBoardEngine::Create(LuaScriptedTypes());
    const std::vector<std::vector<std::pair<int, int>>> paths{
        {{9, 10}, {5, 10}}, {{9, 11}, {5, 11}}, {{11, 10}, {11, 7}, {13, 7}, {13, 10}, {12, 10}}};
    for (const auto& path : paths) {
        auto w = TWireComplex::Create();
        for (size_t k = 0; k + 1 < path.size(); ++k)
            w->addWire(path[k].first, path[k].second, path[k + 1].first, path[k + 1].second);
        b->wireComplexList.push_back(w);
    }
    b->addDevice(type, 10, 10, 0, "");
    return b;
}

// A 3 x 3 IC of that board: inputs A (left place 0) and B (left place 1),
// output Q (right place 0), with the pin places the IC tool stores.
std::shared_ptr<TICDescription> followerIC(const TBoardEnginePtr& b, const std::string& id)
{
    auto d = TICDescription::Create();
    d->id = id;
    d->Name = d->cap = "follower";
    d->width = d->Height = 3;
    d->circuit()->circuitData = b;
    d->circuit()->conData = {{1, 2, 0, TDraft::SIDE_RIGHT}, {0, 0, 0, TDraft::SIDE_LEFT}, {0, 1, 1, TDraft::SIDE_LEFT}};
    int x = 0, y = 0;
    ICPinPosition(3, 3, TDraft::SIDE_RIGHT, 0, 1, x, y);
    d->output_xpos = {x};
    d->output_ypos = {y};
    d->output_cap = {"q"};
    for (int place : {0, 1}) {
        ICPinPosition(3, 3, TDraft::SIDE_LEFT, place, 0, x, y);
        d->input_xpos.push_back(x);
        d->input_ypos.push_back(y);
        d->input_cap.push_back(place ? "b" : "a");
    }
    auto net = [&](int i) { return b->wireComplexList[size_t(i)].get(); };
    FlattenIntoDescription(*b, {net(0), net(1)}, {net(2)}, *d);
    return d;
}

TEST_F(ScriptImportTest, ReloadMakesTheInnerCircuitOfICsAgainFromTheirBoards)
{
    auto old = installed(kFollowerBefore);
    ASSERT_TRUE(old);
    auto desc = followerIC(followerBoard(old), "$ic1765000000001");
    ASSERT_TRUE(CreateDir("ics", false));
    ASSERT_TRUE(desc->SaveToFile("ics/follower.ic"));   // as the IC tool saves it
    TDraftPtr ic = app->registerUserIC(desc);
    ASSERT_TRUE(ic);
    auto icTab = tabWith(ic);
    TDevice* placed = icTab->deviceList[0].get();
    auto run = [&](int a, int b) {
        std::vector<int> out(1, -1);
        ic->Update(std::vector<int>{a, b}, out, placed);
        return out[0];
    };
    ASSERT_EQ(run(1, 0), 1);
    ASSERT_EQ(run(0, 1), 0);
    icTab->setChanged(0);

    auto tab = scriptTab("scripts/follow.lua");
    reload(tab, kFollowerAfter);
    EXPECT_TRUE(dialogs->questions.empty());   // no device of the type on a board
    EXPECT_EQ(run(1, 0), 0);
    EXPECT_EQ(run(0, 1), 1);
    EXPECT_EQ(icTab->isChanged(), 1);

    // The netlist is the one of an IC made afresh from the same wires.
    auto afresh = TLuaDraft::Create(kFollowerAfter);
    ASSERT_TRUE(afresh);
    auto expected = followerIC(followerBoard(afresh), "$ic1765000000002");
    EXPECT_EQ(desc->circuit()->deviceID, expected->circuit()->deviceID);
    EXPECT_EQ(desc->circuit()->wireBelongs, expected->circuit()->wireBelongs);
    EXPECT_EQ(desc->inputWires, expected->inputWires);
    EXPECT_EQ(desc->outputWires, expected->outputWires);
    TDevice* inner = desc->circuit()->circuitData->deviceList[0].get();
    EXPECT_EQ(inner->outputs[0], desc->circuit()->circuitData->wireComplexList[2].get());
    EXPECT_EQ(inner->inputs[0], desc->circuit()->circuitData->wireComplexList[1].get());
    // Its file holds the new wiring, for the next start.
    auto fromFile = TICDescription::Create();
    ASSERT_TRUE(fromFile->readFromFile("ics/follower.ic", LuaScriptedTypes()));
    EXPECT_EQ(fromFile->circuit()->wireBelongs, expected->circuit()->wireBelongs);
    EXPECT_EQ(fromFile->inputWires, expected->inputWires);
    EXPECT_EQ(fromFile->outputWires, expected->outputWires);

    // An IC that carries no board keeps the pins of its follower by number:
    // a stays on B although the old type has it where A ends.
    desc->circuit()->circuitData = nullptr;
    reload(tab, kFollowerBefore);
    EXPECT_TRUE(logHas("carries no board"));
    EXPECT_EQ(run(1, 0), 0);
    EXPECT_EQ(run(0, 1), 1);
}

TEST_F(ScriptImportTest, ReloadBuildsNoUnbuiltICBoardAndItsBoardIsWiredWhenOpened)
{
    auto old = installed(kFollowerBefore);
    ASSERT_TRUE(old);
    ASSERT_TRUE(CreateDir("ics", false));
    ASSERT_TRUE(followerIC(followerBoard(old), "$ic1765000000011")->SaveToFile("ics/board.ic"));
    ASSERT_TRUE(followerIC(followerBoard(old), "$ic1765000000012")->SaveToFile("ics/circuit.ic"));
    // As an opened file reads it (its board unbuilt) and as the folder scan
    // reads it (its whole circuit left in the file).
    auto boardLeft = TICDescription::Create();
    ASSERT_TRUE(boardLeft->readFromFile("ics/board.ic", LuaDeferringScriptedTypes()));
    ASSERT_FALSE(boardLeft->circuit()->deferredBoard.empty());
    TICFileScan scan("ics/circuit.ic");
    for (int i = 0; i < 1000 && !scan.readFor(0); ++i) {
    }
    auto circuitLeft = scan.take();
    ASSERT_TRUE(circuitLeft);
    ASSERT_NE(circuitLeft->circuitInFile(), nullptr);
    const auto wiresBefore = boardLeft->circuit()->wireBelongs;
    ASSERT_TRUE(app->registerUserIC(boardLeft));
    ASSERT_TRUE(app->registerUserIC(circuitLeft));

    auto tab = scriptTab("scripts/follow.lua");
    reload(tab, kFollowerAfter);
    EXPECT_TRUE(boardLeft->circuit()->circuitData == nullptr);
    EXPECT_FALSE(boardLeft->circuit()->deferredBoard.empty());
    EXPECT_EQ(boardLeft->circuit()->wireBelongs, wiresBefore);
    EXPECT_NE(circuitLeft->circuitInFile(), nullptr);
    EXPECT_TRUE(logHas("IC '$ic1765000000011': its board is wired again for"));
    EXPECT_TRUE(logHas("IC '$ic1765000000012': its board is wired again for"));

    // Opening the board builds it and wires it for the reloaded type.
    auto afresh = TLuaDraft::Create(kFollowerAfter);
    ASSERT_TRUE(afresh);
    auto expected = followerIC(followerBoard(afresh), "$ic1765000000013");
    for (const auto& desc : {boardLeft, circuitLeft}) {
        app->menOpenBoard(nullptr, desc);
        ASSERT_TRUE(desc->circuit()->circuitData) << desc->id;
        EXPECT_EQ(desc->circuit()->wireBelongs, expected->circuit()->wireBelongs) << desc->id;
        EXPECT_TRUE(desc->rewireWhenBuilt.empty()) << desc->id;
    }
}

// ---- carried scripts ------------------------------------------------------------------------

TEST_F(ScriptImportTest, CarriedScriptsAreCountedAndInstalled)
{
    useEnglish();
    auto carried = TLuaDraft::Create(gate("$c", 2), TLuaDraft::rightsRestricted);
    ASSERT_TRUE(carried);
    tabWith(nullptr);
    app->board->_addLua(carried);   // as the board reader hands it over
    EXPECT_EQ(TDraftTool::getDraft("$c"), carried);
    EXPECT_EQ(carried->extra, 1);
    // A second copy of a script whose file name is taken gets a number.
    auto again = TLuaDraft::Create(gate("$d", 1), TLuaDraft::rightsRestricted);
    ASSERT_TRUE(again);
    ASSERT_TRUE(CreateDir("scripts", false));
    ASSERT_TRUE(AtomicWriteFile("scripts/$d.lua", TBank{'x'}));

    int ics = 0, luas = 0;
    app->addDrafts({}, {carried, again}, 0, 0, 0, ics, luas);
    EXPECT_EQ(luas, 2);
    app->addDrafts({}, {carried, again}, 0, 0, 1, ics, luas);
    EXPECT_EQ(TDraftTool::getDraft("$c"), carried);
    EXPECT_EQ(carried->extra, 0);
    EXPECT_EQ(carried->filePath, "scripts/$c.lua");
    EXPECT_EQ(TDraftTool::getDraft("$d"), again);
    EXPECT_EQ(again->filePath, "scripts/$d0.lua");
    TBank bytes;
    ASSERT_TRUE(LoadBank("scripts/$c.lua", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), gate("$c", 2));
    ASSERT_EQ(dialogs->notices.size(), 1u);
    EXPECT_EQ(dialogs->notices[0],
              "Lua script scripts/$c.lua was imported.Lua script scripts/$d0.lua was imported.");
    // Installed now: nothing left to count.
    app->addDrafts({}, {carried, again}, 0, 0, 0, ics, luas);
    EXPECT_EQ(luas, 0);
}

// The question before carried scripts are installed names them and says
// what installing means; unanswered (the default) it installs nothing.
TEST_F(ScriptImportTest, ImportQuestionNamesTheScriptsAndTheirRights)
{
    useEnglish();
    std::vector<std::shared_ptr<TLuaDraft>> carried;
    for (int i = 0; i < 12; ++i) {
        carried.push_back(TLuaDraft::Create(gate("$q" + std::to_string(i), 1), TLuaDraft::rightsRestricted));
        ASSERT_TRUE(carried.back());
    }
    tabWith(nullptr);
    int ics = 0, luas = 0;
    app->addDrafts({}, {carried[0], carried[1]}, 1, 1, 1, ics, luas);
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(dialogs->questions[0],
              "This board brings 0 unknown ICs and 2 unknown Lua scripts (G $q0 [$q0], G $q1 [$q1]). Once imported, "
              "these scripts run with full rights at every start: they can read and write files, start programs and "
              "use the network. Import them?");
    EXPECT_TRUE(dialogs->serious[0]);   // No is the default answer
    EXPECT_EQ(FileType("scripts/$q0.lua"), FILETYPE_NONE);

    // Many scripts: the first ten are named.
    app->addDrafts({}, carried, 1, 1, 1, ics, luas);
    ASSERT_EQ(dialogs->questions.size(), 2u);
    EXPECT_NE(dialogs->questions[1].find("G $q9 [$q9], ...)"), std::string::npos) << dialogs->questions[1];
    EXPECT_EQ(dialogs->questions[1].find("$q10"), std::string::npos);

    // Answered yes, they are installed.
    dialogs->answers.push_back(1);
    app->addDrafts({}, {carried[0]}, 1, 1, 1, ics, luas);
    EXPECT_EQ(FileType("scripts/$q0.lua"), FILETYPE_FILE);
}

// ---- scripts loaded before ------------------------------------------------------------------

// A board's carried scripts load once in a run: undo, redo and opening the
// board again take the registered types, run none of the scripts again and
// log nothing about them, and a carried script with the text of a script of
// the scripts folder is that script. Once a reload replaced a type, a read
// that meets its old text loads that again.
TEST_F(ScriptImportTest, ReadsTakeTheScriptsLoadedBeforeAndRunNothingAgain)
{
    // Each carried script logs its loads (print writes to the log in a restricted script).
    auto carried = [](const std::string& id) { return "print('loading " + id + "')\n" + gate(id, 2); };
    auto own = installed(gate("$own", 2));
    ASSERT_TRUE(own);
    const std::string path = dir + "/carrying.qvx2";
    {
        auto written = TBoardEngine::Create(LuaScriptedTypes());
        int x = 0;
        for (const std::string id : {"$a", "$b"}) {
            auto t = TLuaDraft::Create(carried(id), TLuaDraft::rightsRestricted);
            ASSERT_TRUE(t);
            written->deviceList.push_back(TDevice::Create(t, x += 6, 0));
        }
        written->deviceList.push_back(TDevice::Create(own, x += 6, 0));
        ASSERT_EQ(written->writeToFile(path, 1), 1);
        written->Destroy();
    }
    log.debugData.clear();

    app->menOpen(path);
    ASSERT_EQ(app->tabCount(), 1) << log.debugData;
    const TBoardEnginePtr board = app->board;
    auto registeredA = TDraftTool::getDraft("$a");
    ASSERT_TRUE(registeredA);
    EXPECT_EQ(logCount("loading $a"), 1);
    EXPECT_EQ(logCount("loading $b"), 1);
    EXPECT_NE(std::find(board->luaList.begin(), board->luaList.end(), own), board->luaList.end());

    board->willChange("build device");
    board->deviceList.push_back(TDevice::Create(registeredA, 0, 10));
    app->performMenuAction(tagUndo, nullptr);   // Ctrl+Z
    EXPECT_EQ(board->deviceList.size(), 3u);
    app->performMenuAction(tagRedo, nullptr);   // Ctrl+Y
    EXPECT_EQ(board->deviceList.size(), 4u);
    ASSERT_EQ(openBoardFile(*app, path, 0), 1);   // the same board in a second tab
    for (const TBoardEnginePtr& b : {board, app->board})
        for (const auto& d : b->deviceList) EXPECT_EQ(d->draft, TDraftTool::getDraft(d->draft->getID()));
    EXPECT_EQ(logCount("loading $a"), 1);
    EXPECT_EQ(logCount("loading $b"), 1);
    EXPECT_FALSE(logHas("already loaded")) << log.debugData;
    EXPECT_EQ(own->extra, 0);

    // "Try now!" on a script of the same identifier replaces the carried type.
    reload(scriptTab("scripts/a.lua"), gate("$a", 2, "setColor(1, 2, 3)"));
    auto reloaded = TDraftTool::getDraft("$a");
    ASSERT_NE(reloaded, registeredA);
    ASSERT_EQ(openBoardFile(*app, path, 0), 1);
    EXPECT_EQ(logCount("loading $a"), 2);
    EXPECT_EQ(logCount("loading $b"), 1);
    EXPECT_EQ(app->board->deviceList.at(0)->draft, reloaded);
}
