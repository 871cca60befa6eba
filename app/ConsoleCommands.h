// The debug console's commands: one row per command, in the order "help"
// lists them. Features add their own rows with AddConsoleCommand; the console
// (TDebugConsole::perform, app/DebugConsole.h) looks the typed word up here.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TDebugConsole;

struct TConsoleCommand {
    // The words that run it, lower case ("author", "authors").
    std::vector<std::string> words;
    // Arguments it needs; fewer are reported and it does not run.
    int parameters = 0;
    // Its line in the "help" overview ("" lists nothing).
    std::string help;
    // Runs it in the console it was typed into, with the arguments as typed
    // (split at ",").
    std::function<void(TDebugConsole& console, const std::vector<std::string>& args)> run;
};

// Every command, the built-in ones first (help, menuaction, checkupdate,
// build, author, close).
const std::vector<TConsoleCommand>& ConsoleCommands();
// Adds a row, or replaces the row that has the same first word.
void AddConsoleCommand(TConsoleCommand command);
// Takes out the row whose first word is word (lower case); false when none.
bool RemoveConsoleCommand(const std::string& word);
// The row of a word (already lower case); null when no row has it.
const TConsoleCommand* FindConsoleCommand(const std::string& word);
