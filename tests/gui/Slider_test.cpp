/*
 * Tests the slider gadget by driving it with the rig's simulated mouse and frames. The fixture
 * builds a 400 x 400 root group, and each test adds a slider with a range from, a visible part
 * view and a value Status. Tests then read the button, track and thumb rectangles, or the value,
 * after MoveTo, Press, Release, Click and Frame calls. Hover and press state show up only after a
 * Frame, so tests move, run a frame, then press and run another. The cases cover clamping to
 * 0..from - 1 and ranges too small to divide by.
 */
#include "WidgetRig.h"

#include "gui/GadgetGroup.h"
#include "gui/Slider.h"

#include <cmath>
#include <vector>

namespace {

class Slider : public WidgetRig {
protected:
    TPMGadgetGroupPtr root;
    void SetUp() override
    {
        WidgetRig::SetUp();
        root = TPMGadgetGroup::Create(0, 0, 400, 400);
    }
    // Horizontal at (10, 20), 200 x 20: buttons 10..30 and 190..210, track 30..190.
    TSliderPtr Horizontal(float from = 10, float view = 5, float status = 0)
    {
        auto s = TSlider::Create(10, 20, 200, 20, root, 0);
        // The comma operators set all three fields, and Status is not clamped here, so a test can
        // start out of range (500 below).
        s->from = from, s->view = view, s->Status = status;
        return s;
    }
};

void ExpectRect(const TGadgetRect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.w, w);
    EXPECT_FLOAT_EQ(r.h, h);
}

TEST_F(Slider, Geometry)
{
    auto s = Horizontal(10, 5, 0);
    ExpectRect(s->FirstButton(), 10, 20, 20, 20);
    ExpectRect(s->SecondButton(), 190, 20, 20, 20);
    ExpectRect(s->Track(), 30, 20, 160, 20);
    ExpectRect(s->Thumb(), 30, 20, 80, 20); // L = 160 x 5 / 10
    s->Status = 9;
    // Thumb start = 30 + (160 - 80) x 9 / (10 - 1) = 110: the value 0..from - 1 maps onto the
    // track minus the thumb's length.
    ExpectRect(s->Thumb(), 110, 20, 80, 20);

    auto v = TSlider::Create(300, 10, 16, 200, root, 1);
    v->from = 100, v->view = 25, v->Status = 33;
    ExpectRect(v->FirstButton(), 300, 10, 16, 16);
    ExpectRect(v->SecondButton(), 300, 194, 16, 16);
    ExpectRect(v->Track(), 300, 26, 16, 168);
    ExpectRect(v->Thumb(), 300, 26 + 126 * 33 / 99.0f, 16, 42); // T - L = 126
}

TEST_F(Slider, HoldingTheFirstButtonLowersBySpeedAndStopsAtZero)
{
    auto s = Horizontal(100, 10, 35);
    MoveTo(15, 25);
    Frame();
    EXPECT_EQ(s->over[0], 1);
    Press(15, 25);
    Frame();
    EXPECT_EQ(s->clicked[0], 1);
    EXPECT_EQ(s->Status, 35); // the press frame itself does not move
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        Frame();
        seen.push_back(s->Status);
    }
    // Each held frame lowers the value by 10 here; 5 - 10 is clamped to 0 and stays there.
    EXPECT_EQ(seen, (std::vector<float>{25, 15, 5, 0, 0}));
    Release(15, 25);
    Frame();
    EXPECT_EQ(s->clicked[0], 0);
    EXPECT_EQ(s->Status, 0);
}

TEST_F(Slider, AClickOnAStepButtonStepsHalfAViewOrOne)
{
    auto h = Horizontal(100, 10, 50);
    Click(200, 25);
    // Horizontally a click steps by 5, half the view of 10.
    EXPECT_EQ(h->Status, 55);
    Click(15, 25);
    EXPECT_EQ(h->Status, 50);

    auto v = TSlider::Create(300, 10, 16, 200, root, 1);
    v->from = 100, v->view = 10, v->Status = 50;
    Click(305, 200);
    // A vertical slider with the same from and view steps by 1 instead.
    EXPECT_EQ(v->Status, 51);
    Click(305, 15);
    EXPECT_EQ(v->Status, 50);
}

TEST_F(Slider, StepsStayInRange)
{
    auto s = Horizontal(100, 10, 98);
    Click(200, 25);
    EXPECT_EQ(s->Status, 99); // from - 1
    s->Status = 2;
    Click(15, 25);
    EXPECT_EQ(s->Status, 0);
}

TEST_F(Slider, PressOnTheTrackCentresTheThumbOnTheMouse)
{
    auto s = Horizontal(20, 5, 0); // thumb 30..70
    MoveTo(100, 25);
    Frame();
    Press(100, 25);
    Frame();
    // (100 - 30 - 20) x 19 / 120: the thumb's middle under the mouse
    EXPECT_FLOAT_EQ(s->Status, 50 * 19 / 120.0f);
    const TGadgetRect t = s->Thumb();
    EXPECT_FLOAT_EQ(t.x + t.w / 2, 100);
    Release(100, 25);
    Frame();
    s->Status = 0;
    MoveTo(185, 25);
    Frame();
    Press(185, 25);
    Frame();
    EXPECT_EQ(s->Status, 19); // clamped to from - 1
}

TEST_F(Slider, DraggingTheThumbKeepsTheGrabOffset)
{
    auto s = Horizontal(10, 5, 0); // thumb 30..110
    MoveTo(40, 25);
    Frame();
    EXPECT_EQ(s->over[1], 1);
    Press(40, 25);
    Frame();
    EXPECT_EQ(s->clicked[1], 1);
    // gx is the grab offset: mouse x 40 minus thumb start 30.
    EXPECT_EQ(s->gx, 10);
    EXPECT_EQ(s->Status, 0);
    MoveTo(80, 25);
    Frame();
    // The thumb keeps the offset, so its start is 80 - 10 = 70, and (70 - 30) x 9 / 80 = 4.5.
    EXPECT_FLOAT_EQ(s->Status, 40 * 9 / 80.0f);
    MoveTo(400, 25);
    Frame();
    // Dragging far past the end clamps to from - 1.
    EXPECT_EQ(s->Status, 9);
    MoveTo(-100, 25);
    Frame();
    EXPECT_EQ(s->Status, 0);
    Release(-100, 25);
    Frame();
    EXPECT_EQ(s->clicked[1], 0);
}

TEST_F(Slider, ActualMovement)
{
    auto s = Horizontal(200, 50, 0);
    s->setActualMovement(75);
    // Status = 75 x from / (from - view) = 100: the actual movement is the value scaled to from -
    // view.
    EXPECT_FLOAT_EQ(s->Status, 75 * 200 / 150.0f);
    EXPECT_FLOAT_EQ(s->getActualMovement(), 75);
    for (float st : {0.0f, 13.5f, 120.0f, 199.0f}) {
        s->Status = st;
        // A round trip through get and set must give back the value within 1e-3.
        s->setActualMovement(s->getActualMovement());
        EXPECT_NEAR(s->Status, st, 1e-3) << st;
    }
    s->setActualMovement(1000); // beyond the end: kept in range
    EXPECT_EQ(s->Status, 199);
}

TEST_F(Slider, WithoutRangeNothingDividesByZero)
{
    struct Row {
        float from, view;
    };
    for (const Row& r : std::vector<Row>{{1, 1}, {1, 5}, {0, 0}, {0.5f, 0}, {10, 10}, {-3, 2}}) {
        SCOPED_TRACE(testing::Message() << r.from << "/" << r.view);
        // Each row starts from a cleared GUI space, raw input and root, so no press state carries
        // over between rows.
        SetGuiSpace(nullptr);
        GuiRawInput = TGuiRawInput();
        root = TPMGadgetGroup::Create(0, 0, 400, 400);
        auto s = Horizontal(r.from, r.view, 7);
        s->setActualMovement(20);
        EXPECT_TRUE(std::isfinite(s->getActualMovement()));
        Click(100, 25); // on the track
        Click(200, 25); // second step button
        const TGadgetRect t = s->Thumb();
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.w));
        EXPECT_EQ(t.x, 30); // the thumb stays at the start
        EXPECT_GE(s->Status, 0);
        EXPECT_LE(s->Status, std::max(0.0f, r.from - 1));
    }
}

TEST_F(Slider, UpdateBringsAValueSetFromOutsideIntoRange)
{
    auto s = Horizontal(10, 5, 500);
    Frame();
    EXPECT_EQ(s->Status, 9);
    // NaN fails every comparison, yet a frame still brings it back to 0.
    s->Status = NAN;
    Frame();
    EXPECT_EQ(s->Status, 0);
}

TEST_F(Slider, DisabledIgnoresTheMouse)
{
    auto s = Horizontal(100, 10, 50);
    s->Disable();
    Click(200, 25);
    EXPECT_EQ(s->Status, 50);
    // over[2] stays 0, so a disabled slider records no hover on its second button either.
    EXPECT_EQ(s->over[2], 0);
}

} // namespace
