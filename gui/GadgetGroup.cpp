#include "gui/GadgetGroup.h"

#include "gui/Skin.h"

TPMGadgetGroupPtr TPMGadgetGroup::Create(float x, float y, float w, float h, const TPMGadgetPtr& parent,
                                         uint8_t style)
{
    auto g = std::make_shared<TPMGadgetGroup>();
    g->x = x, g->y = y, g->w = w, g->h = h;
    g->SetParent(parent);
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
