// The frame function's part in editing: what it hands the current board each
// frame (wire settings, pointer position), the pointer shape it picks, a move
// carried over to another tab, brightness and the gamepad.
#include "AppRig.h"
#include "app/App.h"
#include "circuit/Caption.h"
#include "platform/DebugLog.h"
#include "platform/Joystick.h"
#include "platform/RasterGraphics.h"
#include "platform/qt/Gui.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A board that keeps whatever a test sets and records its updates.
class TStillBoard : public TBoardEngine {
public:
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
        const auto* row = reinterpret_cast<const uint8_t*>(app->graphics->BackBits()) +
                          size_t(500) * size_t(app->graphics->Stride());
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
