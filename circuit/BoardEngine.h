// One circuit board (one tab): it owns its devices, nets, captions and diodes,
// holds the view colours and the simulation speed, calls back into the
// application through five callbacks given at creation, reads and writes
// scripted types through the TScriptedTypes it is made with, and is driven
// once per frame through Update (pointer state, edit-mode work, simulation
// steps).
//
// Ownership: the four lists own their objects (shared_ptr). Links between
// them (device <-> net, diode -> net) never own. Shutdown and Destroy release
// what the devices hold (each device's type gets onClose once) and mark every
// object not valid, so holders of a device, net, caption or diode see that.
//
// The wireless channel roll (_rollWireless) is the program's network's
// (circuit/WirelessChannels.h). The edit modes are in circuit/EditModes.cpp,
// circuit/MoveModes.cpp and circuit/WireMode.cpp (routing in
// circuit/Routing.cpp), the primitives they share in circuit/EditPrimitives.cpp. The board drawing is in
// circuit/BoardDrawing.cpp. What lies where is kept in an index by grid area
// (circuit/BoardIndex.h, boardIndex): drawing walks only what may lie in the
// view and the lookups by tile and pixel only what may lie there, so a frame
// costs what the view shows, not what the board holds.
//
// Simulation (updateDevices, runSteps; the step itself is circuit/CircuitStep.h,
// shared with the inner circuits of user ICs). A step is defined by the full
// step: every device in list order reads its input nets and writes its output
// nets, every diode passes its feeding net on, every net flips. The
// activity-driven step gives exactly the same net values, data words and state
// texts after every step while doing only the work that can change something:
//  - A device is evaluated in a step when one of its input nets changed in the
//    previous step, or when it may change on its own. What a device may do on
//    its own its type declares (TDraft::stepSkip): combinational types (gates,
//    adders, multiplexers, the one-step delay line, the constant) change only
//    with their inputs; settling types (flip-flops, counters, shift
//    registers, decoders, longer delay lines, lamps, displays, switches
//    worked by the mouse, user ICs) are evaluated again in the step after an
//    evaluation that changed their state (data, stateInfo, and for counters
//    and ICs stepStateWord: an IC whose inner circuit has work left); every
//    other type (clocks, random sources, key switches, tone devices, scripted
//    and network types, any type that does not declare itself) is evaluated
//    in every step.
//  - A diode is evaluated when its feeding net changed. Where a net has more
//    than one source (devices writing it, diodes feeding it), its sources are
//    evaluated together, in list order, so that the net gets the same value.
//  - Only nets written in a step flip at its end; a net none of whose sources
//    ran keeps its value (which is what they would have written again).
//    Readers of a net whose value changed are queued for the next step.
//  - Evaluated devices run in list order, so devices that share something
//    beyond nets (the random generator, the clock source) see it in the same
//    order as in the full step.
// Every step of runSteps is activity-driven, the first of a call too: what
// changes a board between steps says so (its change mark, noteStateChange and
// circuit/Device.h: clicks, edits, undo, file reads and values set by hand
// count it up, on this board only; a
// change of the board's devices, diodes, nets or wiring rebuilds the step
// plan), and the step after such a change takes in every net and device again
// and evaluates everything. While a large circuit is so busy that the full step costs less (estimated
// every step from its counts and corrected by measured times, circuit/StepChoice.h), it runs full steps,
// and goes back through a step that finds the work again once the activity-driven step is the cheaper
// one. runSteps makes all its steps in one call of the step.
// circuitStepMode (circuit/CircuitStep.h) pins either way for tests and
// benchmarks. The nets' values live in the plan while it steps, and the nets
// read through to them (circuit/NetValue.h), so that every reader outside the
// step (drawing, files, undo snapshots, the clipboard, tools, tests) sees the
// value of the step made last without any writing back; a delay line's
// history is written to its text when the text is read (circuit/StateText.h).
#pragma once

#include "circuit/BoardIndex.h"
#include "circuit/Caption.h"
#include "circuit/Device.h"
#include "circuit/Diode.h"
#include "circuit/Draft.h"
#include "circuit/ICBuildHost.h"
#include "circuit/WireComplex.h"
#include "platform/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TStream;
class TEntryMap;        // the routing map of the wire mode (circuit/Routing.h)
class TICDescription;   // a user IC (its own file)
class TLuaDraft;        // a scripted device type (its own file)
class TScriptedTypes;   // what the board file needs of scripted types (circuit/ScriptedTypes.h)
struct TGuiFrameInput;  // one frame's input of the drawn widgets (gui/PolledInput.h)
class TBoardEngine;
using TBoardEnginePtr = std::shared_ptr<TBoardEngine>;

// The five application callbacks; each gets the object given with it at
// creation (the application, not owned by the board).
using TEditCaptionFunc = std::function<void(TCaption* caption, void* obj)>;
using TAddICFunc = std::function<void(std::shared_ptr<TICDescription> desc, void* obj)>;
using TChangedFunc = std::function<void(void* obj)>;
using TUndoRedoFunc = std::function<void(void* obj, int canUndo, int canRedo)>;
using TAddLuaFunc = std::function<void(std::shared_ptr<TLuaDraft> draft, void* obj)>;

// Number of the next board made in this run (names its history files).
extern int BoardTempIdCounter;
// Speed (getSimulationSpeed) and simulationInfTimer of the board updated last;
// read by the clock devices.
extern float SimulationSpeedGlobal;
extern int ScaledTimeFlag;
// The mouse button is held (md) in the board updated last; read by
// key-controlled switches, which a held button keeps on.
extern int MouseHeldGlobal;

class TBoardEngine {
public:
    static constexpr float fieldXSize = 20.0f;   // pixels per tile at zoom 1
    static constexpr float fieldYSize = 20.0f;

    static constexpr int modeDefault = 0, modeDevice = 1, modeWire = 2, modeCaption = 3, modeInvert = 4,
                         modeRemove = 5, modeIC = 6, modeMove = 7, modeDiode = 8;
    static constexpr int colorGreen = 0, colorRed = 1, colorYellow = 2, colorBlack = 3, colorBlue = 4,
                         colorWhite = 5, colorGrey = 6;
    static constexpr int defaultBgColR = 255, defaultBgColG = 243, defaultBgColB = 200;
    static constexpr int defaultNetColR = 226, defaultNetColG = 222, defaultNetColB = 173;
    static constexpr int defaultEnColR = 50, defaultEnColG = 50, defaultEnColB = 200;

    // A new board with all callbacks no-ops. It reads and writes scripted
    // types through scripts (not owned; it outlives the board).
    static TBoardEnginePtr Create(TScriptedTypes& scripts);
    // A new board, then generate with the same arguments.
    static TBoardEnginePtr Create(TScriptedTypes& scripts, TEditCaptionFunc editCaption, void* editCaptionObj,
                                  TAddICFunc addIC, void* addICObj, TChangedFunc changed, void* changedObj,
                                  TUndoRedoFunc undoRedo, void* undoRedoObj, TAddLuaFunc addLua,
                                  void* addLuaObj);

    explicit TBoardEngine(TScriptedTypes& scripts);
    virtual ~TBoardEngine();
    TBoardEngine(const TBoardEngine&) = delete;
    TBoardEngine& operator=(const TBoardEngine&) = delete;

    int tempID = 0;
    int64_t createMS = 0;                 // MilliSecs at creation
    int bNetOn = 1, bGridOn = 1, bBorderOn = 1;
    int currentMode = modeDefault;

    // The lists never hold null.
    std::vector<TDevicePtr> deviceList;           // placement order = step order = file order
    std::vector<TWireComplexPtr> wireComplexList; // position = net index in the board file
    std::vector<TCaptionPtr> captionList;
    std::vector<TDiodePtr> diodeList;

    // Pointer state of the last Update (board pixels at zoom 1).
    int mx = 0, my = 0;
    int mh = 0, md = 0;                   // pressed in this update / held
    int tx = 0, ty = 0;                   // tile under the mouse
    int lastTX = 0, lastTY = 0;
    int ctrl = 0, enter = 0;
    int mouseMoved = 0;                   // tile changed, or the button was pressed
    int mhm = 0;                          // double click
    int mdm = 0;                          // dragging
    // MilliSecs of the last press; starts far in the past so that the first
    // press is never a double click.
    int64_t lastClick = INT64_MIN / 4;
    // When the press the next Update takes was made (MilliSecs), where the
    // caller knows it; 0: as Update runs. Two presses handed over behind a
    // slow frame keep the time between them. Update clears it.
    int64_t clickTime = 0;
    int lastmx = 0, lastmy = 0;

    int viewSkin = 0;

    // Caption mode: the application's edit-caption callback.
    TEditCaptionFunc modeCaption_gameFunc;
    void* modeCaption_game = nullptr;

    int backgroundR = 0, backgroundG = 0, backgroundB = 0;
    int netR = 0, netG = 0, netB = 0;
    int energyR = 0, energyG = 0, energyB = 0;   // colour of nets at 1 (not in files)

    TAddICFunc addICFunc;
    void* addICFuncObj = nullptr;
    TChangedFunc changedFunc;
    void* changedObj = nullptr;
    int bChanged = 0;

    int simulationSpeed = 1;          // steps per update, or updates per step when reversed
    int simulationSpeedReversed = 0;  // speed below 1: one step every simulationSpeed updates
    int simulationSpeedPart = 0;      // update counter within the reversed period
    int simulationInfTimer = 0;       // clock devices scale their time by the speed
    int paused = 0;                   // no steps (the edit modes still run)

    TUndoRedoFunc _undoRedoFunc;
    void* _undoRedoObj = nullptr;

    // Template device of the device mode (carries the next placement's creation info).
    TDevicePtr buildDevice;
    int64_t _fileSize = 0;
    std::string creationDate;         // "14 Dec 2026"
    std::string creationTime;         // "09:05:03"
    TAddLuaFunc addLuaFunc;
    void* addLuaObj = nullptr;
    // Scale of the pre-rendered background; -1 = render it again at the next draw.
    float prerenderedScaleX = 0, prerenderedScaleY = 0;
    // The pre-rendered background tiles (grid dots, grid lines) and their
    // size in screen pixels; null while none is made (or the zoom is too
    // small for a grid).
    TImagePtr prerenderedGridImg, prerenderedNetImg;
    float prerenderedWidth = 0, prerenderedHeight = 0;
    // Marks requested during this frame's Update (markPos, markWire); drawn
    // and emptied by the next Draw.
    std::vector<int> mark_x, mark_y, mark_color;
    std::vector<TWireComplexPtr> mark_wire;
    std::vector<int> mark_wirecolor;
    int ShowMouse = 0;
    int onMute = 0;                   // devices silenced since the last Update
    // IC descriptions and scripted types carried by the last board body read.
    std::vector<std::shared_ptr<TICDescription>> descList;
    std::vector<std::shared_ptr<TLuaDraft>> luaList;
    // The script sources carried by the last board body read, as text.
    std::vector<std::string> luaSources;
    // The scripted types of every state the board's history read (undo,
    // redo), kept while the board is: a state read again finds its types
    // loaded and runs nothing.
    std::vector<std::shared_ptr<TLuaDraft>> historyScripts;
    int _MouseX = 0, _MouseY = 0, _overTextarea = 0;
    int _filetype = 0;                // 0 circuit board, 1 script board

    // Stores the flag; calls the board-changed callback when it flips.
    virtual void setChanged(int flag);
    virtual int isChanged() { return bChanged; }
    virtual int64_t getFileSize() { return _fileSize; }

    // --- Board file: defined in circuit/BoardFileRead.cpp and
    // circuit/BoardFileWrite.cpp, with the board file code
    // (which owns these declarations and may adjust them). The script board
    // (tools/TextBoardEngine.h) overrides the four file operations.
    int getCreationInformation(int& day, int& month, int& year, int& hour, int& minute, int& second);
    // What this board's bodies (files, undo snapshots, copies) read and write
    // scripted types through; given at creation.
    TScriptedTypes& scriptedTypes() const { return _scripts; }
    virtual int writeToFile(const std::string& path, int compress);
    virtual int readFromFile(const std::string& path);
    virtual int WriteToStream(TStream& stream);
    virtual int ReadFromStream(TStream& stream);

    virtual void setBackgroundColor(int r, int g, int b);
    virtual void getBackgroundColor(int& r, int& g, int& b);
    // Also marks the pre-rendered background stale.
    virtual void setNetColor(int r, int g, int b);
    virtual void getNetColor(int& r, int& g, int& b);
    // Hand a description (scripted type) read from a body to the application.
    virtual void _addIC(std::shared_ptr<TICDescription> desc);
    virtual void _addLua(std::shared_ptr<TLuaDraft> draft);

    // Stores the five callbacks with their objects.
    virtual void generate(TEditCaptionFunc editCaption, void* editCaptionObj, TAddICFunc addIC, void* addICObj,
                          TChangedFunc changed, void* changedObj, TUndoRedoFunc undoRedo, void* undoRedoObj,
                          TAddLuaFunc addLua, void* addLuaObj);
    virtual void _setDefaultColors();
    // Destroys every device (its type's onClose runs once) and every caption,
    // and marks nets and diodes not valid. Safe to call twice.
    virtual void Shutdown();
    // Shutdown, then unlinks everything and empties the four lists.
    virtual void Destroy();
    virtual void onMoveBoard(int dx, int dy);
    // 1 when some device's type is this very object.
    virtual int draftInUse(const TDraft* draft);
    // Every device whose type has draft's identifier (and is another object)
    // gets draft, and its wiring is made again from the geometry: all its
    // pins are unlinked first, then, device by device in list order, each pin
    // takes the net that placing the device there would give it
    // (_linkDevicePins); wire ends that meet no pin of the new type stay
    // loose. The board is marked changed when any of its devices took the
    // type. Inside the running circuits of user ICs, which hold no geometry,
    // the devices take the type with their pins kept by number (the
    // application makes such ICs again from the boards they carry). Returns
    // the number of devices re-pointed, those inside ICs included.
    virtual int reloadDraft(const TDraftPtr& draft);

    // x >= 1 or 0: x steps per update; 0 < x < 1: one step every trunc(1/x)
    // updates; x < 0: no change.
    virtual void setSimulationSpeed(double x);
    virtual double getSimulationSpeed();
    virtual void setSimulationInfTimer(int flag) { simulationInfTimer = flag; }
    virtual int getSimulationInfTimer() { return simulationInfTimer; }

    // Edit-mode work of one update of the wire mode (circuit/WireMode.cpp);
    // the other modes are declared with the edit modes below.
    virtual void updateWireMode();

    // Once per frame: pointer state, wireless roll, mode work, simulation steps.
    virtual void Update(int mx, int my, int mh, int md, int ctrl, int enter);
    // The frame's input of the drawn widgets a board shows (a script board's
    // editor): polled once per frame by the application and handed to the
    // current board before its Update. A circuit board shows none and ignores it.
    virtual void takeFrameInput(const TGuiFrameInput&) {}

    // Board pixel -> nearest tile; -> fractional tile; tile -> pixel.
    virtual void MouseToTilePos(float px, float py, int& tx, int& ty);
    virtual void MouseToTilePosf(float px, float py, float& fx, float& fy);
    virtual void TileToMousePos(int tx, int ty, int& px, int& py);

    // ---- drawing (circuit/BoardDrawing.cpp) ----------------------------------
    // The view: (originX, originY) is the screen position of board pixel 0,0,
    // a tile is 20 x 20 board pixels, zoom scales it; the view is viewWidth x
    // viewHeight screen pixels. Items wholly outside it are skipped.

    // Paints the board: background, diodes, nets, devices (bodies, pin dots,
    // inversion bubbles), captions, the mode overlay, the marks, the border.
    // The drawing state is reset afterwards (white, alpha 1, scale 1, the
    // built-in font).
    virtual void Draw(float originX, float originY, float zoomX, float zoomY, float viewWidth, float viewHeight,
                      int showMouse);
    // Clears the view with the background colour and repeats the grid tiles over it.
    virtual void DrawBackground(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                                float viewHeight);
    // Renders the two grid tiles for a zoom (nothing when it is unchanged).
    virtual void prerenderBG(float zoomX, float zoomY);
    virtual void drawDiodes(float originX, float originY, float zoomX, float zoomY, float tileWidth, float tileHeight,
                            int viewWidth, int viewHeight);
    virtual void DrawWires(float originX, float originY, float zoomX, float zoomY, float tileWidth, float tileHeight,
                           int viewWidth, int viewHeight);
    // Three passes: bodies (and every device's sound pan), pin dots,
    // inversion bubbles.
    virtual void DrawDevices(float originX, float originY, float zoomX, float zoomY, float tileWidth,
                             float tileHeight, int viewWidth, int viewHeight);
    virtual void DrawCaptions(float originX, float originY, float zoomX, float zoomY, float tileWidth,
                              float tileHeight, int viewWidth, int viewHeight);
    // Where the devices, nets and diodes lie (circuit/BoardIndex.h): drawing
    // walks only what may lie in the view, the lookups by tile and pixel only
    // what may lie there. Rebuilt here when it was dropped or a list's length
    // differs from what it holds; the edits keep it (see the hooks below).
    const TBoardIndex& boardIndex();
    // The tiles a view may show (a tile of margin), false when the view
    // cannot be mapped to tiles (a zoom of 0, not finite, beyond the grid).
    static bool viewTiles(float originX, float originY, float zoomX, float zoomY, int viewWidth, int viewHeight,
                          TTileBox& box);
    // Whether an item overlaps the view (tile 20 x 20).
    virtual int drawIt(const TDevice& device, float originX, float originY, float zoomX, float zoomY, int viewWidth,
                       int viewHeight);
    virtual int drawIt(const TWireComplex& net, float originX, float originY, float zoomX, float zoomY,
                       int viewWidth, int viewHeight);
    virtual int drawIt(const TDiode& diode, float originX, float originY, float zoomX, float zoomY, int viewWidth,
                       int viewHeight);
    virtual int drawIt(const TCaption& caption, float originX, float originY, float zoomX, float zoomY,
                       int viewWidth, int viewHeight);
    // Whether a box of w x h tiles centred on tile (x, y) overlaps the view.
    virtual int _drawIt(int x, int y, int w, int h, float originX, float originY, float zoomX, float zoomY,
                        float tileWidth, float tileHeight, int viewWidth, int viewHeight);
    // The view border (with bBorderOn), clipped to the view.
    virtual void drawBorder(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                            float viewHeight);
    // Mark a tile for the next Draw; a tile marked again takes the new colour.
    virtual void markPos(int x, int y, int colour);
    // Mark a net for the next Draw (appended each time).
    virtual void markWire(const TWireComplexPtr& net, int colour);
    // The drawing colour of a mark colour code (color*); other codes leave it.
    static void SetOwnColor(int code);

    // Overlay of the wire mode, drawn by Draw in wire mode (circuit/WireMode.cpp);
    // the other overlays are declared with the edit modes below.
    virtual void drawWireMode(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                              float viewHeight);

    // ---- wire mode and routing (circuit/WireMode.cpp, circuit/Routing.cpp) ----
    int modeWire_state = 0;            // 0 idle, 1 a wire is being drawn
    TWireComplexPtr modeWire_wire;     // net at the start point, null on free ground or a bare pin
    int modeWire_sx = 0, modeWire_sy = 0;   // start tile
    int modeWire_ex = 0, modeWire_ey = 0;   // the pointer's tile, kept every update of the wire mode
    int modeWire_buildable = 0;        // the ghost wire may be committed
    int modeWire_rect = 0;             // no diagonal wires (the application copies its menu setting)
    int modeWire_intelli = 0;          // path search on (likewise)
    std::vector<int> modeWire_posX, modeWire_posY;   // the ghost wire's tiles, in order
    // What lies at each grid point; null when stale (every snapshot, undo,
    // redo and startWireMode drop it; it is rebuilt on demand).
    std::shared_ptr<TEntryMap> entryMap;

    // currentMode = wire, no wire pending, the routing map dropped.
    virtual void startWireMode();
    // The ghost wire between two tiles into modeWire_posX/posY (from the left end).
    virtual void _generateGhostWire(int x1, int y1, int x2, int y2);
    // Appends the tiles of one straight piece (the start unless it is already
    // the last point; with close also the end).
    static void _collectWireDots(int x1, int y1, int x2, int y2, std::vector<int>& posX, std::vector<int>& posY,
                                 int close, int ignored = 0);
    // Merges net `from` into net `into` and removes `from` from the board. A
    // diode that would then feed `into` into itself is removed.
    virtual void _connectWires(TWireComplex* from, TWireComplex* into);
    // Rebuilds the routing map; _entryMapNow gives it, rebuilt when absent.
    virtual void _regernateEntryMap();
    TEntryMap& _entryMapNow();
    // Whether every segment end of the net, shifted by (dx, dy), stays out of
    // the interior of every device not in ignoreDevices.
    virtual int posAbleForWire(TWireComplex* net, int dx, int dy, const std::vector<TDevicePtr>& ignoreDevices);
    // Replaces a net whose segments fell apart by one new net per connected
    // piece (none when it has no segment left); pins and diodes follow.
    virtual void _repairWireAfterSplit(TWireComplex* net);

    // One simulation step: devices, then diodes, then every net's double
    // buffer flips. For calls from outside the frame (the single-step
    // command, tools, tests): it takes in every change made since the last
    // step, counted or not, and evaluates everything. This is the safe full
    // fallback for a caller that is not sure every change it made was
    // counted (not the full step mode, stepFull, which is only a way of
    // stepping and takes in only what was counted). Allocates nothing once
    // the board's wiring stands (after a change the step plan is rebuilt
    // once, reusing its memory).
    virtual void updateDevices();
    // `count` simulation steps (none for count < 1), giving exactly what as
    // many calls of updateDevices give, as long as every change made since
    // the last step was counted (noteStateChange, see the top of this
    // file); all of them activity-driven. The frame's steps, at every speed.
    // afterStep, when given, is called after every step with the step's
    // number (0 .. count-1); tests compare boards there. It must not change
    // the board.
    void runSteps(int count, const std::function<void(int)>& afterStep = {});
    // Notes a change made to this board's nets or devices from outside a step
    // (a value or a state set by hand): its next step takes in everything.
    void noteStateChange() { _changeMark->note(); }

    // --- Running circuits of user ICs built in pieces (circuit/BoardEngine.cpp).
    // An IC device that comes to need its running circuit (placed, pasted,
    // read with the board, an undo or redo) builds it at once when it is
    // small, else begins it (TLoadedDraft::generateVirtualDraft). Before each
    // step the board asks icHost to build those begun in the frames and does
    // not step until they are done, so that no step sees a circuit half built
    // and no result changes; without a host (or when it declines) it builds
    // them at once.
    // The application the board is shown in (not owned; it outlives the
    // board's tab), or null. Also asked before a click in device mode places.
    TICBuildHost* icHost = nullptr;
    // Whether IC devices wait for their running circuit (the board does not step).
    bool icBuildsPending();
    // Builds the waiting circuits on for up to ms (at least one piece), in
    // list order; true once none waits.
    bool continueICBuilds(int64_t ms);
    // How far the waiting circuits are built, 0 to 1, and the title of the
    // IC built now (empty when none waits).
    double icBuildProgress();
    std::string icBuildTitle();
    // Drops the builds of the waiting circuits (what they built is released;
    // the devices keep their stored values); they begin again before the
    // board's next step. Returns the identifiers of their ICs.
    std::vector<std::string> dropICBuilds();
    // Calls every device type's mute once per Update.
    virtual void muteDevices();

    // --- Undo history (circuit/BoardHistory.cpp). Before every edit the whole
    // board body is written as a snapshot file into the history folder; undo
    // and redo read such files back. Paths, oldest first:
    std::vector<std::string> arrDoneChanges;       // snapshot taken before each edit that can be undone
    std::vector<std::string> arrUndoneChanges;     // snapshot taken before each undone edit
    std::vector<std::string> arrRedoChanges;       // state just before each undo (what redo restores)
    std::vector<std::string> arrDoneChangesCap;    // action name of each entry of arrDoneChanges
    std::vector<std::string> arrUndoneChangesCap;  // action name of each entry of arrUndoneChanges

    // Folder holding the history folder: "" = the working directory, which the
    // application makes the program folder at start-up. Tests point it elsewhere.
    static inline std::string historyBase;
    // This copy's own folder within the history folder (circuit/HistoryFolder.h),
    // set by the application while it holds that folder's lock; "" = none, the
    // snapshots then lie in the history folder itself.
    static inline std::string historySubfolder;
    // historyBase + "history": the folder shared by all copies of the program.
    static std::string getHistoryRoot();
    // Where this copy's snapshots go: getHistoryRoot() + "/" + historySubfolder,
    // or getHistoryRoot() without a subfolder.
    static std::string getHistoryDir();
    // 1 for a file name of the snapshot form: [lua_]<board>_<ms>_<action>.tmp,
    // the action made of lower-case letters and blanks.
    static bool isSnapshotName(const std::string& name);
    // 1 for the name of the file kept beside a board's snapshots that names
    // the file the board was last read from or saved to:
    // [lua_]<board>.name (written by the script board).
    static bool isFileNameNoteName(const std::string& name);
    // The action of a snapshot that holds the board as it is (no undo step):
    // what crash recovery brings back as the newest state.
    static constexpr const char* kCurrentStateAction = "current state";

    // Takes the snapshot before an edit: on success it becomes the newest undo
    // entry and the redo chain ends; otherwise "Can't save history!" is logged
    // and the history stays as it was. Then the availability callback, the
    // changed flag and the routing map. Returns 1 when a snapshot was taken.
    virtual int willChange(const std::string& action);
    // Writes a snapshot named for the action (folder made when missing); its
    // path, or "" when the folder cannot be made or the write fails. The
    // millisecond part of the name grows with every snapshot of this board,
    // and a name already on disk is never reused.
    virtual std::string saveChange(const std::string& action);
    // Written before the board number in snapshot names ("lua_" for a script board).
    virtual std::string snapshotPrefix() const { return ""; }
    // Writes the board as it is now as a snapshot that is no undo step
    // (kCurrentStateAction), so that crash recovery brings back this state;
    // its path, "" on failure.
    virtual std::string saveCurrentState();
    // Deletes this board's files from getHistoryDir(): its snapshots and its
    // file-name note (the tab closes: nothing of it is to be recovered).
    // Returns how many.
    int deleteSnapshots();
    // getHistoryDir() + "/" + snapshotPrefix() + tempID + ".name": the note
    // of the file this board was read from or saved to.
    std::string fileNameNotePath() const;
    // Writes the plain body to path (atomic write).
    virtual int _saveChange(const std::string& path);
    // Reads a snapshot into a fresh board; only when that read succeeded is
    // this board's content replaced by it (the old devices, nets and captions
    // destroyed). On failure the board is left as it was. 1 on success.
    virtual int loadChange(const std::string& path);
    // Undo: saves the current state (refused and logged when that fails),
    // then goes back to the newest snapshot. 1 when the board changed.
    virtual int undoChange();
    // Redo: goes to the state saved before the newest undo. 1 when the board changed.
    virtual int redoChange();
    // Tells the application whether undo and redo are available.
    virtual int updateChange();
    // Empties the five history arrays (the files stay on disk).
    virtual int clearChanges();
    // Deletes the snapshot files and file-name notes of getHistoryDir(), this
    // copy's own folder (names of those forms only; other files and
    // sub-folders stay, and so do other copies' folders). Returns how many.
    static int collectChangeGarbage();
    // Destroys every caption, net and device and empties the four lists; the
    // board stays open (undo and redo refill it).
    virtual int clearForUnChange();

    // --- Placement, lookups and statistics (circuit/BoardLookup.cpp).
    // Places a device of the type at tile (tx, ty): pin arrays of the type's
    // counts, inversion flags from the type, the type's onCreate, then every
    // pin linked to the net found by inputAddable/outputAddable. Appended to
    // deviceList and returned (null without a type). Records no history and
    // does not test whether the place is free; drops the routing map.
    virtual TDevicePtr addDevice(const TDraftPtr& draft, int tx, int ty, int rot, const std::string& creationInfo);
    // Links every unconnected pin of a device of this board to the net
    // inputAddable/outputAddable give at its place (the placement rule): the
    // device is added to the net's outputList or becomes its driver.
    virtual void _linkDevicePins(TDevice* device);
    // Unlinks every pin of the device: it leaves the outputList of each input
    // net and stops driving its output nets; all pin entries become null
    // (circuit/EditPrimitives.cpp, with the removal primitives).
    virtual void _unlinkDevicePins(TDevice* device);
    // The only net with a segment end at the tile of input (output) pin i of a
    // device of the type at (tx, ty), rotated as `device` (rotation 0 when
    // null); null when none or several nets end there, and for an output also
    // when that net already has a driver.
    virtual TWireComplex* inputAddable(int tx, int ty, const TDraft* draft, const TDevice* device, int i);
    virtual TWireComplex* outputAddable(int tx, int ty, const TDraft* draft, const TDevice* device, int i);
    // The first device (list order) whose pointIn(tx, ty, strict) holds.
    virtual TDevicePtr getDeviceAt(int tx, int ty, int strict);
    // Every device whose body, edge lines included, holds the tile.
    virtual std::vector<TDevicePtr> getDevicesAt(int tx, int ty);
    // Every net with a segment end at the tile.
    virtual std::vector<TWireComplexPtr> getWiresAt(int tx, int ty);
    // The first device whose body rectangle in board pixels holds the pixel
    // (edges included).
    virtual TDevicePtr getDeviceAtPixPos(int px, int py);
    virtual TCaptionPtr getCaptionAtPixPos(int px, int py);
    virtual TDiodePtr getDiodeAtPos(int tx, int ty);
    // The devices whose bodies would share area with the body of a device of
    // the type placed at (tx, ty) with the rotation of `device`; devices in
    // `ignore` are skipped. Unlike a test of the interior grid points, this
    // also catches bodies one tile wide or high.
    virtual std::vector<TDevicePtr> getDevicesOverlappingBody(const TDraft* draft, int tx, int ty,
                                                              const TDevice* device,
                                                              const std::vector<TDevicePtr>& ignore);
    // Everything electrically connected to the tile: the nets ending there
    // (or, when none, the pin nets of the device there) with everything
    // reachable through device pins and diodes, in depth-first discovery
    // order, and the diodes touching the collected nets. Returns the number of
    // things collected.
    virtual int getAllConnectedThingsAtPos(std::vector<TDevicePtr>& devices, std::vector<TWireComplexPtr>& nets,
                                           std::vector<TDiodePtr>& diodes, int tx, int ty);
    // Collect a net (device) and everything connected to it that is not in
    // the arrays yet, appending in depth-first preorder. Runs on an explicit
    // work list, so chains of any length do not deepen the call stack.
    virtual void _addWire(TWireComplex* net, std::vector<TDevicePtr>& devices, std::vector<TWireComplexPtr>& nets);
    virtual void _addDevice(TDevice* device, std::vector<TDevicePtr>& devices, std::vector<TWireComplexPtr>& nets);
    // 1-based position in the array, 0 when absent.
    static int _containsDevice(const TDevice* device, const std::vector<TDevicePtr>& array);
    static int _containsWire(const TWireComplex* net, const std::vector<TWireComplexPtr>& array);
    // Position of the net in wireComplexList, -1 when it is not this board's.
    virtual int getWireIdx(const TWireComplex* net);
    // The net at position i, null outside the list.
    virtual TWireComplexPtr getWireFromIdx(int i);

    // Statistics.
    virtual int countUsedTransistors();
    virtual int countDevices() { return int(deviceList.size()); }
    virtual int countWires() { return int(wireComplexList.size()); }
    virtual int countDiodes() { return int(diodeList.size()); }
    virtual int countCaptions() { return int(captionList.size()); }
    // Lines of all caption texts (line feeds + 1 per caption).
    virtual int countCaptionLines();
    // Characters of all caption texts, line feeds not counted.
    virtual int countCaptionsChars();
    // Devices whose type is a lamp or a display (TLed, TDigital); a switch (TSwich).
    virtual int countLEDs();
    virtual int countSwitches();

    // ---- edit modes (circuit/EditModes.cpp; move, copy and diode modes in
    // circuit/MoveModes.cpp; the placement test, pin queries and removal
    // primitives in circuit/EditPrimitives.cpp) ---------------------------------
    // Every mode reads the pointer state of Update (mx, my, tx, ty, mh, md,
    // mhm, mdm, ctrl, enter) and works on the board's lists. Every edit takes
    // its undo snapshot (willChange) before it changes anything. Things held
    // by a mode between frames are shared pointers and are tested for
    // notValid / IsValid before use: an undo, a removal or a closed board may
    // have ended them.

    // Default mode: the pointer is over a clickable part of a device.
    int modeDefault_overSwitch = 0;
    // Device mode: the type to place and whether it fits at the pointer.
    TDraftPtr modeDevice_Draft;
    int modeDevice_buildable = 0;
    // Caption mode: caption under the pointer, caption being dragged, grab
    // offset (pointer cell minus caption cell), snapshot taken for this drag.
    TCaptionPtr modeCaption_cap;
    TCaptionPtr modeCaption_onMove;
    int modeCaption_tx = 0, modeCaption_ty = 0;
    int modeCaption_couldMove = 0;
    // Invert mode: a pin is under the pointer; it is an input; a click would
    // set (1) or clear (0) its inversion.
    int modeInvert_buildable = 0, modeInvert_onInput = 0, modeInvert_willAdd = 0;
    // IC mode: the value handed back, the callback that gets the picked net
    // (typeOutput, net, context, tx, ty) and whether one net is at the pointer.
    using TPickNetFunc = std::function<void(int typeOutput, const TWireComplexPtr& net, void* obj, int tx, int ty)>;
    int modeIC_typeOutput = 0;
    TPickNetFunc modeIC_gameFunc;
    void* modeIC_game = nullptr;
    int modeIC_buildable = 0;
    // Remove mode: what a click or a drag at the pointer would remove; the
    // lines are parallel to the nets (the segments a drag cuts).
    std::vector<TDevicePtr> modeRemove_devices;
    std::vector<TWireComplexPtr> modeRemove_wires;
    std::vector<std::vector<TLinePtr>> modeRemove_lines;
    TCaptionPtr modeRemove_cap;
    std::vector<TDiodePtr> modeRemove_diodes;
    int modeRemove_onWireRemove = 0;   // the "remove wire parts" snapshot was taken for this drag
    // Move mode: the group under the pointer (or grabbed), where the drag
    // began, how far the pointer went (board pixels), whether the group fits
    // there, and the board a group was dragged in from (not owning; null for
    // a drag on this board).
    int modeMove_markEnable = 0;
    int modeMove_onMove = 0;
    std::vector<TDevicePtr> modeMove_currentDevices;
    std::vector<TWireComplexPtr> modeMove_currentWires;
    std::vector<TDiodePtr> modeMove_currentDiodes;
    int modeMove_ox = 0, modeMove_oy = 0;
    int modeMove_movementX = 0, modeMove_movementY = 0;
    int modeMove_buildable = 0;
    std::weak_ptr<TBoardEngine> modeMove_fromOtherBoard;
    // Diode mode: orientation of the diode to place (or under the pointer),
    // the nets it would link, whether it can be placed, whether one is there.
    int modeDiode_align = 0;
    TWireComplexPtr modeDiode_fromWire, modeDiode_toWire;
    int modeDiode_buildable = 0;
    int modeDiode_remove = 0;
    // 0 once the board was destroyed (its tab closed); a board that received
    // a dragged group removes nothing from a source board that is closed.
    int boardOpen = 1;

    // Start a mode (set currentMode; device and IC mode also take their values).
    virtual void startDefaultMode();
    // The type to place and the creation info of the next placement; the
    // preview device starts afresh (rotation 0, the type's onCreate).
    virtual void startDeviceMode(const TDraftPtr& draft, const std::string& creationInfo);
    virtual void startCaptionMode();
    virtual void startInvertMode();
    virtual void startRemoveMode();
    virtual void startICMode(int typeOutput, TPickNetFunc callback, void* context);
    virtual void startMoveMode();
    virtual void startDiodeMode();
    // Places a device of the device mode's type at tile (tx, ty) as a click
    // there does (the preview's rotation, creation info and pin inversions);
    // null when the board is no longer in device mode with draft or the
    // device does not fit there now.
    TDevicePtr placeDeviceAt(const TDraftPtr& draft, int tx, int ty);

    // One frame of a mode (called by Update for the current mode).
    virtual void updateDefaultMode();
    virtual void updateDeviceMode();
    virtual void updateCaptionMode();
    virtual void updateInvertMode();
    virtual void updateRemoveMode();
    virtual void updateICMode();
    virtual void updateMoveMode();
    virtual void updateDiodeMode();

    // The device that has an input (output) pin exactly at grid point (x, y),
    // with the pin index in port; only the first device whose body (edges
    // included) holds the point is looked at, its pins in index order.
    virtual TDevicePtr posInputConnectableTo(int x, int y, int& port);
    virtual TDevicePtr posOutputConnectableTo(int x, int y, int& port);
    // 1 when no pin of the device has a net.
    virtual int isNothingConnectedToDevice(const TDevice* device);
    // Whether a device of the type, turned as `device`, fits with its centre
    // at (x, y): no net ends and no device lies on an interior grid point of
    // its body (one listed net of ignoreWires at a point lets it pass; every
    // listed device must be in ignoreDevices), and no body shares area with
    // it (this also covers bodies one tile wide or high).
    // Reads the routing map (rebuilt when absent); only a device of this
    // board asked about while there is no map is tested by a scan, so that no
    // map is built from a state its caller is only trying out (a turn).
    virtual int posAbleForDraft(const TDraft* draft, int x, int y, const std::vector<TDevicePtr>& ignoreDevices,
                                const std::vector<TWireComplexPtr>& ignoreWires, const TDevice* device);
    // The ignore lists of a placement test, sorted once for quick look-ups
    // (move mode tests every device of a group against the same lists).
    class TPlacementIgnore {
    public:
        TPlacementIgnore(const std::vector<TDevicePtr>& devices, const std::vector<TWireComplexPtr>& wires);
        bool has(const TDevice* device) const;
        bool has(const TWireComplex* net) const;

    private:
        std::vector<const TDevice*> devices_;
        std::vector<const TWireComplex*> wires_;
    };
    // The test of posAbleForDraft read from the routing map (rebuilt when
    // absent); a body wider or higher than the map indexes is scanned.
    virtual int _posAbleForDraftOnMap(const TDraft* draft, int x, int y, const TPlacementIgnore& ignore,
                                      const TDevice* device);
    // The same test by a scan of every net and device of the board.
    virtual int _posAbleForDraftByScan(const TDraft* draft, int x, int y, const TPlacementIgnore& ignore,
                                       const TDevice* device);
    // Removal primitives: unlink and destroy the thing and take it out of its
    // list; the routing map is dropped.
    virtual void _removeDevice(const TDevicePtr& device);
    virtual void _removeWire(const TWireComplexPtr& net);
    virtual void _removeDiode(const TDiodePtr& diode);

    // Named edits (circuit/EditPrimitives.cpp): each takes its undo snapshot
    // (willChange with the action name in quotes, which also drops the routing
    // map) and then changes the board; code outside the board edits through
    // these, not through the primitives above. Each returns 1 when it changed
    // the board and 0, with no snapshot taken, when the thing is not on this
    // board or the edit does not apply.
    // "remove device", "remove wire" (the whole net, its diodes with it),
    // "remove diode".
    virtual int removeDevice(const TDevicePtr& device);
    virtual int removeWire(const TWireComplexPtr& net);
    virtual int removeDiode(const TDiodePtr& diode);
    // "remove caption": the caption is destroyed, then handed (no longer
    // valid) to the edit-caption callback, so an editor open on it closes.
    virtual int removeCaption(const TCaptionPtr& caption);
    // Turns the device a quarter (rot + 1 mod 4) under the action name given
    // ("turn device" from the device's menu, "turn" in the move mode).
    // Whether its type may turn and whether it fits turned are the caller's
    // tests (the device menu offers turning only then).
    virtual int turnDevice(const TDevicePtr& device, const std::string& action = "turn device");
    // 1 when the device, turned a quarter, fits where it is (itself ignored);
    // the device is left as it was and nothing is recorded.
    virtual int turnedDeviceFits(const TDevicePtr& device);
    // "replace device draft": the device gets another type (the old type's
    // onClose runs and the per-device object is dropped; the placement, pins
    // and data stay) and, when given, a new creation info. 0 without a
    // snapshot when the type is the same and no creation info is given.
    virtual int replaceDeviceDraft(const TDevicePtr& device, const TDraftPtr& draft,
                                   const std::optional<std::string>& creationInfo = std::nullopt);

    // Move mode: whether the group fits at its present offset.
    virtual int _moveModeBuildable();
    // Adds copies of a group, shifted by (dx, dy) tiles, to this board (the
    // routing map is dropped).
    virtual void _copyThings(const std::vector<TDevicePtr>& devices, const std::vector<TWireComplexPtr>& wires,
                             const std::vector<TDiodePtr>& diodes, int dx, int dy);
    // Hands this board the move drag of `source` (the pointer went over this
    // board's tab while dragging); the source's drag ends there.
    virtual void takeOverMoveDrag(const TBoardEnginePtr& source);

    // Overlays of the modes, drawn by Draw after the board; then the drawing
    // state is reset and, with ShowMouse, the mode's cursor badge is drawn.
    virtual void drawDefaultMode(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                                 float viewHeight);
    virtual void drawDeviceMode(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                                float viewHeight);
    virtual void drawCaptionMode(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                                 float viewHeight);
    virtual void drawInvertMode(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                                float viewHeight);
    virtual void drawRemoveMode(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                                float viewHeight);
    virtual void drawICMode(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                            float viewHeight);
    virtual void drawMoveMode(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                              float viewHeight);
    virtual void drawDiodeMode(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                               float viewHeight);
    // Draws the move group at an origin in one colour (mark colour code) and alpha.
    virtual void _drawModeMoveThings(float originX, float originY, float zoomX, float zoomY, int colour,
                                     float alpha);
    // Resets the drawing state after an overlay (rotation 0, scale 1, black,
    // alpha 1) and, with ShowMouse, draws frame `frame` of the mode badges at
    // the pointer (none for frame < 0).
    virtual void _drawModeCursor(float originX, float originY, float zoomX, float zoomY, int frame);

protected:
    // Edits tell the index what they placed (_indexPlace: appended to its
    // list), moved or reshaped (_indexMoved) or took off the board
    // (_indexRemoved); _indexDrop when whole lists were replaced.
    template <class T>
    void _indexPlace(const std::shared_ptr<T>& thing) { _index.place(thing); }
    template <class T>
    void _indexMoved(T* thing) { _index.reindex(thing); }
    template <class T>
    void _indexRemoved(T* thing) { _index.unindex(thing); }
    void _indexDrop() { _index.drop(); }
    // Rolls the wireless channel states once per Update, before the steps
    // (TWireless::updateStates).
    virtual void _rollWireless();
    // Drops the wire mode's routing map (rebuilt on demand); called on every
    // snapshot, undo and redo. Also ends a wire being drawn: the nets it
    // started from may be gone (circuit/WireMode.cpp).
    virtual void _dropEntryMap();

private:
    TScriptedTypes& _scripts;
    // Millisecond part of this board's last snapshot name.
    int64_t _lastSnapshotMS = INT64_MIN;

    // Counts the changes made from outside the step; shared with the devices
    // the plan holds.
    TChangeMarkPtr _changeMark = std::make_shared<TChangeMark>();
    // The step prepared as flat arrays (circuit/CircuitStep.h); rebuilt
    // whenever deviceList or any device's wiring changed (circuitWiringEpoch).
    struct TStepPlan;
    std::unique_ptr<TStepPlan> _stepPlan;
    TBoardIndex _index;
    // Drawing: the things that may lie in the view this frame (kept to reuse
    // their memory) and which devices are drawn.
    std::vector<TDevice*> _drawDevices;
    std::vector<TWireComplex*> _drawNets;
    std::vector<TDiode*> _drawDiodes;
    std::vector<char> _drawShown;
    // The view and board the devices' sound pans were last set for, and the
    // count of HIDE flags set that the last drawing had seen.
    struct TPanView {
        float originX = 0, originY = 0, zoomX = 0, zoomY = 0, tileWidth = 0, tileHeight = 0;
        int viewWidth = -1, viewHeight = -1;
        uint64_t generation = UINT64_MAX;
        size_t devices = 0;
        bool operator==(const TPanView&) const = default;
    };
    TPanView _panView;
    uint64_t _hideFlagsSeen = 0;
    // Default mode: the devices whose type handles noClick, in list order,
    // and what the list was made from (wiring count, index generation, length).
    std::vector<std::weak_ptr<TDevice>> _noClickDevices;
    uint64_t _noClickKey[3] = {UINT64_MAX, UINT64_MAX, UINT64_MAX};
    const std::vector<std::weak_ptr<TDevice>>& _noClickDevicesNow();
    // Whether a draw pass takes its things from the index, for the tiles of
    // box: not when the view covers most of the board or cannot be mapped
    // to tiles (the pass then walks its list).
    bool _viewIndexed(float originX, float originY, float zoomX, float zoomY, int viewWidth, int viewHeight,
                      TTileBox& box);
    // The only net with a segment end at the tile, null when none or several.
    TWireComplex* _onlyNetAt(int x, int y);
    TStepPlan& _currentStepPlan();
    // The plan, its IC devices' running circuits built or begun; false when
    // some are begun and the host builds them in the frames (no step now).
    TStepPlan* _planToStep();
    // The devices whose running circuit is built in pieces (of the plan).
    std::vector<TDevice*>& _waitingICs();
};
