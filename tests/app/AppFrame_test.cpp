// The frame function's part in editing: what it hands the current board each
// frame (wire settings, pointer position), the pointer shape it picks, a move
// carried over to another tab, brightness and the gamepad; closing a tab from
// the strip, its menu or the close command, with a question open.
#include "tests/support/AppRig.h"
#include "app/App.h"
#include "app/FrameRate.h"
#include "app/MenuItems.h"
#include "circuit/Caption.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/WirelessChannels.h"
#include "gui/ImageRect.h"
#include "gui/Pics.h"
#include "platform/DebugLog.h"
#include "platform/Joystick.h"
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/qt/Gui.h"
#include "platform/qt/RasterGraphics.h"
#include "tools/TextBoardEngine.h"

#include "tests/circuit/WirelessTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A board that keeps whatever a test sets and records its updates.
class TStillBoard : public TBoardEngine {
public:
    TStillBoard() : TBoardEngine(NoScriptedTypes()) {}
    struct TCall {
        int mx, my, mh, md;
    };
    std::vector<TCall> calls;
    void Update(int x, int y, int mh, int mdown, int, int) override { calls.push_back({x, y, mh, mdown}); }
    int willChange(const std::string&) override { return 1; }
};

// A joystick whose axes the test sets.
class TFakeJoysticks : public TJoysticks {
public:
    int count = 1;
    TJoystickAxes axes;
    int reads = 0;
    int Count() override { return count; }
    bool ReadAxes(int index, TJoystickAxes& out) override
    {
        ++reads;
        out = index < count ? axes : TJoystickAxes{};
        return index < count;
    }
};

class AppFrameTest : public AppRig {
protected:
    void TearDown() override
    {
        SetJoysticks(nullptr);
        AppRig::TearDown();
    }
    std::shared_ptr<TStillBoard> addBoard(const std::string& file = "") { return addBoardOf<TStillBoard>(file); }
    // The pointer in the board area (below the tab strip on top), nothing pressed.
    void pointerOnBoard()
    {
        app->hoverCan = 1;
        app->mx = app->amx = 300;
        app->my = app->amy = 300;
        app->md = app->amd = {0, 0, 0};
    }
};

} // namespace

TEST_F(AppFrameTest, WireSettingsReachTheCurrentBoardEveryFrame)
{
    auto b = addBoard();
    for (int rect : {0, 1}) {
        for (int intelli : {0, 1}) {
            app->settings.rectWireOn = rect;
            app->settings.intelliWireOn = intelli;
            app->redrawCanvas(0, 1);
            EXPECT_EQ(b->modeWire_rect, rect);
            EXPECT_EQ(b->modeWire_intelli, intelli);
        }
    }
}

TEST_F(AppFrameTest, AWireBeingDrawnKeepsItsEndWhenThePointerLeavesTheCanvas)
{
    auto b = addBoard();
    app->xScale = app->yScale = 2;
    app->xMove = 37, app->yMove = -11;
    b->currentMode = TBoardEngine::modeWire;
    b->modeWire_state = 1;
    b->modeWire_ex = 5, b->modeWire_ey = -7;
    app->hoverCan = 0;
    app->redrawCanvas(0, 1);
    ASSERT_EQ(b->calls.size(), 1u);
    EXPECT_EQ(b->calls[0].mx, 100);    // tile 5 in board pixels, whatever the view
    EXPECT_EQ(b->calls[0].my, -140);
    // Without a wire under way nothing is hovered.
    b->modeWire_state = 0;
    app->redrawCanvas(0, 1);
    EXPECT_EQ(b->calls[1].mx, -200000);
    EXPECT_EQ(b->calls[1].my, -200000);
}

TEST_F(AppFrameTest, PointerShapeFollowsTheBoardMode)
{
    auto b = addBoard();
    using E = TBoardEngine;
    struct Case {
        int mode;
        std::function<void(E&)> set;
        int shape;
    } cases[] = {
        {E::modeDefault, [](E&) {}, POINTER_DEFAULT},
        {E::modeDefault, [](E& e) { e.modeDefault_overSwitch = 1; }, POINTER_HAND},
        {E::modeDefault, [](E& e) { e._overTextarea = 1; }, POINTER_IBEAM},
        {E::modeDevice, [](E&) {}, POINTER_NO},
        {E::modeDevice, [](E& e) { e.modeDevice_buildable = 1; }, POINTER_DEFAULT},
        {E::modeWire, [](E&) {}, POINTER_NO},
        {E::modeWire, [](E& e) { e.modeWire_buildable = 1; }, POINTER_DEFAULT},
        {E::modeCaption, [](E&) {}, POINTER_DEFAULT},
        {E::modeCaption, [](E& e) { e.modeCaption_cap = TCaption::Create(); }, POINTER_HAND},
        {E::modeInvert, [](E&) {}, POINTER_NO},
        {E::modeInvert, [](E& e) { e.modeInvert_buildable = 1; }, POINTER_DEFAULT},
        {E::modeRemove, [](E&) {}, POINTER_DEFAULT},
        {E::modeMove, [](E&) {}, POINTER_NO},
        {E::modeMove, [](E& e) { e.modeMove_buildable = 1; }, POINTER_DEFAULT},
        {E::modeDiode, [](E&) {}, POINTER_NO},
        {E::modeDiode, [](E& e) { e.modeDiode_buildable = 1; }, POINTER_DEFAULT},
    };
    int i = 0;
    for (const auto& c : cases) {
        b->modeDefault_overSwitch = b->_overTextarea = 0;
        b->modeDevice_buildable = b->modeWire_buildable = b->modeInvert_buildable = 0;
        b->modeMove_buildable = b->modeDiode_buildable = 0;
        b->modeCaption_cap.reset();
        b->currentMode = c.mode;
        c.set(*b);
        pointerOnBoard();
        app->redrawCanvas(0, 1);
        EXPECT_EQ(app->pointerShape, c.shape) << "case " << i;
        // Over the tab strip the board does not choose the pointer.
        app->my = app->amy = 10;
        app->redrawCanvas(0, 1);
        EXPECT_EQ(app->pointerShape, POINTER_DEFAULT) << "case " << i;
        ++i;
    }
}

TEST_F(AppFrameTest, ReleasingTheMiddleButtonClearsCtrlAndEnter)
{
    app->canvas = std::make_shared<TGadget>();   // a drawn gadget stands for the canvas
    for (int button : {1, 2, 3}) {
        app->ctrl_Down = app->enter_Down = 1;
        app->OnEvent(TEvent::Create(EVENT_MOUSEUP, app->canvas, button, 0, 40, 50));
        const int cleared = button == 3 ? 0 : 1;
        EXPECT_EQ(app->ctrl_Down, cleared) << button;
        EXPECT_EQ(app->enter_Down, cleared) << button;
    }
}

TEST_F(AppFrameTest, AGroupBeingMovedIsCarriedOntoTheTabUnderThePointer)
{
    auto a = addBoard("a");
    auto b = addBoard("b");
    app->setNewBoard(0, 0, 1);
    for (auto& board : {a, b}) board->currentMode = TBoardEngine::modeMove;
    a->modeMove_onMove = 1;
    a->modeMove_markEnable = 1;
    a->modeMove_ox = 17;
    a->modeMove_movementX = 40;
    // Left button held over the second tab (tabs 260 wide from x 5, strip on top).
    app->hoverCan = 1;
    app->mx = app->amx = 300;
    app->my = app->amy = 10;
    app->md = app->amd = {1, 0, 0};
    app->redrawCanvas(0, 1);
    EXPECT_EQ(app->board, b);
    EXPECT_EQ(app->currentTab, 1);
    EXPECT_EQ(a->modeMove_onMove, 0);
    EXPECT_EQ(b->modeMove_onMove, 1);
    EXPECT_EQ(b->modeMove_ox, 17);
    EXPECT_EQ(b->modeMove_movementX, 40);
    EXPECT_EQ(b->modeMove_fromOtherBoard.lock(), a);
    EXPECT_EQ(app->onMoveTab, -1);   // the tab itself is not dragged

    // Without a group being moved, holding the button over a tab switches nothing.
    b->modeMove_onMove = 0;
    app->mx = app->amx = 100;
    app->redrawCanvas(0, 1);
    EXPECT_EQ(app->board, b);
}

TEST_F(AppFrameTest, BrightnessLightensAboveOneAndDarkensBelow)
{
    auto b = addBoard();
    b->setBackgroundColor(100, 100, 100);
    b->bBorderOn = b->bGridOn = b->bNetOn = 0;
    auto pixel = [&] {
        const auto* row = reinterpret_cast<const uint8_t*>(app->canvasBuffer.Graphics()->BackBits()) +
                          size_t(500) * size_t(app->canvasBuffer.Graphics()->Stride());
        return int(reinterpret_cast<const uint32_t*>(row)[400] & 0xFF);
    };
    struct Case {
        double brightness;
        int blue;
    } cases[] = {{1.0, 100}, {1.5, 227}, {2.0, 255}, {0.5, 50}};
    for (const auto& c : cases) {
        app->settings.brightness = c.brightness;
        app->redrawCanvas(1, 0);
        EXPECT_NEAR(pixel(), c.blue, 1) << c.brightness;
    }
}

TEST_F(AppFrameTest, GamepadPansAndZoomsOnlyWhenTurnedOn)
{
    auto fake = std::make_unique<TFakeJoysticks>();
    TFakeJoysticks* pad = fake.get();
    SetJoysticks(std::move(fake));
    addBoard();
    app->FPS = 60;   // step 3 pixels per frame at full deflection
    pad->axes = {0.5f, -1.0f, 0.0f};
    app->redrawCanvas(0, 1);
    EXPECT_EQ(pad->reads, 0);
    EXPECT_FLOAT_EQ(app->xMove, 0);

    app->settings.gamepadSupportOn = 1;
    app->redrawCanvas(0, 1);
    EXPECT_FLOAT_EQ(app->xMove, -1.5f);
    EXPECT_FLOAT_EQ(app->yMove, 3.0f);
    EXPECT_FLOAT_EQ(app->xScale, 1);

    // Axes are rounded to two decimals: a stick just off centre does not move the view.
    app->xMove = app->yMove = 0;
    pad->axes = {0.004f, -0.004f, 0.004f};
    app->redrawCanvas(0, 1);
    EXPECT_FLOAT_EQ(app->xMove, 0);
    EXPECT_FLOAT_EQ(app->yMove, 0);
    EXPECT_FLOAT_EQ(app->xScale, 1);

    // The fourth axis zooms: pushed fully one way, out by 2^-0.05 per frame.
    pad->axes = {0, 0, 1.0f};
    app->redrawCanvas(0, 1);
    EXPECT_NEAR(app->xScale, std::pow(2.0, -0.05), 1e-6);

    // No joystick present: nothing is read.
    pad->count = 0;
    const int reads = pad->reads;
    app->redrawCanvas(0, 1);
    EXPECT_EQ(pad->reads, reads);
}

namespace {
// Pixels darker than white in a band of a raster.
int darkPixels(const TRasterGraphics& g, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, g.Height()); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(g.BackBits()) +
                                                             size_t(y) * size_t(g.Stride()));
        for (int x = std::max(x0, 0); x < std::min(x1, g.Width()); ++x) n += (row[x] & 0xFF) < 250;
    }
    return n;
}

// Texts resolve in English while it lives.
struct TEnglish {
    TEnglish()
    {
        RegisterEmbeddedResources();
        SetLocalizationLanguage(TLanguage::Load("incbin::lang/english.lng"));
        SetLocalizationMode(true);
    }
    ~TEnglish()
    {
        SetLocalizationMode(wasOn);
        SetLocalizationLanguage(was);
    }
    bool wasOn = LocalizationMode();
    TLanguagePtr was = LocalizationLanguage();
};

// The pixels a text covers when drawn as the frame-rate line is, away from any edge.
int inkOf(const TImageFontPtr& font, const std::string& text)
{
    TRasterGraphics g(600, 60);
    g.SetClsColor(255, 255, 255);
    g.Cls();
    g.SetBlend(BLEND_ALPHA);
    g.SetColor(0, 0, 0);
    g.SetAlpha(0.5f);
    g.SetImageFont(font);
    g.DrawText(text, 20, 10);
    return darkPixels(g, 0, 0, 600, 60);
}
} // namespace

// The frame-rate line and, while a network runs, the wireless line are drawn
// whole at the right edge of the board area: top and bottom.
TEST_F(AppFrameTest, FrameRateAndNetworkLinesAreDrawnWhole)
{
    TEnglish english;
    app->FONT = TImageFont::Load("incbin::res/font.ttf", 10, 0);
    ASSERT_TRUE(app->FONT);
    auto b = addBoard();
    b->setBackgroundColor(255, 255, 255);
    b->bBorderOn = b->bGridOn = b->bNetOn = 0;
    app->settings.showFPS = 1;
    app->settings.bLogoOn = 0;
    app->settings.toolHintOn = 0;
    int y0 = 0, w = 0, h = 0;
    const int lineH = app->FONT->Height();

    for (double fps : {60.0, 1000.0, 7.0}) {
        app->FPS = fps;
        const std::string text = std::to_string(int(fps)) + " FPS (" + std::to_string(int(1000.0 / fps)) + "ms)";
        app->redrawCanvas(1, 0);
        app->boardArea(y0, w, h);
        EXPECT_EQ(darkPixels(*app->canvasBuffer.Graphics(), w - 300, y0, w, y0 + lineH), inkOf(app->FONT, text)) << text;
    }
    EXPECT_EQ(networkStatusText(), "");

    // A server: its line at the bottom right.
    app->FPS = 60;
    ASSERT_EQ(TWireless::CreateServer(freeTcpPort(), 1, 1), 1);
    const std::string status = networkStatusText();
    EXPECT_EQ(status, "Server on port " + std::to_string(WirelessNetwork().WirelessPort) + " with 0 clients");
    app->redrawCanvas(1, 0);
    app->boardArea(y0, w, h);
    EXPECT_EQ(darkPixels(*app->canvasBuffer.Graphics(), w - 400, y0 + h - lineH, w, y0 + h), inkOf(app->FONT, status));
    TWireless::closeNetwork();
}

TEST_F(AppFrameTest, NetworkLineOfAClientNamesItsServer)
{
    TEnglish english;
    TWirelessSide server;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    ASSERT_EQ(TWireless::ConnectServer("127.0.0.1", port), 1);
    EXPECT_EQ(networkStatusText(), "Connected to 127.0.0.1:" + std::to_string(port));
    TWireless::closeNetwork();
}

// Over the board's border the readout keeps out of the border's shading: its
// glyphs lie whole in the area the border leaves clear.
TEST_F(AppFrameTest, FrameRateLineKeepsClearOfTheBorderShading)
{
    RegisterEmbeddedResources();
    app->FONT = TImageFont::Load("incbin::res/font.ttf", 10, 0);
    ASSERT_TRUE(app->FONT);
    const TImageRectPtr borderBefore = PicsScreenBorder;
    PicsScreenBorder = TImageRect::Load("incbin::res/screenborder.png");
    ASSERT_TRUE(PicsScreenBorder);
    const int inset = PicsScreenBorder->tilewidth;
    ASSERT_GT(inset, 0);
    auto b = addBoard();
    b->setBackgroundColor(255, 255, 255);
    b->bGridOn = b->bNetOn = 0;
    b->bBorderOn = 1;
    app->settings.showFPS = 1;
    app->settings.bLogoOn = 0;
    app->settings.toolHintOn = 0;
    app->FPS = 60;
    const std::string text = "60 FPS (16ms)";
    int y0 = 0, w = 0, h = 0;
    // The text's pixels: the frame with the readout against the frame without it.
    auto frame = [&](int showFPS) {
        app->settings.showFPS = showFPS;
        app->FPS = 60;
        app->redrawCanvas(1, 0);
        app->boardArea(y0, w, h);
        std::vector<uint32_t> px;
        for (int y = y0; y < y0 + 3 * app->FONT->Height(); ++y)
            for (int x = w - 300; x < w; ++x)
                px.push_back(reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(app->canvasBuffer.Graphics()->BackBits()) +
                                                               size_t(y) * size_t(app->canvasBuffer.Graphics()->Stride()))[x]);
        return px;
    };
    const std::vector<uint32_t> without = frame(0), with = frame(1);
    int changed = 0, rightmost = -1, topmost = 1 << 20;
    for (size_t i = 0; i < with.size(); ++i) {
        if (with[i] == without[i]) continue;
        ++changed;
        rightmost = std::max(rightmost, int(i % 300));
        topmost = std::min(topmost, int(i / 300));
    }
    EXPECT_EQ(changed, inkOf(app->FONT, text));
    EXPECT_LE(rightmost, 300 - 1 - inset);   // not under the right edge's shading
    EXPECT_GE(topmost, inset);               // nor under the top edge's
    PicsScreenBorder = borderBefore;
}

namespace {

// Three changed tabs a, b and c, a current; every save question is answered
// No. While a question is open its loop keeps drawing frames behind it, as
// the real question does on every exposure of the canvas.
class TabCloseTest : public AppRig {
protected:
    TabCloseTest() : AppRig({.scratch = TScratchUse::workingFolder, .proceedAnswer = 0}) {}
    void SetUp() override
    {
        RegisterEmbeddedResources();
        TPics::Load("incbin::res");
        AppRig::SetUp();
        app->canvas = std::make_shared<TGadget>();   // a drawn gadget stands for the canvas
        for (const char* name : {"a.qvx2", "b.qvx2", "c.qvx2"}) {
            boards.push_back(addBoardOf<TStillBoard>(dir + "/" + name));
            boards.back()->setChanged(1);
        }
        app->setNewBoard(0, 0, 1);
        app->hoverCan = 1;
        dialogs->onQuestion = [this] {
            if (++openQuestions <= 3)
                for (int i = 0; i < 3; ++i) app->redrawCanvas(0, 0);
            --openQuestions;
        };
    }
    // The middle of a tab's close button (the strip on top, no toolbar).
    void closeButton(int tab, int& x, int& y)
    {
        const int tabWidth = std::min((800 - 10) / app->tabCount(), 260);
        const int w = registryPictureWidth(PicsTabClose), h = registryPictureHeight(PicsTabClose);
        const int margin = (TApp::tabStripHeight - h) / 2;
        x = 5 + tab * (tabWidth - 1) + tabWidth - margin - w / 2;
        y = margin + h / 2;
    }
    void mouse(int id, int button, int x, int y) { app->OnEvent(TEvent::Create(id, app->canvas, button, 0, x, y)); }

    std::vector<std::shared_ptr<TStillBoard>> boards;
    int openQuestions = 0;
};

} // namespace

enum class TCloseWay { click, heldClick, middleClick, tabMenu };

class TabCloseWayTest : public TabCloseTest, public ::testing::WithParamInterface<TCloseWay> {};

std::string closeWayName(const ::testing::TestParamInfo<TCloseWay>& info)
{
    static const char* const names[] = {"click", "heldClick", "middleClick", "tabMenu"};
    return names[int(info.param)];
}

// However a tab is asked to close, its save question comes once, names the
// tab, and No closes that tab alone; the tab that was current stays so.
TEST_P(TabCloseWayTest, AsksOnceAboutThatTabAndNoClosesItAlone)
{
    int x = 0, y = 0;
    closeButton(1, x, y);
    switch (GetParam()) {
    case TCloseWay::click:
    case TCloseWay::heldClick:
        mouse(EVENT_MOUSEDOWN, 1, x, y);
        if (GetParam() == TCloseWay::heldClick)
            for (int i = 0; i < 5; ++i) app->redrawCanvas(0, 0);
        EXPECT_EQ(app->onCloseTab, 1);
        mouse(EVENT_MOUSEUP, 1, x, y);
        break;
    case TCloseWay::middleClick:
        mouse(EVENT_MOUSEDOWN, 3, x, y);
        mouse(EVENT_MOUSEUP, 3, x, y);
        break;
    case TCloseWay::tabMenu: {
        auto item = CreateMenu("x", tagTabClose, nullptr);
        item->context = std::make_shared<TBoardObject>(boards[1]);
        app->performMenuAction(tagTabClose, item);
        break;
    }
    }
    for (int i = 0; i < 3; ++i) app->redrawCanvas(0, 0);
    EXPECT_EQ(dialogs->questions, std::vector<std::string>{LocalizeString("{{dm_close}}")});
    EXPECT_EQ(dialogs->titles, std::vector<std::string>{"b.qvx2 - " + AppTitle()});
    EXPECT_EQ(logCount("without saving"), 1);
    EXPECT_EQ(app->tabBoards, (std::vector<TBoardEnginePtr>{boards[0], boards[2]}));
    EXPECT_EQ(app->board, boards[0]);
    EXPECT_EQ(app->onCloseTab, -1);
}

INSTANTIATE_TEST_SUITE_P(Ways, TabCloseWayTest,
                         ::testing::Values(TCloseWay::click, TCloseWay::heldClick, TCloseWay::middleClick,
                                           TCloseWay::tabMenu),
                         closeWayName);

// A changed script tab is asked about as a script, not as a board.
TEST_F(TabCloseTest, TheQuestionOfAScriptTabSpeaksOfAScript)
{
    auto script = TTextBoardEngine::CreateTextBoard();
    app->setNewBoard(app->_addTab(script, dir + "/s.lua", 0, 0, 1, 1), 0, 1);
    script->setChanged(1);
    app->performMenuAction(tagCloseTab, nullptr);
    EXPECT_EQ(dialogs->questions, std::vector<std::string>{LocalizeString("{{dm_closescript}}")});
    EXPECT_EQ(app->tabCount(), 3);
}

// The close command (Ctrl+F4) asks about the current tab; an unnamed one is
// named by the unsaved label.
TEST_F(TabCloseTest, TheCloseCommandNamesAnUnnamedTabByTheUnsavedLabel)
{
    app->setNewBoard(1, 0, 1);
    app->setLastSavepath("");
    app->performMenuAction(tagCloseTab, nullptr);
    EXPECT_EQ(dialogs->titles, std::vector<std::string>{LocalizeString("{{wnd_unsaved}}") + " - " + AppTitle()});
    EXPECT_EQ(app->tabBoards, (std::vector<TBoardEnginePtr>{boards[0], boards[2]}));
}

// A question's loop takes over the input: whatever was recorded when it
// opened (buttons held, a press waiting for its release, keys held) is given
// up, so that the frames it draws act on nothing of it.
TEST_F(TabCloseTest, AQuestionTakesTheRecordedInputOver)
{
    app->md = {1, 1, 0};
    app->amd = {0, 1, 1};
    app->onCloseTab = 2;
    app->onMoveTab = 1;
    app->ctrl_Down = 1;
    app->keyVar_down[65] = 1;
    std::array<int, 3> seenDown{}, seenBefore{};
    int seenClose = 0, seenMove = 0, seenCtrl = 0, seenKey = 0;
    dialogs->onQuestion = [&] {
        seenDown = app->md;
        seenBefore = app->amd;
        seenClose = app->onCloseTab;
        seenMove = app->onMoveTab;
        seenCtrl = app->ctrl_Down;
        seenKey = app->keyVar_down[65];
    };
    EXPECT_EQ(Proceed("?"), 0);
    EXPECT_EQ(seenDown, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(seenBefore, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(seenClose, -1);
    EXPECT_EQ(seenMove, -1);
    EXPECT_EQ(seenCtrl, 0);
    EXPECT_EQ(seenKey, 0);
}
