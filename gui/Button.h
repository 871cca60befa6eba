// A push button of the drawn widgets: it counts completed clicks (a press
// and a release of the left button on it) until its owner fetches them with
// Hit. over and clicked drive its look.
#pragma once

#include "gui/Gadget.h"

#include <cstdint>

class TButton;
using TButtonPtr = std::shared_ptr<TButton>;

class TButton : public TPMGadget {
public:
    uint8_t over = 0;     // the mouse hovers
    uint8_t clicked = 0;  // pressed on the button and not released yet
    uint16_t counter = 0; // completed clicks not fetched yet
    int parentviewabl = 0; // react only where none of its own children lies under the mouse

    // Appended to the active gadget list.
    static TButtonPtr Create(const TGadgetContent& content, float x, float y, float w, float h,
                             const TPMGadgetPtr& parent = nullptr);
    // The completed clicks since the last call.
    int Hit();
    int Update() override;
    int Draw() override;
};
