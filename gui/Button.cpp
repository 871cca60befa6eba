/*
 * Builds, updates and draws push buttons. Update runs a small state machine over the polled mouse
 * input that sets over and clicked, and counts a click only when the left button is released on
 * the button after being pressed on it. Hit hands that count to the owner and resets it.
 */
#include "gui/Button.h"

#include "gui/PolledInput.h"
#include "gui/Skin.h"

TButtonPtr TButton::Create(const TGadgetContent& content, float x, float y, float w, float h,
                           const TPMGadgetPtr& parent)
{
    auto b = Make<TButton>(x, y, w, h, parent);
    b->content = content;
    Register(b);
    return b;
}

int TButton::Hit()
{
    // Reading and resetting together means each counted click is reported by exactly one Hit call.
    const int n = counter;
    counter = 0;
    return n;
}

int TButton::Update()
{
    if (!hidev && !disablev) {
        const TGuiFrameInput& in = GuiInput();
        const float mx = float(in.mouseX), my = float(in.mouseY);
        const bool inside = PointInRect(mx, my, AX(), AY(), w, h);
        const bool view = Viewable(mx, my) && (!parentviewabl || ParentViewable(mx, my));
        const bool up = !in.mouseDown[0];
        // The branches are tried in this order and at most one runs per frame. A hover must
        // therefore be registered (over set) in an earlier frame than a press completes.
        if (up && inside && !clicked && !over && view) {
            over = 1;
        } else if (in.mouseHit[0] && inside && !clicked && view) {
            clicked = 1;
        } else if (up && clicked && inside && view) {
            // The count stops at UINT16_MAX instead of wrapping to 0 when clicks go unfetched.
            if (counter < UINT16_MAX) ++counter;
            clicked = 0;
        } else if (up && clicked) {
            clicked = 0;
        } else if ((!inside || !view) && !clicked) {
            over = 0;
        }
    }
    return UpdateOwn();
}

int TButton::Draw()
{
    if (hidev) return 0;
    if (TSkin* skin = SkinToDraw()) skin->DrawButton(*this);
    return DrawOwn();
}
