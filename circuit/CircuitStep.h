// The simulation step, written once for a board and for the inner circuit of
// a user IC. A step has three phases: every device in order computes its
// outputs from its input nets' read sides and sets its output nets' write
// sides; then every diode passes its feeding net's read side on; then every
// net flips (the written value becomes the read side, the write side 0).
//
// TCircuitStep holds the circuit prepared as flat arrays and runs it in one
// of two ways that give the same net values, data words and state texts after
// every step:
//  - the full step (run): every device, every diode, every net;
//  - the activity-driven step (step): only the devices that may change, only
//    the nets that were written. Which devices that are, and when a circuit
//    falls back to the full step, is explained in circuit/BoardEngine.h.
// A device whose type names a step kernel (TDraft::stepKernel) and whose pins
// fit it is computed in place from the arrays; every other device goes
// through its type's Update with its values read from and written to the
// same arrays. Running a prepared step allocates nothing.
//
// Net values: while a circuit steps, its nets' two sides live in one dense
// array owned by the plan (indexed by net number), not in the net objects.
// flush writes the nets whose read side changed since the last flush back to
// their objects (and the delay lines' texts, below); the owner calls it
// before anything outside the step reads the nets or devices (drawing,
// files, tools, tests), which then see exactly the step's values; the
// objects' write sides are 0 between steps, as after every flip. Values set
// on the objects from outside are taken in by a step that loads every net
// again: the first step after finish, after requestFullEvaluation and after
// circuitStateEpoch moved (circuit/Device.h).
//
// Delay lines of two or more steps keep their history in a ring buffer owned
// by the plan (one step costs the same for every length); flush writes the
// history text into the device's stateInfo.
//
// The step is a template over the circuit's net type (TWireComplex on a board,
// TVWire in an IC) and its device type (TDevice, TVDevice), whose Update() runs
// one device through its type. The plan refers to nets, devices and diodes it
// does not own: rebuild it (clear, add, finish) whenever they or their wiring
// change.
#pragma once

#include "circuit/Device.h"
#include "circuit/Draft.h"
#include "circuit/FlipFlops.h"
#include "circuit/SignalRules.h"
#include "circuit/Switches.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// How every circuit steps, program-wide: stepAuto (the activity-driven step,
// falling back to the full step while most of a circuit is busy), stepFull
// (always the full step) or stepActivity (never the fallback). The last two
// are for tests and benchmarks that compare the two.
enum TStepMode : int { stepAuto = 0, stepFull = 1, stepActivity = 2 };
inline int circuitStepMode = stepAuto;

// Value buffers for one call of a type's Update, one value per pin of the
// type: on the stack for up to 128 pins a side, else in scratch.
struct TPinBuffers {
    static constexpr size_t stackPins = 128;
    size_t nIn, nOut;
    int inStack[stackPins];
    int outStack[stackPins];
    int* in = inStack;
    int* out = outStack;
    TPinBuffers(const TDraft& type, std::vector<int>& scratch)
        : nIn(type.input_xpos.size()), nOut(type.output_xpos.size())
    {
        if (nIn <= stackPins && nOut <= stackPins) return;
        if (scratch.size() < nIn + nOut) scratch.resize(nIn + nOut);
        in = scratch.data();
        out = scratch.data() + nIn;
    }
    TPinBuffers(const TPinBuffers&) = delete;
    TPinBuffers& operator=(const TPinBuffers&) = delete;
};

// One device through its type's Update: every input pin reads its net by the
// input rule (pins beyond inNets read 0, flags beyond inInverted count as not
// inverted), Update runs with one value per input and output pin of the type,
// and the values it returns drive their nets by the output rule (pins beyond
// the returned count or beyond outNets are not written). scratch is used only
// for types with more than 128 inputs or outputs. Returns 1.
template <class Net>
int stepThroughType(TDraft& type, TDevice* device, std::span<Net* const> inNets, std::span<const int> inInverted,
                    std::span<Net* const> outNets, std::span<const int> outInverted, std::vector<int>& scratch)
{
    TPinBuffers buf(type, scratch);
    const size_t nIn = buf.nIn, nOut = buf.nOut;
    int* inBuf = buf.in;
    int* outBuf = buf.out;

    const size_t nConn = std::min(nIn, inNets.size());
    const size_t nInv = std::min(nConn, inInverted.size());
    size_t i = 0;
    for (; i < nInv; ++i) inBuf[i] = SignalRules::readPin(inNets[i], inInverted[i]);
    for (; i < nConn; ++i) inBuf[i] = SignalRules::readPin(inNets[i], 0);
    for (; i < nIn; ++i) inBuf[i] = 0;

    const int k = type.Update(std::span<const int>(inBuf, nIn), std::span<int>(outBuf, nOut), device);

    // The net is set, not combined.
    const size_t nWritten = std::min({size_t(std::max(k, 0)), nOut, outNets.size()});
    const size_t nOutInv = std::min(nWritten, outInverted.size());
    for (i = 0; i < nOutInv; ++i)
        if (Net* net = outNets[i]) net->State = SignalRules::driveOutput(outBuf[i], outInverted[i]);
    for (; i < nWritten; ++i)
        if (Net* net = outNets[i]) net->State = SignalRules::driveOutput(outBuf[i], 0);
    return 1;
}

template <class Net, class Device>
class TCircuitStep {
public:
    TCircuitStep() = default;
    TCircuitStep(const TCircuitStep&) = delete;
    TCircuitStep& operator=(const TCircuitStep&) = delete;

    // Forgets every device, diode and net (keeps the memory).
    void clear()
    {
        devices.clear();
        states.clear();
        types.clear();
        fits.clear();
        pinNets.clear();
        pinInv.clear();
        pinStart.assign(1, 0);
        pinOutStart.clear();
        finished = false;
    }

    // Appends the next device of the device phase with its type (may be null),
    // the device that holds its data and state text (state) and its pin
    // arrays; null nets are open pins.
    void add(Device* device, TDevice* state, const TDraft* type, std::span<Net* const> inNets,
             std::span<const int> inInverted, std::span<Net* const> outNets, std::span<const int> outInverted)
    {
        devices.push_back(device);
        states.push_back(state);
        types.push_back(const_cast<TDraft*>(type));
        for (size_t i = 0; i < inNets.size(); ++i) {
            pinNets.push_back(inNets[i]);
            pinInv.push_back(i < inInverted.size() ? inInverted[i] : 0);
        }
        pinOutStart.push_back(uint32_t(pinNets.size()));
        for (size_t i = 0; i < outNets.size(); ++i) {
            pinNets.push_back(outNets[i]);
            pinInv.push_back(i < outInverted.size() ? outInverted[i] : 0);
        }
        pinStart.push_back(uint32_t(pinNets.size()));
        // Whether the pin arrays have the type's counts (kernels need that).
        const size_t nIn = type ? type->input_xpos.size() : 0;
        const size_t nOut = type ? type->output_xpos.size() : 0;
        fits.push_back(inNets.size() == nIn && inInverted.size() == nIn && outNets.size() == nOut &&
                       outInverted.size() == nOut);
    }

    // Completes the plan after the last add: the nets of the circuit (every
    // net the full step flips, in its order) and its diodes (pointers to
    // objects with fromWire and toWire). The ranges hold the objects or
    // pointers to them. A circuit whose devices or diodes use nets outside
    // `nets`, or whose nets are listed twice, is stepped on the net objects
    // themselves, device by device through the types (never the activity step).
    // Takes in the nets' values and the delay lines' texts.
    template <class Diodes, class Nets>
    void finish(Diodes& diodeList, Nets& netList)
    {
        finished = true;
        irregular = false;
        const size_t nDev = devices.size();
        netPtr.clear();
        netIndex.clear();
        for (auto& w : netList) {
            Net* n = &element(w);
            if (!netIndex.emplace(n, uint32_t(netPtr.size())).second) irregular = true;
            netPtr.push_back(n);
        }
        const size_t nNet = netPtr.size();
        openSlot = uint32_t(nNet);
        sinkSlot = uint32_t(nNet + 1);
        auto indexOf = [&](const Net* n, uint32_t& idx) {
            auto it = netIndex.find(n);
            if (it == netIndex.end()) return false;
            idx = it->second;
            return true;
        };

        diodeNet.clear();
        for (auto& d : diodeList) {
            auto& x = element(d);
            if (!x.fromWire || !x.toWire) continue;   // a diode without both nets does nothing
            uint32_t f = 0, t = 0;
            if (!indexOf(x.fromWire, f) || !indexOf(x.toWire, t)) {
                irregular = true;
                continue;
            }
            diodeNet.push_back({f, t});
        }
        const size_t nDiode = diodeNet.size();

        // Pins as net numbers; open inputs read the open slot, open outputs write the sink.
        std::vector<uint32_t> slot(pinNets.size());
        for (size_t p = 0; p < pinNets.size(); ++p) {
            if (!pinNets[p]) {
                slot[p] = UINT32_MAX;
                continue;
            }
            if (!indexOf(pinNets[p], slot[p])) {
                irregular = true;
                slot[p] = UINT32_MAX;
            }
        }

        // The entries.
        entries.assign(nDev, Entry{});
        pins.clear();
        wants.clear();
        delays.clear();
        ringSize = 0;
        auto pushPins = [&](uint32_t from, uint32_t to, uint32_t open) {
            for (uint32_t p = from; p < to; ++p) {
                pins.push_back(slot[p] == UINT32_MAX ? open : slot[p]);
                wants.push_back(uint8_t(SignalRules::activeValue(pinInv[p])));
            }
        };
        for (size_t e = 0; e < nDev; ++e) {
            Entry& x = entries[e];
            const TDraft* type = types[e];
            const uint32_t inFirst = pinStart[e], outFirst = pinOutStart[e], end = pinStart[e + 1];
            const size_t nIn = outFirst - inFirst, nOut = end - outFirst;
            const int kernel = type ? type->stepKernel : TDraft::kernelNone;
            const bool fit = fits[e];
            x.first = uint32_t(pins.size());
            x.skip = uint8_t(type ? type->stepSkip : TDraft::skipNever);
            if (fit && SignalRules::isGate(kernel) && nOut == 1) {
                x.kind = uint8_t(kernel);
                x.nIn = uint32_t(nIn);
                pushPins(inFirst, outFirst, openSlot);
                x.aux = slot[outFirst] == UINT32_MAX ? sinkSlot : slot[outFirst];
                x.wantOut = uint8_t(SignalRules::activeValue(pinInv[outFirst]));
            } else if (fit && (kernel == TDraft::kernelConst || kernel == TDraft::kernelClock) && nIn == 0) {
                // The outputs stand where the inputs of a gate would.
                x.kind = uint8_t(kernel);
                x.nIn = uint32_t(nOut);
                x.aux = uint32_t(type->stepKernelParam);
                pushPins(outFirst, end, sinkSlot);
            } else if (fit && kernel == TDraft::kernelFlipFlop && states[e] && nIn <= 3 && nOut >= 1 && nOut <= 2) {
                // Inputs, then the outputs "1" and "0"; wantOut holds the flip-flop's rule.
                x.kind = uint8_t(kernel);
                x.nIn = uint32_t(nIn);
                x.nOut = uint32_t(nOut);
                x.wantOut = uint8_t(type->stepKernelParam | (nOut << 4));
                pushPins(inFirst, outFirst, openSlot);
                pushPins(outFirst, end, sinkSlot);
            } else if (fit && kernel == TDraft::kernelDelay && states[e] && nIn == 1 && nOut == 1 &&
                       type->stepKernelParam >= 1) {
                // The input, then the output; the history in the ring.
                x.kind = uint8_t(kernel);
                x.nIn = 1;
                x.nOut = 1;
                pushPins(inFirst, outFirst, openSlot);
                pushPins(outFirst, end, sinkSlot);
                x.aux = uint32_t(delays.size());
                DelayLine line{};
                line.start = uint32_t(ringSize);
                line.len = uint32_t(type->stepKernelParam);
                line.entry = uint32_t(e);
                ringSize += line.len;
                delays.push_back(line);
            } else {
                // Through the type: the inputs, then the outputs, as added.
                x.kind = TDraft::kernelNone;
                x.nIn = uint32_t(nIn);
                x.nOut = uint32_t(nOut);
                pushPins(inFirst, outFirst, openSlot);
                pushPins(outFirst, end, sinkSlot);
            }
        }
        ring.assign(ringSize, ' ');

        // Readers and writers per net, each device once.
        std::vector<std::vector<uint32_t>> readers(nNet), diodeReaders(nNet), sources(nNet);
        outStart.assign(1, 0);
        outIdx.clear();
        for (size_t e = 0; e < nDev; ++e) {
            for (uint32_t p = pinStart[e]; p < pinOutStart[e]; ++p) {
                if (slot[p] == UINT32_MAX) continue;
                auto& v = readers[slot[p]];
                if (v.empty() || v.back() != uint32_t(e)) v.push_back(uint32_t(e));
            }
            const size_t outFirst = outIdx.size();
            for (uint32_t p = pinOutStart[e]; p < pinStart[e + 1]; ++p) {
                const uint32_t n = slot[p];
                if (n == UINT32_MAX) continue;
                if (std::find(outIdx.begin() + long(outFirst), outIdx.end(), n) != outIdx.end()) continue;
                outIdx.push_back(n);
                sources[n].push_back(uint32_t(e));
            }
            outStart.push_back(uint32_t(outIdx.size()));
        }
        for (size_t d = 0; d < nDiode; ++d) {
            diodeReaders[diodeNet[d].from].push_back(uint32_t(d));
            sources[diodeNet[d].to].push_back(uint32_t(nDev + d));
        }
        flatten(readers, readerStart, readerIdx);
        flatten(diodeReaders, diodeReaderStart, diodeReaderIdx);

        // Groups: every source of a net with more than one source (devices
        // writing it, diodes feeding it) is evaluated together with the others.
        std::vector<uint32_t> parent(nDev + nDiode);
        for (size_t i = 0; i < parent.size(); ++i) parent[i] = uint32_t(i);
        auto root = [&](uint32_t x) {
            while (parent[x] != x) x = parent[x] = parent[parent[x]];
            return x;
        };
        for (const auto& s : sources)
            for (size_t i = 1; i < s.size(); ++i) parent[root(s[i])] = root(s[0]);
        std::vector<std::vector<uint32_t>> members;
        std::vector<int32_t> groupOfRoot(parent.size(), -1);
        groupOf.assign(parent.size(), -1);
        for (uint32_t x = 0; x < parent.size(); ++x) {
            int32_t& g = groupOfRoot[root(x)];
            if (g < 0) {
                g = int32_t(members.size());
                members.emplace_back();
            }
            members[size_t(g)].push_back(x);
        }
        // Only groups of two or more count.
        std::vector<std::vector<uint32_t>> groups;
        for (auto& m : members) {
            if (m.size() < 2) continue;
            for (uint32_t x : m) groupOf[x] = int32_t(groups.size());
            groups.push_back(std::move(m));
        }
        flatten(groups, groupStart, groupIdx);   // members in order: devices (sorted), then diodes

        // Always evaluated: devices that never settle, and every member of their groups.
        std::vector<uint8_t> always(nDev + nDiode, 0);
        for (size_t e = 0; e < nDev; ++e)
            if (entries[e].skip == TDraft::skipNever) always[e] = 1;
        for (size_t g = 0; g + 1 < groupStart.size(); ++g) {
            bool any = false;
            for (uint32_t i = groupStart[g]; i < groupStart[g + 1]; ++i) any = any || always[groupIdx[i]];
            if (any)
                for (uint32_t i = groupStart[g]; i < groupStart[g + 1]; ++i) always[groupIdx[i]] = 1;
        }
        alwaysEntries.clear();
        alwaysDiodes.clear();
        for (size_t x = 0; x < always.size(); ++x) {
            if (!always[x]) continue;
            if (x < nDev)
                alwaysEntries.push_back(uint32_t(x));
            else
                alwaysDiodes.push_back(uint32_t(x - nDev));
        }

        // What a step reads per device and per net, packed.
        for (size_t e = 0; e < nDev; ++e) {
            entries[e].outFirst = outStart[e];
            entries[e].outEnd = outStart[e + 1];
            entries[e].group = groupOf[e];
        }
        netInfo.assign(nNet, NetInfo{});
        for (size_t n = 0; n < nNet; ++n)
            netInfo[n] = NetInfo{readerStart[n], readerStart[n + 1], diodeReaderStart[n], diodeReaderStart[n + 1]};

        // Always-evaluated members carry a lasting mark, so nothing queues them.
        diodeMarked.assign(nDiode, 0);
        for (uint32_t e : alwaysEntries) entries[e].marked = 1;
        for (uint32_t d : alwaysDiodes) diodeMarked[d] = 1;
        groupMarked.assign(groupStart.empty() ? 0 : groupStart.size() - 1, 0);
        dirty.assign(nNet, 0);
        isInput.assign(nNet, 0);
        inputNets.clear();
        inputSlot.clear();
        inputObjects.clear();
        inputSeen.clear();
        inputAfter.clear();
        pending.reset(nDev);
        pendingDiodes.reset(nDiode);
        pendingGroups.reset(groupMarked.size());
        current.reset(nDev);
        currentDiodes.reset(nDiode);
        dirtyList.reset(nNet);
        toWrite.reset(nNet);
        written.assign(nNet, 0);
        staleDelays.reset(delays.size());
        bits.assign(nDev / 64 + 1, 0);
        val.assign(nNet + 2, NetValue{});
        val[openSlot].get = -1;   // reads as neither 0 nor 1: an open input is 0 whether inverted or not
        requestFullEvaluation();
    }

    // The nets the caller sets from outside before every step (an IC's input
    // nets, through setInput): what their readers see is compared with the
    // previous step's value, and after each step they flip like every other
    // net. Call after finish; nets outside the circuit are only set on their
    // objects.
    void setInputNets(std::span<Net* const> nets)
    {
        for (uint32_t n : inputNets) isInput[n] = 0;
        inputNets.clear();
        inputSlot.clear();
        inputObjects.assign(nets.begin(), nets.end());
        for (Net* w : nets) {
            auto it = w ? netIndex.find(w) : netIndex.end();
            inputSlot.push_back(it == netIndex.end() ? UINT32_MAX : it->second);
            if (it == netIndex.end() || isInput[it->second]) continue;
            isInput[it->second] = 1;
            inputNets.push_back(it->second);
        }
        inputSeen.assign(inputNets.size(), 0);
        inputAfter.assign(inputNets.size(), 0);
        resync = true;
    }

    // Sets the read side of the k-th net given to setInputNets (its object too).
    // Call after a flush.
    void setInput(size_t k, int value)
    {
        if (k >= inputObjects.size() || !inputObjects[k]) return;
        inputObjects[k]->GetState = value;
        if (inputSlot[k] != UINT32_MAX) val[inputSlot[k]].get = value;
    }

    // The next step takes in every net's value and every delay line's text
    // from the objects and evaluates everything (after the circuit's state or
    // nets were changed from outside).
    void requestFullEvaluation()
    {
        loadNext = true;
        resync = true;
    }

    // 1 when a further step with unchanged input nets would change nothing:
    // no device or diode is waiting, none is always evaluated, and the
    // previous step was an activity-driven one.
    bool settled() const
    {
        return finished && !resync && !plainNext && !irregular && pending.empty() && pendingDiodes.empty() &&
               alwaysEntries.empty() && alwaysDiodes.empty();
    }

    // One whole full step: the devices, then every diode, then every net
    // flips. `diodes` and `nets` are the ranges given to finish (used only by
    // a circuit stepped on its objects). Returns how many nets changed.
    template <class Diodes, class Nets>
    size_t run(Diodes& diodes, Nets& nets)
    {
        if (!finished || irregular) return stepObjects(diodes, nets);
        takeInOutsideChanges();
        for (uint32_t e = 0; e < entries.size(); ++e) evaluate(e);
        for (const DiodeNets& d : diodeNet) diodeFlow(d);
        size_t changed = 0;
        NetValue* v = val.data();
        const bool all = writeAll;
        for (uint32_t n = 0; n < netPtr.size(); ++n) {
            const int x = v[n].set;
            v[n].set = 0;
            if (x != v[n].get) {
                v[n].get = x;
                ++changed;
                writeBack(n);
            } else if (all) {
                writeBack(n);
            }
        }
        writeAll = false;
        resync = true;
        return changed;
    }

    // One step as circuitStepMode says, for the circuit given to finish (the
    // same ranges). The first step after finish or requestFullEvaluation, or
    // after circuitStateEpoch moved, takes in the objects and evaluates everything.
    template <class Diodes, class Nets>
    void step(Diodes& diodes, Nets& nets)
    {
        if (!finished || irregular) {
            stepObjects(diodes, nets);
            return;
        }
        takeInOutsideChanges();
        if (circuitStepMode == stepFull || plainNext) {
            const size_t changed = run(diodes, nets);
            // Back to the activity-driven step once few nets still change.
            plainNext = mayFallBack() && changed * busyShare >= netPtr.size();
            return;
        }
        if (resync)
            stepEverything();
        else
            stepActive();
        // Many devices wait for the next step: the full step is cheaper.
        plainNext = mayFallBack() && (pending.size() + alwaysEntries.size()) * busyShare >= entries.size();
    }

    // Writes the values of the nets that changed since the last call to
    // their objects, and the history of every delay line that moved into its
    // device's stateInfo (newest first, as the type keeps it).
    void flush()
    {
        for (uint32_t n : toWrite) {
            written[n] = 0;
            Net& w = *netPtr[n];
            w.GetState = val[n].get;
            w.State = 0;
        }
        toWrite.clear();
        for (uint32_t i : staleDelays) {
            DelayLine& d = delays[i];
            d.stale = 0;
            std::string& s = states[d.entry]->stateInfo;
            s.resize(d.len);
            const char* r = ring.data() + d.start;
            const uint32_t tail = d.len - d.head;
            std::copy(r + d.head, r + d.len, s.data());
            std::copy(r, r + d.head, s.data() + tail);
        }
        staleDelays.clear();
    }

private:
    // One device, 32 bytes, with what the activity-driven step needs beside
    // it. Pins are net numbers in pins [first, ...) with the value that counts
    // as 1 on each in wants. kind gateNone: the type's Update over nIn
    // inputs, then nOut outputs; a gate: the gate function over the nIn
    // inputs, whose result r sets net aux to (r == wantOut); the constant:
    // nets [first, first + nIn) set to wants; the clock: the same with its
    // value (aux = period); the flip-flop: nIn inputs, then the outputs,
    // wantOut = rule | output count << 4; the delay line: the input, then the
    // output, aux = its line in delays.
    struct Entry {
        uint8_t kind, wantOut, skip, marked;   // marked: queued (or always evaluated)
        uint32_t first, nIn, nOut;
        int32_t group;                          // its group, or -1
        uint32_t outFirst, outEnd;              // the nets it writes: outIdx [outFirst, outEnd)
        uint32_t aux;
    };
    struct NetValue {
        int get, set;   // read side, write side
    };
    struct DiodeNets {
        uint32_t from, to;
    };
    // Per net: the devices reading it (readerIdx [readerFirst, readerEnd))
    // and the diodes it feeds (diodeReaderIdx [diodeFirst, diodeEnd)).
    struct NetInfo {
        uint32_t readerFirst, readerEnd, diodeFirst, diodeEnd;
    };
    // A delay line's history: ring [start, start + len); the newest value at
    // head, older ones after it (wrapping). ones and zeros count the
    // characters "1" and "0" in it; stale: moved since flushTexts.
    struct DelayLine {
        uint32_t start, len, head, ones, zeros, entry;
        uint8_t stale;
    };
    // A list of indices that never grows past the capacity given to reset.
    struct TIndexList {
        std::vector<uint32_t> v;
        size_t n = 0;
        void reset(size_t capacity)
        {
            v.assign(capacity, 0);
            n = 0;
        }
        void push(uint32_t x) { v[n++] = x; }
        void clear() { n = 0; }
        bool empty() const { return n == 0; }
        size_t size() const { return n; }
        uint32_t* begin() { return v.data(); }
        uint32_t* end() { return v.data() + n; }
        const uint32_t* begin() const { return v.data(); }
        const uint32_t* end() const { return v.data() + n; }
        void swap(TIndexList& o)
        {
            v.swap(o.v);
            std::swap(n, o.n);
        }
    };

    // A circuit of at least this many devices falls back to the full step
    // while one in busyShare of its devices (nets) is evaluated (changes).
    static constexpr size_t busyShare = 4;
    static constexpr size_t minFallbackDevices = 64;
    bool mayFallBack() const
    {
        return circuitStepMode == stepAuto && finished && entries.size() >= minFallbackDevices;
    }

    template <class T>
    static decltype(auto) element(T& x)
    {
        if constexpr (requires { *x; })
            return (*x);
        else
            return (x);
    }

    static void flatten(const std::vector<std::vector<uint32_t>>& lists, std::vector<uint32_t>& start,
                        std::vector<uint32_t>& idx)
    {
        start.assign(1, 0);
        idx.clear();
        for (const auto& l : lists) {
            idx.insert(idx.end(), l.begin(), l.end());
            start.push_back(uint32_t(idx.size()));
        }
    }

    // The step made on the objects, device by device through the types: for
    // a circuit whose nets the arrays cannot stand for.
    template <class Diodes, class Nets>
    size_t stepObjects(Diodes& diodes, Nets& nets)
    {
        for (Device* d : devices) d->Update();
        for (auto& d : diodes) element(d).Update();
        size_t changed = 0;
        for (auto& w : nets) {
            auto& n = element(w);
            changed += n.State != n.GetState;
            SignalRules::flipNet(n);
        }
        return changed;
    }

    // Loads the objects when asked to or when they were changed from outside
    // (what the step has not written back yet goes first).
    void takeInOutsideChanges()
    {
        if (seenStateEpoch != circuitStateEpoch) {
            seenStateEpoch = circuitStateEpoch;
            loadNext = true;
        }
        if (!loadNext) return;
        loadNext = false;
        flush();
        resync = true;
        writeAll = true;
        for (size_t n = 0; n < netPtr.size(); ++n) val[n] = NetValue{netPtr[n]->GetState, netPtr[n]->State};
        for (uint32_t k = 0; k < inputSlot.size(); ++k)
            if (inputSlot[k] != UINT32_MAX && inputObjects[k]) val[inputSlot[k]].get = inputObjects[k]->GetState;
        for (DelayLine& d : delays) loadDelay(d);
        staleDelays.clear();
    }

    // A delay line's ring from its device's text; a text of another length
    // is blanks (the type starts such a line over when it next runs).
    void loadDelay(DelayLine& d)
    {
        const std::string& s = states[d.entry]->stateInfo;
        char* r = ring.data() + d.start;
        if (s.size() == d.len)
            std::copy(s.begin(), s.end(), r);
        else
            std::fill(r, r + d.len, ' ');
        d.head = 0;
        d.stale = 0;
        d.ones = uint32_t(std::count(r, r + d.len, '1'));
        d.zeros = uint32_t(std::count(r, r + d.len, '0'));
    }

    // Net n is written to its object at the next flush.
    [[gnu::always_inline]] void writeBack(uint32_t n)
    {
        if (written[n]) return;
        written[n] = 1;
        toWrite.push(n);
    }

    [[gnu::always_inline]] void diodeFlow(const DiodeNets& d)
    {
        int& to = val[d.to].set;
        if (to == 0) to = SignalRules::readInput(val[d.from].get, 0);
    }

    // One device through its type's Update, by the pin rules of stepThroughType.
    [[gnu::noinline]] void evaluateThroughType(uint32_t e)
    {
        const Entry& x = entries[e];
        TDraft* type = types[e];
        if (!type) return;
        TPinBuffers buf(*type, scratch);
        const size_t nIn = buf.nIn, nOut = buf.nOut;
        int* inBuf = buf.in;
        int* outBuf = buf.out;
        const uint32_t* p = pins.data() + x.first;
        const uint8_t* want = wants.data() + x.first;
        const size_t nConn = std::min<size_t>(nIn, x.nIn);
        size_t i = 0;
        for (; i < nConn; ++i) inBuf[i] = val[p[i]].get == int(want[i]);
        for (; i < nIn; ++i) inBuf[i] = 0;

        const int k = type->Update(std::span<const int>(inBuf, nIn), std::span<int>(outBuf, nOut), states[e]);

        const size_t nWritten = std::min({size_t(std::max(k, 0)), nOut, size_t(x.nOut)});
        p += x.nIn;
        want += x.nIn;
        for (i = 0; i < nWritten; ++i) val[p[i]].set = outBuf[i] == int(want[i]);
    }

    // One step of a delay line of two or more steps; true when its history changed.
    [[gnu::always_inline]] bool evaluateDelay(const Entry& x)
    {
        DelayLine& d = delays[x.aux];
        const uint32_t in = pins[x.first], out = pins[x.first + 1];
        const char input = val[in].get == int(wants[x.first]) ? '1' : '0';
        const uint32_t h = d.head == 0 ? d.len - 1 : d.head - 1;
        char& oldest = ring[d.start + h];
        const char old = oldest;
        val[out].set = int(old == '1') == int(wants[x.first + 1]);
        // The history stays the same only when every value in it is the input.
        const bool changed = input == '1' ? d.ones != d.len : d.zeros != d.len;
        d.ones += uint32_t(input == '1') - uint32_t(old == '1');
        d.zeros += uint32_t(input == '0') - uint32_t(old == '0');
        oldest = input;
        d.head = h;
        if (!d.stale) {
            d.stale = 1;
            staleDelays.push(x.aux);
        }
        return changed;
    }

    [[gnu::always_inline]] void evaluate(uint32_t e)
    {
        const Entry& x = entries[e];
        NetValue* v = val.data();
        const uint32_t* p = pins.data();
        const uint8_t* want = wants.data();
        switch (x.kind) {
        case TDraft::kernelNone: evaluateThroughType(e); return;
        case TDraft::kernelConst:
            for (uint32_t i = x.first, end = x.first + x.nIn; i < end; ++i) v[p[i]].set = want[i];
            return;
        case TDraft::kernelClock: {
            const int c = TTicker::squareWave(int(x.aux));
            for (uint32_t i = x.first, end = x.first + x.nIn; i < end; ++i) v[p[i]].set = c == int(want[i]);
            return;
        }
        case TDraft::kernelFlipFlop: {
            int in[3] = {0, 0, 0};
            for (uint32_t i = 0; i < x.nIn; ++i) in[i] = v[p[x.first + i]].get == int(want[x.first + i]);
            const int q = TRam::stepRule(x.wantOut & 15, in[0], in[1], in[2], states[e]->data);
            const uint32_t o = x.first + x.nIn;
            v[p[o]].set = q == int(want[o]);
            if ((x.wantOut >> 4) == 2) v[p[o + 1]].set = (1 - q) == int(want[o + 1]);
            return;
        }
        case TDraft::kernelDelay: evaluateDelay(x); return;
        default: {
            // The input rule with the value that counts as 1 looked up in wants.
            int ones = 0;
            for (uint32_t i = x.first, end = x.first + x.nIn; i < end; ++i) ones += v[p[i]].get == int(want[i]);
            v[x.aux].set = SignalRules::gateValue(x.kind, ones, int(x.nIn)) == int(x.wantOut);
        }
        }
    }

    // Queues a device (with its group) for the next step.
    [[gnu::always_inline]] void markEntry(uint32_t e)
    {
        Entry& x = entries[e];
        if (x.marked) return;
        if (x.group >= 0) {
            markGroup(uint32_t(x.group));
            return;
        }
        x.marked = 1;
        pending.push(e);
    }
    void markDiode(uint32_t d)
    {
        if (diodeMarked[d]) return;
        const int32_t g = groupOf[entries.size() + d];
        if (g >= 0) {
            markGroup(uint32_t(g));
            return;
        }
        diodeMarked[d] = 1;
        pendingDiodes.push(d);
    }
    void markGroup(uint32_t g)
    {
        if (groupMarked[g]) return;
        groupMarked[g] = 1;
        pendingGroups.push(g);
        const uint32_t nDev = uint32_t(entries.size());
        for (uint32_t i = groupStart[g]; i < groupStart[g + 1]; ++i) {
            const uint32_t x = groupIdx[i];
            if (x < nDev) {
                if (!entries[x].marked) {
                    entries[x].marked = 1;
                    pending.push(x);
                }
            } else if (!diodeMarked[x - nDev]) {
                diodeMarked[x - nDev] = 1;
                pendingDiodes.push(x - nDev);
            }
        }
    }
    [[gnu::always_inline]] void markReaders(uint32_t n)
    {
        const NetInfo& w = netInfo[n];
        for (uint32_t i = w.readerFirst; i < w.readerEnd; ++i) markEntry(readerIdx[i]);
        for (uint32_t i = w.diodeFirst; i < w.diodeEnd; ++i) markDiode(diodeReaderIdx[i]);
    }
    [[gnu::always_inline]] void markDirty(uint32_t n)
    {
        if (dirty[n]) return;
        dirty[n] = 1;
        dirtyList.push(n);
    }

    // Evaluates device e; a device that keeps state is queued again when
    // the evaluation changed it. Its output nets are flipped at the step's end.
    [[gnu::always_inline]] void evaluateTracked(uint32_t e)
    {
        const Entry& x = entries[e];
        if (x.skip == TDraft::skipSettled) {
            if (x.kind == TDraft::kernelDelay) {
                if (evaluateDelay(x)) markEntry(e);
            } else if (TDevice* s = states[e]; x.kind == TDraft::kernelFlipFlop) {
                const int before = s->data;
                evaluate(e);
                if (s->data != before) markEntry(e);
            } else if (s) {
                const int before = s->data;
                stateCopy.assign(s->stateInfo);
                const uint64_t word = types[e]->stepStateWord(s);
                evaluate(e);
                if (s->data != before || s->stateInfo != stateCopy || types[e]->stepStateWord(s) != word)
                    markEntry(e);
            } else {
                evaluate(e);
                markEntry(e);
            }
        } else {
            evaluate(e);
        }
        for (uint32_t i = x.outFirst; i < x.outEnd; ++i) markDirty(outIdx[i]);
    }

    void evaluateDiode(uint32_t d)
    {
        diodeFlow(diodeNet[d]);
        markDirty(diodeNet[d].to);
    }

    // Takes the queued devices and diodes for this step and forgets their marks.
    void takeQueued()
    {
        current.swap(pending);
        pending.clear();
        currentDiodes.swap(pendingDiodes);
        pendingDiodes.clear();
        for (uint32_t e : current) entries[e].marked = 0;
        for (uint32_t d : currentDiodes) diodeMarked[d] = 0;
        for (uint32_t g : pendingGroups) groupMarked[g] = 0;
        pendingGroups.clear();
    }

    // The end of a step: the written nets flip; readers of a net that changed
    // are queued and the net's object takes the value. Input nets are seen
    // through inputSeen instead; when none of their sources ran they take the
    // value they flipped to last.
    void flipWritten()
    {
        NetValue* v = val.data();
        for (size_t k = 0; k < inputNets.size(); ++k) {
            const uint32_t n = inputNets[k];
            if (dirty[n]) {
                dirty[n] = 2;   // flipped here, skipped below
                inputAfter[k] = v[n].set;
            }
            v[n].get = inputAfter[k];
            v[n].set = 0;
            writeBack(n);
        }
        const bool all = writeAll;
        for (uint32_t n : dirtyList) {
            const uint8_t d = dirty[n];
            dirty[n] = 0;
            if (d == 2) continue;
            const int x = v[n].set;
            v[n].set = 0;
            if (x != v[n].get) {
                v[n].get = x;
                markReaders(n);
                writeBack(n);
            } else if (all) {
                writeBack(n);
            }
        }
        dirtyList.clear();
        writeAll = false;
    }

    // Readers of input nets whose value differs from what they saw last.
    void queueInputReaders()
    {
        for (size_t k = 0; k < inputNets.size(); ++k) {
            const int x = val[inputNets[k]].get;
            if (x != inputSeen[k]) {
                inputSeen[k] = x;
                markReaders(inputNets[k]);
            }
        }
    }

    // A full step that also finds what the next step must evaluate.
    void stepEverything()
    {
        resync = false;
        takeQueued();
        for (size_t k = 0; k < inputNets.size(); ++k) inputSeen[k] = val[inputNets[k]].get;
        for (uint32_t e = 0; e < entries.size(); ++e) evaluateTracked(e);
        for (uint32_t d = 0; d < diodeNet.size(); ++d) evaluateDiode(d);
        for (uint32_t n = 0; n < netPtr.size(); ++n) markDirty(n);
        flipWritten();
    }

    void stepActive()
    {
        queueInputReaders();
        takeQueued();
        const std::vector<uint32_t>& always = alwaysEntries;
        if (current.size() + always.size() <= 48) {
            // Few, and mostly in order already: put them in order by insertion
            // and merge with the devices that are always evaluated.
            uint32_t* c = current.begin();
            const size_t n = current.size();
            for (size_t i = 1; i < n; ++i) {
                const uint32_t x = c[i];
                size_t j = i;
                for (; j > 0 && c[j - 1] > x; --j) c[j] = c[j - 1];
                c[j] = x;
            }
            size_t a = 0;
            for (size_t i = 0; i < n; ++i) {
                const uint32_t e = c[i];
                while (a < always.size() && always[a] < e) evaluateTracked(always[a++]);
                evaluateTracked(e);
            }
            while (a < always.size()) evaluateTracked(always[a++]);
        } else {
            // Many: put them in order through a bit set.
            size_t lo = bits.size(), hi = 0;
            auto set = [&](uint32_t e) {
                const size_t w = e >> 6;
                bits[w] |= uint64_t(1) << (e & 63);
                lo = std::min(lo, w);
                hi = std::max(hi, w);
            };
            for (uint32_t e : current) set(e);
            for (uint32_t e : always) set(e);
            for (size_t w = lo; w <= hi; ++w) {
                uint64_t word = bits[w];
                bits[w] = 0;
                while (word) {
                    const uint32_t e = uint32_t(w * 64 + size_t(__builtin_ctzll(word)));
                    word &= word - 1;
                    evaluateTracked(e);
                }
            }
        }
        for (uint32_t d : currentDiodes) evaluateDiode(d);
        for (uint32_t d : alwaysDiodes) evaluateDiode(d);
        flipWritten();
    }

    // As added: per device its object, the device holding its state, its
    // type, whether its pin arrays fit the type; its pins' nets and inversion
    // flags: inputs [pinStart, pinOutStart), outputs [pinOutStart, next pinStart).
    std::vector<Device*> devices;
    std::vector<TDevice*> states;
    std::vector<TDraft*> types;
    std::vector<uint8_t> fits;
    std::vector<Net*> pinNets;
    std::vector<int> pinInv;
    std::vector<uint32_t> pinStart{0}, pinOutStart;

    // Made by finish.
    bool finished = false;
    bool irregular = false;
    std::vector<Entry> entries;
    std::vector<uint32_t> pins;    // net number per pin of the entries (or the open / sink slot)
    std::vector<uint8_t> wants;    // per pin, the value that counts as 1
    std::vector<Net*> netPtr;      // net number -> net
    std::unordered_map<const Net*, uint32_t> netIndex;
    uint32_t openSlot = 0, sinkSlot = 1;
    std::vector<uint32_t> outStart, outIdx;         // per device, the nets it writes
    std::vector<uint32_t> readerStart, readerIdx;   // per net, the devices reading it
    std::vector<uint32_t> diodeReaderStart, diodeReaderIdx;
    std::vector<DiodeNets> diodeNet;
    std::vector<int32_t> groupOf;                   // per device, then per diode: its group or -1
    std::vector<uint32_t> groupStart, groupIdx;
    std::vector<uint32_t> alwaysEntries, alwaysDiodes;
    std::vector<DelayLine> delays;
    std::vector<char> ring;
    size_t ringSize = 0;
    std::vector<uint32_t> inputNets, inputSlot;
    std::vector<Net*> inputObjects;
    std::vector<int> inputSeen, inputAfter;

    // Step state.
    std::vector<NetValue> val;   // per net number, then the open slot and the sink
    bool resync = true;          // the next activity-driven step evaluates everything
    bool loadNext = true;        // the next step takes in the objects first
    bool writeAll = false;       // the next flip writes every net back (after taking them in)
    bool plainNext = false;      // the next step is the full step (the circuit is busy)
    uint64_t seenStateEpoch = 0;
    std::vector<NetInfo> netInfo;
    std::vector<uint8_t> diodeMarked, groupMarked, dirty, isInput, written;
    TIndexList pending, pendingDiodes, pendingGroups, current, currentDiodes, dirtyList, toWrite, staleDelays;
    std::vector<uint64_t> bits;
    std::vector<int> scratch;
    std::string stateCopy;
};
