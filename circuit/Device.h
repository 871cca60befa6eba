// A device placed on a board: position, rotation, its type, the nets on its
// pins with their inversion flags, and the per-device state its type keeps
// (data, obj, creationInfo, stateInfo).
//
// Ownership: a device is owned by its board's deviceList (shared_ptr); it
// shares its type (draft). The nets in inputs/outputs are owned by the board's
// wireComplexList and are only referred to here (raw pointers, never owning);
// the editing code keeps both sides linked (net->Input, net->outputList).
// A holder of a device that was removed or whose board closed sees notValid.
//
// Wiring (the four pin arrays and the type) is tracked for the board's step
// plan: write it through the fields as usual (d->inputs[i] = net,
// d->invertedInputs.push_back(1), d->draft = type, ...). operator[] on a
// non-const pin array gives a TPinRef that reads as the element (write
// `TWireComplex* w = d->inputs[i]`, not `auto* w`); d->draft converts to a
// const TDraftPtr& (d->draft.ptr() for std::dynamic_pointer_cast).
//
// Drawing (Draw, drawWireConnections, drawInvertedInputs, drawInvertedOutputs)
// is in circuit/DeviceDrawing.cpp.
#pragma once

#include "circuit/Draft.h"
#include "circuit/PinArray.h"
#include "circuit/StateText.h"
#include "circuit/WireComplex.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TDevice;
using TDevicePtr = std::shared_ptr<TDevice>;

// Base of the per-device objects a type keeps in TDevice::obj (an IC's
// flattened circuit, a counter's edge memory, a tone device's sound container).
class TDeviceObject {
public:
    virtual ~TDeviceObject() = default;
};

// Changes made between simulation steps to one board's net values or device
// states from outside the step (clicks, menus, edits, undo, file reads,
// tools, values set by hand), counted for that board. The board owns its
// mark and its devices share it; a prepared step that sees the count move
// takes in every net and device again in its next step (circuit/CircuitStep.h),
// otherwise it goes on from what the previous step left. Whatever changes a
// net's value or a device's data or stateInfo outside a step notes it
// (TBoardEngine::noteStateChange, TDevice::noteStateChange); wiring changes
// are counted by circuitWiringEpoch.
struct TChangeMark {
    uint64_t count = 0;
    void note() { ++count; }
};
using TChangeMarkPtr = std::shared_ptr<TChangeMark>;

// A device's type: a shared type object. Assigning another type counts as a
// change of wiring (circuitWiringEpoch), like a change of the pin arrays.
class TDraftRef {
public:
    TDraftRef() = default;
    TDraftRef(TDraftPtr p) : p_(std::move(p)) {}
    TDraftRef(const TDraftRef& o) = default;
    TDraftRef& operator=(const TDraftRef& o) { return *this = o.p_; }
    TDraftRef& operator=(TDraftPtr p)
    {
        p_ = std::move(p);
        ++circuitWiringEpoch;
        return *this;
    }
    TDraft* get() const { return p_.get(); }
    TDraft* operator->() const { return p_.get(); }
    TDraft& operator*() const { return *p_; }
    explicit operator bool() const { return bool(p_); }
    operator const TDraftPtr&() const { return p_; }
    const TDraftPtr& ptr() const { return p_; }

    friend bool operator==(const TDraftRef& a, const TDraftRef& b) { return a.p_ == b.p_; }
    friend bool operator==(const TDraftRef& a, std::nullptr_t) { return !a.p_; }
    friend bool operator==(const TDraftRef& a, const TDraft* b) { return a.p_.get() == b; }
    template <class U>
    friend bool operator==(const TDraftRef& a, const std::shared_ptr<U>& b)
    {
        return a.p_.get() == b.get();
    }

private:
    TDraftPtr p_;
};

// Nothing derives from TDevice: its operations are plain calls, and the
// fields that every simulation step reads come first.
class TDevice final {
public:
    // A new device: no type, empty pin arrays, everything 0.
    static TDevicePtr Create() { return std::make_shared<TDevice>(); }
    // A new device of a type at a tile and rotation: pin arrays of the type's
    // pin counts (unconnected), inversion flags from getInverted*Arr and the
    // type's colour in _r/_g/_b. onCreate is not called.
    static TDevicePtr Create(const TDraftPtr& draft, int x, int y, int rot = 0);

    TDraftRef draft;
    // Pin arrays: vector-like (size, [], push_back, resize, assign, = from a
    // std::vector or a braced list), kept inline for the usual pin counts.
    TPinArray<TWireComplex*, 4> inputs;    // net per input pin, null = unconnected
    TPinArray<int, 4> invertedInputs;      // non-zero = pin inverted
    TPinArray<TWireComplex*, 2> outputs;   // net per output pin, null = unconnected
    TPinArray<int, 2> invertedOutputs;
    int xPos = 0, yPos = 0;
    int data = 0;                          // state word, saved with the board
    int hover = 0;
    std::shared_ptr<TDeviceObject> obj;    // per-device object of the type
    int notValid = 0;
    int rot = 0;                           // quarter turns clockwise, 0-3
    int _r = 0, _g = 0, _b = 0;
    std::string _n;
    float currentPan = 0, currentPanY = 0;
    THideFlag HIDE;                        // skip the next drawing pass once
    std::string creationInfo;
    // Read and set as a string; a type that changes it in place uses
    // stateInfo.edit() (a step plan may hold a newer value: circuit/StateText.h).
    TStateText stateInfo;
    // The change mark of the board the device was last planned on (null
    // before); a device's own calls below note their changes there.
    TChangeMarkPtr changeMark;
    void noteStateChange()
    {
        if (changeMark) changeMark->note();
    }

    // A new device with the same position, type, data, hover, rot, creation and
    // state info and copies of the four pin arrays (the same nets); no obj.
    TDevicePtr Copy();
    // Runs the type's onClose once, then sets notValid. Safe to call twice.
    int Destroy();
    // One simulation step through the type's Update: reads GetState of the
    // input nets and sets State of the output nets by the pin rules
    // (circuit/SignalRules.h). Allocates nothing for types with up to 128
    // inputs and outputs. Returns 1 (0 without a type).
    int Update();
    // The pointer's calls into the type; a call that changed the device's
    // data or stateInfo counts as a change from outside (noteStateChange).
    int mouseOver();
    int onClick();
    int noClick();
    int whileClick();
    // Whether tile (tx, ty) lies in the rotated body: strict = inner tiles
    // only, else the edge lines (where the pins are) included.
    int pointIn(int tx, int ty, int strict);

    // Drawing; (x, y) is the screen position of the board's origin.
    // The type's DrawS at the device's tile, then hover = 0.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, int skin);
    // Pin dots: on every pin with a net, in (r, g, b) while the net is at 1,
    // else black; with mark set, a second dot at alpha 0.75 over every pin,
    // yellow on inputs and blue on outputs (alpha is 1 afterwards). unused is
    // not read.
    void drawWireConnections(float x, float y, float zoomX, float zoomY, float tileW, float tileH, int unused,
                             int mark, int r, int g, int b);
    // The inversion bubble on every pin whose inversion flag is set.
    void drawInvertedInputs(float x, float y, float zoomX, float zoomY, float tileW, float tileH);
    void drawInvertedOutputs(float x, float y, float zoomX, float zoomY, float tileW, float tileH);

    // The output values the type left in `out` in the device's last step
    // (TDraft::Update), before the pins' inversion: what a type that keeps
    // its outputs for a step finds there, whatever else drives or feeds the
    // nets. recallOutputs fills `out` and returns true, or returns false
    // when the device has not stepped with this many outputs since it was
    // made, read or copied (nothing is kept in files). rememberOutputs keeps
    // the first `written` values and 0 for the pins not written; it
    // allocates only the first time.
    bool recallOutputs(std::span<int> out) const
    {
        if (_keptOutputs.size() != out.size()) return false;
        std::copy(_keptOutputs.begin(), _keptOutputs.end(), out.begin());
        return true;
    }
    void rememberOutputs(std::span<const int> out, int written)
    {
        _keptOutputs.resize(out.size());
        const size_t n = std::min(size_t(std::max(written, 0)), out.size());
        std::copy(out.begin(), out.begin() + std::ptrdiff_t(n), _keptOutputs.begin());
        std::fill(_keptOutputs.begin() + std::ptrdiff_t(n), _keptOutputs.end(), 0);
    }

    // Brings the four pin arrays to the type's pin counts. Inversion lists of
    // another length are padded with 0 or cut (one log line); nets on pins
    // that are dropped are unlinked from this device. Used by the board
    // reader and when a type is swapped in. Returns 1 when anything changed.
    int fitPinArrays();

private:
    std::vector<int> _scratch;   // step buffers for types with many pins
    std::vector<int> _keptOutputs;
};
