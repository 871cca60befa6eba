/*
 * Shows and hides a small progress window centred over the main window during long operations, and
 * creates that window. While it is shown, the main window is disabled and the pointer is the wait
 * pointer; hiding it undoes both. The bar is set from one random generator that every call shares.
 * TBusyWindow::Create has to run before Show gives anything visible; until then the null gadgets
 * are skipped.
 */
#include "app/BusyWindow.h"

#include "circuit/FastRandom.h"
#include "platform/DebugLog.h"
#include "platform/qt/Gui.h"

namespace {

double activityValue()
{
    static std::unique_ptr<TFastRandom> random = TFastRandom::Create(0);
    return random->GetDoubleIn(0.0, 1.0);
}

} // namespace

void ShowBusyWindow(const TGadgetPtr& mainWindow, const TGadgetPtr& busyWindow, const TGadgetPtr& bar, int show)
{
    if (show) {
        if (busyWindow && mainWindow) {
            // Centring example: a main window at x 100 and 800 wide with a 200-wide busy window
            // gives x = 100 + 300 = 400.
            int x = mainWindow->X() + (mainWindow->Width() - busyWindow->Width()) / 2;
            int y = mainWindow->Y() + (mainWindow->Height() - busyWindow->Height()) / 2;
            busyWindow->SetShape(x, y, busyWindow->Width(), busyWindow->Height());
        }
        if (bar) bar->SetProgress(float(activityValue()));
        if (busyWindow) {
            busyWindow->Show();
            busyWindow->Redraw();
        }
        if (mainWindow) mainWindow->Disable();
        SetPointer(POINTER_WAIT);
    } else {
        if (mainWindow) mainWindow->Enable();
        if (busyWindow) busyWindow->Hide();
        SetPointer(POINTER_DEFAULT);
    }
    // The taskbar shows no progress on this platform (TaskbarProgressAvailable).
}

void TBusyWindow::Create(const TGadgetPtr& mainWindow)
{
    window = CreateWindow("", 0, 0, 200, 30, mainWindow, WINDOW_TITLEBAR | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!window) {
        DebugLog("Cannot create loading window!");
        return;
    }
    bar = CreateProgBar(0, 0, 200, 30, window);
    if (!bar) DebugLog("Cannot create loading gadget!");
}
