/*
 * Creates a group box and registers it in the active list; it draws its skin frame when it has a
 * skin and passes Update and Draw to its children.
 */
#include "gui/GadgetGroup.h"

#include "gui/Skin.h"

TPMGadgetGroupPtr TPMGadgetGroup::Create(float x, float y, float w, float h, const TPMGadgetPtr& parent,
                                         uint8_t style)
{
    auto g = Make<TPMGadgetGroup>(x, y, w, h, parent);
    g->Style = style;
    Register(g);
    return g;
}

int TPMGadgetGroup::Update() { return UpdateOwn(); }

int TPMGadgetGroup::Draw()
{
    if (hidev) return 0;
    if (TSkin* skin = SkinToDraw()) skin->DrawGadgetGroup(*this);
    return DrawOwn();
}
