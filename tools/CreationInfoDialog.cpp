/*
 * Runs the modal placement dialog for a device type. It builds one group per request factory,
 * filled from the matching piece of the preset, then pumps events through its own loop. Events
 * that are not the dialog's go on to the application, and after each one `out` is refreshed with
 * the current answers. Use returns the joined answers; closing, Cancel or the application going
 * away returns "". The window is kept between calls, the main window and the chooser are disabled
 * while the dialog is open, and a running flag turns away a second request made from inside the
 * loop.
 */
#include "tools/CreationInfoDialog.h"

#include "circuit/Draft.h"
#include "platform/DebugLog.h"
#include "platform/Localization.h"
#include "tools/DraftTool.h"
#include "tools/RequestFactory.h"
#include "tools/ToolHost.h"

#include <algorithm>

// When set, called with the dialog's gadgets right after the window is shown and before the first
// event is awaited.
std::function<void(const TCreationInfoDialog&)> onCreationInfoDialog;

namespace {

constexpr int dialogWidth = 300;

// Made by the first dialog and reused by later ones; each dialog builds its own panel inside it.
TGadgetPtr requestWindow;
// Set while a dialog runs: its own loop hands events to the application,
// which may ask for the dialog again.
bool dialogRunning = false;

// Set on construction and cleared on every return, so the early returns after it leave the flag
// clear.
struct TRunningFlag {
    TRunningFlag() { dialogRunning = true; }
    ~TRunningFlag() { dialogRunning = false; }
};

// Blocks input to a window for the dialog's time and gives back the state it had.
struct TBlockedWindow {
    TGadgetPtr window;
    bool wasEnabled = false;
    explicit TBlockedWindow(TGadgetPtr w) : window(std::move(w))
    {
        if (!window) return;
        wasEnabled = window->Enabled();
        window->Disable();
    }
    // Only a window that was enabled before is enabled again; one that was already disabled stays
    // disabled.
    void restore()
    {
        if (window && wasEnabled) window->Enable();
    }
};

} // namespace

// A freed window counts as none, so the next dialog makes a new one.
TGadgetPtr CreationInfoWindow() { return requestWindow && !requestWindow->Freed() ? requestWindow : nullptr; }

// "440,100;" with count 3 gives "440,100", "" and "": the empty piece after the last ";" is taken,
// and resize supplies the third. Pieces beyond count are dropped, so "a;b;c" with count 2 gives
// "a" and "b".
std::vector<std::string> SplitCreationPreset(const std::string& preset, size_t count)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (pieces.size() < count && start <= preset.size()) {
        size_t end = preset.find(';', start);
        if (end == std::string::npos) end = preset.size();
        pieces.push_back(preset.substr(start, end - start));
        start = end + 1;
    }
    pieces.resize(count);
    return pieces;
}

// Every entry is dereferenced, so null factories must be taken out first; no factories give "".
std::string JoinCreationStrings(const std::vector<std::shared_ptr<TRequestFactory>>& factories)
{
    std::string joined;
    for (const auto& f : factories) joined += f->getCreationString() + ";";
    return joined;
}

std::string TDraftTool::popupRequestWindow(const TDraftPtr& draft, const std::string& preset, std::string& out,
                                           const std::vector<std::shared_ptr<TRequestFactory>>& given)
{
    // A second request while one is open (through an event the dialog passed
    // on) gets no answer; the open one keeps its panels.
    if (dialogRunning) {
        DebugLog("Creation-info dialog is already open");
        return "";
    }
    // A draft's own factories take the place of the given list.
    std::vector<std::shared_ptr<TRequestFactory>> factories = draft ? draft->useExternalRequestFactories() : given;
    factories.erase(std::remove(factories.begin(), factories.end(), nullptr), factories.end());
    std::string name = "unknown";
    if (draft) {
        name = draft->getRealName(1);
        // Everything from the first comma on is cut, so "Name,extra" titles the window "Name"; a
        // name without a comma is kept whole.
        name = name.substr(0, name.find(','));
    }
    TBoardEnginePtr board = app ? app->hostBoard() : nullptr;
    if (!board || factories.empty()) return "";
    TRunningFlag running;
    board->muteDevices();

    // 32 pixels for the button row plus each panel's height, with a negative height counted as 0:
    // panels of 40 and 60 give a window 132 pixels high.
    int height = 32;
    for (const auto& f : factories) height += std::max(0, f->getHeight());
    std::string title = ReplacePlaceholder(LocalizeString("{{rf_title}}"), "dat", name);
    // A kept window is given the new title and resized to the new height in place.
    if (!CreationInfoWindow()) {
        requestWindow = CreateWindow(title, 0, 0, dialogWidth, height, app->hostWindow(),
                                     WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_CENTER | WINDOW_HIDDEN);
    } else {
        requestWindow->SetText(title);
        requestWindow->SetShape(requestWindow->X(), requestWindow->Y(), dialogWidth, height);
    }
    TGadgetPtr window = requestWindow;
    if (!window) return "";

    TCreationInfoDialog view;
    view.window = window;
    view.panel = CreatePanel(0, 0, dialogWidth, height, window);
    if (!view.panel) return "";
    view.cmdUse = CreateButton("{{rf_ok}}", 2, height - 28, 160, 26, view.panel, BUTTON_OK);
    view.cmdCancel = CreateButton("{{rf_cancel}}", 164, height - 28, 100, 26, view.panel, BUTTON_CANCEL);
    std::vector<std::string> pieces = SplitCreationPreset(preset, factories.size());
    int y = 2;
    for (size_t k = 0; k < factories.size(); ++k) {
        const auto& f = factories[k];
        int h = std::max(0, f->getHeight());
        TGadgetPtr group = CreateGroupPanel(f->GetName(), 2, y, dialogWidth - 4, h, view.panel);
        // Each factory builds its gadgets in its group, starting from its preset piece. A group
        // that could not be made is still pushed, as null, so groups stays index for index with
        // the factories.
        if (group) f->generate(group, group->ClientWidth(), group->ClientHeight(), pieces[k]);
        view.groups.push_back(group);
        y += h + 2;
    }

    TBlockedWindow mainWindow(app->hostWindow());
    TBlockedWindow chooserWindow(gui->Window);
    window->Show();
    window->Activate();
    if (onCreationInfoDialog) onCreationInfoDialog(view);

    std::string result;
    TEventPtr terminate;
    TModalLoop loop;
    for (;;) {
        // A null event means the loop can get nothing more, so the dialog ends with no answer.
        TEventPtr e = WaitModalEvent(loop);
        if (!e) break;   // nothing can arrive any more
        if (e->source && e->source == window) {
            if (e->id == EVENT_WINDOWCLOSE) break;
            continue;
        }
        // Only Use gives an answer; Cancel and the close button leave result empty.
        if (e->id == EVENT_GADGETACTION && e->source && e->source == view.cmdUse) {
            result = JoinCreationStrings(factories);
            break;
        }
        if (e->id == EVENT_GADGETACTION && e->source && e->source == view.cmdCancel) break;
        if (e->id == EVENT_APPTERMINATE) {
            // The terminate request is held back and emitted again once the dialog has been taken
            // down, so the application still sees it.
            terminate = e;   // queued again once the dialog is gone
            break;
        }
        // Factories see every other event first, and `out` follows their current answers while the
        // dialog is still open.
        for (const auto& f : factories) f->Update(e);
        out = JoinCreationStrings(factories);
        if (e->id == EVENT_TIMERTICK) app->redrawCanvas(1, 1);
        else app->OnEvent(e);
        // The application may have closed its boards or be shutting down
        // behind the dialog, or freed its windows: nothing is left to answer for.
        if (window->Freed() || view.panel->Freed() || !app->hostRunning() || !app->hostBoard()) {
            DebugLog("Creation-info dialog ended: the application closed behind it");
            result.clear();
            break;
        }
    }

    // Only the panel is freed; the window is hidden and kept for the next dialog.
    if (view.panel) view.panel->Free();
    mainWindow.restore();
    chooserWindow.restore();
    // The focus goes back to the chooser while it is active, otherwise to the main window.
    if (Active() && gui->Window) gui->Window->Activate();
    else if (mainWindow.window) mainWindow.window->Activate();
    if (!window->Freed()) window->Hide();
    if (terminate) EmitEvent(terminate);
    return result;
}
