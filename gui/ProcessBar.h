// A progress bar of the drawn widgets: a group box (style 1) as background
// and a disabled button as the bar, process x w - 2 wide. It has no look of
// its own; its two children are its look.
#pragma once

#include "gui/Button.h"
#include "gui/GadgetGroup.h"

class TProcessBar;
using TProcessBarPtr = std::shared_ptr<TProcessBar>;

class TProcessBar : public TPMGadget {
public:
    float process = 0; // fraction done, 0 .. 1
    TPMGadgetGroupPtr tgg;
    TButtonPtr cmdField;

    // Appended to the active gadget list after its two children.
    static TProcessBarPtr Create(float x, float y, float w, float h, const TPMGadgetPtr& parent = nullptr);
    int SetProcess(float value);
    int Update() override;
    int Draw() override;
};
