#include "gui/Label.h"

#include "gui/Skin.h"

TLabelPtr TLabel::Create(const TGadgetContent& content, float x, float y, float w, float h,
                         const TPMGadgetPtr& parent)
{
    auto l = std::make_shared<TLabel>();
    l->content = content;
    l->x = x, l->y = y, l->w = w, l->h = h;
    l->SetParent(parent);
    Register(l);
    return l;
}

int TLabel::Update() { return UpdateOwn(); }

int TLabel::Draw()
{
    if (hidev) return 0;
    if (TSkin* skin = SkinToDraw()) skin->DrawLabel(*this);
    return DrawOwn();
}
