// The toolbar's item table: the 28 items left to right with the menu tag each
// posts and the drop-down its arrow opens (Toolbar.cpp draws and runs them).
#pragma once
#include <string>
#include <vector>

// What a toolbar item's drop-down arrow opens: the toolbar reports a click on
// the arrow with this code instead of the item's index.
enum TToolbarDropDown : int {
    dropNone = 0,
    dropRecentFiles = 100,
    dropRecentDrafts = 101,
    dropUndoSteps = 102,
    dropRedoSteps = 103,
    dropNewFile = 104,
};

// One item of the toolbar: its text key (a separator when empty), the menu
// tag it posts (app/MenuTags.h), and the drop-down code of its arrow.
struct TToolbarItem {
    std::string text;
    int tag = 0;
    int dropDown = 0;
    std::string tooltip;
};

constexpr int toolbarItemCount = 28;
// The 28 items in toolbar order, without tooltips.
std::vector<TToolbarItem> toolbarItemTable();
// The menu tag of a toolbar item (tagNone for separators and unknown indices).
int toolbarItemTag(int item);
// The toolbar item that posts the tag; -1 when no item does.
int toolbarItemOf(int tag);
