// The busy window: a small window with a progress bar shown over the main
// window while a long operation runs (reading and writing files, exports,
// imports). The bar only signals activity.
#pragma once

#include "platform/qt/Gui.h"

// show 1: centres busyWindow over mainWindow, sets the bar to a random value
// in [0, 1], shows and redraws it at once, disables the main window and sets
// the wait pointer. show 0: enables the main window, hides the busy window and
// restores the default pointer. Either call may be repeated; null gadgets are
// skipped.
void ShowBusyWindow(const TGadgetPtr& mainWindow, const TGadgetPtr& busyWindow, const TGadgetPtr& bar, int show);
