// The speed window of the Simulation menu: a slider of powers of two from
// 1/32 to 32 times the default speed, its label, and the check box that lets
// the speed influence the frame timer. Made once, hidden between uses; its
// own event loop serves the current board and hands every other event to the
// dispatcher, so the boards keep running behind it.
#include "app/App.h"

#include "platform/DebugLog.h"
#include "platform/qt/Gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int TApp::speedSliderPosition(double speed)
{
    if (speed == 0.0) return 0;
    for (int pos = 0; pos <= 10; ++pos)
        if (speed == std::ldexp(1.0, pos - 5)) return pos;
    return -1;
}

std::string TApp::speedText(double speed)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", speed);
    std::string text = buf;
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

std::string TApp::speedLabelText(double speed)
{
    if (speed == 0.0) return "{{ssw_paused}}";
    if (speed == 1.0) return "{{ssw_default}}";
    std::string text = speedText(speed);
    if (size_t dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, "{{ssw_point}}");
    return text + "{{ssw_multiple}}";
}

int TApp::createSpeedWindow()
{
    if (speedWindow && !speedWindow->Freed()) return 0;
    speedWindow = CreateWindow("{{ssw_title}}", 0, 0, 400, 100, Window,
                               WINDOW_TITLEBAR | WINDOW_TOOL | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!speedWindow) {
        DebugLog("Cannot create the speed window!");
        return 0;
    }
    const int w = speedWindow->ClientWidth();
    speedLabel = CreateLabel("", 0, 0, w, 30, speedWindow, LABEL_CENTER);
    if (speedLabel) speedLabel->SetFont(18);
    speedSlider = CreateSlider(0, 30, w, 30, speedWindow, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
    if (speedSlider) speedSlider->SetSliderRange(0, 10);
    speedCheck = CreateButton("{{ssw_hint}}", 0, 64, w, 36, speedWindow, BUTTON_CHECKBOX);
    if (speedCheck) speedCheck->SetButtonState(settings.infTimer != 0);
    return 0;
}

int TApp::changeSimulationSpeed()
{
    createSpeedWindow();
    if (!speedWindow) return 0;
    speedWindow->Show();
    speedWindow->Activate();
    if (speedRunning) return 0;   // the window's loop already runs further down the stack
    speedRunning = 1;

    double a = settings.simSpeed < 0 ? 1.0 : settings.simSpeed;
    // Each pass serves one board; when another board becomes current the
    // window starts over for it.
    for (;;) {
        const TBoardEnginePtr served = board;
        a = settings.simSpeed < 0 ? 1.0 : settings.simSpeed;
        if (int pos = speedSliderPosition(a); pos >= 0 && speedSlider) speedSlider->SetSliderValue(pos);
        if (speedLabel) speedLabel->SetText(speedLabelText(a));
        if (speedCheck) speedCheck->SetButtonState(settings.infTimer != 0);

        bool startOver = false;
        while (valid && board && !tabBoards.empty()) {
            if (board != served) {
                startOver = true;
                break;
            }
            TEventPtr event = WaitEvent();
            if (!event) break;
            const TGuiObjectPtr& source = event->source;
            if (speedSlider && source == speedSlider && event->id == EVENT_GADGETACTION) {
                // The event carries the slider's position, the check box's state.
                a = std::ldexp(1.0, std::clamp(event->data, 0, 10) - 5);
                board->setSimulationSpeed(a);
                settings.simSpeed = a;
                if (speedLabel) speedLabel->SetText(speedLabelText(a));
            } else if (speedCheck && source == speedCheck && event->id == EVENT_GADGETACTION) {
                settings.infTimer = event->data ? 1 : 0;
                TSettings::StoreFlag(settings.iniKeyInfTimer, settings.infTimer);
                board->setSimulationInfTimer(settings.infTimer);
            } else if (source == speedWindow) {
                if (event->id == EVENT_WINDOWCLOSE) break;
            } else if (source != speedLabel && source != speedSlider && source != speedCheck) {
                OnEvent(event);   // timer ticks keep the boards running
            }
        }
        if (!startOver) break;
    }

    DebugLog("Changed simulationspeed to " + speedText(a));
    if (settings.iniKeySimSpeed) settings.iniKeySimSpeed->SetValue(speedText(a));
    settings.simSpeed = a;
    if (speedWindow && !speedWindow->Freed()) speedWindow->Hide();
    speedRunning = 0;
    return 0;
}
