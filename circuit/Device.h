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
// Drawing (Draw, drawWireConnections, drawInvertedInputs, drawInvertedOutputs)
// comes with the board drawing code and is not declared here yet.
#pragma once

#include "circuit/Draft.h"

#include <memory>
#include <string>
#include <vector>

class TWireComplex;
class TDevice;
using TDevicePtr = std::shared_ptr<TDevice>;

// Base of the per-device objects a type keeps in TDevice::obj (an IC's
// flattened circuit, a counter's edge memory, a tone device's sound container).
class TDeviceObject {
public:
    virtual ~TDeviceObject() = default;
};

class TDevice {
public:
    // A new device: no type, empty pin arrays, everything 0.
    static TDevicePtr Create() { return std::make_shared<TDevice>(); }
    // A new device of a type at a tile and rotation: pin arrays of the type's
    // pin counts (unconnected), inversion flags from getInverted*Arr and the
    // type's colour in _r/_g/_b. onCreate is not called.
    static TDevicePtr Create(const TDraftPtr& draft, int x, int y, int rot = 0);

    virtual ~TDevice() = default;

    int xPos = 0, yPos = 0;
    TDraftPtr draft;
    std::vector<TWireComplex*> inputs;     // net per input pin, null = unconnected
    std::vector<int> invertedInputs;       // non-zero = pin inverted
    std::vector<TWireComplex*> outputs;    // net per output pin, null = unconnected
    std::vector<int> invertedOutputs;
    int data = 0;                          // state word, saved with the board
    int hover = 0;
    std::shared_ptr<TDeviceObject> obj;    // per-device object of the type
    int notValid = 0;
    int rot = 0;                           // quarter turns clockwise, 0-3
    int _r = 0, _g = 0, _b = 0;
    std::string _n;
    float currentPan = 0, currentPanY = 0;
    int HIDE = 0;
    std::string creationInfo;
    std::string stateInfo;

    // A new device with the same position, type, data, hover, rot, creation and
    // state info and copies of the four pin arrays (the same nets); no obj.
    virtual TDevicePtr Copy();
    // Runs the type's onClose once, then sets notValid. Safe to call twice.
    virtual int Destroy();
    // One simulation step: reads GetState of the input nets, calls the type's
    // Update and sets State of the output nets. Allocates nothing for types
    // with up to 128 inputs and outputs. Returns 1.
    virtual int Update();
    virtual int mouseOver();
    virtual int onClick();
    virtual int noClick();
    virtual int whileClick();
    // Whether tile (tx, ty) lies in the rotated body: strict = inner tiles
    // only, else the edge lines (where the pins are) included.
    virtual int pointIn(int tx, int ty, int strict);

    // Brings the four pin arrays to the type's pin counts. Inversion lists of
    // another length are padded with 0 or cut (one log line); nets on pins
    // that are dropped are unlinked from this device. Used by the board
    // reader and when a type is swapped in. Returns 1 when anything changed.
    int fitPinArrays();

private:
    std::vector<int> _scratch;   // step buffers for types with many pins
};
