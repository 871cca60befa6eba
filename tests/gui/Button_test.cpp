/*
 * Tests for TButton that drive the rig's pointer through moves, presses and releases, with one
 * frame after each, then check the clicks counted by Hit and the over and clicked flags. The tests
 * expect Hit to report the clicks so far and then 0 on the next read. A click counts only when
 * both the press and the release land on the button, and a button that is disabled, hidden,
 * covered by a child, or placed where no root shows counts nothing.
 */
#include "WidgetRig.h"

#include "gui/Button.h"
#include "gui/GadgetGroup.h"
#include "gui/Label.h"

#include <string>
#include <vector>

namespace {

using Button = WidgetRig;

// One step of a sequence: m(ove), p(ress) or r(elease) at a point, then a frame.
struct Step {
    char op;
    int x, y;
};

// One table row: the name shown in the trace, the steps to play, and the clicks Hit should report
// after them.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    int clicks;
};

// The button spans x 50..150 and y 50..80, so every step's y of 60 is inside it and only x decides
// in or out.
constexpr int kIn = 80, kOut = 200; // x inside / outside the button at (50, 50, 100, 30)

TEST_F(Button, ClickSequences)
{
    const std::vector<Sequence> table = {
        {"press in, release in", {{'m', kIn, 60}, {'p', kIn, 60}, {'r', kIn, 60}}, 1},
        {"press in at once, release in", {{'p', kIn, 60}, {'r', kIn, 60}}, 1},
        {"press in, move out, release", {{'m', kIn, 60}, {'p', kIn, 60}, {'m', kOut, 60}, {'r', kOut, 60}}, 0},
        {"press out, move in, release", {{'p', kOut, 60}, {'m', kIn, 60}, {'r', kIn, 60}}, 0},
        {"press in, out and back in, release", {{'p', kIn, 60}, {'m', kOut, 60}, {'m', kIn, 60}, {'r', kIn, 60}}, 1},
        {"two clicks", {{'m', kIn, 60}, {'p', kIn, 60}, {'r', kIn, 60}, {'p', kIn, 60}, {'r', kIn, 60}}, 2},
    };
    for (const Sequence& s : table) {
        SCOPED_TRACE(s.name);
        // The GUI space and raw input are reset for each row, so a press held in one row does not
        // carry into the next.
        SetGuiSpace(nullptr);
        GuiRawInput = TGuiRawInput();
        auto root = TPMGadgetGroup::Create(0, 0, 300, 300);
        auto b = TButton::Create("Run", 50, 50, 100, 30, root);
        for (const Step& st : s.steps) {
            if (st.op == 'm') MoveTo(st.x, st.y);
            if (st.op == 'p') Press(st.x, st.y);
            if (st.op == 'r') Release(st.x, st.y);
            Frame();
        }
        EXPECT_EQ(b->Hit(), s.clicks);
        // A second read gives 0 and, after the release, the button is no longer held.
        EXPECT_EQ(b->Hit(), 0);
        EXPECT_EQ(b->clicked, 0);
    }
}

TEST_F(Button, HoverAndPressState)
{
    auto b = TButton::Create("Run", 50, 50, 100, 30);
    MoveTo(kIn, 60);
    Frame();
    EXPECT_EQ(b->over, 1);
    Press(kIn, 60);
    Frame();
    EXPECT_EQ(b->clicked, 1);
    MoveTo(kOut, 60);
    Frame();
    EXPECT_EQ(b->clicked, 1); // held: still pressed
    Release(kOut, 60);
    Frame();
    EXPECT_EQ(b->clicked, 0);
    Frame();
    EXPECT_EQ(b->over, 0);
}

TEST_F(Button, DisabledOrHiddenCountsNothing)
{
    auto root = TPMGadgetGroup::Create(0, 0, 300, 300);
    auto off = TButton::Create("Off", 50, 50, 100, 30, root);
    off->Disable();
    Click(kIn, 60);
    EXPECT_EQ(off->Hit(), 0);
    EXPECT_EQ(off->over, 0);
    off->Enable();
    off->Hide();
    Click(kIn, 60);
    EXPECT_EQ(off->Hit(), 0);
}

TEST_F(Button, WithParentViewablAClickOnItsChildCountsNothing)
{
    auto root = TPMGadgetGroup::Create(0, 0, 300, 300);
    auto b = TButton::Create("Run", 50, 50, 100, 30, root);
    // With parentviewabl set, a click on the label (x 50..70) does not count but one at x 100
    // does; once it is cleared, the click at x 60 counts.
    b->parentviewabl = 1;
    TLabel::Create("x", 0, 0, 20, 30, b); // covers x 50..70
    Click(60, 60);
    EXPECT_EQ(b->Hit(), 0);
    Click(kIn + 20, 60);
    EXPECT_EQ(b->Hit(), 1);
    b->parentviewabl = 0;
    Click(60, 60);
    EXPECT_EQ(b->Hit(), 1);
}

TEST_F(Button, NoClickWhereNoRootIsVisible)
{
    // A child lying outside its root: nothing is viewable there.
    auto root = TPMGadgetGroup::Create(0, 0, 100, 100);
    // The button spans x 150..200, beyond the root's x 0..100, so the click at x 170 finds no
    // visible root.
    auto b = TButton::Create("Run", 150, 0, 50, 30, root);
    Click(170, 10);
    EXPECT_EQ(b->Hit(), 0);
}

} // namespace
