// The dispatcher: every event of the main program passes through OnEvent.
// It keeps the input state, runs the frame function on ticks, paints and
// pointer movement, turns toolbar clicks into menu actions and maps every
// menu-action tag to its command.
#include "app/App.h"
#include "app/MenuItems.h"
#include "app/ToolbarGadget.h"

#include "circuit/Device.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/EndSignals.h"
#include "platform/KeyCodes.h"
#include "gui/PolledInput.h"
#include "gui/TextArea.h"
#include "platform/qt/Gui.h"
#include "tools/CaptionTool.h"
#include "tools/ICTool.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// "3" -> 3; false for anything that is not a whole decimal number.
bool parseNumber(const std::string& text, int& value)
{
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    // std::from_chars takes an optional leading minus but no plus sign or spaces. Success also
    // needs the parse to end exactly at the end of the text. So "12" gives 12 and true, while "12
    // ", "3x" and a number too large for int give false.
    auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

// Returns the board carried by a TBoardObject. Any other kind of object, or a null pointer, yields
// null because the cast fails.
TBoardEnginePtr boardOf(const TGuiObjectPtr& object)
{
    auto carrier = std::dynamic_pointer_cast<TBoardObject>(object);
    return carrier ? carrier->board : nullptr;
}

// Same pattern as boardOf: the device of a TDeviceItem, or null for anything else.
std::shared_ptr<TDevice> deviceOf(const TGuiObjectPtr& object)
{
    auto carrier = std::dynamic_pointer_cast<TDeviceItem>(object);
    return carrier ? carrier->device : nullptr;
}

// Same pattern again: the draft of a TDraftItem, or null.
std::shared_ptr<TDraft> draftOf(const TGuiObjectPtr& object)
{
    auto carrier = std::dynamic_pointer_cast<TDraftItem>(object);
    return carrier ? carrier->draft : nullptr;
}

// A device of a context menu still placed on the board (the menu may have
// been built for a board that is no longer current).
bool onBoard(const TBoardEnginePtr& board, const std::shared_ptr<TDevice>& device)
{
    // A device marked notValid is refused before the search. Otherwise it must be found in
    // deviceList by pointer identity, so an equal-looking device on another board does not count.
    return board && device && !device->notValid &&
           std::find(board->deviceList.begin(), board->deviceList.end(), device) != board->deviceList.end();
}

// A command given by a key: when the key was pressed (on the MilliSecs()
// clock, so that lines of one run compare), how long it waited to be taken
// and when its command was done.
void logKeyCommand(int tag, int64_t pressed, int64_t taken)
{
    // All three values are milliseconds. taken minus pressed is how long the event sat before
    // dispatch; the last figure also includes the command's own run time. For example, pressed
    // 1000, taken 1040 and now 1100 logs 40 and 100.
    DebugLog("Menu action " + std::to_string(tag) + " by a key pressed at " + std::to_string(pressed) +
             " ms: taken after " + std::to_string(taken - pressed) + " ms, done after " +
             std::to_string(MilliSecs() - pressed) + " ms");
}

} // namespace

bool TApp::inField(float x, float y, float left, float top, float width, float height)
{
    // Both edges count as inside. With left 10 and width 5, every x from 10 through 15 passes.
    return left <= x && x <= left + width && top <= y && y <= top + height;
}

bool TApp::gadgetEnabled(const TGadgetPtr& gadget)
{
    // A null gadget counts as disabled, so callers need no separate null check.
    return gadget && gadget->Enabled();
}

int TApp::OnEvent(const TEventPtr& event)
{
    // A null event is ignored. Every path through this method returns 0.
    if (!event) return 0;
    // An end signal is acted on only while valid equals 1. It is forgotten before endOnSignal
    // runs, so the following event does not pick up the same signal again.
    if (const int signal = EndSignalCaught(); signal && valid == 1) {
        ForgetEndSignal();
        endOnSignal(signal);
        return 0;
    }
    // The window's state and geometry are handed to settings on every event, from any source,
    // before dispatch, as long as the window is not freed.
    if (Window && !Window->Freed())
        settings.collectWindowData(Window->Minimized(), Window->Maximized(), Window->X(), Window->Y(),
                                   Window->ClientWidth(), Window->ClientHeight());
    const TGuiObjectPtr& source = event->source;
    // The about window takes its own events; a terminate request closes it
    // and is then handled here.
    if (!infoWindows.update(event)) return 0;

    // Window events never reach the tools or the console. Ticks call redrawCanvas with a first
    // argument of 1; moves call it with 0. Close and terminate both end in cmdClose.
    if (Window && source == Window) {
        switch (event->id) {
        case EVENT_APPTERMINATE:
        case EVENT_WINDOWCLOSE: cmdClose(); break;
        case EVENT_TIMERTICK: redrawCanvas(1, 1); break;
        case EVENT_WINDOWMOVE: redrawCanvas(0, 1); break;
        case EVENT_WINDOWSIZE:
            OnResize();
            redrawCanvas(0, 1);
            break;
        case EVENT_WINDOWACTIVATE:
            if (canvas) canvas->Activate();
            break;
        case EVENT_WINDOWACCEPT: {
            // The dropped path is read from the event's extra object. An empty text opens nothing.
            std::string path = ObjectText(event->extra);
            if (!path.empty()) menOpen(path);
            break;
        }
        default: break;
        }
        return 0;
    }

    if (canvas && source == canvas) {
        // The drawn widgets (the script editor) poll what the canvas received.
        PolledInputHook(0, event, nullptr);
        // For keys, data is the key code; for mouse buttons, the button number; for the wheel, the
        // step count.
        const int code = event->data;
        switch (event->id) {
        case EVENT_KEYDOWN:
        case EVENT_KEYREPEAT:
        case EVENT_KEYUP: {
            // A key repeat counts as a press, so the flags stay set while a key is held.
            const int on = event->id == EVENT_KEYUP ? 0 : 1;
            // An out-of-range code leaves keyVar_down and every flag below untouched.
            if (code < 0 || code > 255) break;   // no such entry in the key table
            keyVar_down[size_t(code)] = uint8_t(on);
            // Both control keys share one flag. Releasing either one clears it, even while the
            // other is still held.
            if (code == KEY_LCONTROL || code == KEY_RCONTROL) ctrl_Down = on;
            if (code == KEY_RETURN) enter_Down = on;
            if (code == KEY_UP) keyUp_down = on;
            if (code == KEY_DOWN) keyDown_down = on;
            if (code == KEY_LEFT) keyLeft_down = on;
            if (code == KEY_RIGHT) keyRight_down = on;
            if (code == KEY_LALT || code == KEY_RALT) alt_down = on;
            break;
        }
        case EVENT_MOUSEDOWN:
        case EVENT_MOUSEUP: {
            const int on = event->id == EVENT_MOUSEDOWN ? 1 : 0;
            // Buttons 1 to 3 map to md[0] to md[2]. Any other button number only updates the
            // position below. The press time comes from the event when it carries one, otherwise
            // from the clock.
            if (code >= 1 && code <= 3) {
                md[size_t(code - 1)] = on;
                if (on) pressTime[size_t(code - 1)] = event->time ? event->time : MilliSecs();
            }
            mx = event->x;
            my = event->y;
            // Both pressing and releasing the middle button clear the control and enter flags.
            if (code == 3) {   // pressing or releasing the middle button
                ctrl_Down = 0;
                enter_Down = 0;
            }
            // redrawCanvas runs before the recorded copies are updated. During it, md, mx and my
            // hold the new state while amd, amx and amy still hold the previous one.
            redrawCanvas(0, 1);
            amd = md;
            amx = mx;
            amy = my;
            // When a button is released with the pointer off the canvas, the pointer shape goes
            // back to the default. Inside the canvas the shape is left as it is.
            if (!on && !hoverCan) {
                pointerShape = POINTER_DEFAULT;
                canvas->SetPointer(POINTER_DEFAULT);
            }
            break;
        }
        case EVENT_MOUSEMOVE:
        case EVENT_MOUSEENTER:
            hoverCan = 1;
            mx = event->x;
            my = event->y;
            redrawCanvas(0, 1);
            amx = mx;
            amy = my;
            break;
        case EVENT_MOUSEWHEEL:
            // mz accumulates wheel steps: two events with data 1 and -1 leave it where it was.
            mz += code;
            mx = event->x;
            my = event->y;
            redrawCanvas(0, 1);
            amz = mz;
            amx = mx;
            amy = my;
            break;
        case EVENT_MOUSELEAVE:
            hoverCan = 0;
            // The shape is reset only when no button is held. A drag that leaves the canvas keeps
            // its pointer.
            if (md[0] + md[1] + md[2] == 0) {
                pointerShape = POINTER_DEFAULT;
                canvas->SetPointer(POINTER_DEFAULT);
            }
            break;
        case EVENT_GADGETPAINT: redrawCanvas(1, 1); break;
        default: break;
        }
        return 0;
    }

    if (toolbar && source == toolbar) {
        // Toolbar events go only to performToolbarAction; the tools and the console never see
        // them.
        performToolbarAction(event);
        return 0;
    }

    // Any other source; the speed window takes the events of its gadgets.
    if (!speedWindow.update(event)) return 0;
    // The help window is hidden rather than freed when closed, and focus returns to the canvas.
    if (const TGadgetPtr& help = infoWindows.helpWindow; help && source == help && event->id == EVENT_WINDOWCLOSE) {
        help->Hide();
        if (canvas) canvas->Activate();
    }
    switch (event->id) {
    case EVENT_APPTERMINATE: cmdClose(); break;
    case EVENT_APPSUSPEND:
        // Suspending clears only the control, enter and alt flags. The arrow flags and keyVar_down
        // keep their values.
        ctrl_Down = 0;
        enter_Down = 0;
        alt_down = 0;
        break;
    case EVENT_APPOPENFILE: {
        std::string path = ObjectText(event->extra);
        if (!path.empty()) menOpen(path);
        break;
    }
    case EVENT_MENUACTION: {
        // The take time is read before the command runs. A log line is written only when the event
        // carries a press time.
        const int64_t taken = MilliSecs();
        // item is null when the source is not a TMenuItem, for example for the events
        // performToolbarAction creates without a source.
        performMenuAction(event->data, std::dynamic_pointer_cast<TMenuItem>(source));
        if (event->time) logKeyCommand(event->data, event->time, taken);
        break;
    }
    default: break;
    }
    // Every event of this branch goes on to the tools and the debug console,
    // in this order: the IC tool, the caption tool, the device chooser, the
    // console.
    if (icTool) icTool->OnEvent(event);
    if (captionTool) captionTool->OnEvent(event);
    if (draftTool) draftTool->OnEvent(event);
    updateDebugConsole(event);
    return 0;
}

int TApp::dropRecordedInput()
{
    // Buttons and their recorded copies are cleared together. The recorded position and wheel
    // values are set equal to the current ones, so the next comparison shows no change.
    md = amd = {0, 0, 0};
    amx = mx;
    amy = my;
    amz = mz;
    OnMove = 0;
    onCloseTab = -1;
    onMoveTab = -1;
    // The toolbar's selection and move state are cleared only when the toolbar is a
    // TToolbarGadget.
    if (TToolbarGadget* gadget = toolbarGadget(toolbar)) {
        gadget->bar._onSelect = -1;
        gadget->bar._onMoveParent = 0;
    }
    // Queued keys are flushed first, then the input state is reset.
    FlushKeys();
    ResetInput();
    return 0;
}

int TApp::performToolbarAction(const TEventPtr& event)
{
    const int data = event->data;
    // A toolbar item with a menu tag becomes a new EVENT_MENUACTION with no source. It goes back
    // through OnEvent, reaching performMenuAction with a null item and then the tools.
    if (int tag = toolbarItemTag(data); tag != tagNone) {
        OnEvent(TEvent::Create(EVENT_MENUACTION, nullptr, tag));
    } else {
        // Data values without a tag are the drop-down parts, each opening its popup at the event
        // position. Unknown values do nothing.
        switch (data) {
        case dropRecentFiles: showPopupMenuOfLastFiles(event->x, event->y); break;
        case dropRecentDrafts: showPopupMenuOfLastDrafts(event->x, event->y); break;
        case dropUndoSteps: showPopupMenuOfUndos(event->x, event->y); break;
        case dropRedoSteps: showPopupMenuOfDos(event->x, event->y); break;
        case dropNewFile: showPopupMenuOfNewFile(event->x, event->y); break;
        default: break;
        }
    }
    // The canvas gets focus back after every toolbar event, even an unknown one.
    if (canvas) canvas->Activate();
    return 0;
}

int TApp::performMenuAction(int tag, const TMenuItemPtr& item)
{
    // Without an item both context and extra are null. The commands that need them then log and
    // return.
    const TGuiObjectPtr context = item ? item->context : nullptr;
    const TGuiObjectPtr extra = item ? item->extra : nullptr;
    // Input that came before the command reaches the board first.
    catchUpInput();

    // The tag list (app/MenuTags.h) says which commands work on the current
    // board and which are not part of this build.
    if (menuTagNeedsBoard(tag) && (!board || tabBoards.empty())) {
        DebugLog("Menu action " + std::to_string(tag) + " ignored: no board open");
        return 0;
    }
    if (menuTagNotAvailable(tag)) {
        DebugLog("Menu action " + std::to_string(tag) + " is not available in this build");
        return 0;
    }

    switch (tag) {
    case tagOpen: menOpen(""); break;
    case tagSave: menSave(""); break;
    case tagSaveAs: menSaveAs(""); break;
    case tagCloseTab: menClose(1); break;
    case tagExit: cmdClose(); break;
    case tagOpenRecent: {
        std::string path = ObjectText(context);
        if (!path.empty()) menOpen(path);
        break;
    }
    case tagExportView: exportCurrentView = 1; break;
    case tagExportViewToClipboard:
        exportCurrentView = 1;
        exportToCB = 1;
        break;
    case tagNew: menNew(); break;
    case tagJumpToDevices: jumpToDevices(); break;
    // Each step multiplies by √2 (about 1.414), so two steps give a factor of 2. Zoom default
    // passes the reciprocal of the current scale, for example 0.5 when xScale is 2.
    case tagZoomIn: Scale(float(std::sqrt(2.0)), float(std::sqrt(2.0))); break;
    case tagZoomOut: Scale(float(1.0 / std::sqrt(2.0)), float(1.0 / std::sqrt(2.0))); break;
    case tagZoomDefault: Scale(1.0f / xScale, 1.0f / yScale); break;
    case tagLanguage: {
        auto lang = std::dynamic_pointer_cast<TLanguage>(context);
        if (lang) changeLanguage(lang);
        else DebugLog("Menu action " + std::to_string(tag) + " ignored: no language");
        break;
    }
    case tagUndo:
    case tagRedo:
        // After undo or redo, the current tab is set up again with setNewBoard, and the board is
        // then marked as changed.
        if (tag == tagUndo) board->undoChange();
        else board->redoChange();
        setNewBoard(currentTab, 0, 1);
        if (board) board->setChanged(1);
        break;
    case tagToolDefault:
    case tagToolWire:
    case tagToolDiode:
    case tagToolMove:
    case tagToolCaption:
    case tagToolInvert:
    case tagToolRemove:
        // Choosing any tool first drops a pending IC read and any IC builds.
        dropICRead("another tool was chosen");
        dropICBuilds("another tool was chosen");
        selectMode(toolOfTag(tag));
        break;
    case tagToolDevice: startDraftSelector(); break;
    case tagToolIC:
        dropICRead("another tool was chosen");
        dropICBuilds("another tool was chosen");
        defineIC();
        selectMode(toolIC);
        break;
    case tagShowNet: changeShowNet(); break;
    case tagShowNetDots: changeShowNetDots(); break;
    case tagShowScreenBorder: changeShowScreenborder(); break;
    case tagBackgroundColor: changeBackgroundColor(); break;
    case tagNetColor: changeNetColor(); break;
    case tagDeviceVariant: replaceDeviceDraft(draftOf(context)); break;
    case tagUseDevice:
    case tagRemoveDevice:
    case tagTurnDevice: {
        auto device = deviceOf(context);
        // The menu may have been built for a device that has since been removed or belongs to
        // another board, so the device is checked against the current board first.
        if (!onBoard(board, device)) {
            DebugLog("Menu action " + std::to_string(tag) + " ignored: no device on the current board");
            break;
        }
        if (tag == tagUseDevice) {
            selectMode(toolDevice, device->draft, device->creationInfo);
        } else if (tag == tagRemoveDevice) {
            board->removeDevice(device);
        } else {
            board->turnDevice(device);
        }
        break;
    }
    case tagTabSave:
    case tagTabSaveAs:
    case tagTabClose: {
        // The board is taken from the menu context, or failing that from extra.
        TBoardEnginePtr target = boardOf(context);
        if (!target) target = boardOf(extra);
        const int idx = getBoardIdx(target.get());
        if (idx < 0) {
            DebugLog("Menu action " + std::to_string(tag) + " ignored: the board is in no tab");
            break;
        }
        // The tab that was current is remembered so it can be shown again after the command.
        const int previous = currentTab;
        if (idx != currentTab) setNewBoard(idx, 0, 1);
        redrawCanvas(1, 1);
        if (tag == tagTabSave) {
            menSave("");
        } else if (tag == tagTabSaveAs) {
            menSaveAs("");
        } else {
            const int result = menClose(1);
            // A result of -1 means the close was cancelled.
            if (result == -1) {
                // Cancelled: the tab stays, and so does the one that was current.
                if (previous != currentTab && previous >= 0 && previous < tabCount())
                    setNewBoard(previous, 0, 1);
                break;
            }
            // When the closed tab was the current one, or no tab is left, the choice made by
            // menClose stands.
            if (idx == previous || tabBoards.empty()) break;   // menClose chose the new current tab
            // Closing a tab to the left of the previous one shifts that tab down by one. With tabs
            // 0 to 3, previous 2 and idx 0, the view returns to tab 1. With idx 3 it stays at 2.
            // min keeps the index within the remaining tabs.
            int back = idx < previous ? previous - 1 : previous;
            back = std::min(back, tabCount() - 1);
            setNewBoard(back, 0, 0);
            break;
        }
        // After a save, the previously current tab is shown again if it still exists.
        if (previous != currentTab && previous >= 0 && previous < tabCount()) setNewBoard(previous, 0, 1);
        break;
    }
    case tagUndoSteps:
    case tagRedoSteps: {
        int n = 0;
        // Text that is not a number, or a negative count, is refused. A count of 0 passes and
        // changes nothing.
        if (!parseNumber(ObjectText(extra), n) || n < 0) {
            DebugLog("Menu action " + std::to_string(tag) + " ignored: no step count");
            break;
        }
        // Steps are applied one at a time. Unlike tagUndo and tagRedo, no setNewBoard or
        // setChanged call follows.
        for (int i = 0; i < n; ++i) {
            if (tag == tagUndoSteps) board->undoChange();
            else board->redoChange();
        }
        break;
    }
    case tagOpenScript: {
        std::string path = ObjectText(extra);
        if (!path.empty()) menOpen(path);
        break;
    }
    case tagOpenIC: {
        auto device = deviceOf(extra);
        // Only an IC whose draft is a TLoadedDraft, and whose description has a board, can be
        // opened.
        auto ic = device ? std::dynamic_pointer_cast<TLoadedDraft>(device->draft.ptr()) : nullptr;
        if (!ic || !ic->dsc || !ic->dsc->hasBoard()) {
            DebugLog("Menu action " + std::to_string(tag) + " ignored: no IC with a board");
            break;
        }
        // A circuit still in its file is read in the frames first.
        if (readICCircuitFirst(ic, TICCircuitRead::TPurpose::openBoard, "")) break;
        const TICDescription::TCircuit* circuit = ic->dsc->circuit();
        menOpenBoard(circuit ? circuit->circuitData : nullptr, ic->dsc);
        break;
    }
    case tagNewScript: menNewLua(); break;
    case tagTextSelectAll:
    case tagTextCopyAll:
    case tagTextCopy:
    case tagTextCut:
    case tagTextPaste: {
        // The carrier holds the text area weakly. lock yields null once the area is gone.
        auto carrier = std::dynamic_pointer_cast<TTextAreaItem>(extra);
        auto area = carrier ? carrier->area.lock() : nullptr;
        if (!area) {
            DebugLog("Menu action " + std::to_string(tag) + " ignored: no text area");
            break;
        }
        if (tag == tagTextSelectAll) area->cmdSelectAll();
        else if (tag == tagTextCopyAll) area->cmdCopyAll();
        else if (tag == tagTextCopy) area->cmdCopy();
        else if (tag == tagTextCut) area->cmdCut();
        else area->cmdPaste();
        // clicked is set after every one of the five text commands.
        area->clicked = 1;
        break;
    }
    case tagUpdate: menUpdate(); break;
    case tagImportICs: {
        int ics = 0, luas = 0;
        // The two import commands call addDrafts with the same lists and differ only in the last
        // two flags. The counts written back are not used here.
        addDrafts(board->descList, board->luaList, 1, 1, 0, ics, luas);
        break;
    }
    case tagImportScripts: {
        int ics = 0, luas = 0;
        addDrafts(board->descList, board->luaList, 1, 0, 1, ics, luas);
        break;
    }
    case tagEditProxy: menEditProxy(); break;
    case tagCreateServer: menCreateServer(0); break;
    case tagConnectServer: menCreateServer(1); break;
    case tagComSetup: menComSetup(); break;
    case tagShowToolbar: menShowToolbar(); break;
    case tagUseAlpha: menUseAlpha(1); break;
    case tagResetColors: menResetColors(); break;
    case tagSimulationSpeed: changeSimulationSpeed(); break;
    case tagTabberAtTop: changeTabberAtTop(); break;
    case tagPause: menPause(1); break;
    case tagStep: menStep(); break;
    case tagShowLogo: changeShowLogo(); break;
    case tagRectWire: changeRectWire(); break;
    case tagSkin: {
        int skin = 0;
        // The style number is parsed from the context's text; text that is not a whole number
        // changes nothing.
        if (parseNumber(ObjectText(context), skin)) changeSkin(skin);
        else DebugLog("Menu action " + std::to_string(tag) + " ignored: no style number");
        break;
    }
    case tagIntelliWire: changeIntelliWire(); break;
    case tagEnergyColor: changeEnergyColor(); break;
    case tagUIColor: changeUIColor(); break;
    case tagShowToolHint: changeShowToolHint(); break;
    case tagShowToolHintBlinking: changeShowToolHintBlinking(); break;
    case tagHistory: menHistory(); break;
    case tagRights: menRights(); break;
    case tagAuthor: menAuthor(); break;
    case tagHelp: menHelp(); break;
    case tagHomepage: menHomepage(); break;
    case tagConsole: showDebugConsole(); break;
    // Unknown tags are not an error. OnEvent still passes the event on to the tools afterwards.
    default: break;   // not a tag of the application (the tools may take it)
    }
    return 0;
}

TEventPtr TApp::HookFunc(int, const TEventPtr& event, void* context)
{
    // context is the TApp given when the hook was registered. A null app or null event is returned
    // unchanged.
    auto* app = static_cast<TApp*>(context);
    if (!app || !event) return event;
    // Exposed means a window move or resize, or a paint request of the canvas.
    const bool exposed = (app->Window && event->source == app->Window &&
                          (event->id == EVENT_WINDOWMOVE || event->id == EVENT_WINDOWSIZE)) ||
                         (app->canvas && event->source == app->canvas && event->id == EVENT_GADGETPAINT);
    // While a notice is open, only the buffered frame is flipped. The resize and redraw branches
    // below are skipped.
    if (exposed && app->notice.open) {
        // Behind a notice the boards stand still: the canvas shows its last frame again.
        app->canvasBuffer.Flip(app->canvas);
    } else if (app->Window && event->source == app->Window &&
        (event->id == EVENT_WINDOWMOVE || event->id == EVENT_WINDOWSIZE)) {
        app->OnResize();
        app->redrawCanvas(1, 1);
    } else if (app->canvas && event->source == app->canvas && event->id == EVENT_GADGETPAINT) {
        app->redrawCanvas(1, 1);
    }
    // The event is always passed back unchanged, whichever branch ran.
    return event;
}

void TApp::onMenu(void* object)
{
    auto* app = static_cast<TApp*>(object);
    // Devices of the current board are muted when a menu opens. With no board nothing happens.
    if (app && app->board) app->board->muteDevices();
}
