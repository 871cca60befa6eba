/*
 * Implements the gadget base over one shared list that is both registry and draw order. Children
 * are found by scanning that list for entries whose parent key is this gadget, so they come out in
 * list order. Each frame UpdateAll raises and activates a clicked root, updates the roots, then
 * applies anchoring and size limits. DrawAll draws the roots, and each root draws its children
 * through DrawOwn, clipped to its rectangle.
 */
#include "gui/Gadget.h"

#include "gui/FastText.h"
#include "gui/Pics.h"
#include "gui/PolledInput.h"
#include "gui/Skin.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>

TGadgetListPtr GuiGadgetList = std::make_shared<TGadgetList>();

TGadgetListPtr SetGuiSpace(TGadgetListPtr list)
{
    // The functions below read GuiGadgetList on each call, so after a swap the gadgets of the
    // other list are neither updated, drawn nor found as children.
    GuiGadgetList = list ? std::move(list) : std::make_shared<TGadgetList>();
    return GuiGadgetList;
}

namespace {
TGadgetList& List() { return *GuiGadgetList; }

void RemoveFromList(const TPMGadget* g)
{
    TGadgetList& list = List();
    auto it = std::find_if(list.begin(), list.end(), [g](const TPMGadgetPtr& p) { return p.get() == g; });
    if (it != list.end()) list.erase(it);
}

// Moves g to the end of the list (appends it when it is not in the list).
void MoveToEnd(TPMGadget& g)
{
    TPMGadgetPtr self = g.shared_from_this();
    RemoveFromList(&g);
    List().push_back(std::move(self));
}

// One axis of the anchoring table: pos/size from the reference o/os, the
// parent's size P and reference size oP and the two edge modes.
void AnchorAxis(float& pos, float& size, float o, float os, float P, float oP, int first, int second)
{
    if (oP == 0) return; // no reference size: nothing to keep in proportion
    const float k = P / oP, grown = P - oP;
    float np = pos, ns = size;
    // Example with o = 10, os = 50, oP = 200, P = 300: modes 1,1 give pos 10 and size 150, so both
    // edge distances are kept; modes 2,2 give pos 15 and size 75 (scaled by 1.5); modes 0,1 give
    // pos 110 with the size unchanged; modes 0,2 give pos 40 and size 50.
    switch (first) {
    case 0:
        if (second == 1) np = o + grown;
        else if (second == 2) np = (o + os) * k - os, ns = os;
        break;
    case 1:
        np = o;
        if (second == 1) ns = os + grown;
        else if (second == 2) ns = (o + os) * k - o;
        break;
    case 2:
        np = o * k;
        if (second == 1) ns = o + os + grown - np;
        else if (second == 2) ns = (o + os) * k - np;
        break;
    default: break;
    }
    // Results are cut to whole pixels and a size never goes below 0; an unknown mode changes
    // nothing else.
    pos = std::trunc(np);
    size = std::max(0.0f, std::trunc(ns));
}
} // namespace

TPMGadget::TPMGadget() : Skin(GuiDefaultSkin) {}

// parentKey_ is handed out only while the weak reference lives, so a freed parent turns this
// gadget into a root without telling it.
TPMGadget* TPMGadget::Parent() const { return parentKey_ && !parent_.expired() ? const_cast<TPMGadget*>(parentKey_) : nullptr; }

void TPMGadget::SetParent(const TPMGadgetPtr& parent)
{
    parent_ = parent;
    parentKey_ = parent.get();
}

bool TPMGadget::IsChildOf(const TPMGadget* parent) const
{
    return parentKey_ == parent && parent && !parent_.expired();
}

void TPMGadget::Register(const TPMGadgetPtr& gadget) { List().push_back(gadget); }

std::vector<TPMGadgetPtr> TPMGadget::Children() const
{
    std::vector<TPMGadgetPtr> out;
    for (const TPMGadgetPtr& g : List())
        if (g->IsChildOf(this)) out.push_back(g);
    return out;
}

// ---- geometry -------------------------------------------------------------------

int TPMGadget::SetShape(int left, int top, int right, int bottom)
{
    if (IsRoot()) return 0;
    Shape = {left, top, right, bottom};
    UpdateShapeLinks();
    shac = 1;
    return 0;
}

int TPMGadget::UpdateShapeLinks()
{
    TPMGadget* p = Parent();
    if (!p) return 0;
    // Both the parent's and this gadget's geometry become the reference, so siblings already
    // anchored to the same parent now measure growth from the parent's present size too.
    p->ox = p->x, p->oy = p->y, p->ow = p->w, p->oh = p->h;
    ox = x, oy = y, ow = w, oh = h;
    return 0;
}

int TPMGadget::UpdateShape()
{
    TPMGadget* p = Parent();
    if (!p) return 0;
    AnchorAxis(x, w, ox, ow, p->w, p->ow, Shape[0], Shape[2]);
    AnchorAxis(y, h, oy, oh, p->h, p->oh, Shape[1], Shape[3]);
    return 0;
}

int TPMGadget::MouseIn()
{
    const TGuiFrameInput& in = GuiInput();
    return PointInRect(float(in.mouseX), float(in.mouseY), AX(), AY(), w, h);
}

int TPMGadget::SetPosition(float px, float py)
{
    x = px, y = py;
    return 0;
}

int TPMGadget::Enable()
{
    disablev = 0;
    return 0;
}

int TPMGadget::Disable()
{
    disablev = 1;
    return 0;
}

int TPMGadget::Show()
{
    hidev = 0;
    return 0;
}

int TPMGadget::Hide()
{
    hidev = 1;
    return 0;
}

float TPMGadget::AX() const
{
    float v = x;
    for (TPMGadget* p = Parent(); p; p = p->Parent()) v += p->x;
    return v;
}

float TPMGadget::AY() const
{
    float v = y;
    for (TPMGadget* p = Parent(); p; p = p->Parent()) v += p->y;
    return v;
}

// ---- order and activity ---------------------------------------------------------------

int TPMGadget::SetInFront()
{
    // Only a root changes place in the list: roots are drawn in list order and children by their
    // parent, so raising the root raises its whole tree.
    if (TPMGadget* p = Parent()) return p->SetInFront();
    MoveToEnd(*this);
    return 0;
}

int TPMGadget::Activate()
{
    if (TPMGadget* p = Parent()) {
        // At the end of the list the child comes after its siblings, so its parent's DrawOwn draws
        // it last, in front; then the chain up to the root is activated.
        MoveToEnd(*this);
        return p->Activate();
    }
    for (const TPMGadgetPtr& g : List()) g->act = 0;
    act = 1;
    AllActive();
    return 0;
}

void TPMGadget::SetDescendantsActive(uint8_t value)
{
    for (const TPMGadgetPtr& g : Children()) {
        g->act = value;
        value ? g->AllActive() : g->AllInactive();
    }
}

int TPMGadget::AllActive()
{
    SetDescendantsActive(1);
    return 0;
}

int TPMGadget::Inactivate()
{
    if (!IsRoot()) return 0;
    act = 0;
    AllInactive();
    return 0;
}

int TPMGadget::AllInactive()
{
    SetDescendantsActive(0);
    return 0;
}

int TPMGadget::Viewable(float px, float py)
{
    if (TPMGadget* p = Parent()) return p->Viewable(px, py);
    for (const TPMGadgetPtr& g : List())
        if (g->IsRoot() && !g->hidev && g->rel && PointInRect(px, py, g->x, g->y, g->w, g->h)) return 1;
    return 0;
}

int TPMGadget::ParentViewable(float px, float py)
{
    for (const TPMGadgetPtr& g : List())
        if (g->IsChildOf(this) && !g->hidev && PointInRect(px, py, g->AX(), g->AY(), g->w, g->h)) return 0;
    return 1;
}

// ---- frame ------------------------------------------------------------------------------

int TPMGadget::UpdateOwn()
{
    for (const TPMGadgetPtr& g : Children()) g->Update();
    return 0;
}

int TPMGadget::DrawOwn()
{
    int rx = int(AX()), ry = int(AY()), rw = int(w), rh = int(h);
    // A child's rectangle is cut to the viewport its parent set, so each level of nesting narrows
    // the area; a root uses its whole rectangle.
    if (!IsRoot()) ClipToViewport(rx, ry, rw, rh);
    if (rw <= 0 || rh <= 0) return 0;
    int vx, vy, vw, vh;
    GetViewport(vx, vy, vw, vh);
    for (const TPMGadgetPtr& g : Children()) {
        if (g->hidev) continue;
        // Set again before each child, so a child that leaves the viewport changed does not clip
        // its later siblings.
        SetViewport(rx, ry, rw, rh);
        g->Draw();
    }
    SetViewport(vx, vy, vw, vh);
    return 0;
}

int TPMGadget::Free()
{
    TPMGadgetPtr keep = shared_from_this(); // alive until the end of the call
    for (const TPMGadgetPtr& g : Children()) g->Free();
    RemoveFromList(this);
    return 0;
}

int TPMGadget::UpdateAll()
{
    const TGadgetList snapshot = List(); // the passes may reorder the list
    const TGuiFrameInput& in = GuiInput();
    const float mx = float(in.mouseX), my = float(in.mouseY);

    // Roots under a click are activated and raised in snapshot order, so with overlapping roots
    // the last one, the frontmost, ends up active and at the end of the list.
    if (in.mouseHit[0])
        for (const TPMGadgetPtr& g : snapshot)
            if (g->IsRoot() && !g->hidev && PointInRect(mx, my, g->x, g->y, g->w, g->h) && g->Viewable(mx, my)) {
                g->Activate();
                g->SetInFront();
            }

    // A fresh copy again, since an Update may create or free gadgets; a disabled root is not
    // updated, but a click still raises it.
    for (const TPMGadgetPtr& g : TGadgetList(List()))
        if (g->IsRoot() && !g->hidev && !g->disablev) g->Update();

    for (const TPMGadgetPtr& g : TGadgetList(List())) {
        if (g->shac && !g->hidev) g->UpdateShape();
        if (g->w < g->MinW) g->w = g->MinW;
        if (g->h < g->MinH) g->h = g->MinH;
        // The maximum is applied after the minimum, so it wins when they conflict: MinW 10 with
        // MaxW 5 gives w = 5.
        if (g->MaxW > -1 && g->w > g->MaxW) g->w = g->MaxW;
        if (g->MaxH > -1 && g->h > g->MaxH) g->h = g->MaxH;
    }
    return 0;
}

int TPMGadget::DrawAll()
{
    for (const TPMGadgetPtr& g : TGadgetList(List()))
        if (g->IsRoot() && !g->hidev) g->Draw();
    return 0;
}

// ---- free functions -------------------------------------------------------------------------

int PointInRect(float px, float py, float rx, float ry, float rw, float rh)
{
    return px >= rx && px <= rx + rw && py >= ry && py <= ry + rh;
}

void ClipToViewport(int& x, int& y, int& w, int& h)
{
    int vx, vy, vw, vh;
    GetViewport(vx, vy, vw, vh);
    // Sums are taken in 64 bits so x + w cannot overflow. Example: rectangle (10, 10, 100, 100) in
    // viewport (50, 0, 30, 500) gives x 50, w 30, y 10, h 100.
    const int64_t right = std::min(int64_t(x) + w, int64_t(vx) + vw);
    const int64_t bottom = std::min(int64_t(y) + h, int64_t(vy) + vh);
    x = std::max(x, vx);
    y = std::max(y, vy);
    w = int(std::clamp<int64_t>(right - x, INT32_MIN, INT32_MAX));
    h = int(std::clamp<int64_t>(bottom - y, INT32_MIN, INT32_MAX));
}

float DrawTextItem(TGadgetContent& item, float x, float y, float w, float h, float clipTop, float clipHeight)
{
    if (!item.text.empty()) {
        const float fh = float(TextHeight());
        TFastText::drawStaticText(item.text, std::trunc(x), std::trunc(y + h / 2 - (h != 0 ? fh : 0) * 0.5f), 2);
        return fh;
    }
    if (item.image) {
        TPics::forceImageLoad(item.image);
        const float ih = float(ImageHeight(item.image));
        DrawImage(item.image, std::trunc(x), std::trunc(y + h / 2 - (h != 0 ? ih : 0) * 0.5f), 0);
        return ih;
    }
    if (item.object) return item.object->DrawItem(x, y, w, h, clipTop, clipHeight);
    return 0;
}

void SwapInts(int& a, int& b) { std::swap(a, b); }
