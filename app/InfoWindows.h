// The Info menu's windows and commands: the history text, the terms, the
// about window, the help window and the web page. Owned by the application
// (TApp's infoWindows); the help window is made on first use and hidden
// between uses, the about window lives while its own loop runs.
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
    // 1 until the program ends; the about window's loop runs while it is.
    virtual int hostRunning() = 0;
    // The dispatcher, which keeps the boards running behind the about window.
    virtual int OnEvent(const TEventPtr& event) = 0;
};

class TInfoWindows {
public:
    // host: the main window, the notices and the dispatcher that keeps the
    // boards running behind the about window; updates: the version text and
    // the last update check's result the about window shows (both outlive
    // this object).
    TInfoWindows(TInfoHost& host, const TUpdateReport& updates) : host_(host), updates_(updates) {}
    TInfoWindows(const TInfoWindows&) = delete;
    TInfoWindows& operator=(const TInfoWindows&) = delete;

    // The history text as a notice.
    int showHistory();
    // The terms, to read only.
    int showRights();
    // The about window with its own loop (a second call only raises it);
    // a terminate request closes it and is posted again.
    int showAbout();
    // The help window (one, shown again after closing; Escape hides it).
    int showHelp();
    // The web page in the desktop's browser.
    int openHomepage();
    // Teardown: frees the help window.
    void close();

    static const char* homepage();
    // The console's "author" lines, the web page last.
    static std::vector<std::string> creditLines();
    static std::string historyText();
    static std::string aboutText();

    // The help window and its page view (null until first shown); the about
    // window while its loop runs.
    TGadgetPtr helpWindow, helpView, aboutWindow;

private:
    TInfoHost& host_;
    const TUpdateReport& updates_;
};
