/*
 * Keeps the items in a vector with a selection flag each and scrolls them with a child slider
 * whose view and from hold the visible and total heights, which the skin sets through SetLayout.
 * Update turns clicks and the Up and Down keys into a selection, then derives the pixel offset
 * ymove from the slider's Status. Adding an item or selecting one moves the slider right away and
 * sets or clears showEnd_, which the next SetLayout reads.
 */
#include "gui/ListBox.h"

#include "gui/PolledInput.h"
#include "gui/Skin.h"

#include <algorithm>

TListBoxPtr TListBox::Create(float x, float y, float w, float h, const TPMGadgetPtr& parent)
{
    auto l = Make<TListBox>(x, y, w, h, parent);
    // The slider is a child 16 pixels wide along the right edge, as tall as the list.
    l->Slider = TSlider::Create(w - 16, 0, 16, h, l, 1);
    l->Slider->Status = 0;
    l->Slider->view = 1;
    l->Slider->from = 1.001f;
    l->Slider->Disable();
    Register(l);
    return l;
}

int TListBox::mouseInListArea()
{
    const TGuiFrameInput& in = GuiInput();
    // The slider's width is taken off the right, so clicks on the scroll bar select nothing.
    return PointInRect(float(in.mouseX), float(in.mouseY), AX(), AY(), w - Slider->w, h);
}

int TListBox::SelectItem(int index)
{
    if (index < 0 || size_t(index) >= Itemlist.size()) return 0;
    float top = 0;
    // Rows are h plus a 1-pixel gap: with items 20 high, item 2 starts at top 42.
    for (int i = 0; i < index; ++i) top += Itemlist[size_t(i)]->h + 1;
    for (size_t i = 0; i < Itemlist.size(); ++i) Itemlist[i]->sel = int(i) == index;
    const float itemH = Itemlist[size_t(index)]->h;
    const float visible = h - 2 * kInset;
    const float offset = Slider->getActualMovement();
    // Scrolls only as far as needed: top 42, itemH 20, visible 50 and offset 0 give 62 > 50, so
    // the offset becomes 12 and the item's bottom meets the view's bottom.
    if (top + itemH > offset + visible) Slider->setActualMovement(top + itemH - visible);
    else if (top < offset) Slider->setActualMovement(top);
    // Cancels a pending jump to the end, so the next SetLayout does not undo this scroll.
    showEnd_ = false;
    return 0;
}

TItemPtr TListBox::AddItem(const TGadgetContent& content, int sel, bool atEnd)
{
    auto item = std::make_shared<TItem>();
    item->Content = content;
    item->sel = sel;
    // Done before the insert, so the new item is the only one left selected.
    if (sel) ActivateItem(item.get());
    Itemlist.insert(atEnd ? Itemlist.end() : Itemlist.begin(), item);
    // The range still changes once the skin measures the new item, so showEnd_ repeats the jump at
    // the next layout.
    Slider->Status = Slider->MaxStatus();
    showEnd_ = true;
    return item;
}

TItemPtr TListBox::AddGadgetItem(const TGadgetContent& content, int sel) { return AddItem(content, sel, true); }

TItemPtr TListBox::AddFirsTPMGadgetItem(const TGadgetContent& content, int sel)
{
    return AddItem(content, sel, false);
}

int TListBox::ActivateItem(TItem* item)
{
    for (const TItemPtr& i : Itemlist) i->sel = 0;
    if (item) item->sel = 1;
    return 0;
}

TItemPtr TListBox::getItem(int index) const
{
    return index >= 0 && size_t(index) < Itemlist.size() ? Itemlist[size_t(index)] : nullptr;
}

TItemPtr TListBox::getSelectedItem() const
{
    const int i = getSelectedItemIndex();
    return i >= 0 ? Itemlist[size_t(i)] : nullptr;
}

int TListBox::getSelectedItemIndex() const
{
    // The first flagged item wins; -1 when none is selected.
    for (size_t i = 0; i < Itemlist.size(); ++i)
        if (Itemlist[i]->sel) return int(i);
    return -1;
}

int TListBox::CounTPMGadgetItems() const { return int(Itemlist.size()); }

void TListBox::SetLayout(float visibleHeight, float totalHeight)
{
    Slider->view = std::max(0.0f, visibleHeight); // a list lower than its margins shows nothing
    Slider->from = totalHeight;
    // The jump to the end is applied once, with the new range; ClampStatus then keeps Status
    // inside it.
    if (showEnd_) Slider->Status = Slider->MaxStatus();
    showEnd_ = false;
    Slider->ClampStatus();
}

void TListBox::MoveSelection(int step)
{
    const int n = CounTPMGadgetItems(), i = getSelectedItemIndex();
    if (i < 0 || n == 0) return;
    // Wraps around: with 5 items, step 1 from 4 gives 0 and step -1 from 0 gives (0 - 1 + 5) % 5 =
    // 4.
    SelectItem((i + step + n) % n);
}

int TListBox::Update()
{
    event = 0;
    const TGuiFrameInput& in = GuiInput();
    if (!hidev && !disablev) {
        if (in.mouseHit[0] && mouseInListArea()) {
            TItem* before = getSelectedItem().get();
            const float my = float(in.mouseY);
            // Each row spans h + 1 pixels, starting kInset below the list's top and shifted up by
            // the scroll offset.
            float top = AY() + kInset - ymove; // the items start inside the frame, as drawn
            for (const TItemPtr& item : Itemlist) {
                const bool under = my >= top && my < top + item->h + 1;
                // Every item's flag is rewritten, so a click below the last row, or with
                // selectable at 0, clears the selection and leaves event at 0.
                item->sel = under && selectable;
                if (item->sel) event = 1;
                top += item->h + 1;
            }
            // With alwayssel, an empty result restores the item that was selected before the
            // click.
            if (alwayssel && getSelectedItemIndex() < 0 && before) ActivateItem(before);
        }
        if (controlable && MouseIn()) {
            if (in.keyHit[KEY_DOWN]) MoveSelection(1);
            else if (in.keyHit[KEY_UP]) MoveSelection(-1);
        }
    }
    // The negated test also catches a from of zero, below zero or not a number.
    if (Slider->view >= Slider->from || !(Slider->from > 0)) {
        // Everything fits (an empty list lower than its margins included).
        Slider->Disable();
        ymove = 0;
    } else {
        Slider->Enable();
        // Status 150, view 100 and from 300 give ymove 150 * (1 - 100 / 300) = 100.
        ymove = Slider->Status * (1 - Slider->view / Slider->from);
    }
    return UpdateOwn();
}

int TListBox::Draw()
{
    if (hidev) return 0;
    if (TSkin* skin = SkinToDraw()) skin->DrawListBox(*this);
    return DrawOwn();
}
