// The debug console and its built-in commands.
#include "app/DebugConsole.h"

#include "app/ConsoleCommands.h"
#include "app/InfoWindows.h"
#include "app/UpdateReport.h"

#include "platform/BuildNumber.h"
#include "platform/DebugLog.h"
#include "platform/Localization.h"
#include "platform/TextCase.h"
#include "platform/TextCodec.h"
#include "platform/TextHelpers.h"
#include "platform/qt/Gui.h"

#include <algorithm>
#include <cstdint>

namespace {

// Builds the six built-in rows in the order "help" lists them; it runs once, from commandTable's
// static initialiser, so every row added later comes after these.
std::vector<TConsoleCommand> builtInCommands()
{
    std::vector<TConsoleCommand> rows;
    rows.push_back({{"help"}, 0, "  help - shows this comand overview",
                    [](TDebugConsole&, const std::vector<std::string>&) {
                        // Walks the live table, so rows added with AddConsoleCommand after startup
                        // are listed as well; rows with an empty help text are skipped.
                        for (const TConsoleCommand& c : ConsoleCommands())
                            if (!c.help.empty()) DebugLog(c.help);
                    }});
    rows.push_back({{"menuaction"}, 1,
                    "  menuaction <id> - emits menuaction events (only use this if you know what you do!)",
                    [](TDebugConsole&, const std::vector<std::string>& args) {
                        // args[0] exists because perform does not run a row with fewer arguments
                        // than its parameters (1 here); the first argument goes through
                        // LeadingInteger and is emitted as the event's data, with no source.
                        EmitEvent(EVENT_MENUACTION, nullptr, LeadingInteger(args[0]));
                    }});
    rows.push_back({{"checkupdate"}, 0, "  checkupdate - shows current downloadable builds",
                    [](TDebugConsole& console, const std::vector<std::string>&) {
                        console.updates().logAvailableBuilds();
                    }});
    rows.push_back({{"build"}, 0, "  build - shows information about the current build",
                    [](TDebugConsole& console, const std::vector<std::string>&) {
                        DebugLog("  this is build: " + std::to_string(EmbeddedBuildNumber()));
                        DebugLog("  shown version: " + console.updates().versionText());
                    }});
    // Two words for one row: FindConsoleCommand matches either, while AddConsoleCommand and
    // RemoveConsoleCommand key on the first one, "author".
    rows.push_back({{"author", "authors"}, 0, "  author - shows the name of the author of quorvex",
                    [](TDebugConsole&, const std::vector<std::string>&) {
                        for (const std::string& line : TInfoWindows::creditLines()) DebugLog(line);
                    }});
    rows.push_back({{"close"}, 0, "  close - hides this console window",
                    [](TDebugConsole& console, const std::vector<std::string>&) { console.hide(); }});
    return rows;
}

std::vector<TConsoleCommand>& commandTable()
{
    // A function-local static is built on first use, so a feature that calls AddConsoleCommand
    // from another file's initialiser still finds the built-in rows already in place.
    static std::vector<TConsoleCommand> table = builtInCommands();
    return table;
}

} // namespace

const std::vector<TConsoleCommand>& ConsoleCommands() { return commandTable(); }

void AddConsoleCommand(TConsoleCommand command)
{
    // A row without words could neither be keyed nor found, so it is dropped without a trace.
    if (command.words.empty()) return;
    // Stored lower case because perform lower-cases the typed word and FindConsoleCommand compares
    // exactly; "Reset" is stored as "reset".
    for (std::string& w : command.words) w = AsciiLowerCase(w);
    auto& table = commandTable();
    // Only first words are compared: a new row whose later word equals a word of an existing row
    // is appended, and FindConsoleCommand then returns the earlier row for that word.
    for (TConsoleCommand& row : table) {
        if (row.words.front() == command.words.front()) {
            row = std::move(command);
            return;
        }
    }
    table.push_back(std::move(command));
}

bool RemoveConsoleCommand(const std::string& word)
{
    auto& table = commandTable();
    // The word is compared as given, without lower-casing, and only the first matching row is
    // erased.
    auto it = std::find_if(table.begin(), table.end(), [&](const TConsoleCommand& row) { return row.words.front() == word; });
    if (it == table.end()) return false;
    table.erase(it);
    return true;
}

const TConsoleCommand* FindConsoleCommand(const std::string& word)
{
    // The first row in table order wins, so built-in rows come before added ones.
    for (const TConsoleCommand& row : commandTable())
        if (std::find(row.words.begin(), row.words.end(), word) != row.words.end()) return &row;
    return nullptr;
}

TConsoleLineStyle TDebugConsole::lineStyle(const std::string& line)
{
    std::string text = line;
    // A trailing CR from CRLF text is dropped first, so "error!\r" still counts as an alert line.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // Tested before the ">" case, so an echoed command ending in "!", such as ">close!", is shown
    // red and bold.
    if (!text.empty() && text.back() == '!') return {200, 0, 0, FONT_BOLD};
    if (!text.empty() && text.front() == '>') return {255, 255, 255, FONT_ITALIC};
    return {0, 200, 0, 0};
}

void TDebugConsole::installLogHooks()
{
    // The hooks go to the log current at this call and capture this, so removeLogHooks must run
    // before the console goes away; with no log, nothing is installed.
    TLog* log = CurrentLog();
    if (!log) return;
    log->onContentChanged = [this] { updateContent(); };
    log->onShowConsole = [this] { show(); };
}

void TDebugConsole::removeLogHooks()
{
    TLog* log = CurrentLog();
    if (!log) return;
    log->onContentChanged = nullptr;
    log->onShowConsole = nullptr;
}

int TDebugConsole::show()
{
    // A "!" line logged while the window is made must not make it again.
    if (opening_) return 0;
    // Set before the window is made, because making it can log a "!" line, which reaches show
    // again through onShowConsole.
    opening_ = 1;
    host_.dropHeldKeys();
    if (!debugWindow || debugWindow->Freed()) {
        const std::string title = LocalizePlain("{{wmi_console}}");
        const TGadgetPtr parent = host_.parentWindow();
        debugWindow = CreateWindow(title, 0, 0, 600, 300, parent,
                                   WINDOW_TITLEBAR | WINDOW_RESIZABLE | WINDOW_HIDDEN | WINDOW_CENTER |
                                       WINDOW_CLIENTCOORDS);
        if (!debugWindow) {
            // Cleared on failure so that a later show can try again.
            opening_ = 0;
            return 0;
        }
        // The client area is 600x300: the text area keeps 2-pixel margins, and the field and
        // button sit at y 276 with height 22 (276+22=298); the field is 500 wide and the button
        // starts at 504 with width 94 (ending at 598).
        debugArea = CreateTextArea(2, 2, 596, 272, debugWindow, TEXTAREA_READONLY);
        if (debugArea) {
            debugArea->SetColor(0, 0, 0);
            debugArea->SetLayout(LAYOUT_ALL);
        }
        debugField = CreateTextField(2, 276, 500, 22, debugWindow);
        if (debugField) debugField->SetLayout(LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_BOTTOM);
        debugCmd = CreateButton("Enter", 504, 276, 94, 22, debugWindow, BUTTON_OK);
        if (debugCmd) debugCmd->SetLayout(LAYOUT_RIGHT | LAYOUT_BOTTOM);
        // npos makes updateContent clear the new area and replay everything the log still holds.
        shown_ = std::string::npos;   // fill the new area from the start
        debugWindow->Show();
    }
    // Also runs for a window that is already open, so it catches up on lines logged meanwhile.
    updateContent();
    debugWindow->Activate();
    opening_ = 0;
    return 0;
}

int TDebugConsole::updateContent()
{
    if (!debugWindow || debugWindow->Freed() || !debugArea) return 0;
    TLog* log = CurrentLog();
    static const std::string none;
    const std::string& data = log ? log->debugData : none;
    // droppedBytes turns offsets into debugData into absolute positions: with 1000 bytes dropped
    // and 200 held, the log ends at 1200.
    const size_t base = log ? log->droppedBytes : 0, baseLine = log ? log->droppedLines : 0;
    // Only the lines not shown yet are added, each in the colour of its kind;
    // a log that was emptied (or a new area) is shown from the start.
    if (shown_ == std::string::npos || shown_ > base + data.size()) {
        debugArea->SetText("");
        shown_ = base;
        shownLine_ = areaFirstLine_ = baseLine;
    }
    // The lines the log has dropped leave the area as well.
    const size_t goneFromArea = std::min(baseLine, shownLine_);
    if (goneFromArea > areaFirstLine_) {
        debugArea->RemoveLeadingLines(int(std::min<size_t>(goneFromArea - areaFirstLine_, size_t(INT32_MAX))));
        areaFirstLine_ = goneFromArea;
    }
    // Bytes dropped before the area got them are skipped, and the area restarts at the log's first
    // kept line.
    if (shown_ < base) {   // dropped before they were shown
        shown_ = base;
        shownLine_ = areaFirstLine_ = baseLine;
    }
    size_t at = shown_ - base;
    // A last line without '\n' is added without ending it and without advancing shownLine_; the
    // next call appends the rest of that text to the same area line.
    while (at < data.size()) {
        size_t end = data.find('\n', at);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const TConsoleLineStyle st = lineStyle(line);
        debugArea->AddStyledText(line, st.r, st.g, st.b, st.style, end < data.size());
        if (end < data.size()) ++shownLine_;
        at = end < data.size() ? end + 1 : end;
    }
    shown_ = base + at;
    debugArea->CaretToLastLine();
    return 0;
}

TEventPtr TDebugConsole::update(const TEventPtr& event)
{
    if (!event || !debugWindow || debugWindow->Freed()) return event;
    const TGuiObjectPtr& src = event->source;
    // Every event from the button is consumed, but only a gadget action runs the text; focusFlag_
    // lets the field's next lost-focus event take the focus back once.
    if (debugCmd && src == debugCmd) {
        if (event->id == EVENT_GADGETACTION && debugField) {
            const std::string typed = debugField->Text();
            debugField->SetText("");
            perform(typed);
        }
        focusFlag_ = 1;
        if (debugField && !debugField->Freed()) debugField->Activate();
        return nullptr;
    }
    if (debugField && src == debugField && event->id == EVENT_GADGETLOSTFOCUS && focusFlag_) {
        if (!debugField->Freed()) debugField->Activate();
        focusFlag_ = 0;
        return nullptr;
    }
    // The close box frees the window through hide rather than leaving it hidden.
    if (src == debugWindow && event->id == EVENT_WINDOWCLOSE) {
        hide();
        return nullptr;
    }
    return event;
}

int TDebugConsole::perform(const std::string& typed)
{
    const std::string text = Trimmed(typed);
    // Blank input is ignored and not echoed.
    if (text.empty()) return 0;
    // Echoed with ">" so that lineStyle shows it white and italic.
    if (TLog* log = CurrentLog()) log->debugPrint(">" + text, 0, 0);
    const size_t blank = text.find(' ');
    const std::string word = AsciiLowerCase(text.substr(0, blank));
    std::vector<std::string> args;
    if (blank != std::string::npos) {
        args = SplitAt(text.substr(blank + 1), ',');
        // An empty argument text counts as no arguments.
        if (args.size() == 1 && args[0].empty()) args.clear();
    }
    const TConsoleCommand* command = FindConsoleCommand(word);
    if (!command) {
        DebugLog("No comand " + word + " found!");
        return 0;
    }
    // Too few arguments stop the row; extra arguments are passed on.
    if (int(args.size()) < command->parameters) {
        DebugLog("There are " + std::to_string(command->parameters) + " parameters needed!");
        return 0;
    }
    command->run(*this, args);
    // Logged after every row that ran, whatever the row did.
    DebugLog("Succesfull");
    return 0;
}

int TDebugConsole::hide()
{
    if (debugWindow) debugWindow->Free();
    // All four gadgets are nulled so that show builds them afresh, and shown_ is reset so the new
    // area replays the log.
    debugWindow = debugArea = debugField = debugCmd = nullptr;
    focusFlag_ = 0;
    shown_ = std::string::npos;
    host_.focusCanvas();
    return 0;
}
