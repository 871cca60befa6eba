// The application object: creation, start-up, main loop, switching tabs,
// resizing and teardown.
#include "app/App.h"
#include "app/SingleInstance.h"

#include "app/Language.h"
#include "circuit/ComPort.h"
#include "circuit/Draft.h"
#include "circuit/KeyTable.h"
#include "circuit/WirelessChannels.h"
#include "gui/Clipboard.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/DesktopIntegration.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/ImageFont.h"
#include "platform/Pixmap.h"
#include "platform/Stream.h"
#include "platform/UserRegistry.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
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
    SetModalHook([app] { app->dropRecordedInput(); });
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

namespace {

// The updater's report of a failed update (the switch and why) leaves the
// command line: it is no file to open. True when the remaining files went
// to a running copy, so that this one ends at once.
bool handOverToRunningCopy(TApp& app)
{
    std::vector<std::string>& args = app.commandLine;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == updateFailedSwitch) {
            app.updateCheck.updateFailure = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            break;
        }
    std::vector<std::string> paths;
    for (const auto& a : args)
        if (!a.empty()) paths.push_back(a);
    return HandOverToRunningCopy(app, paths);
}

// This copy's own undo-history folder; the log file: debug.txt (after
// copying the previous run's to _debug.txt) unless another running copy
// owns it. From here on the console follows the log, and notices are our
// own window.
void claimFolderAndLog(TApp& app)
{
    app.ownHistory.claim();
    if (TLog* log = CurrentLog()) log->claimFile(app.ownHistory.name());
    app.debugConsole.installLogHooks();
    app.notice.InstallDialogs();
}

// Settings, title, language and the resource folder.
void readSettingsAndLanguage(TApp& app)
{
    app.readIniFile();
    const TSettings& s = app.settings;
    if (TLog* log = CurrentLog()) log->debugOn = s.debugOn;
    SetRequestFolder(app.settings.lastFolder());
    SetAppTitle(TApp::version);
    app.languages = prepareLanguage(app.language, s.iniKeyLanguage ? s.iniKeyLanguage->value : "");
    if (app.languages.empty() || !app.language) StopWithoutLanguage();
    app.resourceDir = std::string(incbinPrefix) + "res";
}

// The splash window with its first status line; FONT comes with its picture.
void showSplash(TApp& app)
{
    app.splash.LoadPictures(app.resourceDir);
    app.FONT = TImageFont::Load(app.resourceDir + "/font.ttf", 10, 0);
    if (!app.FONT) DebugLog("Cannot load additional font!");
    SetPointer(POINTER_APPSTARTING);
    app.splash.Open();
    app._setWaitingText("");
    app._setWaitingText("{{ls_createNWG}}");
}

// The frame timer; while a menu or system dialog is open the current board is silent.
void startFrameTimer(TApp& app)
{
    const int target = app.settings.targetFPS;
    const int rate = std::max(target, 10);
    app.timer = CreateTimer(double(rate), app.Window);
    app.FPS = rate;
    if (target < 60) DebugLog("FPS are low (" + std::to_string(target) + ")");
    app.installIdleHook();
}

// The caption tool, the device chooser and the IC tool; types that ask for
// parameters when placed get their panels from here.
void createTools(TApp& app)
{
    app.captionTool = TCaptionTool::Create(app.Window, app.board);
    if (!app.captionTool) DebugLog("Cannot create caption tool!");
    InstallRequestFactories();
    app.draftTool = TDraftTool::Create(app.Window, &app, app.resourceDir);
    if (!app.draftTool) DebugLog("Cannot create draft tool!");
    app.icTool = TICTool::Create(app.Window, &app);
    if (!app.icTool) DebugLog("Cannot create icTool!");
}

// Pictures, menus, the device catalogue and the boards of copies that
// crashed. The drawn text widgets use the system clipboard.
void loadCatalogue(TApp& app)
{
    TClipboard::SetBackend(ClipboardText, SetClipboardText);
    app._setWaitingText("{{ls_loadPics}}");
    app.loadPictures();
    app._setWaitingText("{{ls_createMenu}}");
    app.generateMenu(app.languages);
    app._setWaitingText("{{ls_createDrafts}}");
    app.generateDraftElements();
    app.lookForLoosenFiles();
    app.updateToolbarSelection();
    SetPointer(POINTER_DEFAULT);
}

// Language and terms at the first start; the language takes effect and the
// tool windows' translucency is applied as set (not toggled).
void settleLanguage(TApp& app)
{
    const bool first = app.settings.firstStart;
    if (first) {
        app._setWaitingText("");
        app.language = askForStartLanguage(app.language, app.splash.window, app.languages);
    }
    app.changeLanguage(app.language);
    if (first) askForAgreement(app.splash.window, true);
    app.menUseAlpha(0);
}

// The splash goes; the main window comes up, maximised when it was.
void showMainWindow(TApp& app)
{
    app.splash.Close();
    TSettings& s = app.settings;
    if (s.iniKeyWinState && s.iniKeyWinState->value == "maximized") {
        app.windowState = 1;
        if (app.Window) app.Window->Maximize();
        app.OnResize();
    } else {
        app.windowState = 0;
        // Placed again now that the menu bar holds its menus: the stored size
        // is the client area's, and the bar took its height when it was empty.
        if (app.Window) app.Window->SetShape(app.windowX, app.windowY, app.windowWidth, app.windowHeight);
    }
    s.windowState = app.windowState;
    if (app.Window) app.Window->Show();
}

} // namespace

namespace {
// Writes the file types, desktop entry and icons for the current user
// when missing or different (platform/DesktopIntegration.h); 1 on success.
int registerFileTypes()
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

// The tool items' global hot keys (bound once, as hot keys only).
void registerHotKeys()
{
    for (const auto& t : appToolList) SetHotKeyEvent(t.hotKey, 0, TEvent::Create(EVENT_MENUACTION, nullptr, t.tag));
}

// Sets the main window's icon from the embedded program icon.
void setWindowIcon(const TGadgetPtr& window, const std::string& resourceDir)
{
    if (!window) return;
    auto icon = LoadPixmapPNG(resourceDir + "/icons/quorvex-64.png");
    if (!icon || icon->format != PF_RGBA8888) {
        DebugLog("Could not set window icon!");
        return;
    }
    window->SetIcon(icon->pixels.data(), icon->width, icon->height);
}
} // namespace

int TApp::generate()
{
    const int64_t started = MilliSecs();
    if (handOverToRunningCopy(*this)) {
        valid = 0;
        handedOver = 1;
        return 0;
    }
    claimFolderAndLog(*this);
    registerFileTypes();
    readSettingsAndLanguage(*this);
    // The update check (nothing is shown unless the server has a newer
    // build); not right after a failed update, which is reported instead.
    if (updateCheck.updateFailure.empty()) askForNewVersion(1);
    showSplash(*this);
    generateWindow();
    generateLoadingWindow();
    generateToolbar();
    prepareGraphics();
    startFrameTimer(*this);
    createTools(*this);
    loadCatalogue(*this);
    settleLanguage(*this);
    showMainWindow(*this);
    // The emit hook, then the tool hot keys.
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

int TApp::generateWindow()
{
    Window = CreateWindow("", 0, 0, 800, 600, nullptr,
                          WINDOW_TITLEBAR | WINDOW_RESIZABLE | WINDOW_MENU | WINDOW_ACCEPTFILES | WINDOW_HIDDEN |
                              WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!Window) {
        DebugLog("Cannot create application window!");
        return 0;
    }
    setWindowIcon(Window, resourceDir);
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
    if (Window) busy.Create(Window);
    return 0;
}

int TApp::prepareGraphics()
{
    if (!Window) return 0;
    if (canvas) {
        canvas->Free();
        canvas = nullptr;
        canvasBuffer.Drop();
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
        item.tooltip = item.text.empty() ? "" : LocalizePlain(item.text);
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
    int netR = board->netR, netG = board->netG, netB = board->netB;
    applyColor(settings.iniKeyNetColor, netR, netG, netB);
    board->setNetColor(netR, netG, netB);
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

int TApp::_setWaitingText(const std::string& text)
{
    splash.SetText(text);
    return 0;
}

int TApp::Notify(const std::string& text, int kind)
{
    FlushKeys();
    return notice.Show((Window && !Window->Freed()) ? Window : nullptr, text, kind);
}

int TApp::_redrawNotifyCanvas(const TGadgetPtr& target, const std::string& text, int kind)
{
    return notice.Redraw(target, text, kind);
}

std::vector<std::string> TApp::getHintText()
{
    if (!board || tabBoards.empty()) return {""};
    // The status of an IC circuit being read stands in the hint's place.
    if (icRead) return {icRead->statusText()};
    for (const TBuildingTab& b : icBuildTabs)
        if (b.tab.lock() == board && board->icBuildsPending())
            return {TICCircuitRead::StatusText(board->icBuildTitle(), board->icBuildProgress())};
    return THints::Lines(*board);
}

int TApp::drawHint(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t since)
{
    hints.Draw(lines, x, y, w, h, since);
    return 0;
}

int TApp::getHintSize(const std::vector<std::string>& lines, int maxWidth, int, int& width, int& height)
{
    THints::Size(lines, maxWidth, width, height);
    return 0;
}

int TApp::drawHintPopup(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t start, int64_t now)
{
    THints::DrawPopup(lines, x, y, w, h, start, now);
    return 0;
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
        SetModalHook(nullptr);
        if (timer) StopTimer(timer);
        for (const auto& t : appToolList) RemoveHotKey(t.hotKey, 0);
        debugConsole.removeLogHooks();
        hideDebugConsole();
        notice.RemoveDialogs();
        infoWindows.close();
        splash.Close();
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
        ownHistory.release();
        SetKeyTable(nullptr);
        canvasBuffer.Release();
    }
    delete this;
}
