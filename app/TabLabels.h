// The names a tab shows for its file and its tooltip (AppTabs.cpp): in the
// window title, on the tab strip, and the tab's information text.
#pragma once
#include <functional>
#include <string>

class TApp;
class TBoardEngine;

// The tab's name in the title and the first line of its tooltip: the file
// name without folder ("" file name: the unnamed text).
std::string tabLabel(const std::string& fileName);
// The label drawn on a tab: the file name without folder and extension
// (or the unnamed text), shortened by whole characters with ".." until
// it fits maxWidth as measured by width, and "*" for a changed board.
std::string tabStripLabel(const std::string& fileName, bool changed, int maxWidth,
                          const std::function<int(const std::string&)>& width);
// The tab information text (the tab's tooltip) of a tab with this file name
// and board (null: the file name alone).
std::string tabInfoText(const std::string& fileName, TBoardEngine* board);
// The main window's title: the current tab's label ("*" when changed) or
// the start panel's name, the program, and the network role.
std::string windowTitle(const TApp& app);
