/*
 * Tests of the window gadget on the shared rig. They cover how the style bits become title bar,
 * status bar, sizing and moving flags, and how a press in the title bar, on an edge or in the body
 * starts a move or a sizing. They also cover how minimum sizes and a parent window limit the
 * result, and which window takes a press where windows overlap. Each test builds its windows,
 * feeds synthetic mouse events and runs a frame after each one. A press takes effect only in the
 * frame that polls it. A test that builds a second set of windows first calls
 * SetGuiSpace(nullptr), as the rig's set-up does.
 */
#include "WidgetRig.h"

#include "gui/Button.h"
#include "gui/Label.h"
#include "gui/Window.h"

#include <vector>

namespace {

class Window : public WidgetRig {
protected:
    // Press at (x, y), drag to (tx, ty) and release there, a frame each.
    void Drag(int x, int y, int tx, int ty)
    {
        // Each event gets its own frame, so the pointer's arrival, the press, the held movement
        // and the release are polled separately, as in a user's drag.
        MoveTo(x, y);
        Frame();
        Press(x, y);
        Frame();
        MoveTo(tx, ty);
        Frame();
        Release(tx, ty);
        Frame();
    }
};

TEST_F(Window, StyleBits)
{
    // A style value is a sum of bits: 1 moveable, 2 sizeable, 4 status bar, 8 title bar. For
    // example, 11 = 8 + 2 + 1 gives a title bar, sizing and moving, but no status bar.
    struct Row {
        int style;
        int titlebar, statusbar, scaleable, moveable;
    };
    const std::vector<Row> rows = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 1},  {2, 0, 0, 1, 0},  {4, 0, 1, 0, 0},
                                   {8, 1, 0, 0, 0}, {9, 1, 0, 0, 1},  {11, 1, 0, 1, 1}, {14, 1, 1, 1, 0},
                                   {15, 1, 1, 1, 1}};
    for (const Row& r : rows) {
        auto w = TWindow::Create("w", 0, 0, 200, 100, nullptr, r.style);
        EXPECT_EQ(w->titlebar, r.titlebar) << r.style;
        EXPECT_EQ(w->statusbar, r.statusbar) << r.style;
        EXPECT_EQ(w->scaleable, r.scaleable) << r.style;
        EXPECT_EQ(w->moveable, r.moveable) << r.style;
        // The minimum size stays 120 x 40 whatever the style.
        EXPECT_EQ(w->MinW, 120);
        EXPECT_EQ(w->MinH, 40);
    }
}

TEST_F(Window, TitleBarDragMovesAMoveableWindowOnly)
{
    // Style 9 is the title bar plus moving. The pointer moves by (50, 45), so the window goes from
    // (100, 100) to (150, 145).
    auto movable = TWindow::Create("m", 100, 100, 300, 200, nullptr, 9); // title bar, moveable
    Drag(150, 105, 200, 150);
    EXPECT_EQ(movable->x, 150);
    EXPECT_EQ(movable->y, 145);
    EXPECT_EQ(movable->onmove, 0); // ends with the release

    SetGuiSpace(nullptr);
    // Style 2 has no title bar and no moving, so the same drag leaves the window in place.
    auto sizeOnly = TWindow::Create("s", 100, 100, 300, 200, nullptr, 2);
    Drag(150, 105, 200, 150);
    EXPECT_EQ(sizeOnly->x, 100);
    EXPECT_EQ(sizeOnly->y, 100);
}

TEST_F(Window, TitleBarComesBeforeTheCorner)
{
    // Style 3 both sizes and moves, so the press at (103, 103) matches both zones, and the move is
    // chosen.
    auto w = TWindow::Create("w", 100, 100, 300, 200, nullptr, 3);
    MoveTo(103, 103); // in the title bar and in the top-left corner's vertical strip
    Frame();
    Press(103, 103);
    Frame();
    EXPECT_EQ(w->onmove, 1);
    EXPECT_EQ(w->onscale, 0);
}

TEST_F(Window, SizingZones)
{
    // Zones run clockwise from the top-left corner: 0 top-left, 1 top, 2 top-right, 3 right, 4
    // bottom-right, 5 bottom, 6 bottom-left, 7 left. The window covers x 100..399 and y 100..299,
    // and its middle (200, 200) is in no zone.
    struct Row {
        int x, y;
        int zone; // -1: none
    };
    // Window at (100, 100), 300 x 200, sizeable only.
    const std::vector<Row> rows = {
        {110, 101, 0}, {101, 115, 0}, {200, 101, 1}, {390, 101, 2}, {398, 115, 2},
        {397, 115, -1}, // the top-right strip starts 2 px left of the edge
        {399, 200, 3}, {390, 290, 4}, {200, 299, 5}, {110, 299, 6}, {101, 290, 6},
        {101, 200, 7}, {200, 200, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        // Each row starts from an empty gadget list and cleared input, so a sizing left over from
        // the previous row cannot carry over.
        SetGuiSpace(nullptr);
        GuiRawInput = TGuiRawInput();
        auto w = TWindow::Create("w", 100, 100, 300, 200, nullptr, 2);
        MoveTo(r.x, r.y);
        Frame();
        Press(r.x, r.y);
        Frame();
        EXPECT_EQ(w->onscale, r.zone >= 0);
        if (r.zone >= 0) {
            EXPECT_EQ(w->scaleside, r.zone);
        }
        Release(r.x, r.y);
        Frame();
    }
}

TEST_F(Window, SizingFromTheLeftBelowTheMinimumKeepsTheRightEdge)
{
    auto w = TWindow::Create("w", 100, 100, 300, 200, nullptr, 2);
    // Dragging the left edge from 101 to 350 would leave 51 px, below MinW 120. The width stops at
    // 120 and x becomes 280, so the right edge stays at 400.
    Drag(101, 200, 350, 200);
    EXPECT_EQ(w->w, 120);
    EXPECT_EQ(w->x + w->w, 400);
    Drag(w->x, 150, w->x - 30, 150); // grows to the left
    EXPECT_EQ(w->w, 150);
    EXPECT_EQ(w->x + w->w, 400);
}

TEST_F(Window, SizingFromTheBottomRight)
{
    auto w = TWindow::Create("w", 100, 100, 300, 200, nullptr, 2);
    // The press at (395, 295) is the bottom-right zone. Moving by (+50, -30) gives 350 x 170, and
    // x is unchanged.
    Drag(395, 295, 445, 265);
    EXPECT_EQ(w->w, 350);
    EXPECT_EQ(w->h, 170);
    EXPECT_EQ(w->x, 100);
}

TEST_F(Window, ChildWindowStaysInsideItsParent)
{
    auto parent = TWindow::Create("p", 0, 0, 400, 300);
    auto child = TWindow::Create("c", 50, 50, 150, 100, parent, 1);
    // The drag moves the child by (330, 235) to (380, 285). It is held to x 247 and y 180, which
    // leaves 3 px to the parent's right and 20 px to its bottom. Dragging far to the upper left
    // stops at (3, 20).
    Drag(60, 55, 390, 290);
    EXPECT_EQ(child->x, 400 - 150 - 3);
    EXPECT_EQ(child->y, 300 - 100 - 20);
    Drag(int(child->x) + 10, int(child->y) + 5, -50, -50);
    EXPECT_EQ(child->x, 3);
    EXPECT_EQ(child->y, 20);
}

TEST_F(Window, SizingAParentRefitsItsChildWindows)
{
    auto parent = TWindow::Create("p", 0, 0, 400, 300, nullptr, 2);
    auto sizeable = TWindow::Create("s", 200, 100, 180, 150, parent, 2);
    auto moveable = TWindow::Create("m", 250, 120, 140, 100, parent, 1);
    // The press at (398, 150) is on the parent's right edge, and moving 100 px left narrows the
    // parent to 300. The sizeable child is cut to its minimum width. The moveable child keeps its
    // size and is shifted left to x 157.
    Drag(398, 150, 298, 150);
    EXPECT_EQ(parent->w, 300);
    EXPECT_EQ(sizeable->w, 120); // 300 - 3 - 200 = 97, raised to its minimum
    EXPECT_EQ(sizeable->h, 150);
    EXPECT_EQ(moveable->x, 300 - 140 - 3);
    EXPECT_EQ(moveable->y, 120);
}

TEST_F(Window, PressOnACoveredWindowDoesNothingToIt)
{
    // The later window lies in front where the two overlap. A press at (150, 10) starts a move and
    // activation of the front window only.
    auto back = TWindow::Create("b", 0, 0, 300, 200, nullptr, 1);
    auto front = TWindow::Create("f", 100, 0, 300, 200, nullptr, 1);
    MoveTo(150, 10);
    Frame();
    Press(150, 10);
    Frame();
    EXPECT_EQ(back->onmove, 0);
    EXPECT_EQ(front->onmove, 1);
    EXPECT_EQ(front->act, 1);
    EXPECT_EQ(back->act, 0);
}

TEST_F(Window, PressOnAButtonOnTheTitleBarDoesNotDrag)
{
    auto w = TWindow::Create("w", 0, 0, 300, 200, nullptr, 9);
    auto b = TButton::Create("x", 100, 2, 60, 16, w);
    // LastWindow gives no window over the button and the window beside it. A press that starts on
    // the button therefore never drags the window.
    EXPECT_EQ(TWindow::LastWindow(110, 8), nullptr);
    EXPECT_EQ(TWindow::LastWindow(50, 8), w);
    Drag(110, 8, 200, 100);
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(b->Hit(), 0); // released elsewhere
}

TEST_F(Window, BodyDragNeedsDragableAndMoveable)
{
    // The body drag does nothing with dragable alone on style 0. With style 1 as well, a move of
    // (50, 50) carries the window to (50, 50).
    auto plain = TWindow::Create("w", 0, 0, 300, 200, nullptr, 0);
    plain->dragable = 1;
    Drag(150, 100, 200, 150);
    EXPECT_EQ(plain->x, 0);

    SetGuiSpace(nullptr);
    auto both = TWindow::Create("w", 0, 0, 300, 200, nullptr, 1);
    both->dragable = 1;
    Drag(150, 100, 200, 150);
    EXPECT_EQ(both->x, 50);
    EXPECT_EQ(both->y, 50);
}

TEST_F(Window, PressOutsideInactivatesARoot)
{
    auto w = TWindow::Create("w", 0, 0, 300, 200);
    Click(50, 50);
    EXPECT_EQ(w->act, 1);
    // A click outside every window makes the root window inactive again.
    Click(500, 500);
    EXPECT_EQ(w->act, 0);
}

TEST_F(Window, SetMinSize)
{
    auto w = TWindow::Create("w", 0, 0, 250, 90);
    // -1 takes the current size as the minimum. A negative current width gives a minimum width of
    // 0.
    w->SetMinSize(-1, -1);
    EXPECT_EQ(w->MinW, 250);
    EXPECT_EQ(w->MinH, 90);
    w->SetMinSize(30, 20);
    EXPECT_EQ(w->MinW, 30);
    w->w = -5;
    w->SetMinSize(-1, 10);
    EXPECT_EQ(w->MinW, 0);
}

} // namespace
