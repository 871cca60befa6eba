// The speed window of the Simulation menu: a slider of powers of two from
// 1/32 to 32 times the default speed, its label, and the check box that lets
// the speed influence the frame timer. Owned by the application (TApp's
// speedWindow); made once on first use, hidden between uses.
#pragma once

#include <memory>
#include <string>

class TApp;
class TGadget;
using TGadgetPtr = std::shared_ptr<TGadget>;

class TSpeedWindow {
public:
    // app: the owner, whose settings and current board the window changes
    // and whose dispatcher gets every event that is not the window's.
    explicit TSpeedWindow(TApp& app) : app_(app) {}
    TSpeedWindow(const TSpeedWindow&) = delete;
    TSpeedWindow& operator=(const TSpeedWindow&) = delete;

    // Shows the window and runs its own event loop for the current board
    // until it is closed (or no tab is left); a new current board starts the
    // loop over. A second call while the loop runs only raises the window.
    // The chosen speed is logged and stored in the settings. Returns 0.
    int run();
    // Makes the window, hidden, unless it exists already.
    void create();

    // Slider position (0..10) of a speed, -1 for a speed the slider has no place for.
    static int sliderPosition(double speed);
    // The window's label for a speed (a localisation text).
    static std::string labelText(double speed);
    // A speed as short decimal text: trailing zeros and point removed ("0.25", "2").
    static std::string speedText(double speed);

    // The window and its gadgets (null until made).
    TGadgetPtr window, label, slider, check;
    // The window's loop runs (it is not entered twice).
    int running = 0;

private:
    TApp& app_;
};
