// Turning the region of a board that a set of pin nets reaches into the
// flattened netlist of a user IC (TICDescription), and the pieces the IC tool
// builds it from: the board copy the IC carries, a fresh IC identifier, and
// the pin positions of the IC's sides.
//
// The flattened circuit: the board's devices come first, the inner devices of
// each user IC placed on the board after them (one block per IC); the board's
// nets come first, then the inner nets of those ICs that no board net joins.
// Nested ICs keep their behaviour: an inversion on a pin of a nested IC is
// moved onto the inner pins that net reaches, and the nested IC's diodes come
// along with their nets mapped.
//
// Everything here works on the board as it is and never changes it; the work
// lists are explicit, so boards of any size flatten without deep recursion.
#pragma once

#include "circuit/BoardEngine.h"
#include "circuit/ICDescription.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The devices and diodes found around a set of nets, in the order they were
// reached (each once).
class TICCollection {
public:
    explicit TICCollection(const TBoardEngine& board);
    // Adds every device and diode connected to the net: the devices it feeds
    // and its driver, through their other pins, and through diodes in both
    // directions, as far as the connection goes. Nothing for a null net.
    void addDevices(TWireComplex* net);
    bool hasDevice(const TDevice* device) const { return deviceSeen_.count(device) != 0; }

    std::vector<TDevice*> devices;
    std::vector<TDiode*> diodes;

private:
    std::unordered_map<const TWireComplex*, std::vector<TDiode*>> diodesOfNet_;
    std::unordered_map<const TDevice*, int> deviceSeen_;
    std::unordered_map<const TDiode*, int> diodeSeen_;
    std::unordered_map<const TWireComplex*, int> netSeen_;
};

// An insertion-ordered set of nets: position = net index of the flattened circuit.
class TICNetSet {
public:
    // Inserts the net when it is not null and not yet present.
    void addWire(TWireComplex* net);
    // Position of the net, -1 when absent.
    int indexOf(const TWireComplex* net) const;
    const std::vector<TWireComplex*>& nets() const { return nets_; }

private:
    std::vector<TWireComplex*> nets_;
    std::unordered_map<const TWireComplex*, int> index_;
};

// Fills the netlist of desc (its circuit's deviceID ... diodeBelongs, inputWires,
// outputWires) from what the pin nets reach on the board. inputNets and
// outputNets are the nets of the IC's input and output pins in pin order;
// none may be null.
void FlattenIntoDescription(const TBoardEngine& board, const std::vector<TWireComplex*>& inputNets,
                            const std::vector<TWireComplex*>& outputNets, TICDescription& desc);

// A copy of the board made through the board body, on a board with the same
// scripted types and no callbacks: the ICs the body carries are resolved
// inside the copy and nothing is registered. Null (logged) when the body cannot be read back.
TBoardEnginePtr CopyBoardThroughBody(TBoardEngine& board);

// A new IC identifier ("$ic" + epoch milliseconds) that no registered type
// has and no file "<folder>/*_<id>.ic" carries.
std::string NewUniqueICIdentifier(const std::string& folder);

// Calls visit(side, place) for the pin places of a W x H IC in the order of
// the IC's pins: for each row j from the top the right place j, then the
// left place j; then for each column j from the left the bottom place j,
// then the top place j (places 0 .. H - 2 and 0 .. W - 2).
void ForEachICPinPlace(int W, int H, const std::function<void(int side, int place)>& visit);

// The nets of an IC's pins on the board it carries (circuitData), in pin
// order, from the pin places the IC tool stored (conData). False when there
// is no such board or the places do not give the IC's pins.
bool ICPinNetsOnCarriedBoard(const TICDescription& desc, std::vector<TWireComplex*>& inputNets,
                             std::vector<TWireComplex*>& outputNets);

// After a type was loaded again, for an IC whose netlist holds a device of
// that type: the devices of the type on the board the IC carries are wired
// again from that board's geometry (TBoardEngine::reloadDraft; ICs nested on
// that board are made again first), and the IC's netlist is flattened again
// from the board. An IC without a carried board, or whose pin places do not
// give its pins, keeps its netlist (its inner devices keep their pins by
// number; logged). `done` collects every description holding the type, each
// handled once. True when the netlist was made again.
bool RewireICForType(TICDescription& desc, const TDraftPtr& type, std::set<const TICDescription*>& done);

// The stored position (grid units from the body's centre) of the pin at
// place `index` of `side` (TDraft::SIDE_*) of a W x H IC; inputs are stored
// shifted as TDraft::_AddConInput stores them.
void ICPinPosition(int W, int H, int side, int index, int output, int& x, int& y);
