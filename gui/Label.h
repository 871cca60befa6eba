// A label of the drawn widgets: its content drawn in the skin's label
// colour, clipped to its rectangle. No input of its own.
#pragma once

#include "gui/Gadget.h"

class TLabel;
using TLabelPtr = std::shared_ptr<TLabel>;

class TLabel : public TPMGadget {
public:
    // Appended to the active gadget list.
    static TLabelPtr Create(const TGadgetContent& content, float x, float y, float w, float h,
                            const TPMGadgetPtr& parent = nullptr);
    int Update() override;
    int Draw() override;
};
