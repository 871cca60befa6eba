// The undo and redo step menus of a board (AppModes.cpp): the pop-ups of the
// toolbar's undo and redo arrows (TApp::showPopupMenuOfUndos, showPopupMenuOfDos).
#pragma once
#include <memory>

class TBoardEngine;
class TMenuItem;
using TMenuItemPtr = std::shared_ptr<TMenuItem>;

// The undo (redo) step menu of the board, newest step first; null without a board.
TMenuItemPtr menuOfUndos(const TBoardEngine* board);
TMenuItemPtr menuOfDos(const TBoardEngine* board);
