/*
 * Builds a progress bar from a group box and a disabled button as the bar; SetProcess only stores
 * the fraction, and Update resizes the children from it.
 */
#include "gui/ProcessBar.h"

TProcessBarPtr TProcessBar::Create(float x, float y, float w, float h, const TPMGadgetPtr& parent)
{
    auto bar = Make<TProcessBar>(x, y, w, h, parent);
    bar->tgg = TPMGadgetGroup::Create(0, 0, w, h, bar, 1);
    bar->cmdField = TButton::Create(TGadgetContent(), 1, 1, 0, 0, bar);
    bar->cmdField->Disable();
    Register(bar);
    return bar;
}

int TProcessBar::SetProcess(float value)
{
    process = value;
    return 0;
}

int TProcessBar::Update()
{
    if (!hidev) {
        tgg->a = a, tgg->w = w, tgg->h = h;
        cmdField->a = a;
        // Process 0.5 and w 100 give a bar 48 wide.
        cmdField->w = process * w - 2;
        cmdField->h = h - 2;
    }
    return UpdateOwn();
}

int TProcessBar::Draw()
{
    if (hidev) return 0;
    return DrawOwn();
}
