// A group box of the drawn widgets: a frame behind other widgets. Style
// picks one of the skin's two group looks (0 or 1; other styles draw no
// frame). It has no content and no input of its own.
#pragma once

#include "gui/Gadget.h"

#include <cstdint>

class TPMGadgetGroup;
using TPMGadgetGroupPtr = std::shared_ptr<TPMGadgetGroup>;

class TPMGadgetGroup : public TPMGadget {
public:
    uint8_t Style = 0;

    // Appended to the active gadget list.
    static TPMGadgetGroupPtr Create(float x, float y, float w, float h, const TPMGadgetPtr& parent = nullptr,
                                    uint8_t style = 0);
    int Update() override;
    int Draw() override;
};
