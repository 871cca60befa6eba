// The busy window: a small window with a progress bar shown over the main
// window while a long operation runs (reading and writing files, exports,
// imports). The bar only signals activity.
#pragma once

#include <memory>

class TGadget;
using TGadgetPtr = std::shared_ptr<TGadget>;

// show 1: centres busyWindow over mainWindow, sets the bar to a random value
// in [0, 1], shows and redraws it at once, disables the main window and sets
// the wait pointer. show 0: enables the main window, hides the busy window and
// restores the default pointer. Either call may be repeated; null gadgets are
// skipped.
void ShowBusyWindow(const TGadgetPtr& mainWindow, const TGadgetPtr& busyWindow, const TGadgetPtr& bar, int show);

// The application's busy window and its bar (null until Create made them).
struct TBusyWindow {
    TGadgetPtr window, bar;
    // Makes the window hidden as a child of mainWindow: client size 200 x 30,
    // centred, with a title bar, the bar filling it; each failure is logged.
    void Create(const TGadgetPtr& mainWindow);
    // ShowBusyWindow over mainWindow.
    void Show(const TGadgetPtr& mainWindow, int show) const { ShowBusyWindow(mainWindow, window, bar, show); }
};
