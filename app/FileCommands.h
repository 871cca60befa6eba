// Steps of the file commands (FileCommands.cpp) that other parts of the
// application take as well: opening a board file into a new tab (crash
// recovery), the save question for every tab (the updater's hand-over) and
// closing the current tab.
#pragma once
#include <string>

class TApp;

// Reads a board file into a new tab of app (menOpen's work for one file);
// with remember the path becomes the tab's file name and a recent file. 1
// when a tab was added; 0 after the error notice.
int openBoardFile(TApp& app, const std::string& path, int remember);
// Closes app's current tab without asking (menClose after the question);
// the tab's undo snapshots are deleted with it.
int closeCurrentTab(TApp& app, int updateToolbar);
// The save question for every tab with unsaved changes (last tab first):
// 0 when all of them were saved or their changes discarded, -1 when the
// user cancelled or a save did not happen (the remaining tabs are not asked).
int askToSaveEveryTab(TApp& app);
// The question before importing an IC whose board carries scripts: the file
// name and how many scripts, in the singular for one.
std::string icScriptsQuestion(const std::string& fileName, int scripts);
