// The five functions a board reports through. A board holds them with a
// context pointer (the application) and knows nothing of TApp; each function
// acts only when that pointer is a live application object.
#include "app/App.h"

#include "circuit/Caption.h"
#include "circuit/ICDescription.h"
#include "platform/DebugLog.h"
#include "platform/qt/Gui.h"

#include <algorithm>
#include <vector>

namespace {

// Addresses of the application objects alive now. A context pointer is only
// compared with them, never dereferenced before it matched.
std::vector<const void*>& liveApps()
{
    static std::vector<const void*> apps;
    return apps;
}

} // namespace

void registerLiveApp(const TApp* app) { liveApps().push_back(static_cast<const void*>(app)); }

void unregisterLiveApp(const TApp* app)
{
    auto& apps = liveApps();
    apps.erase(std::remove(apps.begin(), apps.end(), static_cast<const void*>(app)), apps.end());
}

TApp* TApp::appOfContext(void* obj)
{
    if (!obj) return nullptr;
    const auto& apps = liveApps();
    if (std::find(apps.begin(), apps.end(), static_cast<const void*>(obj)) == apps.end()) return nullptr;
    return static_cast<TApp*>(obj);
}

void TApp::_editCap(TCaption* caption, void* obj)
{
    TApp* app = appOfContext(obj);
    if (!app) return;
    // The caption tool takes the current board and the caption once it
    // exists. A null caption comes with every undo and redo, a removed one
    // (no longer valid) when it is deleted: the editor has to let go of it.
    // Nothing is open here, so those go unlogged.
    if (caption && caption->IsValid) DebugLog("Editing captions is not available in this build");
}

void TApp::_addIC(std::shared_ptr<TICDescription> desc, void* obj)
{
    TApp* app = appOfContext(obj);
    if (!app || !desc) return;
    app->_addUDIC(desc, 1);
}

void TApp::_changedFunc(void* obj)
{
    if (TApp* app = appOfContext(obj)) app->updateWindowTitle();
}

void TApp::_setUndoRedo(void* obj, int canUndo, int canRedo)
{
    TApp* app = appOfContext(obj);
    if (!app) return;
    if (app->menuUndo) canUndo ? app->menuUndo->Enable() : app->menuUndo->Disable();
    if (app->menuRedo) canRedo ? app->menuRedo->Enable() : app->menuRedo->Disable();
    app->enableToolbarItem(toolbarItemOf(tagUndo), canUndo != 0);
    app->enableToolbarItem(toolbarItemOf(tagRedo), canRedo != 0);
    // The IC tool refreshes its list of unassigned wires here once it exists.
}

void TApp::_addLua(std::shared_ptr<TLuaDraft> draft, void* obj)
{
    TApp* app = appOfContext(obj);
    if (!app || !draft) return;
    app->_addLuaObj(draft, 0);
}
