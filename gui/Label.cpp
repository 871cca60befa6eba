/*
 * Creates a label holding its content and registers it; Draw skips a hidden label, otherwise lets
 * the current skin, when there is one, draw it before DrawOwn.
 */
#include "gui/Label.h"

#include "gui/Skin.h"

TLabelPtr TLabel::Create(const TGadgetContent& content, float x, float y, float w, float h,
                         const TPMGadgetPtr& parent)
{
    auto l = Make<TLabel>(x, y, w, h, parent);
    l->content = content;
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
