// Device types: the TDraft base class with its pin geometry, the inert
// TEmptyDraft, the TFeatureDraft base of the built-in kinds, and the global
// registry that maps a device-type identifier to its type object.
//
// One type object serves every device of that type on every board; all
// per-device state lives in the placed TDevice (circuit/Device.h). Types are
// shared through std::shared_ptr (TDraftPtr).
//
// Pin positions are offsets in grid tiles from the device's tile. With
// W = width, H = Height, hw = W / 2, hh = H / 2, oW = W % 2, oH = H % 2, a pin
// at place k of a side sits at rotation 0 on:
//   left   (-hw,       k - hh + 1)     right  (hw + oW,    k - hh + 1)
//   top    (k - hw + 1, -hh)           bottom (k - hw + 1, hh + oH)
// Output pins are stored as that offset, input pins shifted by the odd parts
// (Ex - oW, Ey - oH). getInput*/getOutput*Pos undo the shift and apply the
// device's rotation (clockwise, y down).
//
// Drawing (circuit/DeviceDrawing.cpp): DrawS / DrawGhostS are what the board
// and the edit modes call; they pick DrawSkin / DrawGhostSkin or Draw /
// DrawGhost by the skin flag. The default look is a tinted body, the pins with
// their captions and the title. A kind with a look of its own overrides Draw
// (and DrawGhost or the skin variants where they differ) and may reuse the
// pieces (_drawArea, drawConnections, _drawTitle).
#pragma once

#include "circuit/CreationInfo.h"
#include "circuit/SignalRules.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TDevice;
class TDraft;
using TDraftPtr = std::shared_ptr<TDraft>;

// A property panel of the creation-info dialog; defined with the panels.
class TRequestFactory;

class TDraft {
public:
    static constexpr int SIDE_LEFT = 0;
    static constexpr int SIDE_RIGHT = 1;
    static constexpr int SIDE_TOP = 2;
    static constexpr int SIDE_BOTTOM = 3;

    virtual ~TDraft() = default;

    // Variants with the same width, Height, input and output count (connectDrafts).
    // Not owning: a type lists itself among its variants.
    std::vector<std::weak_ptr<TDraft>> similarThings;
    // Menu name: a localisation text, optionally "%datSpace%" and a parameter text.
    std::string dmName;
    // Optional localisation text shown in front of the name ("" = none).
    std::string dmNameExtra;
    int width = 0;
    int Height = 0;
    std::vector<int> input_xpos, input_ypos;     // stored form (see above)
    std::vector<std::string> input_cap;
    std::vector<int> output_xpos, output_ypos;
    std::vector<std::string> output_cap;
    int colR = 255, colG = 255, colB = 255;
    int turnable = 0;
    // The type acts on the outside world rather than through its outputs.
    int invisibleOutput = 0;
    // The device whose context menu is open for this type (not owning).
    std::weak_ptr<TDevice> context;
    // Last answer given in the creation-info dialog for this type.
    std::string lastCreationInfo;

    // Step shortcut: a type whose Update is exactly what one of these kernels
    // computes may say so here; the step (circuit/CircuitStep.h) then
    // computes its devices in place without calling Update. 0 (the default)
    // always calls Update.
    //   kernelAnd, kernelOr, kernelXor: that function of the inputs onto the
    //     single output, no state.
    //   kernelConst: no inputs, every output 1.
    //   kernelFlipFlop: TRam::stepRule with stepKernelParam as its rule, the
    //     state in the device's data, outputs "1" (q) and, when there are
    //     two, "0" (1 - q).
    //   kernelClock: no inputs, every output TTicker::squareWave of
    //     stepKernelParam.
    //   kernelDelay: one input, one output, the output the input of
    //     stepKernelParam (>= 1) steps before; the history in the device's
    //     stateInfo, newest first, one character "0" or "1" per step (a text
    //     of another length reads as blanks, which give 0).
    static constexpr int kernelNone = SignalRules::gateNone, kernelAnd = SignalRules::gateAnd,
                         kernelOr = SignalRules::gateOr, kernelXor = SignalRules::gateXor, kernelConst = 4,
                         kernelFlipFlop = 5, kernelClock = 6, kernelDelay = 7;
    int stepKernel = kernelNone;
    int stepKernelParam = 0;

    // When the activity-driven step (circuit/BoardEngine.h) may leave a
    // device of this type out of a step:
    //   skipNever (the default): never; the device is evaluated in every step.
    //     Right for every type that reads anything besides its input values
    //     and its own state (time, keys, the mouse, random numbers, the
    //     outside world) or whose Update does more than set its outputs and
    //     its state, and for every type that does not say.
    //   skipCombinational: its outputs follow from its input values alone and
    //     it keeps no state; evaluated only in a step after one of its input
    //     nets changed.
    //   skipSettled: Update is a function of the input values and the state
    //     (data, stateInfo and stepStateWord) that sets only the outputs and
    //     that state; evaluated after an input net changed, and again in the
    //     next step whenever an evaluation changed the state.
    // A type must never claim more than is true: a device left out gives the
    // same net values as its evaluation would only under these contracts.
    static constexpr int skipNever = 0, skipCombinational = 1, skipSettled = 2;
    int stepSkip = skipNever;
    // For skipSettled types whose state lies beyond data and stateInfo: a
    // word that changes whenever that state changes (0 by default).
    virtual uint64_t stepStateWord(const TDevice* device);

    // The localised menu name; with withExtra != 0 and a dmNameExtra the
    // localised extra text and ", " come first.
    virtual std::string getRealName(int withExtra);
    // Appends every element with the same size and pin counts to similarThings
    // (this type too when it is in the list). Returns how many were added.
    virtual int connectDrafts(const std::vector<TDraftPtr>& drafts);
    // Transistor count for the board statistics.
    virtual int countTransistors(TDevice* device);

    // One simulation step of a device of this type. `in` holds one value (0 or
    // 1, inversion applied) per input pin of the type; `out` has room for one
    // value per output pin of the type, and holds on entry what the type
    // left there in the device's step before (TDevice::recallOutputs; 0 for
    // a pin it did not write), whatever else drove or fed the pins' nets, so
    // that a type that keeps its outputs for a step leaves them there (a
    // device that has not stepped since it was made, read or copied finds
    // what each output pin reads, through its inversion, 0 when open). The
    // type writes the values it drives
    // into out[0..k) and returns k (0 <= k <= out.size()); pins at k and beyond
    // are not written this step. Only the exact value 1 (0 when the pin is
    // inverted) drives a net high. Must not allocate on the heap in the common
    // case: it runs for every device in every step.
    virtual int Update(std::span<const int> in, std::span<int> out, TDevice* device) = 0;
    // Whether devices of the type react to clicks.
    virtual int clickAble() = 0;
    virtual int clickAbleSegment(int sx, int sy);
    // clickAbleSegment of the cell under board pixel (mx, my), cells of
    // segW x segH pixels (truncated); cell (0, 0) when no cell is computed.
    virtual int isSegmentClickAble(int mx, int my, float segW, float segH, TDevice* device);
    // Only at rotation 0: the cell under (mx, my), (0, 0) being the body's
    // top-left cell. Returns 1 when sx, sy were written, else 0.
    virtual int _getSegFromMousePos(int& sx, int& sy, int mx, int my, int segW, int segH, TDevice* device);
    virtual int useExternalCreationInfo();
    // The panels of the placement dialog: one per requestKinds entry, made
    // by the panel maker the editing tools install (none without one).
    virtual std::vector<std::shared_ptr<TRequestFactory>> useExternalRequestFactories();
    // The parameters a type asks for when placed (see useExternalCreationInfo).
    virtual std::vector<TRequestKind> requestKinds() const { return {}; }
    virtual int onCreationInfoChange();
    // ---- drawing -----------------------------------------------------------
    // (x, y) is the screen position of the device's tile; a tile offset
    // (dx, dy) lands at (x + dx * tileW * zoomX, y + dy * tileH * zoomY).
    // Pictures are those of the current device style (gui/Pics.h). The caller
    // sets the colour (the body is tinted by it) and alpha.
    //
    // DrawSkin when skin != 0, else Draw.
    virtual void DrawS(int skin, float x, float y, float zoomX, float zoomY, float tileW, float tileH,
                       TDevice* device);
    // The placement preview (no device): DrawGhostSkin when skin != 0, else DrawGhost.
    virtual void DrawGhostS(int skin, float x, float y, float zoomX, float zoomY, float tileW, float tileH);
    // The default look: body, pins (with the type's own inversion bubbles
    // when device is null or not valid), title. device may be null.
    virtual void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device);
    // Draw.
    virtual void DrawSkin(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device);
    // The body picture over w x h tiles from tile (left, top), tinted: each
    // channel is the type's colour times the current colour / 255 (integer
    // division). The current colour is kept. Fractions of tiles are allowed
    // (the counter's control block); the pixel size is truncated.
    virtual void _drawArea(float left, float top, float w, float h, float x, float y, float zoomX, float zoomY,
                           float tileW, float tileH);
    // Draw without a device.
    virtual void DrawGhost(float x, float y, float zoomX, float zoomY, float tileW, float tileH);
    // DrawGhost.
    virtual void DrawGhostSkin(float x, float y, float zoomX, float zoomY, float tileW, float tileH);
    // The pin dot (mark picture) at a screen point, at scale (zoomX, zoomY),
    // in the current colour.
    virtual void DrawWireConnection(float x, float y, float zoomX, float zoomY);
    // Every pin, in black, with its caption.
    virtual void drawConnections(float x, float y, float zoomX, float zoomY, float tileW, float tileH,
                                 TDevice* device);
    // One pin at tile offset (dx, dy) (rotated): its symbol by the body side
    // it lies on (when drawPin), its caption inside the body next to it, and
    // the inversion bubble (when inverted).
    virtual void _drawConnection(const std::string& caption, int dx, int dy, float x, float y, float zoomX,
                                 float zoomY, float tileW, float tileH, TDevice* device, int inverted, int drawPin);
    // GetName centred on the body, in black or white against the type's colour.
    virtual void _drawTitle(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device);

    // Title drawn on the body.
    virtual std::string GetName() = 0;
    // Device-type identifier: "$" + type word (+ parameters); stored in files.
    virtual std::string getID() = 0;

    // Size of a device of this type; swapped when device->rot is 1 or 3.
    virtual int getWidth(const TDevice* device = nullptr) const;
    virtual int getHeight(const TDevice* device = nullptr) const;
    // Pin counts: the lengths of input_xpos and output_xpos.
    int countInputs() const { return int(input_xpos.size()); }
    int countOutputs() const { return int(output_xpos.size()); }
    // Pin offsets from the device's tile at the device's rotation (0 without a
    // device). An index outside the pin arrays gives 0.
    virtual int getInputXPos(int i, const TDevice* device = nullptr) const;
    virtual int getInputYPos(int i, const TDevice* device = nullptr) const;
    virtual int getOutputXPos(int i, const TDevice* device = nullptr) const;
    virtual int getOutputYPos(int i, const TDevice* device = nullptr) const;
    // The caption, "" for an index beyond the caption array.
    virtual std::string getInputCap(int i) const;
    virtual std::string getOutputCap(int i) const;
    // Initial inversion flags of a new device: zeros of pin-count length.
    virtual std::vector<int> getInvertedInputsArr();
    virtual std::vector<int> getInvertedOutputsArr();
    // Append a pin at place `index` of `side` (SIDE_*) with a caption.
    virtual int _AddConInput(int index, const std::string& cap, int side);
    virtual int _AddConOutput(int index, const std::string& cap, int side);
    // A device of this type was placed (not called for devices read from a body).
    virtual int onCreate(TDevice* device);
    // A device is destroyed or its board closed: release what it holds.
    virtual int onClose(TDevice* device);
    // The board silences its devices (tone devices stop sounding).
    virtual int mute(TDevice* device);

    // Type functions called through the device (click contract of the default mode).
    virtual void mouseOverFunc(TDevice* device);   // sets device->hover
    virtual void onClickFunc(TDevice* device);
    // Computes the cell with the device's own type and calls its onClickAtSegFunc.
    virtual void _callOnClickAtSegFunc(int mx, int my, float segW, float segH, TDevice* device);
    virtual void onClickAtSegFunc(TDevice* device, int sx, int sy);
    virtual void noClickFunc(TDevice* device);
    virtual void whileClickFunc(TDevice* device);
    // Whether noClickFunc may do anything for a device of this type: the
    // default mode tells only such devices that they are not clicked. A type
    // that overrides noClickFunc answers true whenever its override acts.
    virtual bool handlesNoClick() const { return false; }

    // Rotation-0 offset of place k on a side (not shifted); used by _AddCon*.
    static void sideOffset(int W, int H, int side, int k, int& ex, int& ey);
    // Applies rotation rot to a rotation-0 offset of a W x H type.
    static void rotateOffset(int W, int H, int rot, int ex, int ey, int& x, int& y);
};

// Base of the built-in device kinds; adds nothing.
class TFeatureDraft : public TDraft {
};

// An inert type: drives no outputs, not clickable, with a settable name. The
// IC definition tool previews the pin layout of the IC being defined with it.
class TEmptyDraft : public TDraft {
public:
    static std::shared_ptr<TEmptyDraft> Create() { return std::make_shared<TEmptyDraft>(); }
    std::string Name;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override { return Name; }
    std::string getID() override { return "$ImEmpty"; }
};

// The device-type registry: identifier -> type. Created empty at start-up;
// filled by the catalogue and by IC and script imports (the device chooser
// adds and removes entries). Readers look types up with TDraftTool::getDraft.
extern std::map<std::string, TDraftPtr> draftRegistry;

class TGadget;
class TToolHost;
class TEvent;
class TGuiObject;
// The chooser's window and gadgets; defined with the chooser (tools/DraftTool.h).
struct TDraftToolGadgets;

// One chooser entry with variants: the row of a category list shows the
// entry's name, and the variant is picked in the chooser's combo box.
// Defined with the chooser's rows in tools/DraftTool.h (a TGuiObject, so that
// a list row can carry it).
class TAlternative;

// The device chooser and the write side of the registry. The registry
// lookups (getDraft, registerDraft) are defined with the types
// (circuit/Draft.cpp) and work without a display; the chooser window and the
// registration with its list rows are the editing tool's
// (tools/DraftTool.cpp), and so are its window and gadgets (gadgets()).
class TDraftTool {
public:
    // Made and freed by the editing tool (tools/DraftTool.cpp), which owns the
    // gadgets; a chooser made without generate has no window.
    TDraftTool();
    ~TDraftTool();
    TDraftTool(const TDraftTool&) = delete;
    TDraftTool& operator=(const TDraftTool&) = delete;

    // The registered type for id, or null when none (or a null entry) is there.
    static TDraftPtr getDraft(const std::string& id);
    // getDraft, and for an identifier that is not registered but names a
    // built-in kind with parameters of its own (MakeBuiltInDraft), a new type
    // of that kind, registered under it (no chooser row) and logged. Readers
    // of boards and ICs look their device types up through this.
    static TDraftPtr getOrMakeDraft(const std::string& id);
    // Largest width or height in tiles of a type that can be registered, so
    // that the wire mode's routing map stays bounded.
    static constexpr int maxDraftSide = 256;
    // Registers the type under its identifier (replacing an entry of that
    // identifier). A null type, or one wider or higher than maxDraftSide, is
    // refused with a log line. 1 when registered.
    static int registerDraft(const TDraftPtr& draft);

    // ---- the chooser (tools/DraftTool.cpp) ----------------------------------
    using GadgetPtr = std::shared_ptr<TGadget>;

    // A new chooser with its (hidden) window; app receives the chosen types.
    static std::shared_ptr<TDraftTool> Create(const GadgetPtr& parent, TToolHost* app,
                                              const std::string& resourceFolder);
    int generate(const GadgetPtr& parent, TToolHost* app, const std::string& resourceFolder);
    int updateForLanguage();
    int Destroy();
    // Registers a type (variantNames empty) or a group of variants with its
    // chooser row in `category` (a list made by addKind) and in "All".
    // icon -2: the category's icon. An identifier already registered is
    // refused with a log line unless force is set, and a built-in type
    // (TFeatureDraft) is only ever replaced by another built-in type. Rows of
    // other types (ICs, scripts) show their name as written. Always returns null.
    TDraftPtr addDraft(const std::string& name, const std::string& tip, int icon, const GadgetPtr& category,
                       const TDraftPtr& entry, int rebuildFlag, const std::vector<std::string>& variantNames,
                       const std::vector<TDraftPtr>& variantTypes, int force,
                       const std::vector<std::string>& dataTexts, int defaultVariant);
    int removeDraft(const TDraftPtr& draft);
    int _removeDraftFromKat(const GadgetPtr& list, const TDraftPtr& draft);
    int rebuild();
    // Ordinal comparison of two localised row texts (<0, 0, >0).
    static int _compare(const std::string& a, const std::string& b);
    GadgetPtr addKind(const std::string& name, const std::string& tip, int icon);
    int Active() const { return open; }
    int run();
    int Close();
    // Handles the events of the chooser's own gadgets (1) while it is open;
    // every other event is left alone (0), except that the application's
    // terminate request closes the chooser.
    int OnEvent(const std::shared_ptr<TEvent>& event);
    // Places the chosen type on every board with its own creation information.
    int useCurrentDraft();
    int prepareComboBox();
    // A variant was picked in the combo box: asks its creation information
    // when it takes some and differs from the variant picked before.
    int onVariantPicked();
    // The chosen type or the entry of the selected row (a TDraft row's type,
    // an alternative's picked variant); null when nothing is chosen.
    TDraftPtr getCurrentObject();
    int SelectItem(int index);
    int showDraftBox(const GadgetPtr& list);
    int onSearchChange();
    int onSearchClear();
    std::string getSearchText();
    static bool fitSeachText(const std::string& text, const std::string& search);
    // The creation-info dialog (tools/CreationInfoDialog.cpp). `out` receives
    // the current answer after every event the panels handle.
    std::string popupRequestWindow(const TDraftPtr& draft, const std::string& preset, std::string& out,
                                   const std::vector<std::shared_ptr<TRequestFactory>>& factories = {});

    // The window, lists, buttons and fields; never null (empty gadgets
    // before generate and after Destroy).
    TDraftToolGadgets& gadgets() const { return *gui; }

    TToolHost* app = nullptr;
    std::vector<std::string> kindNames, kindTips;
    std::string creationInfo;
    TDraftPtr lastSelection;
    int open = 0;

private:
    std::unique_ptr<TDraftToolGadgets> gui;
};
