// Stand-ins for commands whose own code is still to come: each one logs that
// it is not available and does nothing. They are weak, so the real
// definitions (FileCommands.cpp, SingleInstance.cpp, the toolbar) replace
// them as soon as those files are part of the program.
#include "app/App.h"
#include "circuit/Draft.h"

#include "platform/DebugLog.h"

#define QV_PENDING __attribute__((weak))

namespace {
int missing(const char* what)
{
    DebugLog(std::string(what) + " is not available in this build");
    return 0;
}
} // namespace

// Files.
QV_PENDING int TApp::menNew() { return missing("New file"); }
QV_PENDING int TApp::menNewLua() { return missing("New script"); }
QV_PENDING int TApp::menOpen(const std::string&) { return missing("Opening files"); }
QV_PENDING int TApp::menSave(const std::string&) { return missing("Saving"); }
QV_PENDING int TApp::menSaveAs(const std::string&)
{
    missing("Saving");
    return 0;
}
QV_PENDING int TApp::menClose(int)
{
    missing("Closing a tab");
    return -1;
}
// Without the file commands nothing can be saved; the close command only ends the program.
QV_PENDING int TApp::cmdClose()
{
    settings._saveWindowData();
    settings.Save();
    DebugLog("Goodbye");
    valid = 0;
    return 0;
}
QV_PENDING int TApp::addDrafts(const std::vector<std::shared_ptr<TICDescription>>&,
                               const std::vector<std::shared_ptr<TLuaDraft>>&, int, int, int, int& icCount,
                               int& luaCount)
{
    icCount = luaCount = 0;
    return missing("Importing carried ICs and scripts");
}
QV_PENDING int TApp::addLastOpenedFile(const std::string&) { return 0; }
QV_PENDING int TApp::showPopupMenuOfNewFile(int, int) { return missing("The new-file menu"); }
QV_PENDING int TApp::showPopupMenuOfLastFiles(int, int) { return missing("The recent-files menu"); }
QV_PENDING int TApp::showPopupMenuOfLastDrafts(int, int) { return 0; }

// Single instance.
QV_PENDING int TApp::otherInstanceAvailable() { return 0; }
QV_PENDING int TApp::sendToOtherInstance(const std::string&) { return 0; }
QV_PENDING int TApp::lookForOtherInstance(int) { return 0; }
QV_PENDING int TApp::setLoadingWindow(int) { return 0; }

// Toolbar: no toolbar gadget yet, so it takes no room and draws nothing.
QV_PENDING int TApp::getToolbarHeight() { return 0; }
QV_PENDING int TApp::UpdateToolbar() { return 0; }
QV_PENDING int TApp::DrawToolbar() { return 0; }
QV_PENDING int TApp::updateToolbarSelection()
{
    if (tabBoards.empty()) board = nullptr;
    return 0;
}

QV_PENDING int TApp::SelectGadgetItem(int) { return 0; }
QV_PENDING int TApp::DeselectGadgetItem(int) { return 0; }
