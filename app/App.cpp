// The application object: creation, start-up, main loop, switching tabs,
// resizing and teardown.
#include "app/App.h"
#include "app/SingleInstance.h"

#include "app/Language.h"
#include "circuit/ComPort.h"
#include "circuit/Draft.h"
#include "circuit/KeyTable.h"
#include "circuit/LuaDraft.h"
#include "circuit/WirelessChannels.h"
#include "gui/Clipboard.h"
#include "gui/PolledInput.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/DesktopIntegration.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/Stream.h"
#include "platform/UserRegistry.h"
#include "platform/qt/Gui.h"
#include "tools/CaptionTool.h"
#include "tools/ICTool.h"
#include "tools/RequestFactory.h"
#include "tools/TextBoardEngine.h"

#include "update/UpdateServer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

TApp* currentApp = nullptr;

TApp::TApp() { registerLiveApp(this); }

TApp::~TApp()
{
    unregisterLiveApp(this);
    if (currentApp == this) currentApp = nullptr;
}

TApp* TApp::CreateBare()
{
    auto* app = new TApp();
    currentApp = app;
    SetKeyTable(&app->keyVar_down);
    return app;
}

TApp* TApp::Create(const std::vector<std::string>& args)
{
    TApp* app = CreateBare();
    app->commandLine = args;
    app->generate();
    return app;
}

int TApp::readIniFile()
{
    settings.readIniFile("cfg.ini");
    if (!settings.iniSettings) DebugLog("Cannot create ini file!");
    TComm::setPrimaryPort(settings.defaultComPort);
    return 0;
}

int TApp::generate()
{
    // 1.-2. Start time; the single instance. The updater's report of a
    // failed update is no file to open.
    const int64_t started = MilliSecs();
    for (size_t i = 0; i + 1 < commandLine.size(); ++i)
        if (commandLine[i] == updateFailedSwitch) {
            updateCheck.updateFailure = commandLine[i + 1];
            commandLine.erase(commandLine.begin() + long(i), commandLine.begin() + long(i) + 2);
            break;
        }
    std::vector<std::string> paths;
    for (const auto& a : commandLine)
        if (!a.empty()) paths.push_back(a);
    if (HandOverToRunningCopy(*this, paths)) {
        valid = 0;
        handedOver = 1;
        return 0;
    }

    // 3. This copy's own undo-history folder; the log file: debug.txt (after
    // copying the previous run's to _debug.txt) unless another running copy
    // owns it.
    claimHistoryFolder();
    if (TLog* log = CurrentLog())
        log->claimFile(ownHistory ? ownHistory->Name() : "");
    // From here on the console follows the log, and notices are our own window.
    debugConsole.installLogHooks();
    installNoticeDialogs();
    // 4. The file types, the desktop entry and the icons for this user.
    registerFileTypes();
    // 5.-8. Settings, title, language, resources.
    readIniFile();
    if (TLog* log = CurrentLog()) log->debugOn = settings.debugOn;
    SetRequestFolder(lastFolder());
    SetAppTitle(version);
    languages = prepareLanguage(language, settings.iniKeyLanguage ? settings.iniKeyLanguage->value : "");
    if (languages.empty() || !language) StopWithoutLanguage();
    resourceDir = std::string(incbinPrefix) + "res";
    // 9. The update check (nothing is shown unless the server has a newer
    // build); not right after a failed update, which is reported instead.
    if (updateCheck.updateFailure.empty()) askForNewVersion(1);

    // 10. Splash.
    loadSplashPictures();
    SetPointer(POINTER_APPSTARTING);
    const int sw = splashImage ? std::max(splashImage->width, 1) : 1;
    const int sh = splashImage ? std::max(splashImage->height, 1) : 1;
    splashWindow = CreateWindow("", 0, 0, sw, sh, nullptr, WINDOW_TOOL | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!splashWindow) DebugLog("Cannot create logo window!");
    else {
        splashCanvas = CreateCanvas(0, 0, sw, sh, splashWindow);
        if (!splashCanvas) DebugLog("Cannot create logo panel!");
        splashWindow->Show();
        splashWindow->Activate();
    }
    _setWaitingText("");
    _setWaitingText("{{ls_createNWG}}");

    // 11.-13. Windows, toolbar, canvas.
    generateWindow();
    generateLoadingWindow();
    generateToolbar();
    prepareGraphics();

    // 14. Frame timer.
    const int rate = std::max(settings.targetFPS, 10);
    timer = CreateTimer(double(rate), Window);
    FPS = rate;
    if (settings.targetFPS < 60) DebugLog("FPS are low (" + std::to_string(settings.targetFPS) + ")");
    // 15. While a menu or system dialog is open the current board is silent.
    installIdleHook();
    // 16. FONT was loaded with the splash pictures.
    // 17. The tools.
    captionTool = TCaptionTool::Create(Window, board);
    if (!captionTool) DebugLog("Cannot create caption tool!");
    // Types that ask for parameters when placed get their panels from here.
    InstallRequestFactories();
    draftTool = TDraftTool::Create(Window, this, resourceDir);
    if (!draftTool) DebugLog("Cannot create draft tool!");
    icTool = TICTool::Create(Window, this);
    if (!icTool) DebugLog("Cannot create icTool!");

    // 18.-20. Pictures, menus, the device catalogue. The drawn text widgets
    // use the system clipboard.
    TClipboard::SetBackend(ClipboardText, SetClipboardText);
    _setWaitingText("{{ls_loadPics}}");
    loadPictures();
    _setWaitingText("{{ls_createMenu}}");
    generateMenu(languages);
    _setWaitingText("{{ls_createDrafts}}");
    generateDraftElements();
    // 21. Boards of copies that crashed.
    lookForLoosenFiles();
    updateToolbarSelection();
    SetPointer(POINTER_DEFAULT);

    // 23.-25. Language and terms at the first start.
    if (settings.firstStart) {
        _setWaitingText("");
        language = askForStartLanguage(language, splashWindow, languages);
    }
    changeLanguage(language);
    if (settings.firstStart) askForAgreement(splashWindow, true);
    // 26. The tool windows' translucency as set (not toggled).
    menUseAlpha(0);

    // 27.-29. Splash away, main window up.
    if (splashWindow) splashWindow->Free();
    splashWindow = nullptr;
    splashCanvas = nullptr;
    if (settings.iniKeyWinState && settings.iniKeyWinState->value == "maximized") {
        windowState = 1;
        if (Window) Window->Maximize();
        OnResize();
    } else {
        windowState = 0;
    }
    settings.windowState = windowState;
    if (Window) Window->Show();
    // 30.-31. The emit hook, then the tool hot keys.
    hookId = AddHook(&TApp::HookFunc, this);
    registerHotKeys();
    DebugLog("Started within " + std::to_string(MilliSecs() - started) + " ms");
    startMS = MilliSecs();
    return 0;
}

void TApp::installIdleHook()
{
    SetIdleHook([this] { onMenu(this); });
}

int TApp::registerFileTypes()
{
    desktop::TRegistration done;
    const int ok = desktop::RegisterFileTypes(desktop::UserDataHome(), desktop::UserConfigHome(),
                                              desktop::RunningProgramPath(),
                                              desktop::BundledIcons(std::string(incbinPrefix) + "res"), &done);
    if (ok && done.written > 0) desktop::RefreshDesktopCaches(desktop::UserDataHome());
    // The same associations in the program's own store, for our other programs.
    TUserRegistry store;
    const std::string program = desktop::RunningProgramPath();
    const struct {
        const char *extension, *name;
        int icon;
    } types[] = {{".qvx2", "quorvex", 1}, {".ic", "quorvexIC", 2}};
    auto put = [&store](const std::string& key, const std::string& value) {
        if (store.RegRead(key, "", "\n") == value) return;
        if (store.RegKeyCreate(key)) store.RegWrite(key, "", value);
    };
    for (const auto& t : types) {
        const std::string cls = t.name;
        put(t.extension, cls);
        put(cls + "\\DefaultIcon", program + "," + std::to_string(t.icon));
        put(cls + "\\shell\\open\\command", desktop::ExecQuoted(program) + " %f");
    }
    if (ok && (done.written > 0 || done.defaultsSet > 0))
        DebugLog("Registered file types (" + std::to_string(done.written) + " files, " +
                 std::to_string(done.defaultsSet) + " default handlers)");
    return ok;
}

int TApp::generateWindow()
{
    Window = CreateWindow("", 0, 0, 800, 600, nullptr,
                          WINDOW_TITLEBAR | WINDOW_RESIZABLE | WINDOW_MENU | WINDOW_ACCEPTFILES | WINDOW_HIDDEN |
                              WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!Window) {
        DebugLog("Cannot create application window!");
        return 0;
    }
    setWindowIcon();
    windowX = TSettings::WindowValue(settings.iniKeyWinX, Window->X());
    windowY = TSettings::WindowValue(settings.iniKeyWinY, Window->Y());
    windowWidth = TSettings::WindowValue(settings.iniKeyWinWidth, Window->ClientWidth());
    windowHeight = TSettings::WindowValue(settings.iniKeyWinHeight, Window->ClientHeight());
    Window->SetShape(windowX, windowY, windowWidth, windowHeight);
    Window->SetMinSize(620, 500);
    // Until the first sample this is the placement to keep: a window that
    // starts maximised and stays so has no restored placement of its own.
    settings.windowX = windowX;
    settings.windowY = windowY;
    settings.windowWidth = windowWidth;
    settings.windowHeight = windowHeight;
    return 0;
}

int TApp::generateLoadingWindow()
{
    if (!Window) return 0;
    loadingWindow = CreateWindow("", 0, 0, 200, 30, Window,
                                 WINDOW_TITLEBAR | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!loadingWindow) {
        DebugLog("Cannot create loading window!");
        return 0;
    }
    loadingGadget = CreateProgBar(0, 0, 200, 30, loadingWindow);
    if (!loadingGadget) DebugLog("Cannot create loading gadget!");
    return 0;
}

int TApp::prepareGraphics()
{
    if (!Window) return 0;
    if (canvas) {
        canvas->Free();
        canvas = nullptr;
        graphics = nullptr;
        DebugLog("Have to clean up old graphics context");
    }
    canvas = CreateCanvas(0, 0, Window->ClientWidth(), Window->ClientHeight(), Window);
    if (!canvas) {
        DebugLog("Cannot create canvas!");
        return 0;
    }
    canvas->SetLayout(LAYOUT_ALL);
    lastWidth = Window->ClientWidth();
    lastHeight = Window->ClientHeight();
    canvas->Activate();
    return 0;
}

void TApp::changeLanguage(const TLanguagePtr& lang)
{
    if (!lang) return;
    language = lang;
    changeLanguageCore(lang, &settings, Window != nullptr, langMenus);
    if (!Window) return;
    Window->UpdateWindowMenu();
    if (captionTool) captionTool->updateForLanguage();
    if (icTool) icTool->updateForLanguage();
    if (draftTool) draftTool->updateForLanguage();
    updateWindowTitle();
    updateImportMenuTexts();
    for (auto& item : toolbarItems) {
        std::string tip = LocalizeString(item.text);
        tip.erase(std::remove(tip.begin(), tip.end(), '&'), tip.end());
        item.tooltip = item.text.empty() ? "" : tip;
    }
}

int TApp::run()
{
    updateCheck.reportFailedUpdate();
    for (const auto& path : commandLine)
        if (!path.empty()) menOpen(path);
    if (canvas) canvas->Activate();
    while (valid == 1) {
        TEventPtr event = WaitEvent();
        if (!event) break;   // no toolkit pump: nothing can ever arrive
        OnEvent(event);
    }
    return 0;
}

TBoardEnginePtr TApp::generateNewBoard()
{
    TBoardEnginePtr b =
        TBoardEngine::Create(LuaScriptedTypes(), &TApp::_editCap, this, &TApp::_addIC, this, &TApp::_changedFunc, this,
                             &TApp::_setUndoRedo, this, &TApp::_addLua, this);
    if (b) b->modeWire_rect = 1;
    return b;
}

TBoardEnginePtr TApp::generateNewTextBoard()
{
    auto b = TTextBoardEngine::CreateTextBoard();
    if (!b) return nullptr;
    b->app = this;
    b->generate(&TApp::_editCap, this, &TApp::_addIC, this, &TApp::_changedFunc, this, &TApp::_setUndoRedo, this,
                &TApp::_addLua, this);
    return b;
}

int TApp::addNewBoard(TBoardEnginePtr b, int selectDefault)
{
    if (!b) b = generateNewBoard();
    if (!b) return 0;
    const int index = _addTab(b, "", 0, 0, 1.0f, 1.0f);
    setNewBoard(index, selectDefault, 1);
    return 0;
}

int TApp::_saveBoardInfo()
{
    if (currentTab < 0 || currentTab >= tabCount()) return 0;
    tabXMove[size_t(currentTab)] = xMove;
    tabYMove[size_t(currentTab)] = yMove;
    tabXScale[size_t(currentTab)] = xScale;
    tabYScale[size_t(currentTab)] = yScale;
    return 0;
}

namespace {
bool keyTrue(const TINIKeyPtr& key)
{
    return TSettings::IsTrue(key);
}
// Applies a colour key to the board, or writes the board's colour into a key
// that holds no colour.
void applyColor(const TINIKeyPtr& key, int& r, int& g, int& b)
{
    if (!key) return;
    int kr = 0, kg = 0, kb = 0;
    if (TSettings::ParseColor(key->value, kr, kg, kb)) {
        r = kr;
        g = kg;
        b = kb;
    } else {
        key->value = std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
    }
}
} // namespace

int TApp::setNewBoard(int index, int selectDefault, int saveOld)
{
    if (index < 0 || index >= tabCount()) return 0;
    if (saveOld && currentTab >= 0 && currentTab < tabCount() && tabBoards[size_t(currentTab)]) {
        _saveBoardInfo();
        tabBoards[size_t(currentTab)]->muteDevices();
    }
    // The caption tool edits a caption of the board that was current.
    if (captionTool && captionTool->isOpen() && tabBoards[size_t(index)] != board) captionTool->Close();
    // Keys and clicks so far belong to the tab that was current.
    if (tabBoards[size_t(index)] != board) DropPendingInput();
    currentTab = index;
    board = tabBoards[size_t(index)];
    xMove = tabXMove[size_t(index)];
    yMove = tabYMove[size_t(index)];
    xScale = tabXScale[size_t(index)];
    yScale = tabYScale[size_t(index)];
    if (!board) return 0;
    board->updateChange();
    board->bNetOn = keyTrue(settings.iniKeyShowNet) ? 1 : 0;
    board->bGridOn = keyTrue(settings.iniKeyShowGrid) ? 1 : 0;
    board->bBorderOn = keyTrue(settings.iniKeyShowBorder) ? 1 : 0;
    if (menuShowNet) board->bNetOn ? menuShowNet->Check() : menuShowNet->Uncheck();
    if (menuShowNetDots) board->bGridOn ? menuShowNetDots->Check() : menuShowNetDots->Uncheck();
    if (menuShowScreenBorder) board->bBorderOn ? menuShowScreenBorder->Check() : menuShowScreenBorder->Uncheck();
    if (board->bNetOn) SelectGadgetItem(toolbarItemOf(tagShowNet));
    else DeselectGadgetItem(toolbarItemOf(tagShowNet));
    if (board->bGridOn) SelectGadgetItem(toolbarItemOf(tagShowNetDots));
    else DeselectGadgetItem(toolbarItemOf(tagShowNetDots));
    menPause(0);
    applyColor(settings.iniKeyBGColor, board->backgroundR, board->backgroundG, board->backgroundB);
    applyColor(settings.iniKeyNetColor, board->netR, board->netG, board->netB);
    applyColor(settings.iniKeyEnergyColor, board->energyR, board->energyG, board->energyB);
    board->setSimulationSpeed(settings.simSpeed);
    board->setSimulationInfTimer(settings.infTimer);
    if (selectDefault) selectMode(toolDefault, nullptr, "");
    updateWindowTitle();
    // The ICs and scripts this board carries that are not installed: counted only.
    addDrafts(board->descList, board->luaList, 0, 0, 0, importICCount, importLuaCount);
    updateImportMenuTexts();
    updateToolbarSelection();
    if (Window) Window->UpdateWindowMenu();
    return 0;
}

int TApp::OnResize()
{
    if (!Window) return 0;
    const int w = Window->ClientWidth(), h = Window->ClientHeight();
    const int dx = (w - lastWidth) / 2, dy = (h - lastHeight) / 2;
    if (dx != 0 || dy != 0) {
        xMove += float(dx);
        yMove += float(dy);
        for (int i = 0; i < tabCount(); ++i) {
            if (i == currentTab) continue;
            tabXMove[size_t(i)] += float(dx);
            tabYMove[size_t(i)] += float(dy);
        }
    }
    lastWidth = w;
    lastHeight = h;
    return 0;
}

int TApp::startDraftSelector()
{
    if (!board || tabBoards.empty() || !draftTool) return 0;
    if (draftTool->Active()) {
        draftTool->Close();
    } else {
        selectMode(toolDevice, nullptr, "");
        draftTool->run();
    }
    return 0;
}

void TApp::clientSize(int& w, int& h) const
{
    if (Window && !Window->Freed()) {
        w = Window->ClientWidth();
        h = Window->ClientHeight();
    } else {
        w = lastWidth;
        h = lastHeight;
    }
}

void TApp::showOnGadget(const TGadgetPtr& gadget, const uint8_t* rgba, int w, int h, int stride)
{
    if (gadget && !gadget->Freed()) gadget->Flip(rgba, w, h, stride);
}

void TApp::setCanvasPointer(int shape)
{
    if (canvas && !canvas->Freed()) canvas->SetPointer(shape);
}

void TApp::setCanvasTooltip(const std::string& text)
{
    if (canvas && !canvas->Freed()) canvas->SetTooltip(text);
}

void TApp::Destroy()
{
    if (!torndown) {
        torndown = 1;
        // The wireless network and the serial port close; then the tools.
        TWireless::closeNetwork();
        TComm::Deinit();
        if (draftTool) draftTool->Destroy();
        draftTool = nullptr;
        if (icTool) icTool->Destroy();
        icTool = nullptr;
        if (captionTool) captionTool->Destroy();
        captionTool = nullptr;
        if (hookId >= 0) RemoveHook(hookId);
        hookId = -1;
        SetIdleHook(nullptr);
        if (timer) StopTimer(timer);
        for (const auto& t : appToolList) RemoveHotKey(t.hotKey, 0);
        debugConsole.removeLogHooks();
        hideDebugConsole();
        removeNoticeDialogs();
        infoWindows.close();
        if (splashWindow) splashWindow->Free();
        if (Window) Window->Free();
        // Each board is shut down once: the tabs still open, then the current
        // board when no tab holds it any more.
        for (auto& b : tabBoards)
            if (b) b->Destroy();
        if (board && getBoardIdx(board.get()) < 0) board->Destroy();
        tabBoards.clear();
        tabFileNames.clear();
        tabXMove.clear();
        tabYMove.clear();
        tabXScale.clear();
        tabYScale.clear();
        board = nullptr;
        instanceStream = nullptr;
        ReleaseSingleInstance();
        releaseHistoryFolder();
        SetKeyTable(nullptr);
        releaseGraphics();
    }
    delete this;
}

int TApp::claimHistoryFolder()
{
    if (ownHistory) return 1;
    ownHistory = THistoryFolder::Claim(TBoardEngine::getHistoryRoot());
    if (!ownHistory) return 0;
    TBoardEngine::historySubfolder = ownHistory->Name();
    // A start that ends through exit() (the terms declined) still gives its
    // folder up.
    static const int releasedAtExit = std::atexit(+[] {
        if (currentApp) currentApp->releaseHistoryFolder();
    });
    (void)releasedAtExit;
    return 1;
}

void TApp::releaseHistoryFolder()
{
    if (!ownHistory) return;
    TBoardEngine::historySubfolder.clear();
    ownHistory.reset();
}

void OpenInShell(const std::string& target)
{
    if (!OpenURL(target)) DebugLog("Cannot open '" + target + "'");
}
