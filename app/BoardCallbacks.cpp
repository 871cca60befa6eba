// The five functions a board reports through. A board holds them with a
// context pointer (the application) and knows nothing of TApp; each function
// acts only when that pointer is a live application object.
#include "app/App.h"

#include "circuit/Caption.h"
#include "circuit/ICDescription.h"
#include "platform/DebugLog.h"
#include "platform/LiveContexts.h"
#include "platform/qt/Gui.h"
#include "tools/CaptionTool.h"
#include "tools/ICTool.h"


namespace {

// The application objects alive now.
TLiveContexts<TApp>& liveApps()
{
    static TLiveContexts<TApp> apps;
    return apps;
}

} // namespace

void registerLiveApp(TApp* app) { liveApps().add(app); }

void unregisterLiveApp(const TApp* app) { liveApps().remove(app); }

TApp* TApp::appOfContext(void* obj) { return liveApps().find(obj); }

void TApp::_editCap(TCaption* caption, void* obj)
{
    TApp* app = appOfContext(obj);
    if (!app || !app->captionTool) return;
    // A null caption comes with every undo and redo, a removed one (no
    // longer valid) when it is deleted: the editor lets go of it then.
    app->captionTool->board = app->board;
    TCaptionPtr held;
    if (caption && app->board)
        for (const auto& c : app->board->captionList)
            if (c.get() == caption) held = c;
    if (caption && !held) {
        // Not a caption of the current board (a removed one): only the one
        // being edited matters, and it closes the tool.
        if (app->captionTool->currentCaption.get() == caption) app->captionTool->Close();
        return;
    }
    app->captionTool->Start(held);
}

void TApp::_addIC(std::shared_ptr<TICDescription> desc, void* obj)
{
    TApp* app = appOfContext(obj);
    if (!app || !desc) return;
    // An IC tried from the IC tool stays unregistered, also when a board
    // copy or an undo step carries it.
    if (app->icTool && app->icTool->isTried(desc->id)) return;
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
    // Nets a history change replaced leave the IC tool's places.
    if (app->icTool) app->icTool->updateOddWires();
}

void TApp::_addLua(std::shared_ptr<TLuaDraft> draft, void* obj)
{
    TApp* app = appOfContext(obj);
    if (!app || !draft) return;
    app->_addLuaObj(draft, 0);
}
