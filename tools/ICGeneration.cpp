// The flattening of a board part into an IC netlist, the board copy and the
// identifier of a new IC (see tools/ICGeneration.h).
#include "tools/ICGeneration.h"

#include "circuit/LoadedDraft.h"
#include "circuit/SignalRules.h"
#include "circuit/Switches.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"

#include <algorithm>
#include <exception>

// ---- collection -----------------------------------------------------------------------

TICCollection::TICCollection(const TBoardEngine& board)
{
    // Each diode is listed under both of its nets. A diode whose two ends share one net is listed
    // there once, and a null end is left out.
    for (const auto& d : board.diodeList) {
        if (d->fromWire) diodesOfNet_[d->fromWire].push_back(d.get());
        if (d->toWire && d->toWire != d->fromWire) diodesOfNet_[d->toWire].push_back(d.get());
    }
}

// Walks depth first from start across nets. From each net it takes the net's loads and its driver,
// then each new device's input and output nets, then the net on the far end of each diode.
// netSeen_, deviceSeen_ and diodeSeen_ outlive the call, so a later call with another start adds
// only what earlier calls did not reach. devices and diodes grow in the order things are first
// reached.
void TICCollection::addDevices(TWireComplex* start)
{
    std::vector<TWireComplex*> work;
    auto push = [&](TWireComplex* net) {
        // emplace fails for a net already seen, so each net is pushed at most once over the
        // collection's life; a null net is ignored.
        if (net && netSeen_.emplace(net, 1).second) work.push_back(net);
    };
    // Nets are pushed in reverse so that they are taken in pin order.
    auto takeDevice = [&](TDevice* d) {
        if (!d || !deviceSeen_.emplace(d, 1).second) return;
        devices.push_back(d);
        // For inputs a,b and outputs c,d the stack gains b,a,d,c, so c is popped next, then d, a,
        // b.
        for (size_t i = d->inputs.size(); i-- > 0;) push(d->inputs[i]);
        for (size_t i = d->outputs.size(); i-- > 0;) push(d->outputs[i]);
    };
    push(start);
    while (!work.empty()) {
        TWireComplex* net = work.back();
        work.pop_back();
        for (TDevice* d : net->outputList) takeDevice(d);
        // takeDevice returns at once for a net with no driver (null).
        takeDevice(net->Input);
        auto it = diodesOfNet_.find(net);
        if (it == diodesOfNet_.end()) continue;
        for (TDiode* diode : it->second) {
            if (!diodeSeen_.emplace(diode, 1).second) continue;
            diodes.push_back(diode);
            // When both ends are on this net, the far end is the net itself, and push ignores it
            // as seen.
            push(diode->fromWire == net ? diode->toWire : diode->fromWire);
        }
    }
}

// ---- net set ----------------------------------------------------------------------------

void TICNetSet::addWire(TWireComplex* net)
{
    // A null or repeated net is ignored, so a net's index is its position at first addition.
    if (!net || index_.count(net)) return;
    index_.emplace(net, int(nets_.size()));
    nets_.push_back(net);
}

// -1 for a net never added, which includes null.
int TICNetSet::indexOf(const TWireComplex* net) const
{
    auto it = index_.find(net);
    return it == index_.end() ? -1 : it->second;
}

// ---- flattening -------------------------------------------------------------------------

namespace {

// A user IC placed on the board, expanded into the flattened circuit.
struct TNested {
    TDevice* device = nullptr;
    std::shared_ptr<TICDescription> dsc;
    const TICDescription::TCircuit* circuit = nullptr;   // dsc's, read
    // Position of this IC's first inner device in the flattened device records.
    int offset = 0;
    // Flattened net index of each inner net (-1: not joined to a board net yet).
    std::vector<int> netIndex;
};

// The present values of a nested IC's inner devices and nets: its running
// circuit when it has one, else what a board file stored for it, else the
// values of its description.
class TInnerValues {
public:
    // The running circuit is used only when its device and wire counts match the description's, so
    // indices j and i refer to the same items. Otherwise the stored state, then the description,
    // is read.
    TInnerValues(const TDevice& device, const TICDescription::TCircuit& d) : d_(d)
    {
        TVDraft* v = TLoadedDraft::virtualDraftOf(&device);
        if (v && v->vDevices.size() == d.deviceID.size() && v->vWires.size() == d.wireBelongs.size()) running_ = v;
        stored_ = TLoadedDraft::storedStateOf(&device);
    }
    // Only the running circuit is indexed without a bound check; the counts matched in the
    // constructor cover it. Stored and description values past their end give 0.
    int32_t data(size_t j) const
    {
        if (running_) return running_->vDevices[j]->device->data;
        if (stored_ && j < stored_->datas.size()) return stored_->datas[j];
        return j < d_.deviceData.size() ? d_.deviceData[j] : 0;
    }
    std::string creationInfo(size_t j) const
    {
        if (running_) return running_->vDevices[j]->device->creationInfo;
        // texts is read only when hasTexts is set: first is the creation text, second the state
        // text.
        if (stored_ && stored_->hasTexts && j < stored_->texts.size()) return stored_->texts[j].first;
        return j < d_.deviceCreationInfo.size() ? d_.deviceCreationInfo[j] : std::string();
    }
    std::string stateInfo(size_t j) const
    {
        if (running_) return running_->vDevices[j]->device->stateInfo;
        if (stored_ && stored_->hasTexts && j < stored_->texts.size()) return stored_->texts[j].second;
        return j < d_.deviceStateInfo.size() ? d_.deviceStateInfo[j] : std::string();
    }
    // A running net's state is returned as it is; stored and description states go through
    // SignalRules::netValue.
    int32_t netState(size_t i) const
    {
        if (running_) return running_->vWires[i]->GetState;
        if (stored_ && i < stored_->states.size()) return SignalRules::netValue(stored_->states[i]);
        return i < d_.wireState.size() ? SignalRules::netValue(d_.wireState[i]) : 0;
    }

private:
    const TICDescription::TCircuit& d_;
    TVDraft* running_ = nullptr;
    TStoredICState* stored_ = nullptr;
};

// Rejects null, invalid and draftless devices, switches, and nested ICs with no description or
// circuit. Of the rest, it keeps a device with invisibleOutput or with at least one connected
// output net, so a device driving nothing is dropped.
bool takenDevice(const TDevice* d)
{
    if (!d || d->notValid || !d->draft) return false;
    if (dynamic_cast<const TSwich*>(d->draft.get())) return false;
    // A nested IC's netlist is flattened in: one still in its file is read now.
    if (auto* ic = dynamic_cast<const TLoadedDraft*>(d->draft.get()); ic && (!ic->dsc || !ic->dsc->circuit()))
        return false;
    if (d->draft->invisibleOutput) return true;
    for (size_t i = 0; i < d->outputs.size(); ++i)
        if (d->outputs[i]) return true;
    return false;
}

// Toggles flag `pin` of a row, growing the row when it is too short.
void toggleFlag(std::vector<int32_t>& row, int32_t pin)
{
    // A negative pin changes nothing; a row too short is padded with zeros up to pin.
    if (pin < 0) return;
    if (size_t(pin) >= row.size()) row.resize(size_t(pin) + 1, 0);
    // Toggling rather than setting lets two inversions on one path cancel: an inner load already
    // inverted (1) reached through an inverted IC pin ends at 0.
    row[size_t(pin)] = row[size_t(pin)] ? 0 : 1;
}

} // namespace

// Builds desc's netlist from what the pin nets reach on board, with nested ICs expanded in place.
// desc.circuit() must be non-null. Device records, diodeBelongs and desc's pin lists are appended
// to, while wireBelongs and wireState are reassigned. Device indices come from the record count,
// so the device lists are expected to start empty, as RewireICForType leaves them.
void FlattenIntoDescription(const TBoardEngine& board, const std::vector<TWireComplex*>& inputNets,
                            const std::vector<TWireComplex*>& outputNets, TICDescription& desc)
{
    // desc's circuit is here (a description made in memory, or one whose
    // circuit was read to be made again).
    TICDescription::TCircuit& out = *desc.circuit();
    // Devices and diodes the pin nets reach.
    TICCollection found(board);
    // Output nets are walked first, so devices reached from outputs come first in the records.
    for (TWireComplex* n : outputNets) found.addDevices(n);
    for (TWireComplex* n : inputNets) found.addDevices(n);

    std::vector<TDevice*> taken;
    for (TDevice* d : found.devices)
        if (takenDevice(d)) taken.push_back(d);

    // Nets: those of the devices taken, the pin nets, and both nets of every
    // diode reached (a net between two diodes carries the signal on).
    TICNetSet netSet;
    // This order fixes each board net's index s: outputs, then inputs of taken devices, then pin
    // nets, then diode ends.
    for (TDevice* d : taken) {
        for (size_t i = 0; i < d->outputs.size(); ++i) netSet.addWire(d->outputs[i]);
        for (size_t i = 0; i < d->inputs.size(); ++i) netSet.addWire(d->inputs[i]);
    }
    for (TWireComplex* n : outputNets) netSet.addWire(n);
    for (TWireComplex* n : inputNets) netSet.addWire(n);
    for (TDiode* diode : found.diodes) {
        netSet.addWire(diode->fromWire);
        netSet.addWire(diode->toWire);
    }

    // Device records: the board's own devices, then each nested IC's block.
    std::unordered_map<const TDevice*, int> ownIndex;
    std::unordered_map<const TDevice*, size_t> nestedOf;
    std::vector<TNested> nested;
    for (TDevice* d : taken) {
        // A nested IC gets no record of its own. takenDevice has already ensured its dsc and
        // circuit exist.
        if (auto* ic = dynamic_cast<TLoadedDraft*>(d->draft.get())) {
            nestedOf.emplace(d, nested.size());
            nested.push_back(TNested{d, ic->dsc, ic->dsc->circuit(), 0, {}});
            continue;
        }
        ownIndex.emplace(d, int(out.deviceID.size()));
        out.deviceID.push_back(d->draft->getID());
        out.invertedInputs.emplace_back(d->invertedInputs.begin(), d->invertedInputs.end());
        out.invertedOutputs.emplace_back(d->invertedOutputs.begin(), d->invertedOutputs.end());
        out.deviceData.push_back(d->data);
        out.deviceCreationInfo.push_back(d->creationInfo);
        out.deviceStateInfo.push_back(d->stateInfo);
    }
    for (TNested& n : nested) {
        const TICDescription::TCircuit& inner = *n.circuit;
        const TInnerValues values(*n.device, inner);
        // With 3 own devices and a first nested IC of 4 inner devices, the offset is 3 and its
        // devices become 3..6; a second nested IC starts at 7.
        n.offset = int(out.deviceID.size());
        n.netIndex.assign(inner.wireBelongs.size(), -1);
        for (size_t j = 0; j < inner.deviceID.size(); ++j) {
            out.deviceID.push_back(inner.deviceID[j]);
            out.deviceData.push_back(values.data(j));
            out.deviceCreationInfo.push_back(values.creationInfo(j));
            out.deviceStateInfo.push_back(values.stateInfo(j));
            out.invertedInputs.push_back(j < inner.invertedInputs.size() ? inner.invertedInputs[j]
                                                                          : std::vector<int32_t>());
            out.invertedOutputs.push_back(j < inner.invertedOutputs.size() ? inner.invertedOutputs[j]
                                                                            : std::vector<int32_t>());
        }
    }

    // validRef rejects a reference whose device lies outside its inner circuit or past the
    // flattened records.
    const int innerCount = int(out.deviceID.size());
    auto validRef = [&](const TNested& n, const TICDescription::TPinRef& r) {
        return r.device >= 0 && size_t(r.device) < n.circuit->deviceID.size() && n.offset + r.device < innerCount;
    };

    // Board nets in the net set's order.
    const auto& nets = netSet.nets();
    // Each entry is {kind, pin, device}: kind 0 an input pin fed by the net, kind 1 an output pin
    // driving it.
    out.wireBelongs.assign(nets.size(), {});
    out.wireState.assign(nets.size(), 0);
    std::unordered_map<const TDevice*, int> fedSeen;
    for (size_t s = 0; s < nets.size(); ++s) {
        TWireComplex* S = nets[s];
        auto& entries = out.wireBelongs[s];
        // fedSeen handles a device listed twice in outputList once. Its inputs are all scanned, so
        // two of its inputs on S give two entries.
        fedSeen.clear();
        for (TDevice* d : S->outputList) {
            if (!d || !fedSeen.emplace(d, 1).second) continue;
            if (auto own = ownIndex.find(d); own != ownIndex.end()) {
                for (size_t p = 0; p < d->inputs.size(); ++p)
                    if (d->inputs[p] == S) entries.push_back({0, int32_t(p), own->second});
                continue;
            }
            auto nk = nestedOf.find(d);
            if (nk == nestedOf.end()) continue;
            TNested& n = nested[nk->second];
            // IC input pin l stands for inner net inputWires[l], whose loads (kind 0) become loads
            // of S. netIndex keeps the first board net that joins an inner net.
            for (size_t l = 0; l < d->inputs.size() && l < n.dsc->inputWires.size(); ++l) {
                if (d->inputs[l] != S) continue;
                const int32_t i = n.dsc->inputWires[l];
                if (i < 0 || size_t(i) >= n.circuit->wireBelongs.size()) continue;
                if (n.netIndex[size_t(i)] < 0) n.netIndex[size_t(i)] = int(s);
                // An inverted IC input toggles the input flag of every inner load it reaches.
                const bool inverted = l < d->invertedInputs.size() && d->invertedInputs[l];
                for (const auto& r : n.circuit->wireBelongs[size_t(i)]) {
                    if (r.kind != 0 || !validRef(n, r)) continue;
                    entries.push_back({0, r.pin, r.device + n.offset});
                    if (inverted) toggleFlag(out.invertedInputs[size_t(r.device + n.offset)], r.pin);
                }
            }
        }
        // An own driver adds one entry per output pin on S. A nested driver's output pin l merges
        // inner net outputWires[l] into S, with all of its loads and drivers.
        TDevice* driver = S->Input;
        if (auto own = ownIndex.find(driver); driver && own != ownIndex.end()) {
            for (size_t p = 0; p < driver->outputs.size(); ++p)
                if (driver->outputs[p] == S) entries.push_back({1, int32_t(p), own->second});
        } else if (auto nk = nestedOf.find(driver); driver && nk != nestedOf.end()) {
            TNested& n = nested[nk->second];
            for (size_t l = 0; l < driver->outputs.size() && l < n.dsc->outputWires.size(); ++l) {
                if (driver->outputs[l] != S) continue;
                const int32_t i = n.dsc->outputWires[l];
                if (i < 0 || size_t(i) >= n.circuit->wireBelongs.size()) continue;
                if (n.netIndex[size_t(i)] < 0) n.netIndex[size_t(i)] = int(s);
                // The net now carries the inverted value: its inner driver
                // inverts, and its inner loads invert back so that they see
                // what they saw inside the IC.
                const bool inverted = l < driver->invertedOutputs.size() && driver->invertedOutputs[l];
                for (const auto& r : n.circuit->wireBelongs[size_t(i)]) {
                    if (!validRef(n, r)) continue;
                    entries.push_back({r.kind, r.pin, r.device + n.offset});
                    if (!inverted) continue;
                    auto& rows = r.kind ? out.invertedOutputs : out.invertedInputs;
                    toggleFlag(rows[size_t(r.device + n.offset)], r.pin);
                }
            }
        }
        // The board net's present state is stored through SignalRules::netValue.
        out.wireState[s] = SignalRules::netValue(S->GetState);
    }

    // Inner nets that no board net joins.
    for (TNested& n : nested) {
        const TInnerValues values(*n.device, *n.circuit);
        for (size_t i = 0; i < n.circuit->wireBelongs.size(); ++i) {
            // A non-negative index means the inner net was merged into a board net.
            if (n.netIndex[i] >= 0) continue;
            n.netIndex[i] = int(out.wireBelongs.size());
            std::vector<TICDescription::TPinRef> entries;
            for (const auto& r : n.circuit->wireBelongs[i])
                if (validRef(n, r)) entries.push_back({r.kind, r.pin, r.device + n.offset});
            out.wireBelongs.push_back(std::move(entries));
            out.wireState.push_back(values.netState(i));
        }
    }

    // Pin nets were all added to netSet, so each index is their board net's; a null pin net gives
    // -1.
    for (TWireComplex* n : inputNets) desc.inputWires.push_back(netSet.indexOf(n));
    for (TWireComplex* n : outputNets) desc.outputWires.push_back(netSet.indexOf(n));

    // Diodes of the board between two nets of the circuit, then those of the
    // nested ICs on their flattened nets.
    for (const auto& diode : board.diodeList) {
        // Every board diode with both nets in the set is taken, whether or not the walk reached
        // it.
        const int from = netSet.indexOf(diode->fromWire), to = netSet.indexOf(diode->toWire);
        if (from >= 0 && to >= 0) out.diodeBelongs.push_back({from, to});
    }
    for (const TNested& n : nested) {
        // By now every netIndex entry is non-negative, so inner diode ends translate directly.
        const int netCount = int(n.netIndex.size());
        for (const auto& dr : n.circuit->diodeBelongs) {
            if (dr.from < 0 || dr.from >= netCount || dr.to < 0 || dr.to >= netCount) continue;
            out.diodeBelongs.push_back({n.netIndex[size_t(dr.from)], n.netIndex[size_t(dr.to)]});
        }
    }
}

// ---- board copy and identifier ------------------------------------------------------------

TBoardEnginePtr CopyBoardThroughBody(TBoardEngine& board)
{
    // Copies by writing the board to a memory stream and reading it into a new board with the same
    // scripted types.
    TBankStream stream;
    board.WriteToStream(stream);
    // Rewinds so the read starts at the beginning of what was written.
    stream.Seek(0);
    TBoardEnginePtr copy = TBoardEngine::Create(board.scriptedTypes());
    int ok = 0;
    try {
        ok = copy->ReadFromStream(stream);
    } catch (const std::exception& e) {
        DebugLog(std::string("Board copy: ") + e.what());
        ok = 0;
    }
    // A read that threw or returned 0 is logged, and the partial copy is destroyed before nullptr
    // is returned.
    if (!ok) {
        DebugLog("Board copy: the board could not be read back");
        copy->Destroy();
        return nullptr;
    }
    return copy;
}

// Draws identifiers until one is neither a known draft nor the tail of a file in folder. A missing
// folder leaves only the draft check, and the folder is listed once before the loop.
std::string NewUniqueICIdentifier(const std::string& folder)
{
    std::string id = TICDescription::NewIdentifier();
    const std::vector<std::string> files = DirExists(folder) ? ListDir(folder) : std::vector<std::string>();
    auto fileTaken = [&](const std::string& candidate) {
        const std::string tail = "_" + candidate + ".ic";
        for (const auto& f : files)
            if (f.size() >= tail.size() && f.compare(f.size() - tail.size(), tail.size(), tail) == 0) return true;
        return false;
    };
    while (TDraftTool::getDraft(id) || fileTaken(id)) id = TICDescription::NewIdentifier();
    return id;
}

// Visits H-1 places on each of right and left (right first at each j), then W-1 on bottom and top.
// With H=3 that is j=0,1; a width or height below 2 gives those sides no places.
void ForEachICPinPlace(int W, int H, const std::function<void(int side, int place)>& visit)
{
    for (int j = 0; j <= H - 2; ++j) {
        visit(TDraft::SIDE_RIGHT, j);
        visit(TDraft::SIDE_LEFT, j);
    }
    for (int j = 0; j <= W - 2; ++j) {
        visit(TDraft::SIDE_BOTTOM, j);
        visit(TDraft::SIDE_TOP, j);
    }
}

// For each place in ForEachICPinPlace order, the first conData entry on it names a net of the
// carried board: direction 1 goes to outputs, else to inputs. Places without an entry are skipped.
// An unresolved net makes the result false, as do pin counts differing from desc's pin positions.
bool ICPinNetsOnCarriedBoard(const TICDescription& desc, std::vector<TWireComplex*>& inputNets,
                             std::vector<TWireComplex*>& outputNets)
{
    const TICDescription::TCircuit* c = desc.circuit();
    if (!c || !c->circuitData) return false;
    bool complete = true;
    ForEachICPinPlace(desc.width, desc.Height, [&](int side, int place) {
        for (const auto& p : c->conData) {
            if (p.side != side || p.place != place) continue;
            TWireComplexPtr net = c->circuitData->getWireFromIdx(p.netIndex);
            if (!net) complete = false;
            else (p.direction == 1 ? outputNets : inputNets).push_back(net.get());
            // Ends only this place's search, so the first matching entry wins.
            return;
        }
    });
    return complete && inputNets.size() == desc.input_xpos.size() && outputNets.size() == desc.output_xpos.size();
}

// Re-flattens desc from its carried board after type's draft changed, when its circuit uses type's
// id. Nested ICs on that board are handled first, so their netlists are current before this board
// is flattened. done stops a description being visited twice. True only when desc was
// re-flattened.
bool RewireICForType(TICDescription& desc, const TDraftPtr& type, std::set<const TICDescription*>& done)
{
    if (!type) return false;
    const std::string id = type->getID();
    TICDescription::TCircuit* c = desc.circuit();
    if (!c) return false;
    if (std::find(c->deviceID.begin(), c->deviceID.end(), id) == c->deviceID.end()) return false;
    // desc is marked done before the board check, so a description without a board is logged once
    // per walk.
    if (!done.insert(&desc).second) return false;
    if (!c->circuitData) {
        DebugLog("IC '" + desc.id + "' carries no board: its devices of " + id + " keep their pins by number");
        return false;
    }
    // Its board and circuit change below: what was written of it no longer shows it.
    desc.changed();
    for (const auto& device : c->circuitData->deviceList) {
        auto* ic = dynamic_cast<TLoadedDraft*>(device->draft.get());
        if (!ic || !ic->dsc) continue;
        RewireICForType(*ic->dsc, type, done);
        // Ends its inner circuit: the flattening below reads the IC's netlist.
        if (done.count(ic->dsc.get())) ic->onClose(device.get());
    }
    // reloadDraft(type) updates the carried board's devices of this type before the pin nets are
    // read.
    c->circuitData->reloadDraft(type);
    std::vector<TWireComplex*> ins, outs;
    // On failure the former netlist stays, since clearing comes after, yet desc.changed() has
    // already run.
    if (!ICPinNetsOnCarriedBoard(desc, ins, outs)) {
        DebugLog("IC '" + desc.id + "': its pin places do not give its pins; its devices of " + id +
                 " keep their pins by number");
        return false;
    }
    // Cleared because FlattenIntoDescription appends to the device lists, diodes and pin lists.
    c->deviceID.clear();
    c->deviceData.clear();
    c->invertedInputs.clear();
    c->invertedOutputs.clear();
    c->deviceCreationInfo.clear();
    c->deviceStateInfo.clear();
    c->wireBelongs.clear();
    c->wireState.clear();
    desc.inputWires.clear();
    desc.outputWires.clear();
    c->diodeBelongs.clear();
    FlattenIntoDescription(*c->circuitData, ins, outs, desc);
    return true;
}

// Input pins move back by W%2 in x and H%2 in y: with W=5 an input's x is one less than an
// output's, and with even sizes nothing moves.
void ICPinPosition(int W, int H, int side, int index, int output, int& x, int& y)
{
    TDraft::sideOffset(W, H, side, index, x, y);
    if (!output) {
        x -= W % 2;
        y -= H % 2;
    }
}
