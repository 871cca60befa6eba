#include "circuit/Caption.h"

TCaptionPtr TCaption::Create() { return std::make_shared<TCaption>(); }

TCaptionPtr TCaption::Copy()
{
    auto c = Create();
    c->txt = txt;
    c->xPos = xPos;
    c->yPos = yPos;
    c->Size = Size;
    c->colR = colR;
    c->colG = colG;
    c->colB = colB;
    c->bShadow = bShadow;
    c->align = align;
    return c;
}
