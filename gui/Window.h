// A window of the drawn widgets. Style bits given to Create: 8 title bar,
// 4 status bar, 2 sizeable, 1 moveable. A moveable window is dragged by its
// title bar (and by its body when dragable is set too); a sizeable one by its
// edges and corners (zones 0 top-left, 1 top, 2 top-right, 3 right,
// 4 bottom-right, 5 bottom, 6 bottom-left, 7 left). A press anywhere on it
// brings it to the front and makes it the active one. A child window stays
// inside its parent (3 px from the sides and the bottom, 20 px from the top).
// Minimum size 120 x 40.
#pragma once

#include "gui/Gadget.h"

#include <cstdint>

class TWindow;
using TWindowPtr = std::shared_ptr<TWindow>;

class TWindow : public TPMGadget {
public:
    uint8_t onmove = 0;  // being dragged
    uint8_t onscale = 0; // being sized
    float gx = 0, gy = 0; // grab offset between the mouse and the grabbed edge or corner
    uint8_t Style = 0;
    uint8_t moveable = 0;
    uint8_t scaleable = 0;
    uint8_t scaleside = 0; // zone grabbed while sizing
    uint8_t statusbar = 0;
    uint8_t titlebar = 0;
    uint8_t dragable = 0;  // set by the owner: may also be dragged by its body

    // Appended to the active gadget list.
    static TWindowPtr Create(const TGadgetContent& content, float x, float y, float w, float h,
                             const TPMGadgetPtr& parent = nullptr, int style = 0);
    // A negative w (h) takes the present width (height), and 0 when that is
    // negative too.
    int SetMinSize(float minW, float minH);
    // The frontmost window under the point, or null when the point lies on
    // another widget of that window (or on no window).
    static TWindowPtr LastWindow(float px, float py);
    int Update() override;
    int Draw() override;

private:
    // The press zone under the mouse that starts an action (-2 none, -1
    // drag, 0-7 sizing, 8 activation only), when the left button is hit.
    int PressZone(float mx, float my) const;
    void Drag(float mx, float my);
    void Size(float mx, float my);
    // Keeps the direct child windows inside this window's new size.
    void RefitChildWindows();
};
