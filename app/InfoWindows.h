// The Info menu's windows and commands: the history text, the terms, the
// about window, the help window and the web page. Owned by the application
// (TApp's infoWindows); the help window is made on first use and hidden
// between uses, the about window lives from its command until it is closed.
// Neither has a loop of its own: the application's dispatcher hands the about
// window every event (update), so the boards keep running behind it.
#pragma once

#include "platform/Events.h"

#include <memory>
#include <string>
#include <vector>

class TGadget;
class TUpdateReport;
using TGadgetPtr = std::shared_ptr<TGadget>;

// What the Info menu's windows need of the application.
class TInfoHost {
public:
    virtual ~TInfoHost() = default;
    // The main window, the windows' parent (null when there is none).
    virtual TGadgetPtr parentWindow() = 0;
    // Silences the current board's tone devices while a window of ours opens.
    virtual void silenceBoard() = 0;
    // Shows a text in the notice window.
    virtual void showNotice(const std::string& text) = 0;
    // The folder of the embedded pictures.
    virtual std::string pictureFolder() = 0;
};

class TInfoWindows {
public:
    // host: the main window and the notices; updates: the version text and
    // the last update check's result the about window shows (both outlive
    // this object).
    TInfoWindows(TInfoHost& host, const TUpdateReport& updates) : host_(host), updates_(updates) {}
    TInfoWindows(const TInfoWindows&) = delete;
    TInfoWindows& operator=(const TInfoWindows&) = delete;

    // The history text as a notice.
    int showHistory();
    // The terms, to read only.
    int showRights();
    // Shows the about window and disables the main window until it closes
    // (a second call only raises it).
    int showAbout();
    // The about window's share of an event: its close event (the close box,
    // Escape) closes it, its other events are taken and ignored; null when
    // it took the event. A terminate request closes it and goes on to the
    // dispatcher; every other event goes on unchanged.
    TEventPtr update(const TEventPtr& event);
    // Frees the about window and enables the main window again; nothing when
    // it is not open.
    void closeAbout();
    // The help window (one, shown again after closing; Escape hides it).
    int showHelp();
    // The web page in the desktop's browser.
    int openHomepage();
    // Teardown: frees the help window and the about window.
    void close();

    static const char* homepage();
    // The console's "author" lines, the web page last.
    static std::vector<std::string> creditLines();
    static std::string historyText();
    static std::string aboutText();

    // The help window and its page view (null until first shown); the about
    // window and its panel while it is open.
    TGadgetPtr helpWindow, helpView, aboutWindow, aboutPanel;

private:
    TInfoHost& host_;
    const TUpdateReport& updates_;
};
