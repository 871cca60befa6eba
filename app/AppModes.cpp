// The tool, view, behaviour and simulation commands behind the menus and the
// toolbar: tool selection on every tab, the view and behaviour switches, pause
// and single step, the device picture style, the colour requesters and the
// undo/redo step menus (the speed window and the device context menu have
// files of their own).
// Most commands flip one setting, mirror it in a menu check mark (and a
// toolbar item), write it to the settings in memory and log one line.
#include "app/App.h"
#include "app/StepMenus.h"

#include "circuit/Draft.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "gui/Pics.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Localization.h"
#include "platform/qt/Gui.h"
#include "tools/CaptionTool.h"
#include "tools/ICTool.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

void mark(const TMenuItemPtr& item, int on)
{
    if (!item) return;
    if (on) item->Check();
    else item->Uncheck();
}

void enableItem(const TMenuItemPtr& item, int on)
{
    if (!item) return;
    if (on) item->Enable();
    else item->Disable();
}

void storeColor(const TINIKeyPtr& key, int r, int g, int b)
{
    if (key) key->SetValue(std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
}

std::string colorLog(int r, int g, int b)
{
    return std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b);
}

// The start colour of a requester without a board: the stored setting, or the
// board default when the setting holds no colour.
void storedColor(const TINIKeyPtr& key, int dr, int dg, int db, int& r, int& g, int& b)
{
    r = dr;
    g = dg;
    b = db;
    if (key) TSettings::ParseColor(key->getValue(), r, g, b);
}

// Runs the system colour requester; false when cancelled. The answer is kept
// within 0..255 whatever the requester returns.
bool askColor(int& r, int& g, int& b)
{
    int nr = r, ng = g, nb = b;
    if (!RequestColor(nr, ng, nb)) return false;
    r = std::clamp(nr, 0, 255);
    g = std::clamp(ng, 0, 255);
    b = std::clamp(nb, 0, 255);
    return true;
}

// The colour command of one board colour: the requester starts from the
// board's colour (without a board: the stored setting, else the default); the
// answer goes to the board, the setting (written at once) and the log.
void changeBoardColor(TSettings& settings, TBoardEngine* board, const TINIKeyPtr& key, std::array<int, 3> defaults,
                      const std::function<void(TBoardEngine&, int&, int&, int&)>& get,
                      const std::function<void(TBoardEngine&, int, int, int)>& set, const char* logText)
{
    int r = 0, g = 0, b = 0;
    if (board) get(*board, r, g, b);
    else storedColor(key, defaults[0], defaults[1], defaults[2], r, g, b);
    if (!askColor(r, g, b)) return;
    if (board) set(*board, r, g, b);
    storeColor(key, r, g, b);
    settings.Save();
    DebugLog(logText + colorLog(r, g, b));
}

// The board mode each application tool starts.
void startToolOn(const TBoardEnginePtr& b, int tool, const std::shared_ptr<TDraft>& draft,
                 const std::string& creationInfo)
{
    if (!b) return;
    switch (tool) {
    case toolDefault: b->startDefaultMode(); break;
    case toolDevice:
        if (draft) b->startDeviceMode(draft, creationInfo);
        break;
    case toolWire: b->startWireMode(); break;
    case toolDiode: b->startDiodeMode(); break;
    case toolMove: b->startMoveMode(); break;
    case toolCaption: b->startCaptionMode(); break;
    case toolInvert: b->startInvertMode(); break;
    case toolRemove: b->startRemoveMode(); break;
    case toolIC: b->startDefaultMode(); break;   // the IC tool works on the board in default mode
    default: break;
    }
}

} // namespace

// ---- tools -------------------------------------------------------------------------

namespace {

// Ends the IC circuit read that is done: true when its circuit is here, else
// false after the notice.
bool endICRead(std::unique_ptr<TICCircuitRead>& icRead)
{
    const std::unique_ptr<TICCircuitRead> read = std::move(icRead);
    if (!read || !read->succeeded()) {
        ::Notify("Sorry, I cannot read this IC! Check debug.txt for more info.", true);
        return false;
    }
    return true;
}

} // namespace

bool TApp::readICCircuitFirst(const std::shared_ptr<TDraft>& draft, TICCircuitRead::TPurpose purpose,
                              const std::string& creationInfo)
{
    auto type = std::dynamic_pointer_cast<TLoadedDraft>(draft);
    // The chooser asks again for what it shows: the read asked for goes on.
    // Anything else asked for instead ends it.
    if (icRead && icRead->isFor(type.get(), purpose)) {
        icRead->setCreationInfo(creationInfo);
        return true;
    }
    dropICRead("another was asked for");
    const TICDescription::TCircuitInFile* inFile = type && type->dsc ? type->dsc->circuitInFile() : nullptr;
    if (!inFile) {
        // A circuit that is here: placing builds its running circuit first
        // (a small one at once) unless one is kept from before.
        if (!type || !type->dsc || purpose != TICCircuitRead::TPurpose::place || type->hasBuilt() ||
            !type->dsc->circuit())
            return false;
        DebugLog("Building the running circuit of IC '" + type->dsc->id + "'");
        keepBuiltFor(type);
        icRead = std::make_unique<TICCircuitRead>(type, purpose, creationInfo, board);
        if (!icRead->readFor(TICFolderScan::kSliceMs)) return true;
        return !endICRead(icRead);
    }
    if (type->dsc->circuitUnreadable()) {
        ::Notify("Sorry, I cannot read this IC! Check debug.txt for more info.", true);
        return true;
    }
    const TICDescription& desc = *type->dsc;
    const int64_t needed = inFile->memoryBytes(), bound = icMemoryBound ? icMemoryBound : TICCircuitRead::MemoryBound();
    if (needed > bound) {
        const int64_t MiB = int64_t(1) << 20;
        DebugLog("IC '" + desc.id + "' is not read: its circuit would take about " + std::to_string(needed / MiB) +
                 " MiB (" + std::to_string(inFile->bodyBytes) + " bytes of body, " + std::to_string(inFile->devices) +
                 " inner devices), more than the " + std::to_string(bound / MiB) + " MiB allowed");
        std::string text = LocalizeString("{{ic_toolarge}}");
        text = ReplacePlaceholder(text, "dat1", desc.Name);
        text = ReplacePlaceholder(text, "dat2", std::to_string((needed + MiB - 1) / MiB));
        text = ReplacePlaceholder(text, "dat3", std::to_string(bound / MiB));
        ::Notify(text, true);
        return true;
    }
    DebugLog("Reading the circuit of IC '" + desc.id + "' from '" + desc.filePath + "'");
    icRead = std::make_unique<TICCircuitRead>(type, purpose, creationInfo, board);
    if (purpose == TICCircuitRead::TPurpose::place) keepBuiltFor(type);
    // One piece now: a small file is read whole at once and the caller goes
    // on; a larger one is read on in the frames.
    if (!icRead->readFor(0)) return true;
    return !endICRead(icRead);
}

bool TApp::placeICFirst(TBoardEngine& tab, const std::shared_ptr<TDraft>& draft, int tx, int ty)
{
    auto type = std::dynamic_pointer_cast<TLoadedDraft>(draft);
    if (!type || !type->dsc || type->hasBuilt() || !board || board.get() != &tab) return false;
    const std::string creationInfo = tab.buildDevice ? tab.buildDevice->creationInfo : std::string();
    if (!readICCircuitFirst(draft, TICCircuitRead::TPurpose::place, creationInfo)) return false;
    if (icRead && icRead->isFor(type.get(), TICCircuitRead::TPurpose::place)) icRead->placeAt(tx, ty);
    return true;
}

void TApp::keepBuiltFor(const std::shared_ptr<TLoadedDraft>& type)
{
    const auto before = icBuiltFor.lock();
    if (before && before != type) before->keepBuilt(nullptr);
    icBuiltFor = type;
}

void TApp::dropICRead(const std::string& why)
{
    if (!icRead) return;
    DebugLog("The circuit of IC '" + icRead->type()->dsc->id + "' is not read on: " + why);
    icRead.reset();
}

bool TApp::buildICsLater(TBoardEngine& tab)
{
    const auto shown = std::find_if(tabBoards.begin(), tabBoards.end(), [&](const auto& t) { return t.get() == &tab; });
    if (shown == tabBoards.end()) return false;
    for (const TBuildingTab& b : icBuildTabs)
        if (b.tab.lock().get() == &tab) return true;
    icBuildTabs.push_back({*shown});
    DebugLog("The board waits while the running circuit of IC '" + tab.icBuildTitle() + "' is built");
    return true;
}

void TApp::dropICBuilds(const std::string& why)
{
    for (const TBuildingTab& b : icBuildTabs) {
        const TBoardEnginePtr tab = b.tab.lock();
        if (!tab) continue;
        const std::vector<std::string> ids = tab->dropICBuilds();
        if (ids.empty()) continue;
        for (const std::string& id : ids)
            DebugLog("The running circuit of IC '" + id + "' is not built on: " + why + "; its board is paused");
        // The board waits for them: paused, it builds them again when it runs.
        tab->paused = 1;
        if (tab == board) menPause(0);
    }
    icBuildTabs.clear();
}

void TApp::continueICRead(int64_t frameWorkMs)
{
    // The waiting boards' IC builds first, in the frame's slice (one board a frame).
    const int64_t buildsBegun = MilliSecs();
    while (!icBuildTabs.empty()) {
        TBuildingTab& b = icBuildTabs.front();
        const TBoardEnginePtr tab = b.tab.lock();
        if (!tab || std::find(tabBoards.begin(), tabBoards.end(), tab) == tabBoards.end()) {
            DebugLog("The running circuits of a board's ICs are not built on: its tab was closed");
            icBuildTabs.erase(icBuildTabs.begin());
            continue;
        }
        const bool done = tab->continueICBuilds(TICFolderScan::sliceAfter(frameWorkMs));
        b.longestSlice = std::max(b.longestSlice, MilliSecs() - buildsBegun);
        ++b.slices;
        if (done) {
            DebugLog("The running circuits of the board's ICs are built in " + std::to_string(b.slices) +
                     " slices (the longest " + std::to_string(b.longestSlice) + " ms); it runs again");
            icBuildTabs.erase(icBuildTabs.begin());
        }
        break;
    }
    frameWorkMs += MilliSecs() - buildsBegun;
    if (!icRead) return;
    const TBoardEnginePtr tab = icRead->tab();
    if (!tab || std::find(tabBoards.begin(), tabBoards.end(), tab) == tabBoards.end()) {
        dropICRead("its tab was closed");
        return;
    }
    if (!icRead->readFor(TICFolderScan::sliceAfter(frameWorkMs))) return;
    const auto type = icRead->type();
    const auto purpose = icRead->purpose();
    const std::string creationInfo = icRead->creationInfo();
    const auto spot = icRead->spot();
    if (!endICRead(icRead)) return;
    if (purpose == TICCircuitRead::TPurpose::openBoard) menOpenBoard(nullptr, type->dsc);
    else if (!spot) selectMode(toolDevice, type, creationInfo);
    else if (!tab->placeDeviceAt(type, spot->first, spot->second))
        DebugLog("IC '" + type->dsc->id + "' is not placed: its place was taken or another tool chosen meanwhile");
}

int TApp::selectMode(int mode, const std::shared_ptr<TDraft>& draft, const std::string& creationInfo)
{
    if (!board || tabBoards.empty()) return 0;
    if (mode < 0 || mode >= toolCount) {
        DebugLog("Unknown tool " + std::to_string(mode) + " ignored");
        return 0;
    }
    // An IC whose circuit is still in its file is placed once it is read.
    if (mode == toolDevice && readICCircuitFirst(draft, TICCircuitRead::TPurpose::place, creationInfo)) return 0;
    curMode = mode;
    for (const auto& t : appToolList) {
        mark(menuModes[size_t(t.tool)], t.tool == mode);
        if (t.tool == mode) SelectGadgetItem(toolbarItemOf(t.tag));
        else DeselectGadgetItem(toolbarItemOf(t.tag));
    }
    // The tool items show their toolbar icons.
    if (!toolbarIcons) toolbarIcons = TIconStrip::Load(resourceDir + "/toolbar.png");
    for (const auto& t : appToolList) {
        const TMenuItemPtr& item = menuModes[size_t(t.tool)];
        const int icon = toolbarItemOf(t.tag);
        if (item && toolbarIcons && icon >= 0 && !item->HasIcon()) item->SetIcon(toolbarIcons, icon);
    }
    if (Window) Window->UpdateWindowMenu();
    if (mode != toolDevice && draftTool && draftTool->Active()) draftTool->Close();
    if (mode != toolIC && icTool && icTool->inAction()) icTool->Close();
    for (const auto& b : tabBoards) startToolOn(b, mode, draft, creationInfo);
    return 0;
}

int TApp::defineIC()
{
    if (!board || tabBoards.empty() || !icTool) return 0;
    if (icTool->inAction()) icTool->Close();
    else icTool->Start();
    return 0;
}

// ---- switches ----------------------------------------------------------------------

namespace {
// A switch of the View and Behaviour menus. Flipping it: the flag flips, its
// menu item is checked while on, the setting is written, the follower item
// is enabled only while on, the toolbar item posting the same tag (if any)
// is selected while on, then the switch's own effect and a log line.
struct TSwitch {
    TMenuTag tag;
    // Either a flag of the settings or a view flag of the current board.
    // Without a current board a board flag is not logged: only the stored
    // setting flips.
    int TSettings::*flag;
    int TBoardEngine::*boardFlag;
    TINIKeyPtr TSettings::*key;
    bool capitalised;   // the setting is written "True"/"False"
    TMenuItemPtr TApp::*item;
    TMenuItemPtr TApp::*follower;   // null: none
    void (*effect)(TApp& app, int on);   // null: none
    const char* logOn;   // null: no log line
    const char* logOff;
};

// The IC and caption tool windows are see-through (alpha 0.66) while on.
void toolWindowsAlpha(TApp& app, int on)
{
    if (app.icTool) app.icTool->setAlpha(on);
    if (app.captionTool) app.captionTool->setAlpha(on);
}

void showToolbarGadget(TApp& app, int on)
{
    if (app.toolbar) {
        if (on) app.toolbar->Show();
        else app.toolbar->Hide();
    }
    app.OnResize();
}

constexpr TSwitch kSwitches[] = {
    {tagUseAlpha, &TSettings::bAlphaOn, nullptr, &TSettings::iniKeyUseAlpha, true, &TApp::menuAlphaOn, nullptr,
     toolWindowsAlpha, "Use alpha for windows", "Don't use alpha for windows"},
    {tagShowToolbar, &TSettings::bShowToolbar, nullptr, &TSettings::iniKeyShowToolbar, true, &TApp::menuShowToolbar,
     nullptr, showToolbarGadget, "Show toolbar", "Don't show toolbar anymore"},
    {tagShowNet, nullptr, &TBoardEngine::bNetOn, &TSettings::iniKeyShowNet, false, &TApp::menuShowNet, nullptr,
     nullptr, "Show net", "Don't show net anymore"},
    {tagShowNetDots, nullptr, &TBoardEngine::bGridOn, &TSettings::iniKeyShowGrid, false, &TApp::menuShowNetDots,
     nullptr, nullptr, "Show net dots", "Don't show net dots anymore"},
    {tagShowScreenBorder, nullptr, &TBoardEngine::bBorderOn, &TSettings::iniKeyShowBorder, false,
     &TApp::menuShowScreenBorder, nullptr, nullptr, "Started showing screen border", "Stopped showing screen border"},
    {tagTabberAtTop, &TSettings::tabberAtTop, nullptr, &TSettings::iniKeyTabsAtTop, false, &TApp::menuTabberAtTop,
     nullptr, nullptr, "Tabber will be shown on top now", "Tabber will be shown at the bottom now"},
    {tagShowLogo, &TSettings::bLogoOn, nullptr, &TSettings::iniKeyLogoOn, false, &TApp::menuShowLogo, nullptr, nullptr,
     "Started to show brivane logo", "Stopped showing brivane logo"},
    {tagRectWire, &TSettings::rectWireOn, nullptr, &TSettings::iniKeyRectWire, false, &TApp::menuRectWire,
     &TApp::menuIntelliWire, nullptr, nullptr, nullptr},
    {tagIntelliWire, &TSettings::intelliWireOn, nullptr, &TSettings::iniKeyIntelliWire, false, &TApp::menuIntelliWire,
     nullptr, nullptr, nullptr, nullptr},
    {tagShowToolHint, &TSettings::toolHintOn, nullptr, &TSettings::iniKeyToolHint, false, &TApp::menuToolhint,
     &TApp::menuToolhintBlinking, nullptr, nullptr, nullptr},
    {tagShowToolHintBlinking, &TSettings::toolHintBlinkingOn, nullptr, &TSettings::iniKeyToolHintBlinking, false,
     &TApp::menuToolhintBlinking, nullptr, nullptr, nullptr, nullptr},
};

// Flips the switch of the tag (flip 0: only shows and stores its state). Returns 0.
int flipSwitch(TApp& app, TMenuTag tag, int flip = 1)
{
    const TSwitch* sw = nullptr;
    for (const auto& row : kSwitches)
        if (row.tag == tag) sw = &row;
    if (!sw) return 0;
    const TINIKeyPtr& key = app.settings.*sw->key;
    const bool withBoard = app.board && !app.tabBoards.empty();
    int on = 0;
    bool logged = sw->logOn != nullptr;
    if (sw->boardFlag) {
        if (withBoard) {
            int& flag = (*app.board).*sw->boardFlag;
            if (flip) flag = flag ? 0 : 1;
            on = flag;
        } else {
            on = TSettings::IsTrue(key) ? 1 : 0;
            if (flip) on = on ? 0 : 1;
            logged = false;
        }
    } else {
        int& flag = app.settings.*sw->flag;
        if (flip) flag = flag ? 0 : 1;
        on = flag;
    }
    mark(app.*sw->item, on);
    TSettings::StoreFlag(key, on, sw->capitalised);
    if (sw->follower) enableItem(app.*sw->follower, on);
    if (int item = toolbarItemOf(tag); item >= 0) {
        if (on) app.SelectGadgetItem(item);
        else app.DeselectGadgetItem(item);
    }
    if (sw->effect) sw->effect(app, on);
    if (logged) DebugLog(on ? sw->logOn : sw->logOff);
    if (flip) app.settings.Save();
    return 0;
}
} // namespace

int TApp::menUseAlpha(int toggle) { return flipSwitch(*this, tagUseAlpha, toggle); }

int TApp::menShowToolbar() { return flipSwitch(*this, tagShowToolbar); }

int TApp::changeShowNet() { return flipSwitch(*this, tagShowNet); }

int TApp::changeShowNetDots() { return flipSwitch(*this, tagShowNetDots); }

int TApp::changeShowScreenborder() { return flipSwitch(*this, tagShowScreenBorder); }

int TApp::changeTabberAtTop() { return flipSwitch(*this, tagTabberAtTop); }

int TApp::changeShowLogo() { return flipSwitch(*this, tagShowLogo); }

int TApp::changeRectWire() { return flipSwitch(*this, tagRectWire); }

int TApp::changeIntelliWire() { return flipSwitch(*this, tagIntelliWire); }

int TApp::changeShowToolHint() { return flipSwitch(*this, tagShowToolHint); }

int TApp::changeShowToolHintBlinking() { return flipSwitch(*this, tagShowToolHintBlinking); }

// ---- simulation ----------------------------------------------------------------------

int TApp::menPause(int toggle)
{
    const bool withBoard = board && !tabBoards.empty();
    if (toggle && withBoard) {
        board->paused = board->paused ? 0 : 1;
        DebugLog(board->paused ? "Activated pause" : "Deactivated pause");
    }
    const int paused = withBoard && board->paused ? 1 : 0;
    mark(menuPause, paused);
    enableItem(menuStep, paused);
    enableToolbarItem(toolbarItemOf(tagStep), paused != 0);
    if (paused) SelectGadgetItem(toolbarItemOf(tagPause));
    else DeselectGadgetItem(toolbarItemOf(tagPause));
    return 0;
}

int TApp::menStep()
{
    if (!board || tabBoards.empty()) return 0;
    board->updateDevices();
    DebugLog("Done one step");
    return 0;
}

int TApp::changeSkin(int skin)
{
    if (skin < 0 || skin >= TPics::skinsAvailable) {
        DebugLog("Unknown device picture style " + std::to_string(skin) + " ignored");
        return 0;
    }
    settings.currentSkin = skin;
    if (settings.iniKeySkin) settings.iniKeySkin->SetValue(std::to_string(skin));
    settings.Save();
    TPics::selectSkin(skin);
    for (int n = 0; n < 3; ++n) {
        mark(menuSkin[size_t(n)], n == skin);
        enableItem(menuSkin[size_t(n)], n != skin);
    }
    return 0;
}

// ---- colours ---------------------------------------------------------------------------

int TApp::changeBackgroundColor()
{
    changeBoardColor(
        settings, board && !tabBoards.empty() ? board.get() : nullptr, settings.iniKeyBGColor,
        {TBoardEngine::defaultBgColR, TBoardEngine::defaultBgColG, TBoardEngine::defaultBgColB},
        [](TBoardEngine& b, int& r, int& g, int& bl) { b.getBackgroundColor(r, g, bl); },
        [](TBoardEngine& b, int r, int g, int bl) { b.setBackgroundColor(r, g, bl); }, "Changed backgroundcolor to ");
    return 0;
}

int TApp::changeNetColor()
{
    changeBoardColor(
        settings, board && !tabBoards.empty() ? board.get() : nullptr, settings.iniKeyNetColor,
        {TBoardEngine::defaultNetColR, TBoardEngine::defaultNetColG, TBoardEngine::defaultNetColB},
        [](TBoardEngine& b, int& r, int& g, int& bl) { b.getNetColor(r, g, bl); },
        [](TBoardEngine& b, int r, int g, int bl) { b.setNetColor(r, g, bl); }, "Changed net-color to ");
    return 0;
}

int TApp::changeEnergyColor()
{
    changeBoardColor(
        settings, board && !tabBoards.empty() ? board.get() : nullptr, settings.iniKeyEnergyColor,
        {TBoardEngine::defaultEnColR, TBoardEngine::defaultEnColG, TBoardEngine::defaultEnColB},
        [](TBoardEngine& b, int& r, int& g, int& bl) { r = b.energyR, g = b.energyG, bl = b.energyB; },
        [](TBoardEngine& b, int r, int g, int bl) { b.energyR = r, b.energyG = g, b.energyB = bl; },
        "Changed energy color to ");
    return 0;
}

int TApp::changeUIColor()
{
    int r = settings.uiColR, g = settings.uiColG, b = settings.uiColB;
    if (!askColor(r, g, b)) return 0;
    settings.uiColR = r;
    settings.uiColG = g;
    settings.uiColB = b;
    storeColor(settings.iniKeyUIColor, r, g, b);
    settings.Save();
    DebugLog("Changed ui color to " + colorLog(r, g, b));
    return 0;
}

int TApp::menResetColors()
{
    TBoardEnginePtr target = board && !tabBoards.empty() ? board : nullptr;
    const bool temporary = !target;
    if (temporary) {
        // Only a source of the default colours: it takes no board number,
        // never records history and never reads or writes a body.
        const int nextId = BoardTempIdCounter;
        target = TBoardEngine::Create(NoScriptedTypes());
        BoardTempIdCounter = nextId;
    }
    target->_setDefaultColors();
    int r = 0, g = 0, b = 0;
    target->getBackgroundColor(r, g, b);
    storeColor(settings.iniKeyBGColor, r, g, b);
    target->getNetColor(r, g, b);
    storeColor(settings.iniKeyNetColor, r, g, b);
    storeColor(settings.iniKeyEnergyColor, target->energyR, target->energyG, target->energyB);
    if (temporary) target->Destroy();
    settings.uiColR = settings.uiColG = settings.uiColB = 255;
    storeColor(settings.iniKeyUIColor, 255, 255, 255);
    settings.Save();
    return 0;
}

// ---- pop-up menus ------------------------------------------------------------------------

TMenuItemPtr TApp::_popupWindowMenu(const TMenuItemPtr& popup, const TGadgetPtr& window, int x, int y)
{
    if (!popup || !window || window->Freed()) return nullptr;
    return PopupWindowMenu(window, popup, x, y);
}

namespace {
// One item per recorded step, newest first: "<number>. <action>", the menu
// tag and the number of steps to take attached. Entry i (oldest first) has
// the number first + i * direction.
TMenuItemPtr stepMenu(const std::vector<std::string>& captions, int tag, int first, int direction)
{
    TMenuItemPtr root = CreateMenu("popup", tagNone, nullptr);
    const int count = int(captions.size());
    for (int i = count - 1; i >= 0; --i) {
        const std::string text = LocalizeString("{{hist_" + captions[size_t(i)] + "}}");
        TMenuItemPtr item = CreateMenu(std::to_string(first + i * direction) + ". " + text, tag, root);
        item->extra = TTextObject::Create(std::to_string(count - i));
    }
    return root;
}
} // namespace

TMenuItemPtr menuOfUndos(const TBoardEngine* board)
{
    if (!board) return nullptr;
    return stepMenu(board->arrDoneChangesCap, tagUndoSteps, 1, 1);
}

TMenuItemPtr menuOfDos(const TBoardEngine* board)
{
    if (!board) return nullptr;
    const int n = int(board->arrDoneChangesCap.size());
    const int m = int(board->arrUndoneChangesCap.size());
    return stepMenu(board->arrUndoneChangesCap, tagRedoSteps, n + m, -1);
}

int TApp::showPopupMenuOfUndos(int x, int y)
{
    TMenuItemPtr popup = menuOfUndos(hostBoard().get());
    if (!popup) return 0;
    _popupWindowMenu(popup, Window, x, y);
    FlushKeys();
    return 0;
}

int TApp::showPopupMenuOfDos(int x, int y)
{
    TMenuItemPtr popup = menuOfDos(hostBoard().get());
    if (!popup) return 0;
    _popupWindowMenu(popup, Window, x, y);
    FlushKeys();
    return 0;
}

int TApp::undoStep(const TBoardEnginePtr& tab, int redo)
{
    if (!tab || tab != board || tabBoards.empty()) return 0;
    return performMenuAction(redo ? tagRedo : tagUndo, nullptr);
}
