// The application object without its start-up: dispatch, input state, the
// frame function with a recording board, navigation, tabs and the title.
#include "tests/support/AppRig.h"
#include "app/App.h"
#include "app/FrameRate.h"
#include "app/MenuItems.h"
#include "app/NetworkDialogs.h"
#include "app/ProxyTool.h"
#include "app/TabLabels.h"
#include "app/ToolbarItems.h"
#include "circuit/Device.h"
#include "circuit/ScriptedTypes.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/KeyCodes.h"
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/qt/Gui.h"
#include "platform/qt/RasterGraphics.h"
#include "script/LuaDraft.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A board that records the arguments of its updates.
class TRecordingBoard : public TBoardEngine {
public:
    // The board is built with no scripted types. Its overrides record calls instead of simulating,
    // and undo and redo always report success.
    TRecordingBoard() : TBoardEngine(NoScriptedTypes()) {}
    struct TCall {
        int mx, my, mh, md, ctrl, enter;
    };
    std::vector<TCall> calls;
    int undos = 0, redos = 0;
    // When set, this hook runs inside each undo, so a test can change the clock while a command is
    // in progress.
    std::function<void()> whileUndoing;
    void Update(int x, int y, int mh, int mdown, int c, int e) override { calls.push_back({x, y, mh, mdown, c, e}); }
    int undoChange() override
    {
        if (whileUndoing) whileUndoing();
        return ++undos, 1;
    }
    int redoChange() override { return ++redos, 1; }
    int willChange(const std::string&) override { return 1; }
};

class AppTest : public AppRig {
protected:
    // Adds a recording board in a new tab under the given file name and makes it current.
    std::shared_ptr<TRecordingBoard> addBoard(const std::string& file = "") { return addBoardOf<TRecordingBoard>(file); }
};

// Copies the tab file names in tab order.
std::vector<std::string> order(const TApp& app)
{
    std::vector<std::string> names;
    for (const auto& f : app.tabFileNames) names.push_back(f);
    return names;
}

} // namespace

// ---- tabs and title ------------------------------------------------------------

TEST_F(AppTest, MoveTabTable)
{
    struct Case {
        int from, to;
        std::vector<std::string> result;
    } cases[] = {
        {2, 0, {"C", "A", "B"}}, {0, 3, {"B", "C", "A"}}, {1, 1, {"A", "B", "C"}},
        {1, 2, {"A", "B", "C"}}, {0, 2, {"B", "A", "C"}}, {0, 7, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        app->tabBoards.clear();
        app->tabFileNames.clear();
        // _addTab appends to all six parallel arrays, so all are cleared together, and two sizes
        // are checked to show they stay the same length.
        app->tabXMove.clear(), app->tabYMove.clear(), app->tabXScale.clear(), app->tabYScale.clear();
        for (const char* name : {"A", "B", "C"})
            app->_addTab(TBoardEngine::Create(LuaScriptedTypes()), name, 1, 2, 1, 1);
        app->_moveTab(c.from, c.to);
        EXPECT_EQ(order(*app), c.result) << c.from << "->" << c.to;
        EXPECT_EQ(app->tabXScale.size(), 3u);
        EXPECT_EQ(app->tabYMove.size(), 3u);
    }
}

TEST_F(AppTest, RemovingTheLastTabEmptiesEveryArrayAndUnknownBoardsHaveNoIndex)
{
    auto b = addBoard("x.qvx2");
    EXPECT_EQ(app->getBoardIdx(b.get()), 0);
    auto other = TBoardEngine::Create(LuaScriptedTypes());
    // A board that is in no tab has index -1.
    EXPECT_EQ(app->getBoardIdx(other.get()), -1);
    app->_removeTab(0);
    EXPECT_TRUE(app->tabBoards.empty() && app->tabFileNames.empty() && app->tabXMove.empty() &&
                app->tabYMove.empty() && app->tabXScale.empty() && app->tabYScale.empty());
}

TEST_F(AppTest, WindowTitleCases)
{
    // With no tab the start panel is named. An unnamed board is shown as unsaved, a changed board
    // adds "*", and a named one shows its file name without the folder.
    EXPECT_EQ(windowTitle(*app), "{{wnd_startpanel}} - quorvex");
    auto b = addBoard("");
    EXPECT_EQ(windowTitle(*app), "{{wnd_unsaved}} - quorvex");
    b->setChanged(1);
    EXPECT_EQ(windowTitle(*app), "{{wnd_unsaved}}* - quorvex");
    addBoard("/some/folder/adder.qvx2");
    EXPECT_EQ(windowTitle(*app), "adder.qvx2 - quorvex");
}

TEST_F(AppTest, TabStripLabelsDropFolderAndExtensionAndShortenByWholeCharacters)
{
    // Width: one unit per character (not per byte).
    auto width = [](const std::string& t) {
        int n = 0;
        // Bytes whose top two bits are 10 are UTF-8 continuation bytes and add nothing, so the
        // width counts characters.
        for (unsigned char c : t) n += (c & 0xC0) != 0x80;
        return n;
    };
    addBoard("/some/folder/adder.qvx2");
    addBoard("/x/\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC.lua");
    auto changed = addBoard("");
    changed->setChanged(1);
    struct Case {
        int tab, maxWidth;
        std::string label;
    } cases[] = {
        {0, 100, "adder"},
        {0, 8, "adde.."},   // "adde..**" is 8 wide
        {1, 100, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC"},
        {1, 7, "\xC3\xA4\xC3\xB6\xC3\xBC.."},
        {1, 2, ".."},
        {2, 100, LocalizeString("{{wnd_unsaved}}") + "*"},
    };
    // Labels drop the folder and extension. When a label is too wide, whole characters are cut
    // from the end and ".." is added, and at width 2 only ".." is left. A changed board's label
    // gets "*".
    for (const auto& c : cases) {
        const std::string& fileName = app->tabFileNames[size_t(c.tab)];
        const bool isChanged = app->tabBoards[size_t(c.tab)]->isChanged();
        EXPECT_EQ(tabStripLabel(fileName, isChanged, c.maxWidth, width), c.label) << c.tab << " " << c.maxWidth;
    }
}

TEST_F(AppTest, TabTooltipHasItsCountsAndTheCreationDate)
{
    RegisterEmbeddedResources();
    auto english = TLanguage::Load("incbin::lang/english.lng");
    ASSERT_TRUE(english);
    // Localization is switched on with English loaded from the embedded resources so placeholders
    // are filled. It is switched off again before any assertion, so a failure cannot leave it on
    // for later tests.
    SetLocalizationMode(true);
    SetLocalizationLanguage(english);
    auto b = addBoard("/boards/adder.qvx2");
    // The date given as "05 Mar 2011" must appear in the tooltip as 2011-03-05.
    b->creationDate = "05 Mar 2011";
    b->creationTime = "07:08:09";
    std::string tip = tabInfoText(app->tabFileNames[0], app->tabBoards[0].get());
    auto unknown = addBoard("");
    // A date of "<unknown>" must show no year and leave no placeholder unfilled.
    unknown->creationDate = "<unknown>";
    std::string unknownTip = tabInfoText(app->tabFileNames[1], app->tabBoards[1].get());
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
    EXPECT_EQ(tip.find('%'), std::string::npos) << tip;
    EXPECT_NE(tip.find("adder.qvx2\n"), std::string::npos) << tip;
    EXPECT_NE(tip.find("2011-03-05"), std::string::npos) << tip;
    EXPECT_NE(tip.find("07:08:09"), std::string::npos) << tip;
    EXPECT_NE(tip.find(": 0"), std::string::npos) << tip;   // the device count
    EXPECT_EQ(unknownTip.find('%'), std::string::npos) << unknownTip;
    EXPECT_EQ(unknownTip.find("2011"), std::string::npos) << unknownTip;
}

TEST_F(AppTest, SwitchingTabsKeepsEachTabsView)
{
    addBoard("a");
    app->xMove = 10, app->yMove = 20, app->xScale = 2;
    // Adding a tab stores the current view in the old tab and starts the new one at offset 0 and
    // scale 1; switching back restores 10, 20 and 2.
    addBoard("b");
    EXPECT_EQ(app->xMove, 0);
    EXPECT_EQ(app->xScale, 1);
    app->setNewBoard(0, 0, 1);
    EXPECT_EQ(app->xMove, 10);
    EXPECT_EQ(app->yMove, 20);
    EXPECT_EQ(app->xScale, 2);
}

TEST_F(AppTest, SetNewBoardAppliesAndWritesBackColours)
{
    // Settings come from a scratch ini file, with an empty background key, a net colour, and an
    // energy key of only two parts. The board's background and energy colours are written back to
    // the settings, and the net colour is read into the board.
    app->settings.readIniFile(ScratchFile("app_colours.ini"));
    app->settings.iniKeyBGColor->value = "";
    app->settings.iniKeyNetColor->value = "10,20,30";
    app->settings.iniKeyEnergyColor->value = "1,2";
    auto b = std::make_shared<TRecordingBoard>();
    b->backgroundR = 255, b->backgroundG = 243, b->backgroundB = 200;
    b->energyR = 50, b->energyG = 50, b->energyB = 200;
    // The background is drawn once beforehand, so prerenderedNetImg exists before the board
    // becomes current.
    b->prerenderBG(1, 1);   // its background drawn in its own grid colour
    app->setNewBoard(app->_addTab(b, "", 0, 0, 1, 1), 0, 1);
    EXPECT_EQ(app->settings.iniKeyBGColor->value, "255,243,200");
    EXPECT_EQ(app->settings.iniKeyEnergyColor->value, "50,50,200");
    EXPECT_EQ(b->netR, 10);
    EXPECT_EQ(b->netG, 20);
    EXPECT_EQ(b->netB, 30);
    // The background is drawn again in the grid colour it was given; made
    // current again with that colour, it is kept.
    const TImagePtr before = b->prerenderedNetImg;
    b->prerenderBG(1, 1);
    ASSERT_NE(b->prerenderedNetImg, before);
    // The redrawn image's corner pixel, masked to RGB, is the net colour 10,20,30 taken from the
    // settings.
    EXPECT_EQ(b->prerenderedNetImg->frames[0]->ReadPixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
    const TImagePtr kept = b->prerenderedNetImg;
    // Making the board current again with the same colour leaves its drawn background as it is, so
    // the next prerenderBG keeps the same image.
    app->setNewBoard(app->currentTab, 0, 1);
    b->prerenderBG(1, 1);
    EXPECT_EQ(b->prerenderedNetImg, kept);
}

// ---- input state -------------------------------------------------------------

TEST_F(AppTest, KeyEventsSetAndClearTheirFlags)
{
    app->canvas = std::make_shared<TGadget>();   // a drawn gadget stands for the canvas
    struct Case {
        int code;
        // The table is a pointer to the TApp flag that each key sets; 'A' has none and only
        // changes its entry in keyVar_down.
        int TApp::*flag;
    } cases[] = {
        {KEY_LCONTROL, &TApp::ctrl_Down},  {KEY_RCONTROL, &TApp::ctrl_Down},   {KEY_RETURN, &TApp::enter_Down},
        {KEY_UP, &TApp::keyUp_down},        {KEY_DOWN, &TApp::keyDown_down},    {KEY_LEFT, &TApp::keyLeft_down},
        {KEY_RIGHT, &TApp::keyRight_down},  {KEY_LALT, &TApp::alt_down},        {KEY_RALT, &TApp::alt_down},
        {'A', nullptr},
    };
    // Repeat events must set the flags just as key-down does.
    for (int downId : {EVENT_KEYDOWN, EVENT_KEYREPEAT}) {
        for (const auto& c : cases) {
            app->OnEvent(TEvent::Create(downId, app->canvas, c.code));
            EXPECT_EQ(app->keyVar_down[size_t(c.code)], 1) << c.code;
            if (c.flag) {
                EXPECT_EQ(app->*c.flag, 1) << c.code;
            }
            app->OnEvent(TEvent::Create(EVENT_KEYUP, app->canvas, c.code));
            EXPECT_EQ(app->keyVar_down[size_t(c.code)], 0) << c.code;
            if (c.flag) {
                EXPECT_EQ(app->*c.flag, 0) << c.code;
            }
        }
    }
    // Codes outside the table change nothing.
    TKeyTable before = app->keyVar_down;
    // Codes from 256 up and negative codes fall outside keyVar_down, so they are ignored.
    for (int code : {256, 300, -1, 100000}) app->OnEvent(TEvent::Create(EVENT_KEYDOWN, app->canvas, code));
    EXPECT_EQ(app->keyVar_down, before);
    EXPECT_EQ(app->framesRun, 0);   // keys never run the frame function
}

TEST_F(AppTest, MouseEventsKeepPointerStateAndRunTheFrameWithoutDrawing)
{
    app->canvas = std::make_shared<TGadget>();
    app->ctrl_Down = app->enter_Down = 1;
    // Buttons are numbered from 1, so button 3 lands at index 2. A press also clears the ctrl and
    // enter flags, and the event's x and y become amx and amy.
    app->OnEvent(TEvent::Create(EVENT_MOUSEDOWN, app->canvas, 3, 0, 40, 50));
    EXPECT_EQ(app->md[2], 1);
    EXPECT_EQ(app->amd[2], 1);
    EXPECT_EQ(app->ctrl_Down, 0);
    EXPECT_EQ(app->enter_Down, 0);
    EXPECT_EQ(app->amx, 40);
    EXPECT_EQ(app->amy, 50);
    app->OnEvent(TEvent::Create(EVENT_MOUSEUP, app->canvas, 3, 0, 41, 51));
    EXPECT_EQ(app->md[2], 0);
    EXPECT_EQ(app->amd[2], 0);
    app->OnEvent(TEvent::Create(EVENT_MOUSEWHEEL, app->canvas, 2, 0, 1, 2));
    EXPECT_EQ(app->mz, 2);
    EXPECT_EQ(app->amz, 2);
    app->OnEvent(TEvent::Create(EVENT_MOUSEMOVE, app->canvas, 0, 0, 7, 8));
    EXPECT_EQ(app->hoverCan, 1);
    app->OnEvent(TEvent::Create(EVENT_MOUSELEAVE, app->canvas));
    EXPECT_EQ(app->hoverCan, 0);
    EXPECT_EQ(app->framesRun, 4);   // down, up, wheel, move; leaving runs nothing
    EXPECT_EQ(app->framesDrawn, 0);
    // Only a paint event of the canvas draws a frame.
    app->OnEvent(TEvent::Create(EVENT_GADGETPAINT, app->canvas));
    EXPECT_EQ(app->framesDrawn, 1);
}

TEST_F(AppTest, SuspendClearsTheModifiers)
{
    app->ctrl_Down = app->enter_Down = app->alt_down = 1;
    // Suspending the application clears the held modifiers, so none stays stuck while the
    // application is inactive.
    app->OnEvent(TEvent::Create(EVENT_APPSUSPEND));
    EXPECT_EQ(app->ctrl_Down + app->enter_Down + app->alt_down, 0);
}

// ---- menu actions ------------------------------------------------------------

TEST_F(AppTest, EveryTagWithoutBoardOrItemIsHarmless)
{
    // The rig's dialogs: requesters cancelled, questions No or Cancel.
    // The network, serial-port and proxy dialogs are cancelled once shown.
    const auto cancel = [](const TGadgetPtr& button) { EmitEvent(TEvent::Create(EVENT_GADGETACTION, button)); };
    onNetworkDialog = [&](const TNetworkDialog& d) { cancel(d.cmdCancel); };
    onComDialog = [&](const TComDialog& d) { cancel(d.cmdCancel); };
    onProxyTool = [&](TProxyTool& t) { cancel(t.cmdCancel); };
    // The terms and the notice have loops of their own: each ends on the
    // terminate request queued before it (and queues it again). The about
    // window stays open behind the later tags.
    for (int tag = 0; tag <= 1100; ++tag) {
        // The close command ends the application; new and new script open a board.
        if (tag == tagExit || tag == tagNew || tag == tagNewScript)
            continue;
        // A terminate request is queued before these two tags, so their own event loops end at
        // once.
        if (tag == tagHistory || tag == tagRights) EmitEvent(EVENT_APPTERMINATE);
        app->OnEvent(TEvent::Create(EVENT_MENUACTION, nullptr, tag));
    }
    // The queue is drained, so terminate requests queued again by those loops do not reach the
    // following actions or tests.
    while (PollEvent()) {}
    for (int tag = 1048576; tag <= 1048581; ++tag) app->OnEvent(TEvent::Create(EVENT_MENUACTION, nullptr, tag));
    onNetworkDialog = nullptr;
    onComDialog = nullptr;
    onProxyTool = nullptr;
    EXPECT_EQ(app->board, nullptr);
    EXPECT_TRUE(app->tabBoards.empty());
    // Tag 64 is undo, as the key-timing test's log line shows; with no board open it is logged as
    // ignored.
    EXPECT_NE(log.debugData.find("Menu action 64 ignored: no board open"), std::string::npos);
    EXPECT_NE(log.debugData.find("Menu action 517 ignored: no board open"), std::string::npos);
}

TEST_F(AppTest, UndoStepsFromTheItemsExtra)
{
    auto b = addBoard();
    auto item = CreateMenu("x", tagUndoSteps, nullptr);
    item->extra = TTextObject::Create("3");
    // The extra text "3" is read as a step count, giving three undos. "3x" is not a whole number,
    // so no redo runs. A null item takes no step, while plain undo takes one and marks the board
    // changed.
    app->performMenuAction(tagUndoSteps, item);
    EXPECT_EQ(b->undos, 3);
    item->extra = TTextObject::Create("3x");
    app->performMenuAction(tagRedoSteps, item);
    EXPECT_EQ(b->redos, 0);
    app->performMenuAction(tagUndoSteps, nullptr);
    EXPECT_EQ(b->undos, 3);
    app->performMenuAction(tagUndo, nullptr);
    EXPECT_EQ(b->undos, 4);
    EXPECT_EQ(b->isChanged(), 1);
}

// A command given by a key logs, on the program's clock, when the key was
// pressed, how long the command waited to be taken and when it was done; one
// chosen otherwise logs no times.
TEST_F(AppTest, KeyCommandsLogTheirTimes)
{
    auto b = addBoard();
    int64_t now = 5000;
    // The clock reads now. The key was pressed at 4970 and the command is taken at 5000, so the
    // wait is 30 ms. The undo adds 7 ms, so it is done 37 ms after the press.
    SetMilliSecsSource([&now] { return now; });
    b->whileUndoing = [&now] { now += 7; };
    auto undo = TEvent::Create(EVENT_MENUACTION, nullptr, tagUndo);
    undo->time = 4970;
    app->OnEvent(undo);
    // This event has no press time, so it logs no times and "by a key" appears once.
    app->OnEvent(TEvent::Create(EVENT_MENUACTION, nullptr, tagUndo));
    // The clock source is restored before the assertions, so a failure cannot leave it replaced.
    SetMilliSecsSource(nullptr);
    EXPECT_EQ(b->undos, 2);
    const std::string line = "Menu action 64 by a key pressed at 4970 ms: taken after 30 ms, done after 37 ms\r\n";
    EXPECT_NE(log.debugData.find(line), std::string::npos) << log.debugData;
    EXPECT_EQ(log.debugData.find("by a key"), log.debugData.rfind("by a key")) << log.debugData;
}

TEST_F(AppTest, TurnDeviceWrapsRotation)
{
    auto b = addBoard();
    auto device = TDevice::Create(nullptr, 0, 0, 3);
    auto item = CreateMenu("x", tagTurnDevice, nullptr);
    item->context = std::make_shared<TDeviceItem>(device);
    // A device of another board (a stale context menu) is left alone.
    app->performMenuAction(tagTurnDevice, item);
    EXPECT_EQ(device->rot, 3);
    b->deviceList.push_back(device);
    app->performMenuAction(tagTurnDevice, item);
    EXPECT_EQ(device->rot, 0);
}

TEST_F(AppTest, TabMenuItemsFindTheirBoardAndReturnToTheCurrentTab)
{
    // a is saved to a scratch file, so the save runs. The current tab switches back to b
    // afterwards, and closing the unchanged tab a keeps b current.
    auto a = addBoard(ScratchFile("app_tab_a.qvx2"));
    auto b = addBoard("b");
    auto item = CreateMenu("x", tagTabSave, nullptr);
    item->context = std::make_shared<TBoardObject>(a);
    app->performMenuAction(tagTabSave, item);   // saves a; the current tab comes back
    EXPECT_EQ(app->board, b);
    // Closing the unchanged tab left of the current one: the current board stays current.
    app->performMenuAction(tagTabClose, item);
    EXPECT_EQ(app->board, b);
    EXPECT_EQ(app->tabCount(), 1);
    // A board in no tab does nothing.
    item->context = std::make_shared<TBoardObject>(TBoardEngine::Create(LuaScriptedTypes()));
    app->performMenuAction(tagTabClose, item);
    EXPECT_EQ(app->board, b);
}

TEST_F(AppTest, ToolbarItemsPostTheirTags)
{
    const int expected[28] = {tagNew,         tagOpen,     tagSave,        tagSaveAs,        tagCloseTab,   tagNone,
                              tagUndo,        tagRedo,     tagNone,        tagToolDefault,   tagToolDevice, tagToolWire,
                              tagToolDiode,   tagToolMove, tagToolCaption, tagToolInvert,    tagToolRemove, tagToolIC,
                              tagNone,        tagShowNet,  tagShowNetDots, tagJumpToDevices, tagZoomIn,     tagZoomOut,
                              tagZoomDefault, tagNone,     tagPause,       tagStep};
    for (int i = 0; i < 28; ++i) EXPECT_EQ(toolbarItemTag(i), expected[i]) << i;
    EXPECT_EQ(toolbarItemTag(28), tagNone);
    EXPECT_EQ(toolbarItemTag(-1), tagNone);
    // Item 22 zooms in like tagZoomIn.
    addBoard();
    // Item 22 zooms in exactly as tagZoomIn does, taking the scale from 1 to sqrt(2).
    app->performToolbarAction(TEvent::Create(EVENT_GADGETACTION, nullptr, 22));
    EXPECT_NEAR(app->xScale, std::sqrt(2.0f), 1e-5);
}

// ---- frame function ----------------------------------------------------------

TEST_F(AppTest, FrameUpdatesTheBoardAtTheMouseInBoardPixels)
{
    auto b = addBoard();
    app->xMove = 100, app->yMove = 50, app->xScale = 2, app->yScale = 2;
    app->mx = 300, app->my = 250, app->hoverCan = 1;
    app->md = {1, 0, 0};
    app->amx = 300, app->amy = 250, app->amd = {0, 0, 0};
    app->redrawCanvas(0, 1);
    ASSERT_EQ(b->calls.size(), 1u);
    // The tab strip (21 pixels) is on top of the board area.
    EXPECT_EQ(b->calls[0].mx, (300 - 100) / 2);
    // The y value also takes off the strip: (250 - 50 - 21) / 2 = 179 / 2 = 89 in integer
    // division.
    EXPECT_EQ(b->calls[0].my, (250 - 50 - 21) / 2);
    EXPECT_EQ(b->calls[0].mh, 1);
    EXPECT_EQ(b->calls[0].md, 1);

    // Away from the canvas with no button held nothing is hovered.
    app->hoverCan = 0;
    app->md = app->amd = {0, 0, 0};
    app->redrawCanvas(0, 1);
    // With no hover and no button held, the board gets -200000 for both coordinates and no hover
    // flag.
    EXPECT_EQ(b->calls[1].mx, -200000);
    EXPECT_EQ(b->calls[1].my, -200000);
    EXPECT_EQ(b->calls[1].mh, 0);
}

TEST_F(AppTest, FrameWithoutTabsDrawsAndDoesNotDivide)
{
    // With no tabs, a frame is still drawn, and nothing is divided by a tab count of zero.
    app->redrawCanvas(1, 1);
    EXPECT_EQ(app->framesDrawn, 1);
    EXPECT_EQ(app->board, nullptr);
}

TEST_F(AppTest, ManyTabsDoNotBreakTheStrip)
{
    for (int i = 0; i < 400; ++i) app->_addTab(TBoardEngine::Create(LuaScriptedTypes()), "t", 0, 0, 1, 1);
    app->setNewBoard(0, 0, 1);
    app->hoverCan = 1;
    // Four hundred tabs are added with the mouse inside the 21-pixel strip, so the drawn strip
    // must cope with tabs narrower than a pixel.
    app->mx = 400, app->my = 10;
    app->redrawCanvas(1, 1);
    EXPECT_EQ(app->framesDrawn, 1);
}

TEST_F(AppTest, ScaleStaysInRangeAndKeepsThePointUnderTheMouse)
{
    addBoard();
    app->hoverCan = 1;
    // my = 121 is y = 100 in the board area, below the 21-pixel strip.
    app->mx = 200, app->my = 121;   // 100 below the strip
    app->xMove = 30, app->yMove = 40;
    // The board point under the mouse is taken before zooming, and Scale must change xMove and
    // yMove so the same point stays under the mouse.
    const float gx = (200 - app->xMove) / app->xScale, gy = (100 - app->yMove) / app->yScale;
    app->Scale(2, 2);
    EXPECT_FLOAT_EQ(app->xScale, 2);
    EXPECT_NEAR((200 - app->xMove) / app->xScale, gx, 1e-3);
    EXPECT_NEAR((100 - app->yMove) / app->yScale, gy, 1e-3);
    // The scale is clamped to 4 at most and to 0.25 at least.
    for (int i = 0; i < 10; ++i) app->Scale(2, 2);
    EXPECT_FLOAT_EQ(app->xScale, 4);
    for (int i = 0; i < 20; ++i) app->Scale(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(app->yScale, 0.25f);
    // Outside the canvas the zoom is about the middle of the area.
    app->hoverCan = 0;
    app->xScale = app->yScale = 1;
    app->xMove = 0;
    app->Scale(2, 2);
    // Outside the canvas the zoom is about the middle, x = 400, so xMove = 400 - 400 * 2 = -400.
    EXPECT_FLOAT_EQ(app->xMove, 800 * 0.5f - (800 * 0.5f) * 2);
}

TEST_F(AppTest, ArrowKeysPanCircuitBoardsOnly)
{
    auto b = addBoard();
    app->FPS = 60;
    app->keyLeft_down = 1;
    app->keyUp_down = 1;
    app->redrawCanvas(0, 1);
    // At 60 FPS, the left and up arrows move the view by 3 in one frame.
    EXPECT_FLOAT_EQ(app->xMove, 3);
    EXPECT_FLOAT_EQ(app->yMove, 3);
    // With _filetype set to 1, the arrows no longer pan the board.
    b->_filetype = 1;
    app->redrawCanvas(0, 1);
    EXPECT_FLOAT_EQ(app->xMove, 3);
    // FlushKeys clears the held arrow flags.
    app->FlushKeys();
    EXPECT_EQ(app->keyLeft_down + app->keyUp_down, 0);
}

TEST_F(AppTest, MiddleButtonPansWhileHeld)
{
    addBoard();
    app->hoverCan = 1;
    app->mx = 300, app->my = 300;
    app->amx = 300, app->amy = 300;
    // Holding the middle button over the canvas sets OnMove, and while it stays held the view
    // follows the mouse: a move of 20 and 10 shifts xMove and yMove by the same amounts.
    app->md = {0, 0, 1};
    app->redrawCanvas(0, 1);
    EXPECT_EQ(app->OnMove, 1);
    app->amd = app->md;
    app->mx = 320, app->my = 310;
    app->redrawCanvas(0, 1);
    EXPECT_FLOAT_EQ(app->xMove, 20);
    EXPECT_FLOAT_EQ(app->yMove, 10);
    app->md = {0, 0, 0};
    app->redrawCanvas(0, 1);
    EXPECT_EQ(app->OnMove, 0);
}

TEST(AppFrameRate, ShowRuleAndSmoothing)
{
    // The rate is 1000 over the elapsed ms, and a frame is shown while that rate is at most target
    // + 10. At a target of 60, 15 ms gives 66.7 and is shown, while 14 ms gives 71.4 and is not.
    EXPECT_TRUE(frameShown(1000, 984, 60));    // 62.5 per second
    EXPECT_TRUE(frameShown(1000, 985, 60));    // 66.7: within target + 10
    EXPECT_FALSE(frameShown(1000, 986, 60));   // 71.4: above target + 10
    EXPECT_FALSE(frameShown(1000, 990, 60));   // 100 per second
    EXPECT_FALSE(frameShown(1000, 1000, 60));  // no time passed
    // The blend is 0.025 of the new rate plus 0.975 of the old one; 1000 / 16 * 0.025 = 25 / 16.
    // With no time passed the old value is kept, and the last row shows an old value of 7170
    // giving 60 instead of the blend.
    EXPECT_NEAR(smoothFPS(1016, 1000, 60), 25.0 / 16 + 0.975 * 60, 1e-9);
    EXPECT_EQ(smoothFPS(1000, 1000, 60), 60);
    EXPECT_EQ(smoothFPS(1001, 1000, 7170), 60);
}

TEST(AppInField, EdgesAreInside)
{
    // The field runs from 10 to 15 on each axis, both edges included, so 15.5 is outside.
    EXPECT_TRUE(TApp::inField(10, 10, 10, 10, 5, 5));
    EXPECT_TRUE(TApp::inField(15, 15, 10, 10, 5, 5));
    EXPECT_FALSE(TApp::inField(15.5f, 12, 10, 10, 5, 5));
}

TEST_F(AppTest, DrawnFrameShowsTheBoard)
{
    auto b = addBoard();
    b->setBackgroundColor(10, 200, 30);
    app->redrawCanvas(1, 0);
    ASSERT_TRUE(app->canvasBuffer.Graphics());
    auto pixel = [&](int x, int y) {
        // A row begins at BackBits plus y times Stride. Pixels are 32-bit and masked to RGB, so
        // 10, 200, 30 reads as 0x0AC81E.
        const auto* row = reinterpret_cast<const uint8_t*>(app->canvasBuffer.Graphics()->BackBits()) + size_t(y) * size_t(app->canvasBuffer.Graphics()->Stride());
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
    };
    EXPECT_EQ(app->canvasBuffer.Graphics()->Width(), 800);
    EXPECT_EQ(app->canvasBuffer.Graphics()->Height(), 600);
    EXPECT_EQ(pixel(400, 590), 0x0AC81Eu);   // the board's background
}
