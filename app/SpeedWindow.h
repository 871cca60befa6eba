// The speed window of the Simulation menu: a slider of powers of two from
// 1/32 to 32 times the default speed, its label, and the check box that lets
// the speed influence the frame timer. Owned by the application (TApp's
// speedWindow); made once on first use, hidden between uses. It has no loop
// of its own: the application's dispatcher hands it every event (update) and
// its frame loop lets it follow the current board (followBoard).
#pragma once

#include "platform/Events.h"

#include <memory>
#include <string>

class TBoardEngine;
class TGadget;
class TSettings;
using TGadgetPtr = std::shared_ptr<TGadget>;

// What the speed window needs of the application.
class TSpeedHost {
public:
    virtual ~TSpeedHost() = default;
    // The main window, the speed window's parent (null when there is none).
    virtual TGadgetPtr parentWindow() = 0;
    // The board of the current tab; null while no tab is open.
    virtual std::shared_ptr<TBoardEngine> hostBoard() = 0;
};

class TSpeedWindow {
public:
    // settings: where the speed and the timer flag are kept; host: the main
    // window and the current board. Both outlive the window.
    TSpeedWindow(TSettings& settings, TSpeedHost& host) : settings_(settings), host_(host) {}
    TSpeedWindow(const TSpeedWindow&) = delete;
    TSpeedWindow& operator=(const TSpeedWindow&) = delete;

    // Shows the window for the current board (made when needed) and raises
    // it; the window shows the speed and the timer flag of the settings. A
    // call while it is open only raises it. Nothing without a current board.
    void open();
    // The window's share of an event: the slider sets the current board's
    // speed, the check box its timer flag (both kept in the settings), the
    // close button closes. Null when the window took the event.
    TEventPtr update(const TEventPtr& event);
    // Once per frame while open: the window shows the settings again for a
    // new current board and closes when no tab is left.
    void followBoard();
    // Logs the chosen speed, stores it in the settings and hides the window.
    void close();
    bool isOpen() const { return open_; }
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

private:
    TSettings& settings_;
    TSpeedHost& host_;
    bool open_ = false;
    // The board the window was opened (or shown again) for; compared only.
    const TBoardEngine* served_ = nullptr;
    // The speed chosen while open.
    double speed_ = 1.0;

    // The slider, label and check box show the settings' speed and flag.
    void showSettings();
};
