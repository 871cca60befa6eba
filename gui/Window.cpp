/*
 * Drives a drawn window from the polled input, frame by frame. On a left-button hit, Update asks
 * LastWindow whether this window is the one under the mouse, lets PressZone classify the point and
 * records a drag or a sizing with the grab offset gx, gy. On later frames Drag or Size runs while
 * the button stays down, and a release clears both. Size also pulls the direct child windows back
 * inside.
 */
#include "gui/Window.h"

#include "gui/PolledInput.h"
#include "gui/Skin.h"

#include <algorithm>

namespace {
// Zones 0 to 7 are sizing edges; a corner belongs to two sides, so Size moves both its edges.
enum : int { kZoneNone = -2, kZoneDrag = -1, kZoneActivate = 8 };

bool LeftSide(int zone) { return zone == 0 || zone == 6 || zone == 7; }
bool TopSide(int zone) { return zone == 0 || zone == 1 || zone == 2; }
bool RightSide(int zone) { return zone == 2 || zone == 3 || zone == 4; }
bool BottomSide(int zone) { return zone == 4 || zone == 5 || zone == 6; }
} // namespace

TWindowPtr TWindow::Create(const TGadgetContent& content, float x, float y, float w, float h,
                           const TPMGadgetPtr& parent, int style)
{
    auto win = Make<TWindow>(x, y, w, h, parent);
    win->content = content;
    win->Style = uint8_t(style);
    int s = style;
    // Bits are peeled off from the highest: style 13 gives title bar, status bar and moveable.
    if (s >= 8) win->titlebar = 1, s -= 8;
    if (s >= 4) win->statusbar = 1, s -= 4;
    if (s >= 2) win->scaleable = 1, s -= 2;
    if (s >= 1) win->moveable = 1;
    win->MinW = 120;
    win->MinH = 40;
    Register(win);
    return win;
}

int TWindow::SetMinSize(float minW, float minH)
{
    MinW = minW < 0 ? std::max(0.0f, w) : minW;
    MinH = minH < 0 ? std::max(0.0f, h) : minH;
    return 0;
}

TWindowPtr TWindow::LastWindow(float px, float py)
{
    TPMGadgetPtr candidate;
    for (const TPMGadgetPtr& g : *GuiGadgetList) {
        // Later list entries win, so the last visible root window holding the point is taken; a
        // visible child covering the point replaces it, and a child that is no window makes the
        // cast yield null.
        if (!g->IsRoot() || g->hidev || !dynamic_cast<TWindow*>(g.get())) continue;
        if (!PointInRect(px, py, g->x, g->y, g->w, g->h)) continue;
        candidate = g;
        for (const TPMGadgetPtr& c : *GuiGadgetList)
            if (c->IsChildOf(g.get()) && !c->hidev && PointInRect(px, py, c->AX(), c->AY(), c->w, c->h))
                candidate = c;
    }
    return std::dynamic_pointer_cast<TWindow>(candidate);
}

int TWindow::PressZone(float mx, float my) const
{
    const float X = AX(), Y = AY();
    auto in = [&](float rx, float ry, float rw, float rh) { return PointInRect(mx, my, rx, ry, rw, rh) != 0; };
    if (!onmove && !onscale) {
        // The title strip is tested before the edges, so where they meet a moveable window drags.
        // Edge bands are 3 px deep with 20 px corner arms: for w 200 the top band runs from X + 20
        // to X + 180.
        if (moveable && in(X + 3, Y + 3, w - 6, 17)) return kZoneDrag;
        if (scaleable) {
            if (in(X, Y, 20, 3) || in(X, Y, 3, 20)) return 0;
            if (in(X + 20, Y, w - 40, 3)) return 1;
            if (in(X + w - 20, Y, 20, 3) || in(X + w - 2, Y, 3, 20)) return 2;
            if (in(X + w - 3, Y + 20, 3, h - 40)) return 3;
            if (in(X + w - 20, Y + h - 20, 20, 20)) return 4;
            if (in(X + 20, Y + h - 3, w - 40, 3)) return 5;
            if (in(X, Y + h - 3, 20, 3) || in(X, Y + h - 20, 3, 20)) return 6;
            if (in(X, Y + 20, 3, h - 40)) return 7;
        }
        if (moveable && dragable && in(X + 3, Y + 3, w - 6, h - 6)) return kZoneDrag;
    }
    if (!onmove && in(X, Y, w, h)) return kZoneActivate;
    return kZoneNone;
}

int TWindow::Update()
{
    if (hidev || disablev) return 0;
    const TGuiFrameInput& in = GuiInput();
    const float mx = float(in.mouseX), my = float(in.mouseY);
    bool started = false;
    // Only the window LastWindow picks reacts, so a press on its widgets or on a window in front
    // is left to them.
    if (in.mouseHit[0] && LastWindow(mx, my).get() == this) {
        const int zone = PressZone(mx, my);
        if (zone != kZoneNone) started = true;
        if (zone == kZoneActivate) {
            Activate();
            // A plain press raises only a root window; a drag or sizing raises child windows too.
            if (IsRoot()) SetInFront();
        } else if (zone != kZoneNone) {
            SetInFront();
            Activate();
            const float X = AX(), Y = AY();
            if (zone == kZoneDrag) {
                onmove = 1;
                gx = mx - X, gy = my - Y;
            } else {
                onscale = 1;
                scaleside = uint8_t(zone);
                // The offset is the mouse's distance to the grabbed edge, 0 on an axis not
                // grabbed: a right edge at 300 grabbed at 298 gives gx -2, gy 0.
                gx = LeftSide(zone) ? mx - X : RightSide(zone) ? mx - X - w : 0;
                gy = TopSide(zone) ? my - Y : BottomSide(zone) ? my - Y - h : 0;
            }
        }
    }
    if (!started) {
        if (in.mouseDown[0] && onmove) {
            Drag(mx, my);
        } else if (in.mouseDown[0] && onscale) {
            Size(mx, my);
        } else if (in.mouseHit[0] && !PointInRect(mx, my, AX(), AY(), w, h)) {
            Inactivate();
        } else if (!in.mouseDown[0]) {
            onmove = onscale = 0;
        }
    }
    return UpdateOwn();
}

void TWindow::Drag(float mx, float my)
{
    TPMGadget* p = Parent();
    const float px = p ? p->AX() : 0, py = p ? p->AY() : 0;
    x = mx - gx - px;
    y = my - gy - py;
    if (p) {
        // max comes last: in a parent 400 wide, a 100 wide window keeps x within 3 to 297, and one
        // wider than its parent sits at 3. Root windows are not held.
        x = std::max(std::min(x, p->w - w - 3), 3.0f);
        y = std::max(std::min(y, p->h - h - 20), 20.0f);
    }
}

void TWindow::Size(float mx, float my)
{
    TPMGadget* p = Parent();
    const float px = p ? p->AX() : 0, py = p ? p->AY() : 0;
    const int zone = scaleside;
    if (RightSide(zone)) w = mx - AX() - gx;
    if (BottomSide(zone)) h = my - AY() - gy;
    if (LeftSide(zone)) {
        const float left = mx - gx;
        // The old left edge AX() is read before x changes, so w grows by exactly how far the edge
        // moved.
        w += AX() - left;
        x = left - px;
    }
    if (TopSide(zone)) {
        const float top = my - gy;
        h += AY() - top;
        y = top - py;
    }
    if (w < MinW) {
        // Below the minimum a left or top edge is pushed back so the opposite edge stays put: w
        // 100 with MinW 120 moves x 20 to the left.
        if (LeftSide(zone)) x -= MinW - w;
        w = MinW;
    }
    if (h < MinH) {
        if (TopSide(zone)) y -= MinH - h;
        h = MinH;
    }
    if (p) {
        // The parent limit comes after the minimum, so in a small parent the window can end below
        // MinW.
        w = std::min(w, p->w - 3 - x);
        h = std::min(h, p->h - 20 - y);
    }
    RefitChildWindows();
}

void TWindow::RefitChildWindows()
{
    for (const TPMGadgetPtr& g : Children()) {
        auto* c = dynamic_cast<TWindow*>(g.get());
        if (!c) continue;
        if (c->scaleable) {
            // Here max comes last, so a child's minimum size wins over the fit.
            c->w = std::max(std::min(c->w, w - 3 - c->x), c->MinW);
            c->h = std::max(std::min(c->h, h - 20 - c->y), c->MinH);
        }
        if (c->moveable) {
            c->x = std::max(std::min(c->x, w - c->w - 3), 3.0f);
            c->y = std::max(std::min(c->y, h - c->h - 20), 20.0f);
        }
    }
}

int TWindow::Draw()
{
    if (hidev) return 0;
    if (TSkin* skin = SkinToDraw()) skin->DrawWindow(*this);
    return DrawOwn();
}
