// The IC definition tool: a tool window in which the user packs the circuit
// of the current board into a user IC. It holds the IC's title, description,
// author, chooser category, icon, size and colour, and a preview canvas that
// shows the IC's body with up to 19 pin places per side. A click on a place
// lets the user define it as an input or an output; the current board then
// waits in IC mode for a click on one of its nets, which is bound to the
// place. "Try" builds the IC and lets the user place it without registering
// it; "Save" writes it to ics/, registers it and selects it for placing.
//
// There is one tool, made at start-up with the main window and the
// application (TToolHost) and kept for the whole run. Places hold nets of the
// board that was current when they were bound; a net that is not (or no
// longer) on the current board counts as unbound everywhere.
//
// The description builder is in tools/ICToolDescription.cpp, the preview
// canvas (hit tests, drawing) in tools/ICToolCanvas.cpp.
#pragma once

#include "circuit/BoardEngine.h"
#include "circuit/ICDescription.h"
#include "platform/Events.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TICTool;
class TEmptyDraft;
class TGadget;
class TToolHost;
class TRasterGraphics;
using TGadgetPtr = std::shared_ptr<TGadget>;

// One pin place of the IC being defined. Owned by its tool (one of its four
// arrays of 20, or the IC caption).
class TConPlace {
public:
    TICTool* ic = nullptr;
    int conTypeOutput = 0;      // 0 input of the IC, 1 output
    TWireComplexPtr conWire;    // the bound net, or null (a free place)
    int conX = 0, conY = 0;     // board tile at which the net was picked
    std::string cap;            // the pin caption (kept when the net is released)
    int devPos = 0;             // index of the preview pin (rebuild)

    void setInputCallback(const TWireComplexPtr& net, int x, int y);
    void setOutputCallback(const TWireComplexPtr& net, int x, int y);
    // The owner's rebuild.
    void updateGadgets();
    // The board waits in IC mode for the net of this place.
    void defineAsInput(const TBoardEnginePtr& board);
    void defineAsOutput(const TBoardEnginePtr& board);
    void reDefine(const TBoardEnginePtr& board);
    void Clear() { conWire = nullptr; }
    // The net when it is valid and on the board, else null.
    TWireComplex* boundOn(TBoardEngine* board) const;
    // The board's IC-mode callback; context is the place. Places of tools
    // that no longer exist are ignored.
    static void connectCallback(int typeOutput, const TWireComplexPtr& net, void* context, int x, int y);
};

class TICTool {
public:
    static constexpr int placesPerSide = 20;
    static constexpr int sideLeft = 0, sideRight = 1, sideTop = 2, sideBottom = 3;
    // Tags of the place pop-up menu.
    static constexpr int tagDefineInput = 1048576, tagDefineOutput = 1048577, tagEditCaption = 1048578,
                         tagReleasePlace = 1048579, tagRedefine = 1048580, tagAbortDefine = 1048581;
    // Rows selected by New: "Unsorted ICs" and icon 7.
    static constexpr int defaultKatRow = 9, defaultIconRow = 8;
    // Where Save writes.
    static inline std::string icFolder = "ics";

    // A new tool; with a parent its (hidden) window is made. app gets the
    // saved ICs and gives the current board.
    static std::shared_ptr<TICTool> Create(const TGadgetPtr& parent, TToolHost* app);
    TICTool();
    ~TICTool();
    TICTool(const TICTool&) = delete;
    TICTool& operator=(const TICTool&) = delete;

    int generate(const TGadgetPtr& parent, TToolHost* app);
    void Destroy();
    int inAction() const { return Active; }
    int Start();
    int Close();
    // Handles the events of the tool's own window, gadgets and pop-up menu
    // while it is open (1 when the event was the tool's).
    int OnEvent(const TEventPtr& event);
    int OnResize();
    int Update();
    int Redraw();
    // The place of the side whose flag is set, or null.
    TConPlace* getConPlace(int left, int right, int top, int bottom, int index);
    void editText(TConPlace* place);
    void endEditText();
    static std::vector<std::string> _getHintText(const std::string& key);
    // Releases the nets of all 80 places; captions stay.
    void clearConPlaces();
    // The preview type from the places in use.
    void rebuild();
    void updateForLanguage();
    void setWidth(int n);
    void setHeight(int n);
    int getWidth() const { return widthValue + 1; }
    int getHeight() const { return heightValue + 1; }
    // Places whose net was removed let go of it.
    void updateOddWires();
    // Keeps a net on one place at most (top, bottom, left, right, each in
    // index order; only places in use) and marks the bound nets on the board.
    void markBoundNets(TBoardEngine& board);
    // The IC window and its canvas take alpha 0.66 (on) or 1.
    void setAlpha(int on);

    // The IC from the current board and the places (tools/ICToolDescription.cpp).
    // Null without a current board, or when the board cannot be copied.
    std::shared_ptr<TICDescription> generateDescritption();
    // Loads a description: its look, size and category, and its places
    // bound to the nets of `board` (the board made from its carried circuit).
    void useDesc(const std::shared_ptr<TICDescription>& desc, const TBoardEnginePtr& board);

    // The work of the three buttons.
    void cmdNewAction();
    // The IC on the pointer without registering it; 0 when nothing was built.
    int cmdTryAction();
    // Writes, registers and selects the IC; 0 (logged, with a notice) when
    // nothing was written or registered.
    int cmdSaveAction();
    // Whether a description was made by Try in this run (board files and
    // undo steps that carry it must not register it).
    bool isTried(const std::string& id) const;

    static TEventPtr HookFunc(int hookId, const TEventPtr& event, void* context);

    // ---- fields ----------------------------------------------------------------
    TGadgetPtr Parent;
    TToolHost* app = nullptr;
    TGadgetPtr Window;
    TGadgetPtr txtTitle, txtDesc, txtAuthor;
    TGadgetPtr sldWidth, lblWidth, sldHeight, lblHeight;
    TGadgetPtr panelColor, cbKat, cbIcon;
    int colR = 255, colG = 255, colB = 255;
    TGadgetPtr cmdNew, cmdTry, cmdSave;
    TGadgetPtr canvas, sliderX, sliderY;
    std::shared_ptr<TEmptyDraft> myDraft;
    TDevicePtr myDevice;
    float canMoveX = 0, canMoveY = 0, canScaleX = 1, canScaleY = 1;
    int canMX = 0, canMY = 0, canAMX = 0, canAMY = 0, canMouseIn = 0;
    std::array<int, 64> canMD{}, canAMD{}, canMH{};
    int markX = 0, markY = 0, markCol = -1;
    TConPlace* currentEditText = nullptr;
    std::vector<std::string> currentHint;
    TConPlace icCaption;
    int defX = 0, defY = 0, conX = 0, conY = 0;
    std::string lastTooltip;
    std::array<TConPlace, placesPerSide> rightPlaces, bottomPlaces, leftPlaces, topPlaces;
    int Active = 0;
    TTimerPtr timer;
    int activateTool = 0;

    // What the fields show (kept also without a window): title, description,
    // author, the selected category and icon rows, and the slider values.
    std::string title, info, author;
    int katRow = defaultKatRow, iconRow = defaultIconRow;
    int widthValue = 2, heightValue = 2;
    int pointer = 0;          // pointer shape of this update
    std::string tooltip;      // tooltip text of this update
    int hookId = -1;

private:
    // The field values from the gadgets (the user may have typed).
    void readGadgets();
    // The gadgets from the field values.
    void showFields();
    void showPopup(TConPlace* place);
    // The place under grid point (tx, ty) of the preview, or null.
    TConPlace* placeAt(int tx, int ty);
    // The four arrays in the order of a side number.
    std::array<TConPlace, placesPerSide>& side(int s);
    // The current board, or null.
    TBoardEnginePtr board() const;
    int typingKey(int code);
    // The preview's back buffer (its own, so the board's caches are left alone).
    std::unique_ptr<TRasterGraphics> graphics_;
    TConPlace* menuPlace_ = nullptr;   // the place of the open pop-up menu
    std::vector<std::string> triedIds_;
};
