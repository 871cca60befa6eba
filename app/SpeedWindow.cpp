// The speed window's own event loop serves the current board and hands every
// other event to the dispatcher, so the boards keep running behind it.
#include "app/SpeedWindow.h"

#include "app/App.h"

#include "platform/DebugLog.h"
#include "platform/qt/Gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int TSpeedWindow::sliderPosition(double speed)
{
    if (speed == 0.0) return 0;
    for (int pos = 0; pos <= 10; ++pos)
        if (speed == std::ldexp(1.0, pos - 5)) return pos;
    return -1;
}

std::string TSpeedWindow::speedText(double speed)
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

std::string TSpeedWindow::labelText(double speed)
{
    if (speed == 0.0) return "{{ssw_paused}}";
    if (speed == 1.0) return "{{ssw_default}}";
    std::string text = speedText(speed);
    if (size_t dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, "{{ssw_point}}");
    return text + "{{ssw_multiple}}";
}

void TSpeedWindow::create()
{
    if (window && !window->Freed()) return;
    window = CreateWindow("{{ssw_title}}", 0, 0, 400, 100, app_.Window,
                          WINDOW_TITLEBAR | WINDOW_TOOL | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!window) {
        DebugLog("Cannot create the speed window!");
        return;
    }
    const int w = window->ClientWidth();
    label = CreateLabel("", 0, 0, w, 30, window, LABEL_CENTER);
    if (label) label->SetFont(18);
    slider = CreateSlider(0, 30, w, 30, window, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
    if (slider) slider->SetSliderRange(0, 10);
    check = CreateButton("{{ssw_hint}}", 0, 64, w, 36, window, BUTTON_CHECKBOX);
    if (check) check->SetButtonState(app_.settings.infTimer != 0);
}

int TSpeedWindow::run()
{
    create();
    if (!window) return 0;
    window->Show();
    window->Activate();
    if (running) return 0;   // the window's loop already runs further down the stack
    running = 1;

    double a = app_.settings.simSpeed < 0 ? 1.0 : app_.settings.simSpeed;
    // Each pass serves one board; when another board becomes current the
    // window starts over for it.
    for (;;) {
        const TBoardEnginePtr served = app_.board;
        a = app_.settings.simSpeed < 0 ? 1.0 : app_.settings.simSpeed;
        if (int pos = sliderPosition(a); pos >= 0 && slider) slider->SetSliderValue(pos);
        if (label) label->SetText(labelText(a));
        if (check) check->SetButtonState(app_.settings.infTimer != 0);

        bool startOver = false;
        while (app_.valid && app_.board && !app_.tabBoards.empty()) {
            if (app_.board != served) {
                startOver = true;
                break;
            }
            TEventPtr event = WaitEvent();
            if (!event) break;
            const TGuiObjectPtr& source = event->source;
            if (slider && source == slider && event->id == EVENT_GADGETACTION) {
                // The event carries the slider's position, the check box's state.
                a = std::ldexp(1.0, std::clamp(event->data, 0, 10) - 5);
                app_.board->setSimulationSpeed(a);
                app_.settings.simSpeed = a;
                if (label) label->SetText(labelText(a));
            } else if (check && source == check && event->id == EVENT_GADGETACTION) {
                app_.settings.infTimer = event->data ? 1 : 0;
                TSettings::StoreFlag(app_.settings.iniKeyInfTimer, app_.settings.infTimer);
                app_.board->setSimulationInfTimer(app_.settings.infTimer);
            } else if (source == window) {
                if (event->id == EVENT_WINDOWCLOSE) break;
            } else if (source != label && source != slider && source != check) {
                app_.OnEvent(event);   // timer ticks keep the boards running
            }
        }
        if (!startOver) break;
    }

    DebugLog("Changed simulationspeed to " + speedText(a));
    if (app_.settings.iniKeySimSpeed) app_.settings.iniKeySimSpeed->SetValue(speedText(a));
    app_.settings.simSpeed = a;
    app_.settings.Save();
    if (window && !window->Freed()) window->Hide();
    running = 0;
    return 0;
}
