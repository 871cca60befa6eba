// What a script board (tools/TextBoardEngine.h) needs of the application
// that shows it: saving the current tab, importing its script into the
// scripts folder, rebuilding the device type from its source and stepping
// through the tab's undo history. The
// application object implements it; tests use a small fake.
#pragma once
#include "circuit/BoardEngine.h"

#include <string>

class TScriptHost {
public:
    virtual ~TScriptHost() = default;
    // Saves the current tab to path ("" = its own path, or the save dialog
    // when it has none).
    virtual int menSave(const std::string& path) = 0;
    // Stores the tab's script in the scripts folder (a name is asked for
    // when the tab has none or the name is taken). Nothing unless tab is current.
    virtual int luaImportScript(const TBoardEnginePtr& tab) = 0;
    // Rebuilds the device type from the tab's source (getSource) and swaps it
    // in on every open board. Nothing unless tab is current.
    virtual int luaReloadScript(const TBoardEnginePtr& tab) = 0;
    // One step back (redo 0) or forward (redo 1) in the tab's undo history,
    // as the Action menu's Undo and Redo take it on a circuit tab. The board
    // asks for it when its frame takes Ctrl+Z or Ctrl+Y (a script tab's
    // Action menu is off). Nothing unless tab is current.
    virtual int undoStep(const TBoardEnginePtr& tab, int redo) = 0;
};
