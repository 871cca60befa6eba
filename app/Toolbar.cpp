// The toolbar above the canvas. Until the drawn toolbar gadget exists the
// toolbar takes no room and draws nothing, and selecting an item only names
// it; the items and their tags are laid out all the same.
#include "app/App.h"

int TApp::getToolbarHeight() { return 0; }

int TApp::UpdateToolbar() { return 0; }

int TApp::DrawToolbar() { return 0; }

int TApp::updateToolbarSelection()
{
    if (tabBoards.empty()) board = nullptr;
    return 0;
}

int TApp::SelectGadgetItem(int) { return 0; }

int TApp::DeselectGadgetItem(int) { return 0; }
