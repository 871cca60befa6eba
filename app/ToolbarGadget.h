// The toolbar's gadget: it has no native widget (the frame function draws the
// toolbar on the canvas) and is the source of the toolbar's events; it holds
// the toolbar's items, states and pictures.
#pragma once

#include "gui/Toolbar.h"
#include "platform/qt/Gui.h"

class TToolbarGadget : public TGadget {
public:
    SLToolbar bar;
};

// The toolbar gadget a gadget pointer holds (null when it holds none, e.g.
// when the toolbar could not be made).
inline TToolbarGadget* toolbarGadget(const TGadgetPtr& gadget)
{
    return dynamic_cast<TToolbarGadget*>(gadget.get());
}
