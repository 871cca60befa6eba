// The Info menu's windows and commands: the history text, the terms, the
// about window, the help window and the web page. Owned by the application
// (TApp's infoWindows); the help window is made on first use and hidden
// between uses, the about window lives while its own loop runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TApp;
class TGadget;
class TUpdateReport;
using TGadgetPtr = std::shared_ptr<TGadget>;

class TInfoWindows {
public:
    // app: the owner, whose main window is the windows' parent and whose
    // dispatcher keeps the boards running behind the about window; updates:
    // the version text and the last update check's result the about window
    // shows (both outlive this object).
    TInfoWindows(TApp& app, const TUpdateReport& updates) : app_(app), updates_(updates) {}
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
    TApp& app_;
    const TUpdateReport& updates_;
};
