// The application object: the main window with its menus, toolbar, tab strip
// and canvas, the open boards (one per tab) with their views, the input state
// the dispatcher keeps, the settings, and the commands every menu item,
// toolbar button and hot key ends in. There is one, held in currentApp.
//
// app/README.md says which file of this folder defines which part of TApp.
#pragma once
#include "app/AppInput.h"
#include "app/AppPartHost.h"
#include "app/AppTool.h"
#include "app/BusyWindow.h"
#include "app/Hints.h"
#include "app/ICCircuitRead.h"
#include "app/HistoryClaim.h"
#include "app/ICFolderScan.h"
#include "app/MenuTags.h"
#include "app/Notice.h"
#include "app/Settings.h"
#include "app/Splash.h"
#include "app/StartPanel.h"
#include "app/ToolbarItems.h"
#include "circuit/BoardEngine.h"
#include "circuit/KeyTable.h"
#include "platform/Events.h"
#include "platform/Localization.h"
#include "platform/qt/CanvasBuffer.h"
#include "tools/ScriptHost.h"
#include "tools/ToolHost.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TICDescription;
class TLuaDraft;
class TDevice;
class TDraft;
class TDraftTool;
class TICTool;
class TCaptionTool;
class TApp;
// The GUI toolkit (platform/qt/Gui.h) and the drawing layer
// (platform/Graphics.h) are included by the source files that use them; this
// header only names their types, so that it goes with either.
class TGadget;
class TMenuItem;
class TIconStrip;
class TImageFont;
class TImage;
using TImagePtr = std::shared_ptr<TImage>;
using TGadgetPtr = std::shared_ptr<TGadget>;
using TMenuItemPtr = std::shared_ptr<TMenuItem>;
using TIconStripPtr = std::shared_ptr<TIconStrip>;
using TImageFontPtr = std::shared_ptr<TImageFont>;
using TLanguageList = std::vector<TLanguagePtr>;

// The one application object (set by TApp::Create before start-up runs).
extern TApp* currentApp;
// Every application object is on this list while it lives, so that the board
// callbacks can tell a context pointer that is one (BoardCallbacks.cpp).
void registerLiveApp(TApp* app);
void unregisterLiveApp(const TApp* app);

class TApp : public TToolHost, public TScriptHost, public TAppInput, public TAppICRead {
public:
    static constexpr const char* version = "quorvex";
    static constexpr int mouseButtonAction = 0, mouseButtonMenu = 1, mouseButtonMove = 2;
    // Height of the tab strip.
    static constexpr int tabStripHeight = 21;

    // ---- creation, start-up, loop, teardown (App.cpp) -------------------------

    // Allocates the application with its initial values, stores it in
    // currentApp and runs generate. args: the command-line arguments after the
    // program path (files to open).
    static TApp* Create(const std::vector<std::string>& args = {});
    // An application with its initial values and nothing started (tests build
    // what they need of it); currentApp is set to it.
    static TApp* CreateBare();
    // Tears down (once; a second call does nothing) and frees the object.
    void Destroy();
    ~TApp();

    int generate();
    int run();
    int generateWindow();
    // The busy window (busy) as a child of the main window.
    int generateLoadingWindow();
    int prepareGraphics();
    // The splash window's status line (splash).
    int _setWaitingText(const std::string& text);
    // Loads the picture registry and selects the device picture style (AppFrame.cpp).
    int loadPictures();
    int readIniFile();
    void changeLanguage(const TLanguagePtr& language);

    TBoardEnginePtr generateNewBoard();
    // A new script board (tools/TextBoardEngine.h) that reports to this
    // application, with the five callbacks of generateNewBoard.
    TBoardEnginePtr generateNewTextBoard();
    int addNewBoard(TBoardEnginePtr board, int selectDefault);
    int setNewBoard(int index, int selectDefault, int saveOld);
    int _saveBoardInfo();
    int OnResize();
    int startDraftSelector();

    // ---- dispatch (AppDispatch.cpp) --------------------------------------------

    int OnEvent(const TEventPtr& event) override;
    // The menu-action table (tag, chosen item or null).
    int performMenuAction(int tag, const TMenuItemPtr& item);
    // The toolbar's item click or drop-down (data: item index or drop-down code).
    int performToolbarAction(const TEventPtr& event);
    static TEventPtr HookFunc(int hookId, const TEventPtr& event, void* context);
    static void onMenu(void* object);
    // Installs onMenu as the idle hook, which the menus and system dialogs
    // run while they are open.
    void installIdleHook();
    // The modal hook (platform/Events.h): a modal loop opens, and the input
    // recorded so far either opened it or goes to it. The buttons count as
    // up with no press or release left to act on, the keys as released, and
    // nothing pressed waits for its release any more (a tab's close button, a
    // dragged tab, a toolbar item, the view being panned).
    int dropRecordedInput();
    static bool inField(float x, float y, float left, float top, float width, float height);
    static bool gadgetEnabled(const TGadgetPtr& gadget);

    // ---- frame (AppFrame.cpp) -------------------------------------------------

    int redrawCanvas(int draw, int flip) override;
    // Before a command runs: the current board takes, in frames that are not
    // drawn, the polled input still waiting, so that a command acts after the
    // keys and characters that came before it. Nothing while a board's frame
    // runs (that frame takes its input itself).
    int catchUpInput();
    int updateNavigation(int inCanvas, int dx, int dy, int wheel);
    int Scale(float factorX, float factorY);
    int jumpToDevices();
    int FlushKeys();
    // The board area of the current layout (board drawing and hit tests).
    void boardArea(int& boardTop, int& width, int& height) const;

    // The GUI side of a frame (App.cpp): the main window's client size, the
    // canvas's pointer and tooltip.
    void clientSize(int& w, int& h) const;
    void setCanvasPointer(int shape);
    void setCanvasTooltip(const std::string& text);

    // ---- tabs and title (AppTabs.cpp) -------------------------------------------

    int _addTab(const TBoardEnginePtr& board, const std::string& fileName, float xMove, float yMove, float xScale,
                float yScale);
    int _removeTab(int index);
    int _moveTab(int from, int to);
    int getBoardIdx(const TBoardEngine* board) const;
    int showPopupMenuOfTab(int index);
    int updateWindowTitle();
    int tabCount() const { return int(tabBoards.size()); }

    // ---- menu bar (AppMenus.cpp) --------------------------------------------------

    int generateMenu(const TLanguageList& languages);
    // Gives the Board menu's import items their counts (importICCount,
    // importLuaCount) in the current language; each is enabled only with a
    // count of at least 1.
    int updateImportMenuTexts();
    // Gives a menu item a frame of the file-type icons (0 circuit board,
    // 1 script), loaded from resourceDir on first use; nothing when they
    // cannot be read.
    void setFileTypeIcon(const TMenuItemPtr& item, int frame);

    // ---- toolbar (Toolbar.cpp) ----------------------------------------------------

    int generateToolbar();
    // The toolbar's height above the board area: the height of its background
    // picture while it is shown, 0 without a toolbar gadget.
    int getToolbarHeight();
    // Hit test, tooltip, clicks (queued as gadget actions of the toolbar with
    // the item index or the drop-down code as data and the pop-up position in
    // window client coordinates) and dragging the window by the toolbar.
    int UpdateToolbar();
    int DrawToolbar();
    // Enables and disables toolbar items and menu entries for the current tab
    // (clears board when no tab is open) and has the start panel rebuilt.
    int updateToolbarSelection();
    // Shows the item (index into toolbarItems) as selected or not.
    int SelectGadgetItem(int item);
    int DeselectGadgetItem(int item);
    // Enables or disables a toolbar item.
    void enableToolbarItem(int item, bool on);

    // ---- start panel (StartPanel.cpp; the panel itself: startPanel) --------------------

    // Builds the panel's links anew (the recent files included).
    int rebuildStarttool();
    // Draws the start panel into the area (x, y, w, h).
    int drawStarttool(int x, int y, int w, int h);
    // Hover and clicks of the start panel; pointer receives the hand over a
    // link. A clicked link's action waits until the frame has been drawn.
    int updateStarttool(int x, int y, int w, int h, int& pointer);

    // ---- hints (App.cpp; drawn by hints) -------------------------------------------------

    // The hint lines for the current board's mode and state; one empty line
    // when there is none.
    std::vector<std::string> getHintText();
    // Draws the hint box at the bottom-left corner of the area; since = the
    // time the text last changed (-1: no flashing).
    int drawHint(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t since);
    int getHintSize(const std::vector<std::string>& lines, int maxWidth, int unused, int& width, int& height);
    int drawHintPopup(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t start, int64_t now);

    // ---- file commands and recent files (defined in FileCommands.cpp) ----------

    int menNew();
    int menNewLua();
    int menOpen(const std::string& path);
    int _openLuaOrICFile(const std::string& path);
    // source: the board to open a copy of; null for the board desc carries
    // (built first when it was deferred).
    int menOpenBoard(const TBoardEnginePtr& source, const std::shared_ptr<TICDescription>& desc);
    int menSave(const std::string& path) override;
    int menSaveAs(const std::string& path);
    int menClose(int updateToolbar);
    int cmdClose();
    // The program was asked from outside to end (SIGTERM, SIGHUP; read from
    // the flag at the next event): like Exit without questions. Unsaved tabs
    // keep their snapshots, with their state as it is, for recovery; the
    // others' snapshots go; the settings are written and the main loop ends.
    int endOnSignal(int signal);
    int addDrafts(const std::vector<std::shared_ptr<TICDescription>>& descList,
                  const std::vector<std::shared_ptr<TLuaDraft>>& luaList, int ask, int importICs, int importScripts,
                  int& icCount, int& luaCount);
    int addLastOpenedFile(const std::string& path);
    std::vector<std::string> _getLastOpenedFiles();
    int _clearLastOpenedMenu();
    int showPopupMenuOfNewFile(int x, int y);
    int showPopupMenuOfLastFiles(int x, int y);
    int showPopupMenuOfLastDrafts(int x, int y);
    std::string getLastSavepath();
    int setLastSavepath(const std::string& path);

    // ---- single instance and busy window (defined in SingleInstance.cpp) -------

    int otherInstanceAvailable();
    int sendToOtherInstance(const std::string& message);
    int lookForOtherInstance(int reset);
    int performInstanceComand(const std::string& text);
    int setLoadingWindow(int show);

    // ---- mode, view and simulation commands (AppModes.cpp) -----------------------

    // Selects the tool (TAppTool) on every tab; mode is a tool number, not a board mode.
    int selectMode(int mode, const std::shared_ptr<TDraft>& draft = nullptr,
                   const std::string& creationInfo = "") override;
    // What the tools see of the application (tools/ToolHost.h).
    TBoardEnginePtr hostBoard() override { return tabBoards.empty() ? nullptr : board; }
    TGadgetPtr hostWindow() override { return Window; }
    TGadgetPtr hostCanvas() override { return canvas; }
    int hostRunning() override { return valid == 1; }
    // The IC tool's saved ICs (_addUDIC, not carried) and the busy window.
    std::shared_ptr<TDraft> registerUserIC(const std::shared_ptr<TICDescription>& desc) override;
    void showBusy(int show) override { setLoadingWindow(show); }
    int menUseAlpha(int toggle);
    int menShowToolbar();
    int menResetColors();
    int menPause(int toggle);
    int menStep();
    int changeSkin(int skin);
    int changeShowNet();
    int changeShowNetDots();
    int changeShowScreenborder();
    int changeBackgroundColor();
    int changeNetColor();
    int changeEnergyColor();
    int changeUIColor();
    int changeTabberAtTop();
    int changeShowLogo();
    int changeRectWire();
    int changeIntelliWire();
    int changeShowToolHint();
    int changeShowToolHintBlinking();
    int defineIC();
    int showPopupMenuOfUndos(int x, int y);
    int showPopupMenuOfDos(int x, int y);
    // The Action menu's Undo (redo 0) or Redo (redo 1) on tab, asked for by
    // a script tab whose frame took Ctrl+Z or Ctrl+Y.
    int undoStep(const TBoardEnginePtr& tab, int redo) override;
    // Shows a pop-up menu at (x, y) of the window; the choice arrives as a menu
    // action. Nothing without a menu or a window. Returns the chosen item.
    TMenuItemPtr _popupWindowMenu(const TMenuItemPtr& popup, const TGadgetPtr& window, int x, int y);

    // ---- commands of the speed window, update check, console and Info windows (their own .cpp files) ----

    int changeSimulationSpeed()
    {
        speedWindow.open();
        return 0;
    }
    static int getBuildNumber() { return TUpdateCheck::getBuildNumber(); }
    static std::string getVersionNumber() { return TUpdateCheck::getVersionNumber(); }
    int checkForNewVersion() { return updateCheck.checkForNewVersion(); }
    int askForNewVersion(int check) { return updateCheck.askForNewVersion(check); }
    int onUpdate() { return updateCheck.onUpdate(); }
    int menUpdate() { return updateCheck.menUpdate(); }
    int showDebugConsole() { return debugConsole.show(); }
    TEventPtr updateDebugConsole(const TEventPtr& event) { return debugConsole.update(event); }
    int updateDebugConsoleContent() { return debugConsole.updateContent(); }
    int performDebugComand(const std::string& text) { return debugConsole.perform(text); }
    int hideDebugConsole() { return debugConsole.hide(); }
    int menHistory() { return infoWindows.showHistory(); }
    int menRights() { return infoWindows.showRights(); }
    int menAuthor() { return infoWindows.showAbout(); }
    int menHelp() { return infoWindows.showHelp(); }
    int menHomepage() { return infoWindows.openHomepage(); }

    // ---- device context menu (DeviceMenu.cpp) -------------------------------------

    int showPopupMenu(const std::shared_ptr<TDevice>& device);
    // Builds the device context menu into contextMenu (showPopupMenu then shows it).
    TMenuItemPtr buildDeviceMenu(const std::shared_ptr<TDevice>& device);
    // The device takes the variant type (tagDeviceVariant); the variant's context names the device.
    int replaceDeviceDraft(const std::shared_ptr<TDraft>& variant);

    // ---- network, serial-port and proxy dialogs (NetworkDialogs.cpp) -------------

    // The network dialog: connect 1 joins a server, 0 creates one; with a
    // network already there it ends it instead. Returns 0.
    int menCreateServer(int connect);
    // The serial-port dialog. Returns 0.
    int menComSetup();
    // The proxy dialog; a confirmed record becomes the current proxy. Returns 0.
    int menEditProxy();
    // Once per frame: the network's upkeep, and the notice of a lost server
    // connection. Returns 0.
    int updateNetwork();
    // Both network menu items back to their idle texts, enabled. Returns 0.
    int resetNetworkMenu();

    // ---- device catalogue and imported device types (Catalogue.cpp) --------------

    // Fills the chooser and the registry: categories, built-in types, scripts
    // folder, IC folder (both folders made when missing); the IC folder for
    // icScan's start budget, the rest by loadPendingICs in later frames.
    int generateDraftElements();
    // Each frame after its own work (frameWorkMs): the IC folder's next slice
    // (TICFolderScan::sliceAfter); the chooser refreshed after the last file.
    void loadPendingICs(int64_t frameWorkMs = 0);
    TICFolderScan icScan;
    // Placing or opening the board of a user IC whose circuit is in its file:
    // true when it is read in the frames first (or refused as too large, with
    // a notice) and the caller does nothing now; false: go on.
    bool readICCircuitFirst(const std::shared_ptr<TDraft>& type, TICCircuitRead::TPurpose purpose,
                            const std::string& creationInfo);
    // TICBuildHost (circuit/ICBuildHost.h); the boards waiting are icBuildTabs.
    bool placeICFirst(TBoardEngine& tab, const std::shared_ptr<TDraft>& draft, int tx, int ty) override;
    bool buildICsLater(TBoardEngine& tab) override;
    // Each frame after its own work (frameWorkMs): the waiting boards' IC
    // builds, then the IC read's next slice (places the IC or opens its board).
    void continueICRead(int64_t frameWorkMs = 0);
    void dropICRead(const std::string& why);     // logged with why
    void dropICBuilds(const std::string& why);   // each logged; their boards paused
    // Built for placing now: what another IC kept is dropped (one at a time).
    void keepBuiltFor(const std::shared_ptr<TLoadedDraft>& type);
    // Reads a user IC from an .ic file and registers it (_addUDIC, not carried).
    // Null when the file is no readable IC or the registration is refused.
    std::shared_ptr<TDraft> _loadDescDraft(const std::string& path);
    // A scripted device type (full rights) from a .lua file, registered as
    // installed with filePath = path. Null when the file cannot be read, the
    // script makes no type or the registration is refused (each logged).
    std::shared_ptr<TLuaDraft> _loadLuaDraft(const std::string& path);
    // Registers a user IC in its chooser category (carried 1: it came with a
    // board file, category "Extern ICs"). Null, with the log line
    // "Draft '<id>' already loaded", when the identifier is taken.
    std::shared_ptr<TDraft> _addUDIC(const std::shared_ptr<TICDescription>& desc, int carried);
    // Registers a scripted device type in the category of its kind word;
    // installed 1 for a script of the scripts folder (its extra becomes 0),
    // 0 for one a board file carried (extra 1). Null, logged, when the type
    // has no identifier or the identifier is taken (a script never replaces
    // a built-in type, an IC or another script). A type registered already
    // is returned as it is (its extra unchanged), without a log line.
    std::shared_ptr<TDraft> _addLuaObj(const std::shared_ptr<TLuaDraft>& object, int installed);
    // Rebuilds the File menu's submenu of imported scripts: an item a type, by
    // chooser name, opening its file (disabled when there is none).
    int rebuildImportedLuaMenu();

    // ---- script import and reload (ScriptImport.cpp) ------------------------------

    // Stores the script of the current tab in the scripts folder: saved there
    // under its file name when that is free, else after a notice through the
    // save dialog (starting in the scripts folder); unless that save
    // succeeds the tab keeps its old path. Nothing unless tab is current.
    int luaImportScript(const TBoardEnginePtr& tab) override;
    // Rebuilds the scripted type from the tab's source (getSource of a
    // script board; full rights) and swaps it in for the registered type of
    // its identifier on every open board; asks first when pins or size
    // changed and the type is in use. The old type is destroyed (dead).
    // Devices of the type are wired again from each board's geometry, and so
    // are those inside user ICs (rewireUserICs). Nothing unless tab is the
    // current tab and a script board.
    int luaReloadScript(const TBoardEnginePtr& tab) override;
    // 1 when a device on any open tab's board has this very type.
    int draftInUse(const TDraftPtr& type);

    // ---- board callbacks (BoardCallbacks.cpp) -----------------------------------
    // A board reports through these with the application as context. Each does
    // nothing when the context is not a live application object.

    // The live application whose address is obj, or null.
    static TApp* appOfContext(void* obj);
    static void _editCap(TCaption* caption, void* obj);
    static void _addIC(std::shared_ptr<TICDescription> desc, void* obj);
    static void _addLua(std::shared_ptr<TLuaDraft> draft, void* obj);
    static void _changedFunc(void* obj);
    static void _setUndoRedo(void* obj, int canUndo, int canRedo);

    // ---- notice window (App.cpp; the window itself: notice) -----------------------------

    // The modal notice (kind 0 information, 1 error) over the main window;
    // returns when it closes.
    int Notify(const std::string& text, int kind);
    int _redrawNotifyCanvas(const TGadgetPtr& target, const std::string& text, int kind);

    // ---- crash recovery (Recovery.cpp) ---------------------------------------------

    // Offers the boards of crashed copies; 1 when offered and accepted.
    int lookForLoosenFiles();

    // ---- fields ------------------------------------------------------------------

    // Window and drawing.
    TGadgetPtr Window, canvas;
    TTimerPtr timer, busyTimer;
    TImageFontPtr FONT;
    // The busy window (setLoadingWindow) and the splash window of start-up.
    TBusyWindow busy;
    TSplashWindow splash;
    int lastWidth = 0, lastHeight = 0;
    int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0, windowState = 0;
    // The canvas's back buffer (drawn by the frame function, flipped to the canvas).
    TCanvasBuffer canvasBuffer;

    // The view and the input state are the base's (app/AppInput.h).

    // Boards and tabs: six parallel arrays, one entry per tab in strip order.
    TBoardEnginePtr board;
    int currentTab = 0;
    std::vector<TBoardEnginePtr> tabBoards;
    std::vector<std::string> tabFileNames;
    std::vector<float> tabXMove, tabYMove, tabXScale, tabYScale;
    int showTabs = 1;
    int onMoveTab = -1, onCloseTab = -1;

    // Tools.
    std::shared_ptr<TDraftTool> draftTool;
    // Device-chooser categories (the item lists addKind returned).
    TGadgetPtr katEmitter, katFeedback, katSoundFeedback, katLogic, katAdder, katRam, katDecoder, katCounter, katIO,
        katUDIC, katExIC;
    // Icons in kats.png (-1: not counted yet).
    int katIcons = -1;
    std::shared_ptr<TICTool> icTool;
    std::shared_ptr<TCaptionTool> captionTool;

    // Menus. menu is the window's menu bar; contextMenu the last device
    // context menu (kept until the next one replaces it).
    TMenuItemPtr menu, contextMenu;
    TMenuItemPtr menuCloseTab, menuShowNet, menuShowNetDots, menuShowScreenBorder, menuUndo, menuRedo,
        menuTabberAtTop, menuLastOpened, menuLastOpenedLua, menuPause, menuStep, menuShowLogo, menuCreateServer,
        menuConnectServer, menuImportDevices, menuImportScripts, menuShowToolbar, menuAlphaOn, menuRectWire,
        menuIntelliWire, menuToolhint, menuToolhintBlinking;
    std::array<TMenuItemPtr, 3> menuSkin{};
    // The Tools menu items, indexed by tool number (TAppTool).
    std::array<TMenuItemPtr, toolCount> menuModes{};
    // The file-type icons of the menus (null until first used).
    TIconStripPtr fileTypeIcons;
    // The counts the import items show (set when a tab becomes current).
    int importICCount = 0, importLuaCount = 0;
    std::vector<TMenuItemPtr> langMenus;
    // The toolbar: its gadget (a TToolbarGadget, drawn on the canvas) and its
    // 28 items; the toolbar strip as menu icons of the tool items.
    TGadgetPtr toolbar;
    std::vector<TToolbarItem> toolbarItems;
    TIconStripPtr toolbarIcons;
    // The start panel shown while no tab is open.
    TStartPanel startPanel{{[this] { return _getLastOpenedFiles(); },
                            [this](int tag) { performMenuAction(tag, nullptr); },
                            [this](const std::string& path) { menOpen(path); }}};

    // Folder of the embedded pictures.
    std::string resourceDir = "incbin::res";
    // Settings (cfg.ini) and the language.
    TSettings settings;
    TLanguagePtr language;
    TLanguageList languages;
    int& tabberAtTop = settings.tabberAtTop;

    // Frame timing.
    int64_t startMS = 0, lastMS = 0;
    double FPS = 60;

    // Other state.
    int valid = 1;
    int firstFile = 0;
    std::string canTip, lastCanTip;
    // The tool hints and the text of the last one drawn.
    THints hints{settings};
    std::shared_ptr<TStream> instanceStream;
    // This copy's own undo-history folder, held from start-up to Destroy
    // (none when it could not be claimed; the snapshots then go to history/).
    THistoryClaim ownHistory;
    int exportCurrentView = 0, exportToCB = 0;
    int curMode = toolDefault;   // the selected tool (TAppTool)
    // Parts of the application: the speed window (its gadgets made on first
    // use), the update check, and the debug console and the Info menu's
    // windows, which show what the update check tells them. They see the
    // application through partHost.
    TAppPartHost partHost{*this};
    TSpeedWindow speedWindow{settings, partHost};
    TUpdateCheck updateCheck{settings, partHost};
    TDebugConsole debugConsole{partHost, updateCheck};
    TInfoWindows infoWindows{partHost, updateCheck};
    // A network or serial-port dialog is open (their loops are not entered twice).
    int networkDialogRunning = 0;
    int torndown = 0;
    // The command-line files went to the running instance: end at once.
    int handedOver = 0;
    // Command-line arguments after the program path (opened by run).
    std::vector<std::string> commandLine;
    // Hook id of HookFunc on the event queue (-1: not installed).
    int hookId = -1;
    // Frames run and drawn so far (the frame-rate check and the tests read them).
    int64_t framesRun = 0, framesDrawn = 0;
    int insideDraw = 0;
    int boardUpdating = 0;   // a frame hands the current board its input (its Update runs)
    // The notice window; from start-up to teardown the system dialogs'
    // message box goes to Notify through it.
    TNoticeWindow notice{[this](const std::string& text, int kind) { return Notify(text, kind); }};

    TApp();
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;
};

// The size of a registry picture, loading a placeholder first (AppFrame.cpp); 0 for none.
int registryPictureWidth(TImagePtr& image);
int registryPictureHeight(TImagePtr& image);
