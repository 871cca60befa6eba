// The speed window: its gadgets, the events of its gadgets and the board it
// serves. The boards keep running behind it because it runs in the
// application's own frame loop.
#include "app/SpeedWindow.h"

#include "app/Settings.h"
#include "circuit/BoardEngine.h"

#include "platform/DebugLog.h"
#include "platform/qt/Gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int TSpeedWindow::sliderPosition(double speed)
{
    // Pos is 0 both for a paused speed and for 1/32.
    if (speed == 0.0) return 0;
    for (int pos = 0; pos <= 10; ++pos)
        if (speed == std::ldexp(1.0, pos - 5)) return pos;
    return -1;
}

std::string TSpeedWindow::speedText(double speed)
{
    char buf[64];
    // Six decimals, then trimmed: 1/32 prints "0.031250" and becomes "0.03125"; 2 prints
    // "2.000000" and becomes "2".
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
    // Only the point is replaced by a localisation text: 0.5 becomes
    // "0{{ssw_point}}5{{ssw_multiple}}".
    if (size_t dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, "{{ssw_point}}");
    return text + "{{ssw_multiple}}";
}

void TSpeedWindow::create()
{
    if (window && !window->Freed()) return;
    window = CreateWindow("{{ssw_title}}", 0, 0, 400, 100, host_.parentWindow(),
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
    if (check) check->SetButtonState(settings_.infTimer != 0);
}

void TSpeedWindow::showSettings()
{
    served_ = host_.hostBoard().get();
    // A negative stored speed is shown as 1.0.
    speed_ = settings_.simSpeed < 0 ? 1.0 : settings_.simSpeed;
    if (int pos = sliderPosition(speed_); pos >= 0 && slider) slider->SetSliderValue(pos);
    if (label) label->SetText(labelText(speed_));
    if (check) check->SetButtonState(settings_.infTimer != 0);
}

void TSpeedWindow::open()
{
    if (!host_.hostBoard().get()) return;
    create();
    if (!window) return;
    window->Show();
    window->Activate();
    // A second open stops here, so the slider keeps the speed chosen so far instead of being reset
    // from the settings.
    if (open_) return;
    open_ = true;
    showSettings();
}

void TSpeedWindow::followBoard()
{
    if (!open_) return;
    TBoardEngine* board = host_.hostBoard().get();
    if (!board) close();
    else if (board != served_) showSettings();
}

TEventPtr TSpeedWindow::update(const TEventPtr& event)
{
    if (!event || !window) return event;
    const TGuiObjectPtr& source = event->source;
    // Events of other gadgets go back unchanged to the dispatcher.
    if (source != window && source != label && source != slider && source != check) return event;
    // Runs first so that the event acts on the current tab's board.
    followBoard();
    TBoardEngine* board = host_.hostBoard().get();
    if (open_ && board && slider && source == slider && event->id == EVENT_GADGETACTION) {
        // The event carries the slider's position, the check box's state.
        speed_ = std::ldexp(1.0, std::clamp(event->data, 0, 10) - 5);
        board->setSimulationSpeed(speed_);
        // Only the field changes here; close writes the key and saves.
        settings_.simSpeed = speed_;
        if (label) label->SetText(labelText(speed_));
    } else if (open_ && board && check && source == check && event->id == EVENT_GADGETACTION) {
        settings_.infTimer = event->data ? 1 : 0;
        TSettings::StoreFlag(settings_.iniKeyInfTimer, settings_.infTimer);
        board->setSimulationInfTimer(settings_.infTimer);
    } else if (open_ && source == window && event->id == EVENT_WINDOWCLOSE) {
        close();
    }
    // Every event from the window's own gadgets is consumed, even one that was not acted on.
    return nullptr;
}

void TSpeedWindow::close()
{
    if (!open_) return;
    open_ = false;
    served_ = nullptr;
    DebugLog("Changed simulationspeed to " + speedText(speed_));
    // The key is written here, not on each slider move, so a single Save stores the speed the
    // window was closed with.
    if (settings_.iniKeySimSpeed) settings_.iniKeySimSpeed->SetValue(speedText(speed_));
    settings_.simSpeed = speed_;
    settings_.Save();
    if (window && !window->Freed()) window->Hide();
}
