// The toolbar, the start panel and the hints on a bare application with the
// embedded pictures: item states from the commands, clicks, drop-downs and
// tooltips, the start panel's links and the hint texts of every mode.
#include "tests/support/AppRig.h"
#include "app/FileCommands.h"

#include "app/RecentFiles.h"
#include "app/ToolbarGadget.h"
#include "circuit/Caption.h"
#include "circuit/Device.h"
#include "circuit/ScriptedTypes.h"
#include "gui/HypText.h"
#include "gui/Pics.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "script/LuaDraft.h"

#include <deque>

namespace {

// A board whose edit state stays as the test sets it.
class TQuietBoard : public TBoardEngine {
public:
    TQuietBoard() : TBoardEngine(NoScriptedTypes()) {}
    // An empty Update is what keeps that state: any call to it leaves currentMode and the mode
    // flags exactly as the test wrote them.
    void Update(int, int, int, int, int, int) override {}
};

// Left edge of each item's icon at full width (separators count).
constexpr int kItemX[] = {5,   45,  85,  113, 141, 169, 179, 219, 259, 269, 297, 325, 353, 381,
                          409, 437, 465, 493, 521, 531, 559, 587, 615, 643, 671, 699, 709, 737};

// Fixture on a bare application whose toolbar is built from the embedded pictures. The helpers
// below drive the canvas one redraw per call, as the mouse would.
class ToolbarTest : public AppRig {
protected:
    ToolbarTest() : AppRig({.scratch = TScratchUse::workingFolder, .proceedAnswer = 0}) {}   // No to every question
    void SetUp() override
    {
        // Resources and pictures are loaded before AppRig::SetUp creates the application, and the
        // toolbar is generated only after both exist.
        RegisterEmbeddedResources();
        TPics::Load("incbin::res");
        AppRig::SetUp();
        app->generateToolbar();
        // Every helper below dereferences the gadget through bar(), so the test stops here if
        // generation left none.
        ASSERT_NE(toolbarGadget(app->toolbar), nullptr);
        // Sets the initial item states, then FlushEvents drops whatever setup queued, so
        // toolbarActions later sees only the test's own events.
        app->updateToolbarSelection();
        FlushEvents();
    }
    void TearDown() override
    {
        // The application is ended and its leftover events flushed before the rig's own teardown
        // runs.
        endApp();
        FlushEvents();
        AppRig::TearDown();
    }
    // Valid only while app->toolbar still has a gadget; the height test clears app->toolbar and
    // does not call this afterwards.
    SLToolbar& bar() { return toolbarGadget(app->toolbar)->bar; }
    // Entries whose icon is -2 never count, so with a board open indices 5, 8, 18 and 25 are
    // absent even though nothing disables them.
    std::vector<int> enabledItems()
    {
        std::vector<int> on;
        for (int i = 0; i < toolbarItemCount; ++i)
            if (bar().items[size_t(i)].icon != -2 && !bar().itemDisabled(i)) on.push_back(i);
        return on;
    }
    // Unlike enabledItems, every index is checked here, whatever its icon.
    std::vector<int> selectedItems()
    {
        std::vector<int> on;
        for (int i = 0; i < toolbarItemCount; ++i)
            if (bar().itemSelected(i)) on.push_back(i);
        return on;
    }
    // The redraw runs with the new mx/my while amx/amy still hold the previous call's position;
    // only afterwards are they brought level.
    void moveTo(int x, int y)
    {
        app->hoverCan = 1;
        app->mx = x;
        app->my = y;
        app->redrawCanvas(0, 1);
        app->amx = x;
        app->amy = y;
    }
    // During the redraw md[0] differs from amd whenever the button changed since the last call;
    // copying md to amd afterwards makes the next frame see no change.
    void button(int x, int y, int down)
    {
        app->hoverCan = 1;
        app->mx = x;
        app->my = y;
        app->md[0] = down;
        app->redrawCanvas(0, 1);
        app->amd = app->md;
        app->amx = x;
        app->amy = y;
    }
    // Two frames at one spot: a press, then a release.
    void click(int x, int y)
    {
        button(x, y, 1);
        button(x, y, 0);
    }
    // The toolbar's queued actions as (data, x, y).
    std::vector<std::array<int, 3>> toolbarActions()
    {
        std::vector<std::array<int, 3>> out;
        // Drains the whole queue, discarding events from other sources, so each call starts the
        // next check from empty. A null event ends the loop even if the count says otherwise.
        while (CountEvents() > 0) {
            TEventPtr e = PollEvent();
            if (!e) break;
            if (e->source == app->toolbar && e->id == EVENT_GADGETACTION) out.push_back({e->data, e->x, e->y});
        }
        return out;
    }
    // Creates a board, puts it into a new unnamed tab and makes that tab current; the board is
    // returned so a test can change its fields.
    TBoardEnginePtr openBoard()
    {
        auto b = app->generateNewBoard();
        app->setNewBoard(app->_addTab(b, "", 0, 0, 1, 1), 0, 1);
        return b;
    }
};

// The height is 0 when bShowToolbar is off, and also when there is no toolbar even though the
// setting is on again.
TEST_F(ToolbarTest, TheToolbarTakesTheHeightOfItsBackgroundWhileShown)
{
    EXPECT_EQ(app->getToolbarHeight(), ImageHeight(PicsTb));
    EXPECT_GT(app->getToolbarHeight(), 0);
    app->settings.bShowToolbar = 0;
    EXPECT_EQ(app->getToolbarHeight(), 0);
    app->toolbar = nullptr;
    app->settings.bShowToolbar = 1;
    EXPECT_EQ(app->getToolbarHeight(), 0);
}

TEST_F(ToolbarTest, ItemsFollowTheCurrentTab)
{
    // Without a board only items 0 and 1 are enabled, the two whose drop-down parts the drop-down
    // test uses.
    EXPECT_EQ(enabledItems(), (std::vector<int>{0, 1}));
    auto b = openBoard();
    // A new board: no undo or redo steps and no pause, so those stay off.
    std::vector<int> all;
    for (int i = 0; i < toolbarItemCount; ++i)
        if (i != 5 && i != 8 && i != 18 && i != 25 && i != 6 && i != 7 && i != 27) all.push_back(i);
    EXPECT_EQ(enabledItems(), all);
    // With undo available and redo not, item 6 turns on while 7 stays off.
    TApp::_setUndoRedo(app, 1, 0);
    EXPECT_FALSE(bar().itemDisabled(6));
    EXPECT_TRUE(bar().itemDisabled(7));
    // menPause toggles: the first call enables 27 and selects 26, the second returns both to their
    // earlier state.
    app->menPause(1);
    EXPECT_FALSE(bar().itemDisabled(27));
    EXPECT_TRUE(bar().itemSelected(26));
    app->menPause(1);
    EXPECT_TRUE(bar().itemDisabled(27));
    EXPECT_FALSE(bar().itemSelected(26));

    b->_filetype = 1;   // a script tab leaves the file items only
    app->updateToolbarSelection();
    EXPECT_EQ(enabledItems(), (std::vector<int>{0, 1, 2, 3, 4}));

    b->_filetype = 0;
    // Closing the last tab brings back the no-board state, including a null app->board.
    closeCurrentTab(*app, 1);
    EXPECT_EQ(app->tabCount(), 0);
    EXPECT_EQ(enabledItems(), (std::vector<int>{0, 1}));
    EXPECT_EQ(app->board, nullptr);
}

TEST_F(ToolbarTest, TheSelectedToolIsTheOneSelectedToolItem)
{
    openBoard();
    app->selectMode(toolWire);
    EXPECT_EQ(selectedItems(), (std::vector<int>{11}));   // net and grid are off without settings
    app->selectMode(toolDefault);
    EXPECT_EQ(selectedItems(), (std::vector<int>{9}));
    // The toggle adds item 19 next to the tool's item instead of replacing it.
    app->changeShowNet();
    EXPECT_EQ(selectedItems(), (std::vector<int>{9, 19}));
}

TEST_F(ToolbarTest, AClickOnAnItemQueuesItsIndexWithThePopupPosition)
{
    openBoard();
    // kItemX[11] is 325, so the click at 335 queues (11, 323, 31): the popup position is two
    // pixels left of the icon's edge, at y 31.
    click(kItemX[11] + 10, 15);
    EXPECT_EQ(toolbarActions(), (std::vector<std::array<int, 3>>{{11, kItemX[11] - 2, 31}}));
    // Pressed on one item and released on another: nothing.
    button(kItemX[11] + 10, 15, 1);
    // Released over item 13, at 391.
    button(kItemX[13] + 10, 15, 0);
    EXPECT_TRUE(toolbarActions().empty());
    // Pressed outside and dragged onto an item: nothing either.
    button(kItemX[11] + 10, 200, 1);
    moveTo(kItemX[11] + 10, 15);
    button(kItemX[11] + 10, 15, 0);
    EXPECT_TRUE(toolbarActions().empty());
    // A disabled item ignores clicks.
    click(kItemX[7] + 10, 15);
    EXPECT_TRUE(toolbarActions().empty());
}

TEST_F(ToolbarTest, ADropDownPartQueuesItsCode)
{
    // 32 pixels into item 1 (x 77) hits its drop-down part, so the drop-down's code is queued
    // instead of the index, still positioned at 45 - 2 = 43.
    click(kItemX[1] + 32, 15);
    EXPECT_EQ(toolbarActions(), (std::vector<std::array<int, 3>>{{dropRecentFiles, kItemX[1] - 2, 31}}));
    click(kItemX[0] + 32, 15);
    EXPECT_EQ(toolbarActions(), (std::vector<std::array<int, 3>>{{dropNewFile, kItemX[0] - 2, 31}}));
}

TEST_F(ToolbarTest, TheHoveredItemGivesItsTooltip)
{
    // Each item gets a distinct text so the tip shown can be traced to its index.
    for (int i = 0; i < toolbarItemCount; ++i) app->toolbarItems[size_t(i)].tooltip = "tip " + std::to_string(i);
    moveTo(kItemX[1] + 5, 15);
    EXPECT_EQ(app->canTip, "tip 1");
    // _overTab names the hovered item only while it is enabled; the disabled item 24 below still
    // gives its tip but leaves _overTab at -1.
    EXPECT_EQ(bar()._overTab, 1);
    moveTo(kItemX[24] + 5, 15);   // disabled without a board: still explained
    EXPECT_EQ(app->canTip, "tip 24");
    EXPECT_EQ(bar()._overTab, -1);
    // Away from the bar the tooltip is cleared.
    moveTo(400, 300);
    EXPECT_EQ(app->canTip, "");
}

TEST_F(ToolbarTest, AHiddenToolbarTakesNoClicks)
{
    app->settings.bShowToolbar = 0;
    click(kItemX[1] + 10, 15);
    EXPECT_TRUE(toolbarActions().empty());
}

TEST_F(ToolbarTest, TheToolsMenuShowsTheToolbarIcons)
{
    // Without a window the menus do not exist; the icons come with selectMode.
    openBoard();
    app->selectMode(toolMove);
    // No menu exists without a window, so the flag set by selectMode is the only visible effect.
    EXPECT_TRUE(app->toolbarIcons);
}

// A board that counts how often it was silenced.
class TMutedBoard : public TQuietBoard {
public:
    int muted = 0;
    // Counts calls instead of silencing anything, so the test can compare counts.
    void muteDevices() override { ++muted; }
};

TEST_F(ToolbarTest, MenusAndSystemDialogsSilenceTheCurrentBoard)
{
    auto b = addBoardOf<TMutedBoard>("");
    app->installIdleHook();
    const int before = b->muted;
    // A plain redraw does not silence the board; only the dialogs below do, once each.
    app->redrawCanvas(1, 0);
    EXPECT_EQ(b->muted, before);
    Confirm("question");
    EXPECT_EQ(b->muted, before + 1);
    RequestFile("{{wmf_openFile}}");
    EXPECT_EQ(b->muted, before + 2);
    // The hook is removed before teardown so later dialogs run without it.
    SetIdleHook(nullptr);
}

// ---- start panel -------------------------------------------------------------------

class StartPanelTest : public ToolbarTest {
protected:
    // The panel picture's top-left corner in the canvas.
    void origin(int& ox, int& oy)
    {
        // The panel is centred across the client width and within the area below the toolbar. With
        // W 800, H 600, T 40 and a 400 × 300 picture: ox = 400 - 200 = 200, oy = 40 + 280 - 150 =
        // 170.
        int W = 0, H = 0;
        app->clientSize(W, H);
        const int T = app->getToolbarHeight();
        ox = W / 2 - ImageWidth(PicsStartTool) / 2;
        oy = T + (H - T) / 2 - ImageHeight(PicsStartTool) / 2;
    }
    std::shared_ptr<THypText> link(const std::string& action)
    {
        // The links are built on first use; nullptr comes back when no link has the action.
        if (!app->startPanel.links) app->rebuildStarttool();
        for (const auto& l : *app->startPanel.links)
            if (l->action == action) return l;
        return nullptr;
    }
    void pointAt(const std::shared_ptr<THypText>& l, int& x, int& y)
    {
        int ox = 0, oy = 0;
        origin(ox, oy);
        // Link coordinates are relative to the panel picture, so the origin is added to reach the
        // link's centre in canvas coordinates.
        x = ox + int(l->x) + l->getWidth() / 2;
        y = oy + int(l->y) + l->getHeight() / 2;
    }
};

TEST_F(StartPanelTest, LinksSitAsLaidOutWithTheRightColumnFlushRight)
{
    // A result of 0 is expected; the first link in the list has an empty action.
    ASSERT_EQ(app->rebuildStarttool(), 0);
    std::vector<std::string> actions;
    for (const auto& l : *app->startPanel.links) actions.push_back(l->action);
    EXPECT_EQ(actions, (std::vector<std::string>{"", "newfile", "openfile", "close", "help", "homepage", "author"}));
    auto help = link("help");
    // Right column: the link's right edge sits 20 pixels inside the picture's right edge, whatever
    // the text's width.
    EXPECT_EQ(int(help->x), ImageWidth(PicsStartTool) - 20 - help->getWidth());
    EXPECT_EQ(help->y, 95);
    EXPECT_TRUE(link("newfile")->underlined);
}

TEST_F(StartPanelTest, RecentFilesAreListedNewestFirstWhileTheyFit)
{
    std::vector<std::string> recent;
    // Twenty entries, more than the panel can show.
    for (int i = 0; i < 20; ++i) recent.push_back(dir + "/board" + std::to_string(i) + ".qvx2");
    ASSERT_TRUE(WriteRecentFiles(recent));
    app->rebuildStarttool();
    std::vector<std::shared_ptr<THypText>> files;
    for (const auto& l : *app->startPanel.links)
        if (l->action.rfind("lastopen|", 0) == 0) files.push_back(l);
    ASSERT_FALSE(files.empty());
    EXPECT_LT(files.size(), recent.size());
    // The last entry written is listed first, as a bare name without folder or extension; its tip
    // holds the full path.
    EXPECT_EQ(files[0]->txt, "board19");
    EXPECT_EQ(files[0]->tip, recent.back());
    const int m = int(files[1]->y - files[0]->y);
    EXPECT_GT(m, 0);
    const int shown = int(files.size());
    // Rows start at 170, m apart, and a spare row plus 30 pixels must stay inside the picture.
    // With height 500 and m 20, 14 rows fit (170 + 13·20 + 50 = 480 < 500) and a 15th would not
    // (170 + 14·20 + 50 = 500).
    EXPECT_LT(170 + (shown - 1) * m + m + 30, ImageHeight(PicsStartTool));
    EXPECT_GE(170 + shown * m + m + 30, ImageHeight(PicsStartTool));
}

TEST_F(StartPanelTest, ALinkClickIsConsumedAndActsAfterTheFrame)
{
    auto newfile = link("newfile");
    ASSERT_TRUE(newfile);
    int x = 0, y = 0;
    pointAt(newfile, x, y);
    moveTo(x, y);
    EXPECT_EQ(newfile->hover, 1);
    // Hovering a link marks it and sets pointer shape 12.
    EXPECT_EQ(app->pointerShape, 12);
    button(x, y, 1);
    // By the time the press's frame returns, the new board's tab exists and pending is empty
    // again; the click queued nothing on the toolbar.
    EXPECT_EQ(app->tabCount(), 1);
    EXPECT_TRUE(app->startPanel.pending.empty());
    EXPECT_TRUE(toolbarActions().empty());
}

TEST_F(StartPanelTest, AHoveredLinksUnderlineMovesWithEveryDrawnFrame)
{
    auto open = link("openfile");
    int x = 0, y = 0;
    pointAt(open, x, y);
    moveTo(x, y);
    app->FPS = 50;
    const float before = open->phase;
    app->redrawCanvas(1, 0);
    // A frame adds 500 / FPS to the hovered link's phase: 10 at 50 FPS and 20 at 25, hence before
    // + 30. Links not hovered stay at 0.
    EXPECT_FLOAT_EQ(open->phase, before + 10);
    EXPECT_FLOAT_EQ(link("newfile")->phase, 0);
    app->FPS = 25;
    app->redrawCanvas(1, 0);
    EXPECT_FLOAT_EQ(open->phase, before + 30);
}

TEST_F(StartPanelTest, ARecentPathIsSplitAtTheFirstBarOnly)
{
    auto b = TBoardEngine::Create(LuaScriptedTypes());
    const std::string path = dir + "/a|b.qvx2";
    // The path itself contains '|', so only a split at the first bar after "lastopen" gives back
    // the whole path.
    ASSERT_EQ(b->writeToFile(path, 1), 1);
    b->Destroy();
    app->startPanel.pending = "lastopen|" + path;
    app->startPanel.RunPending();
    ASSERT_EQ(app->tabCount(), 1);
    EXPECT_EQ(app->tabFileNames[0], path);
}

TEST_F(StartPanelTest, TheHelpLinksGoThroughTheMenuCommands)
{
    app->startPanel.pending = "help";
    app->startPanel.RunPending();
    // The help command looks for the help page (there is none in the test's folder).
    EXPECT_NE(log.debugData.find("help/index.html"), std::string::npos);
    EXPECT_TRUE(app->startPanel.pending.empty());
}

// ---- hints -----------------------------------------------------------------------------

TEST(HintKey, EveryModeAndStateHasItsKey)
{
    using B = TBoardEngine;
    // Each row sets one mode and its flags on a fresh board and names the hint key expected.
    // Within one mode, rows differ only in which flags are set, e.g. modeWire_state 2 gives no key
    // at all.
    struct Row {
        std::function<void(B&)> set;
        const char* key;
    } rows[] = {
        {[](B& b) { b.currentMode = B::modeDefault; }, ""},
        {[](B& b) { b.currentMode = B::modeDefault, b.modeDefault_overSwitch = 1; }, "{{th_def_useswitch}}"},
        {[](B& b) { b.currentMode = B::modeDevice, b.modeDevice_buildable = 1; }, "{{th_dev_build}}"},
        {[](B& b) { b.currentMode = B::modeDevice; }, "{{th_dev_cantbuild}}"},
        {[](B& b) { b.currentMode = B::modeWire, b.modeWire_buildable = 1; }, "{{th_wir_start}}"},
        {[](B& b) { b.currentMode = B::modeWire; }, "{{th_wir_cantbuild}}"},
        {[](B& b) { b.currentMode = B::modeWire, b.modeWire_state = 1, b.modeWire_buildable = 1; }, "{{th_wir_end}}"},
        {[](B& b) { b.currentMode = B::modeWire, b.modeWire_state = 1; }, "{{th_wir_abort}}"},
        {[](B& b) { b.currentMode = B::modeWire, b.modeWire_state = 2; }, ""},
        {[](B& b) { b.currentMode = B::modeCaption, b.modeCaption_onMove = std::make_shared<TCaption>(); },
         "{{th_cap_onmove}}"},
        {[](B& b) { b.currentMode = B::modeCaption; }, "{{th_cap_new}}"},
        {[](B& b) { b.currentMode = B::modeCaption, b.modeCaption_cap = std::make_shared<TCaption>(); }, "{{th_cap_edit}}"},
        {[](B& b) { b.currentMode = B::modeInvert; }, "{{th_inv_nocon}}"},
        {[](B& b) { b.currentMode = B::modeInvert, b.modeInvert_buildable = b.modeInvert_onInput = b.modeInvert_willAdd = 1; },
         "{{th_inv_input}}"},
        {[](B& b) { b.currentMode = B::modeInvert, b.modeInvert_buildable = b.modeInvert_onInput = 1; }, "{{th_inv_rinput}}"},
        {[](B& b) { b.currentMode = B::modeInvert, b.modeInvert_buildable = b.modeInvert_willAdd = 1; }, "{{th_inv_output}}"},
        {[](B& b) { b.currentMode = B::modeInvert, b.modeInvert_buildable = 1; }, "{{th_inv_routput}}"},
        {[](B& b) { b.currentMode = B::modeRemove, b.modeRemove_cap = std::make_shared<TCaption>(); }, "{{th_rem_cap}}"},
        {[](B& b) { b.currentMode = B::modeRemove, b.modeRemove_devices.push_back(std::make_shared<TDevice>()); },
         "{{th_rem_dev}}"},
        {[](B& b) { b.currentMode = B::modeRemove, b.modeRemove_wires.push_back(nullptr); }, "{{th_rem_wir}}"},
        {[](B& b) { b.currentMode = B::modeRemove; }, "{{th_rem_nothing}}"},
        {[](B& b) { b.currentMode = B::modeIC; }, "{{th_ic_onlywires}}"},
        {[](B& b) { b.currentMode = B::modeIC, b.modeIC_buildable = b.modeIC_typeOutput = 1; }, "{{th_ic_setoutput}}"},
        {[](B& b) { b.currentMode = B::modeIC, b.modeIC_buildable = 1; }, "{{th_ic_setinput}}"},
        {[](B& b) { b.currentMode = B::modeMove, b.modeMove_onMove = b.modeMove_buildable = b.ctrl = 1; }, "{{th_mov_oncopy}}"},
        {[](B& b) { b.currentMode = B::modeMove, b.modeMove_onMove = b.modeMove_buildable = 1; }, "{{th_mov_onmove}}"},
        {[](B& b) { b.currentMode = B::modeMove, b.modeMove_onMove = b.ctrl = 1; }, "{{th_mov_cantcopy}}"},
        {[](B& b) { b.currentMode = B::modeMove, b.modeMove_onMove = 1; }, "{{th_mov_cantmove}}"},
        {[](B& b) { b.currentMode = B::modeMove, b.modeMove_currentDevices.push_back(std::make_shared<TDevice>()); },
         "{{th_mov_move}}"},
        {[](B& b) { b.currentMode = B::modeMove; }, "{{th_mov_nothing}}"},
        {[](B& b) { b.currentMode = B::modeDiode, b.modeDiode_buildable = 1; }, "{{th_dio_build}}"},
        {[](B& b) { b.currentMode = B::modeDiode, b.modeDiode_remove = 1; }, "{{th_dio_remove}}"},
        {[](B& b) { b.currentMode = B::modeDiode; }, "{{th_dio_cantbuild}}"},
    };
    for (const auto& r : rows) {
        // A new board per row, so no flag carries over from an earlier row; on failure the row's
        // index is printed.
        B b(LuaScriptedTypes());
        r.set(b);
        EXPECT_EQ(THints::Key(b), r.key) << &r - rows;
    }
}

TEST(HintBlink, FlashesTwiceTowardsBlueInTheFirstSecond)
{
    struct Row {
        int64_t t;
        int r, g, b;
    } rows[] = {{0, 255, 255, 255},   {125, 155, 205, 255}, {250, 55, 155, 255}, {500, 255, 255, 255},
                {750, 55, 155, 255},  {1000, 255, 255, 255}, {1001, 255, 255, 255}, {-5, 255, 255, 255}};
    for (const auto& row : rows) {
        int r = 0, g = 0, b = 0;
        // White at 0, 500 and 1000 ms and deepest at 250 and 750 ms, where the colour is (55, 155,
        // 255); halfway, at 125 ms, it is (155, 205, 255). Past 1000 ms or before 0 it stays
        // white, and blue is always 255.
        THints::BlinkColor(row.t, r, g, b);
        EXPECT_NEAR(r, row.r, 1) << row.t;
        EXPECT_NEAR(g, row.g, 1) << row.t;
        EXPECT_EQ(b, row.b) << row.t;
    }
}

TEST(HintWrap, LongLinesBreakAtBlanksAndALongWordKeepsItsOwnLine)
{
    // Ten pixels per character: at 90, "one two" (70) fits, "one two three" (130) does not, and
    // "three four" (100) is split again.
    auto width = [](const std::string& t) { return int(t.size()) * 10; };
    const std::vector<std::string> fits = {"short", "lines"};
    EXPECT_EQ(THints::WrapLines(fits, 60, width), fits);
    const std::vector<std::string> wrapped = THints::WrapLines({"one two three four", "x"}, 90, width);
    EXPECT_EQ(wrapped, (std::vector<std::string>{"one two", "three", "four", "x"}));
    EXPECT_EQ(THints::WrapLines(wrapped, 90, width), wrapped);   // stable
    // "extraordinarily" is 150 pixels, wider than the limit of 50, and still keeps a line of its
    // own instead of being cut.
    EXPECT_EQ(THints::WrapLines({"a extraordinarily b"}, 50, width),
              (std::vector<std::string>{"a", "extraordinarily", "b"}));
}

TEST_F(ToolbarTest, TheHintChangeRestartsTheFlashing)
{
    // A quiet board, so the wire flags set below are not recomputed by the redraws.
    auto b = addBoardOf<TQuietBoard>("");
    b->currentMode = TBoardEngine::modeWire;
    b->modeWire_buildable = 1;
    // -1 marks the time as unset, so the following redraw must record a new change.
    app->hints.lastChange = -1;
    app->redrawCanvas(1, 0);
    const int64_t first = app->hints.lastChange;
    EXPECT_NE(app->hints.last.find("\n"), std::string::npos);
    EXPECT_GE(first, 0);
    const std::string startText = app->hints.last;
    app->redrawCanvas(1, 0);
    EXPECT_EQ(app->hints.last, startText);
    // The same hint text on a second frame keeps the recorded time.
    EXPECT_EQ(app->hints.lastChange, first);
    b->modeWire_state = 1;
    app->hints.lastChange = -1;
    // A different state gives a different text, and the time is taken again.
    app->redrawCanvas(1, 0);
    EXPECT_NE(app->hints.last, startText);
    EXPECT_GE(app->hints.lastChange, first);
}

} // namespace
