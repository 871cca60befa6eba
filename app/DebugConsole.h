// The debug console: a window showing the whole log of the run, coloured by
// line kind, with a field for typed commands (the command table is
// app/ConsoleCommands.h). It opens by itself for a log line that ends in "!".
// Owned by the application (TApp's debugConsole); the window is made when the
// console opens and freed when it closes.
#pragma once

#include "platform/Events.h"

#include <memory>
#include <string>

class TGadget;
class TUpdateReport;
using TGadgetPtr = std::shared_ptr<TGadget>;

// What the debug console needs of the application.
class TConsoleHost {
public:
    virtual ~TConsoleHost() = default;
    // The main window, the console's parent (null when there is none).
    virtual TGadgetPtr parentWindow() = 0;
    // Forgets the keys held on the canvas (their releases go to the console).
    virtual void dropHeldKeys() = 0;
    // Gives the canvas the keyboard focus back.
    virtual void focusCanvas() = 0;
};

// How the console shows a line of one kind.
struct TConsoleLineStyle {
    int r = 0, g = 0, b = 0;
    int style = 0;   // FONT_BOLD, FONT_ITALIC
};

class TDebugConsole {
public:
    // host: the main window, the canvas that takes the focus back when the
    // console closes; updates: what "checkupdate" and "build" report (both
    // outlive the console).
    TDebugConsole(TConsoleHost& host, TUpdateReport& updates) : host_(host), updates_(updates) {}
    TDebugConsole(const TDebugConsole&) = delete;
    TDebugConsole& operator=(const TDebugConsole&) = delete;

    // Opens the window (or brings it up) showing the whole log.
    int show();
    // The console's share of an event: null when it took the event.
    TEventPtr update(const TEventPtr& event);
    // Adds the log lines not shown yet to the open console.
    int updateContent();
    // Runs a typed command line: echoed as ">text", then the command's row
    // runs with the arguments split at "," (unknown words and missing
    // arguments are logged instead).
    int perform(const std::string& text);
    // Frees the window (debugWindow becomes null); the canvas takes the focus.
    int hide();
    // The log tells the console about new lines and "!" lines (until removed).
    void installLogHooks();
    void removeLogHooks();
    // Colour and style of a log line in the console ("!" at the end: red and
    // bold; ">" at the start: white and italic; else green).
    static TConsoleLineStyle lineStyle(const std::string& line);
    // What the update check tells the console's commands.
    TUpdateReport& updates() const { return updates_; }

    // The window and its gadgets (null while closed).
    TGadgetPtr debugWindow, debugArea, debugField, debugCmd;

private:
    TConsoleHost& host_;
    TUpdateReport& updates_;
    // The log position (as TLog::droppedBytes counts) the area shows up to
    // (npos: fill it from the start), the number of the line there and the
    // number of the area's first line (lines the log drops leave the area too).
    size_t shown_ = std::string::npos;
    size_t shownLine_ = 0, areaFirstLine_ = 0;
    // A command was just entered: the field takes the focus back once.
    int focusFlag_ = 0;
    // The window is being made (a "!" line logged meanwhile does not make it again).
    int opening_ = 0;
};
