// What a script board (tools/TextBoardEngine.h) needs of the application
// that shows it: saving the current tab, importing its script into the
// scripts folder and rebuilding the device type from its source. The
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
};
