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
// through its type's Update (stepThroughType). Running a prepared step
// allocates nothing once its lists have grown to the circuit's size.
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
    constexpr size_t stackPins = 128;
    const size_t nIn = type.input_xpos.size();
    const size_t nOut = type.output_xpos.size();
    int inStack[stackPins];
    int outStack[stackPins];
    int* inBuf = inStack;
    int* outBuf = outStack;
    if (nIn > stackPins || nOut > stackPins) {
        if (scratch.size() < nIn + nOut) scratch.resize(nIn + nOut);
        inBuf = scratch.data();
        outBuf = scratch.data() + nIn;
    }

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
    TCircuitStep() { openInput.GetState = -1; }
    // The plan points into itself (the open-pin stand-ins): it stays where it was made.
    TCircuitStep(const TCircuitStep&) = delete;
    TCircuitStep& operator=(const TCircuitStep&) = delete;

    // Forgets every device, diode and net (keeps the memory).
    void clear()
    {
        entries.clear();
        ins.clear();
        wants.clear();
        skips.clear();
        states.clear();
        types.clear();
        pinNets.clear();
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
        Entry e{};
        e.device = device;
        const size_t nIn = type ? type->input_xpos.size() : 0;
        const size_t nOut = type ? type->output_xpos.size() : 0;
        const int kernel = type ? type->stepKernel : TDraft::kernelNone;
        const bool pinsFit = nIn <= UINT16_MAX && nOut <= UINT8_MAX && inNets.size() == nIn &&
                             inInverted.size() == nIn && outNets.size() == nOut && outInverted.size() == nOut;
        auto pushPins = [&](std::span<Net* const> nets, std::span<const int> inverted, Net* open) {
            for (size_t i = 0; i < nets.size(); ++i) {
                ins.push_back(nets[i] ? nets[i] : open);
                wants.push_back(uint8_t(SignalRules::activeValue(inverted[i])));
            }
        };
        if (pinsFit && SignalRules::isGate(kernel) && nOut == 1) {
            e.kind = uint8_t(kernel);
            e.nIn = uint16_t(nIn);
            e.first = uint32_t(ins.size());
            pushPins(inNets, inInverted, &openInput);
            e.out = outNets[0] ? outNets[0] : &sink;
            e.wantOut = uint8_t(SignalRules::activeValue(outInverted[0]));
        } else if (pinsFit && (kernel == TDraft::kernelConst || kernel == TDraft::kernelClock) && nIn == 0) {
            // The outputs stand where the inputs of a gate would.
            e.kind = uint8_t(kernel);
            e.nIn = uint16_t(nOut);
            e.first = uint32_t(ins.size());
            e.period = type->stepKernelParam;
            pushPins(outNets, outInverted, &sink);
        } else if (pinsFit && kernel == TDraft::kernelFlipFlop && state && nIn <= 3 && nOut >= 1 && nOut <= 2) {
            // Inputs, then the outputs "1" and "0"; wantOut holds the flip-flop's rule.
            e.kind = uint8_t(kernel);
            e.nIn = uint16_t(nIn);
            e.wantOut = uint8_t(type->stepKernelParam | (nOut << 4));
            e.first = uint32_t(ins.size());
            pushPins(inNets, inInverted, &openInput);
            pushPins(outNets, outInverted, &sink);
            e.state = state;
        }
        entries.push_back(e);
        skips.push_back(uint8_t(type ? type->stepSkip : TDraft::skipNever));
        states.push_back(state);
        types.push_back(const_cast<TDraft*>(type));
        for (Net* n : inNets) pinNets.push_back(n);
        pinOutStart.push_back(uint32_t(pinNets.size()));
        for (Net* n : outNets) pinNets.push_back(n);
        pinStart.push_back(uint32_t(pinNets.size()));
    }

    // Completes the plan after the last add: the nets of the circuit (every
    // net the full step flips, in its order) and its diodes (pointers to
    // objects with fromWire and toWire). The ranges hold the objects or
    // pointers to them. A circuit whose devices or diodes use nets outside
    // `nets`, or whose nets are listed twice, is always given the full step.
    template <class Diodes, class Nets>
    void finish(Diodes& diodeList, Nets& netList)
    {
        finished = true;
        irregular = false;
        const size_t nDev = entries.size();
        netPtr.clear();
        netIndex.clear();
        for (auto& w : netList) {
            Net* n = &element(w);
            if (!netIndex.emplace(n, uint32_t(netPtr.size())).second) irregular = true;
            netPtr.push_back(n);
        }
        const size_t nNet = netPtr.size();
        auto indexOf = [&](const Net* n, uint32_t& idx) {
            auto it = netIndex.find(n);
            if (it == netIndex.end()) return false;
            idx = it->second;
            return true;
        };

        diodeFrom.clear();
        diodeTo.clear();
        diodeNet.clear();
        for (auto& d : diodeList) {
            auto& x = element(d);
            if (!x.fromWire || !x.toWire) continue;   // a diode without both nets does nothing
            uint32_t f = 0, t = 0;
            if (!indexOf(x.fromWire, f) || !indexOf(x.toWire, t)) {
                irregular = true;
                continue;
            }
            diodeFrom.push_back(x.fromWire);
            diodeTo.push_back(x.toWire);
            diodeNet.push_back({f, t});
        }
        const size_t nDiode = diodeNet.size();

        // Readers and writers per net, each device once.
        std::vector<std::vector<uint32_t>> readers(nNet), diodeReaders(nNet), sources(nNet);
        outStart.assign(1, 0);
        outIdx.clear();
        for (size_t e = 0; e < nDev; ++e) {
            auto addOnce = [](std::vector<uint32_t>& v, uint32_t x) {
                if (v.empty() || v.back() != x) v.push_back(x);
            };
            for (uint32_t p = pinStart[e]; p < pinOutStart[e]; ++p) {
                uint32_t n = 0;
                if (!pinNets[p]) continue;
                if (!indexOf(pinNets[p], n)) {
                    irregular = true;
                    continue;
                }
                addOnce(readers[n], uint32_t(e));
            }
            const size_t outFirst = outIdx.size();
            for (uint32_t p = pinOutStart[e]; p < pinStart[e + 1]; ++p) {
                uint32_t n = 0;
                if (!pinNets[p]) continue;
                if (!indexOf(pinNets[p], n)) {
                    irregular = true;
                    continue;
                }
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
            if (skips[e] == TDraft::skipNever) always[e] = 1;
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
        info.assign(nDev, DeviceInfo{});
        for (size_t e = 0; e < nDev; ++e)
            info[e] = DeviceInfo{outStart[e], outStart[e + 1], groupOf[e], skips[e], 0};
        netInfo.assign(nNet, NetInfo{});
        for (size_t n = 0; n < nNet; ++n)
            netInfo[n] = NetInfo{netPtr[n], readerStart[n], readerStart[n + 1], diodeReaderStart[n],
                                 diodeReaderStart[n + 1]};

        // Always-evaluated members carry a lasting mark, so nothing queues them.
        diodeMarked.assign(nDiode, 0);
        for (uint32_t e : alwaysEntries) info[e].marked = 1;
        for (uint32_t d : alwaysDiodes) diodeMarked[d] = 1;
        groupMarked.assign(groupStart.empty() ? 0 : groupStart.size() - 1, 0);
        dirty.assign(nNet, 0);
        isInput.assign(nNet, 0);
        inputNets.clear();
        inputSeen.clear();
        inputAfter.clear();
        pending.clear();
        pendingDiodes.clear();
        pendingGroups.clear();
        dirtyList.clear();
        bits.assign(nDev / 64 + 1, 0);
        resync = true;
    }

    // The nets the caller sets from outside before every step (an IC's input
    // nets): what their readers see is compared with the previous step's
    // value, and after each step they flip like every other net. Call after
    // finish; nets outside the circuit are ignored.
    void setInputNets(std::span<Net* const> nets)
    {
        for (uint32_t n : inputNets) isInput[n] = 0;
        inputNets.clear();
        for (Net* w : nets) {
            auto it = w ? netIndex.find(w) : netIndex.end();
            if (it == netIndex.end() || isInput[it->second]) continue;
            isInput[it->second] = 1;
            inputNets.push_back(it->second);
        }
        inputSeen.assign(inputNets.size(), 0);
        inputAfter.assign(inputNets.size(), 0);
        resync = true;
    }

    // The next step evaluates everything (after the circuit's state or nets
    // were changed from outside).
    void requestFullEvaluation() { resync = true; }

    // 1 when a further step with unchanged input nets would change nothing:
    // no device or diode is waiting, none is always evaluated, and the
    // previous step was an activity-driven one.
    bool settled() const
    {
        return finished && !resync && !plainNext && !irregular && pending.empty() && pendingDiodes.empty() &&
               alwaysEntries.empty() && alwaysDiodes.empty();
    }

    // Phase one of the full step: every device in the order added.
    void runDevices() const
    {
        for (size_t e = 0; e < entries.size(); ++e) evaluate(entries[e]);
    }

    // One whole full step: the devices, then every diode of `diodes`, then
    // every net of `nets` flips. The ranges hold diodes and nets or pointers
    // to them. Returns how many nets changed.
    template <class Diodes, class Nets>
    size_t run(Diodes& diodes, Nets& nets)
    {
        runDevices();
        for (auto& d : diodes) element(d).Update();
        size_t changed = 0;
        for (auto& w : nets) {
            auto& n = element(w);
            changed += n.State != n.GetState;
            SignalRules::flipNet(n);
        }
        resync = true;
        return changed;
    }

    // One step as circuitStepMode says, for the circuit given to finish (the
    // same ranges). The activity-driven step needs finish to have run; the
    // first step after finish or requestFullEvaluation evaluates everything.
    template <class Diodes, class Nets>
    void step(Diodes& diodes, Nets& nets)
    {
        if (!finished || irregular || circuitStepMode == stepFull || plainNext) {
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

private:
    // One device, 16 bytes. kind gateNone: call the device's Update; a gate:
    // the gate function over ins/wants [first, first + nIn), whose result r
    // sets the output net to (r == wantOut); the constant: nets ins [first,
    // first + nIn) set to wants; the clock: the same with its value; the flip-flop: inputs at ins [first, first +
    // nIn), outputs after them, wantOut = rule | output count << 4.
    struct Entry {
        uint8_t kind;
        uint8_t wantOut;
        uint16_t nIn;
        uint32_t first;
        union {
            Net* out;          // gate
            Device* device;    // gateNone
            TDevice* state;    // flip-flop
            int period;        // clock
        };
    };
    struct DiodeNets {
        uint32_t from, to;
    };
    // Per device: the nets it writes (outIdx [outFirst, outEnd)), its group
    // or -1, how it may be skipped, and whether it is queued (or always
    // evaluated).
    struct DeviceInfo {
        uint32_t outFirst, outEnd;
        int32_t group;
        uint8_t skip, marked;
    };
    // Per net: the net, the devices reading it (readerIdx [readerFirst,
    // readerEnd)) and the diodes it feeds (diodeReaderIdx [diodeFirst, diodeEnd)).
    struct NetInfo {
        Net* net;
        uint32_t readerFirst, readerEnd, diodeFirst, diodeEnd;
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

    [[gnu::always_inline]] void evaluate(const Entry& e) const
    {
        Net* const* in = ins.data();
        const uint8_t* want = wants.data();
        switch (e.kind) {
        case TDraft::kernelNone: e.device->Update(); return;
        case TDraft::kernelConst:
            for (uint32_t i = e.first, end = e.first + e.nIn; i < end; ++i) in[i]->State = want[i];
            return;
        case TDraft::kernelClock: {
            const int v = TTicker::squareWave(e.period);
            for (uint32_t i = e.first, end = e.first + e.nIn; i < end; ++i) in[i]->State = v == int(want[i]);
            return;
        }
        case TDraft::kernelFlipFlop: {
            int v[3] = {0, 0, 0};
            for (uint32_t i = 0; i < e.nIn; ++i) v[i] = in[e.first + i]->GetState == int(want[e.first + i]);
            const int q = TRam::stepRule(e.wantOut & 15, v[0], v[1], v[2], e.state->data);
            const uint32_t o = e.first + e.nIn;
            in[o]->State = q == int(want[o]);
            if ((e.wantOut >> 4) == 2) in[o + 1]->State = (1 - q) == int(want[o + 1]);
            return;
        }
        default: {
            // The input rule with the value that counts as 1 looked up in wants.
            int ones = 0;
            for (uint32_t i = e.first, end = e.first + e.nIn; i < end; ++i) ones += in[i]->GetState == int(want[i]);
            e.out->State = SignalRules::gateValue(e.kind, ones, int(e.nIn)) == int(e.wantOut);
        }
        }
    }

    // Queues a device (with its group) for the next step.
    void markEntry(uint32_t e)
    {
        DeviceInfo& d = info[e];
        if (d.marked) return;
        if (d.group >= 0) {
            markGroup(uint32_t(d.group));
            return;
        }
        d.marked = 1;
        pending.push_back(e);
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
        pendingDiodes.push_back(d);
    }
    void markGroup(uint32_t g)
    {
        if (groupMarked[g]) return;
        groupMarked[g] = 1;
        pendingGroups.push_back(g);
        const uint32_t nDev = uint32_t(entries.size());
        for (uint32_t i = groupStart[g]; i < groupStart[g + 1]; ++i) {
            const uint32_t x = groupIdx[i];
            if (x < nDev) {
                if (!info[x].marked) {
                    info[x].marked = 1;
                    pending.push_back(x);
                }
            } else if (!diodeMarked[x - nDev]) {
                diodeMarked[x - nDev] = 1;
                pendingDiodes.push_back(x - nDev);
            }
        }
    }
    void markReaders(uint32_t n)
    {
        const NetInfo& w = netInfo[n];
        for (uint32_t i = w.readerFirst; i < w.readerEnd; ++i) markEntry(readerIdx[i]);
        for (uint32_t i = w.diodeFirst; i < w.diodeEnd; ++i) markDiode(diodeReaderIdx[i]);
    }
    void markDirty(uint32_t n)
    {
        if (dirty[n]) return;
        dirty[n] = 1;
        dirtyList.push_back(n);
    }

    // Evaluates device e; a device that keeps state is queued again when
    // the evaluation changed it. Its output nets are flipped at the step's end.
    [[gnu::always_inline]] void evaluateTracked(uint32_t e)
    {
        const Entry& x = entries[e];
        const DeviceInfo& d = info[e];
        if (d.skip == TDraft::skipSettled) {
            TDevice* s = states[e];
            if (x.kind == TDraft::kernelFlipFlop) {
                const int before = s->data;
                evaluate(x);
                if (s->data != before) markEntry(e);
            } else if (s) {
                const int before = s->data;
                stateCopy.assign(s->stateInfo);
                const uint64_t word = types[e]->stepStateWord(s);
                evaluate(x);
                if (s->data != before || s->stateInfo != stateCopy || types[e]->stepStateWord(s) != word)
                    markEntry(e);
            } else {
                evaluate(x);
                markEntry(e);
            }
        } else {
            evaluate(x);
        }
        for (uint32_t i = d.outFirst; i < d.outEnd; ++i) markDirty(outIdx[i]);
    }

    void evaluateDiode(uint32_t d)
    {
        SignalRules::diodeFlow(*diodeFrom[d], *diodeTo[d]);
        markDirty(diodeNet[d].to);
    }

    // Takes the queued devices and diodes for this step and forgets their marks.
    void takeQueued()
    {
        current.swap(pending);
        pending.clear();
        currentDiodes.swap(pendingDiodes);
        pendingDiodes.clear();
        for (uint32_t e : current) info[e].marked = 0;
        for (uint32_t d : currentDiodes) diodeMarked[d] = 0;
        for (uint32_t g : pendingGroups) groupMarked[g] = 0;
        pendingGroups.clear();
    }

    // The end of a step: the written nets flip; readers of a net that changed
    // are queued. Input nets are seen through inputSeen instead; when none of
    // their sources ran they take the value they flipped to last.
    void flipWritten()
    {
        for (size_t k = 0; k < inputNets.size(); ++k) {
            const uint32_t n = inputNets[k];
            Net& w = *netInfo[n].net;
            if (dirty[n]) {
                dirty[n] = 2;   // flipped here, skipped below
                inputAfter[k] = w.State;
            }
            w.GetState = inputAfter[k];
            w.State = 0;
        }
        for (uint32_t n : dirtyList) {
            const uint8_t d = dirty[n];
            dirty[n] = 0;
            if (d == 2) continue;
            Net& w = *netInfo[n].net;
            const int v = w.State;
            w.State = 0;
            if (v != w.GetState) {
                w.GetState = v;
                markReaders(n);
            }
        }
        dirtyList.clear();
    }

    // Readers of input nets whose value differs from what they saw last.
    void queueInputReaders()
    {
        for (size_t k = 0; k < inputNets.size(); ++k) {
            const int v = netPtr[inputNets[k]]->GetState;
            if (v != inputSeen[k]) {
                inputSeen[k] = v;
                markReaders(inputNets[k]);
            }
        }
    }

    // A full step that also finds what the next step must evaluate.
    void stepEverything()
    {
        resync = false;
        takeQueued();
        for (size_t k = 0; k < inputNets.size(); ++k) inputSeen[k] = netPtr[inputNets[k]]->GetState;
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
            // Few: sort them and merge with the devices that are always evaluated.
            std::sort(current.begin(), current.end());
            size_t a = 0;
            for (uint32_t e : current) {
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

    std::vector<Entry> entries;
    std::vector<Net*> ins;          // input nets of the kernels (and the outputs of constants and flip-flops)
    std::vector<uint8_t> wants;     // per pin in ins, the value that counts as 1
    // Per device: how it may be skipped, the device holding its state, its type.
    std::vector<uint8_t> skips;
    std::vector<TDevice*> states;
    std::vector<TDraft*> types;
    // Per device, its pins' nets as added: inputs [pinStart, pinOutStart), outputs [pinOutStart, next pinStart).
    std::vector<Net*> pinNets;
    std::vector<uint32_t> pinStart{0}, pinOutStart;

    // Made by finish.
    bool finished = false;
    bool irregular = false;
    std::vector<Net*> netPtr;                       // net index -> net
    std::unordered_map<const Net*, uint32_t> netIndex;
    std::vector<uint32_t> outStart, outIdx;         // per device, the nets it writes
    std::vector<uint32_t> readerStart, readerIdx;   // per net, the devices reading it
    std::vector<uint32_t> diodeReaderStart, diodeReaderIdx;
    std::vector<Net*> diodeFrom, diodeTo;
    std::vector<DiodeNets> diodeNet;
    std::vector<int32_t> groupOf;                   // per device, then per diode: its group or -1
    std::vector<uint32_t> groupStart, groupIdx;
    std::vector<uint32_t> alwaysEntries, alwaysDiodes;
    std::vector<uint32_t> inputNets;
    std::vector<int> inputSeen, inputAfter;

    // Step state.
    bool resync = true;       // the next activity-driven step evaluates everything
    bool plainNext = false;   // the next step is the full step (the circuit is busy)
    std::vector<DeviceInfo> info;
    std::vector<NetInfo> netInfo;
    std::vector<uint8_t> diodeMarked, groupMarked, dirty, isInput;
    std::vector<uint32_t> pending, pendingDiodes, pendingGroups, current, currentDiodes, dirtyList;
    std::vector<uint64_t> bits;
    std::string stateCopy;

    // Stand-ins for open pins: reads as neither 0 nor 1, so an open input is
    // 0 whether inverted or not; writes to the sink go nowhere.
    Net openInput;
    Net sink;
};
