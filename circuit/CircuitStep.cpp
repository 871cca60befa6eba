// The simulation step's code (circuit/CircuitStep.h), compiled once for the
// two circuits that step: a board (TWireComplex, TDevice) and the inner
// circuit of a user IC (TVWire, TVDevice).
#include "circuit/CircuitStep.h"

#include "circuit/FlipFlops.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Switches.h"
#include "circuit/WireComplex.h"
#include "platform/Clock.h"

template <class Net, class Device>
TCircuitStep<Net, Device>::~TCircuitStep()
{
    flush();
    releaseNets();
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::clear()
{
    flush();
    releaseNets();
    netPtr.clear();
    netIndex.clear();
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

template <class Net, class Device>
void TCircuitStep<Net, Device>::add(Device* device, TDevice* state, const TDraft* type,
                                    std::span<Net* const> inNets, std::span<const int> inInverted,
                                    std::span<Net* const> outNets, std::span<const int> outInverted)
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

template <class Net, class Device>
void TCircuitStep<Net, Device>::finish(std::span<Net* const> nets, std::span<const TDiodeNets<Net>> diodes)
{
    flush();
    releaseNets();
    finished = true;
    irregular = false;
    numberNets(nets);
    numberDiodes(diodes);
    const std::vector<uint32_t> slot = numberPins();
    makeEntries(slot);
    makeGroups(linkReadersAndWriters(slot));
    findAlwaysEvaluated();
    packNetsAndEntries();
    resetStepState();
    findPlainGates();
    weighFullStep();
    findQuietClocks();
    requestFullEvaluation();
}

// Net numbers in list order; the open slot and the sink follow the nets.
template <class Net, class Device>
void TCircuitStep<Net, Device>::numberNets(std::span<Net* const> nets)
{
    netPtr.clear();
    netIndex.clear();
    for (Net* n : nets) {
        if (!netIndex.emplace(n, uint32_t(netPtr.size())).second) irregular = true;
        netPtr.push_back(n);
    }
    openSlot = uint32_t(netPtr.size());
    sinkSlot = uint32_t(netPtr.size() + 1);
}

template <class Net, class Device>
bool TCircuitStep<Net, Device>::numberOf(const Net* n, uint32_t& idx) const
{
    auto it = netIndex.find(n);
    if (it == netIndex.end()) return false;
    idx = it->second;
    return true;
}

// The diodes as net numbers; one on a net outside the circuit makes it irregular.
template <class Net, class Device>
void TCircuitStep<Net, Device>::numberDiodes(std::span<const TDiodeNets<Net>> diodes)
{
    diodeLinks.assign(diodes.begin(), diodes.end());
    diodeNet.clear();
    for (const TDiodeNets<Net>& x : diodes) {
        if (!x.from || !x.to) continue;   // a diode without both nets does nothing
        uint32_t f = 0, t = 0;
        if (!numberOf(x.from, f) || !numberOf(x.to, t)) {
            irregular = true;
            continue;
        }
        diodeNet.push_back({f, t});
    }
}

// Per pin as added, its net number (UINT32_MAX for an open pin or a net
// outside the circuit, which makes it irregular).
template <class Net, class Device>
std::vector<uint32_t> TCircuitStep<Net, Device>::numberPins()
{
    std::vector<uint32_t> slot(pinNets.size());
    for (size_t p = 0; p < pinNets.size(); ++p) {
        if (!pinNets[p]) {
            slot[p] = UINT32_MAX;
            continue;
        }
        if (!numberOf(pinNets[p], slot[p])) {
            irregular = true;
            slot[p] = UINT32_MAX;
        }
    }
    return slot;
}

// One entry per device, with its kernel and pins; open inputs read the open
// slot, open outputs write the sink.
template <class Net, class Device>
void TCircuitStep<Net, Device>::makeEntries(const std::vector<uint32_t>& slot)
{
    const size_t nDev = devices.size();
    entries.assign(nDev, Entry{});
    pins.clear();
    wants.clear();
    delays.clear();
    clocks.clear();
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
            // The connected outputs stand where the inputs of a gate would.
            x.kind = uint8_t(kernel);
            for (uint32_t p = outFirst; p < end; ++p)
                if (slot[p] != UINT32_MAX) pushPins(p, p + 1, sinkSlot);
            x.nIn = uint32_t(pins.size()) - x.first;
            if (kernel == TDraft::kernelClock) {
                x.aux = uint32_t(clocks.size());
                clocks.push_back(Clock{type->stepKernelParam, -1, {}, 0, 0});
            }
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
}

// Per net the devices reading it and the diodes it feeds, per device the
// nets it writes (each device once); returns per net its sources (devices,
// then diodes numbered after the devices).
template <class Net, class Device>
std::vector<std::vector<uint32_t>> TCircuitStep<Net, Device>::linkReadersAndWriters(const std::vector<uint32_t>& slot)
{
    const size_t nDev = devices.size(), nNet = netPtr.size(), nDiode = diodeNet.size();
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
    return sources;
}

// Groups: every source of a net with more than one source (devices writing
// it, diodes feeding it) is evaluated together with the others.
template <class Net, class Device>
void TCircuitStep<Net, Device>::makeGroups(const std::vector<std::vector<uint32_t>>& sources)
{
    const size_t nDev = devices.size(), nDiode = diodeNet.size();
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
}

// Always evaluated: devices that never settle, and every member of their groups.
template <class Net, class Device>
void TCircuitStep<Net, Device>::findAlwaysEvaluated()
{
    const size_t nDev = devices.size(), nDiode = diodeNet.size();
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
}

// Quiet clocks: the only source of each of their nets, none an input net.
// They wait apart from the other always-evaluated devices (what they write
// no other source writes, so when in a step they drive it does not matter).
// Then the shape of the activity-driven step, which only an edit (a new
// plan) or new input nets change.
template <class Net, class Device>
void TCircuitStep<Net, Device>::findQuietClocks()
{
    watchSteps = false;
    for (Entry& x : entries) {
        watchSteps = watchSteps || x.kind == TDraft::kernelNone;
        if (x.kind != TDraft::kernelClock) continue;
        bool quiet = x.group < 0;
        for (uint32_t i = x.first; i < x.first + x.nIn; ++i) quiet = quiet && !isInput[pins[i]];
        x.quiet = uint8_t(quiet);
    }
    quietClocks.clear();
    activeAlways.clear();
    for (uint32_t e : alwaysEntries) (entries[e].quiet ? quietClocks : activeAlways).push_back(e);
    quietSpan = 0;
    lean = inputNets.empty() && diodeNet.empty() && groupMarked.empty() && activeAlways.empty() &&
           alwaysDiodes.empty();
    findGrowth();
}

// In a lean step a device queues the readers of the nets it writes and,
// when it settles, itself; a quiet clock the readers of its nets. Each of
// the q devices a step evaluates stands for one queued device of the next,
// the rest of its fan-out is growth (a set holds each device once, so
// counting more is safe).
template <class Net, class Device>
void TCircuitStep<Net, Device>::findGrowth()
{
    growth = 0;
    if (!lean) return;
    for (uint32_t e = 0; e < entries.size(); ++e) {
        const Entry& x = entries[e];
        uint64_t fanOut = x.skip == TDraft::skipSettled;
        for (uint32_t i = x.outFirst; i < x.outEnd; ++i)
            fanOut += netInfo[outIdx[i]].readerEnd - netInfo[outIdx[i]].readerFirst;
        growth += x.quiet ? fanOut : std::max<uint64_t>(fanOut, 1) - 1;
    }
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::findPlainGates()
{
    plain1.clear();
    plainAnd.clear();
    plainOr.clear();
    plainXor.clear();
    ordered.clear();
    for (uint32_t e = 0; e < entries.size(); ++e) {
        const Entry& x = entries[e];
        const uint32_t* p = pins.data() + x.first;
        // An open input (its slot holds neither value) or an input net (set
        // from outside, maybe to neither) is read as the other devices read it.
        auto plainPin = [this](uint32_t n) { return n < isInput.size() && !isInput[n] && (n & flipBit) == 0; };
        if (!SignalRules::isGate(x.kind) || x.group >= 0 || x.nIn < 1 || x.nIn > 2 || !plainPin(p[0]) ||
            !plainPin(p[x.nIn - 1]) || (x.aux & flipBit) != 0) {
            ordered.push_back(e);
            continue;
        }
        const uint8_t* want = wants.data() + x.first;
        auto flipped = [](uint32_t net, int flip) { return net | (flip ? flipBit : 0); };
        const int flip = 1 - x.wantOut;
        if (x.nIn == 1) {
            plain1.push_back(Plain1{p[0], flipped(x.aux, (1 - want[0]) ^ flip)});
            continue;
        }
        const Plain2 g{flipped(p[0], 1 - want[0]), flipped(p[1], 1 - want[1]), flipped(x.aux, flip)};
        if (x.kind == TDraft::kernelAnd)
            plainAnd.push_back(g);
        else if (x.kind == TDraft::kernelOr)
            plainOr.push_back(g);
        else
            plainXor.push_back(g);
    }
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::weighFullStep()
{
    double devices = double(plain1.size() + plainAnd.size() + plainOr.size() + plainXor.size());
    for (uint32_t e : ordered) devices += entries[e].kind == TDraft::kernelNone ? typeCost : otherCost;
    choice.reset(devices + double(diodeNet.size() + netPtr.size()),
                 entries.empty() ? 0 : devices / double(entries.size()));
    readsPerNet = netPtr.empty() ? 0 : double(readerIdx.size()) / double(netPtr.size());
    plainNext = false;
}

// What a step reads per device and per net, packed.
template <class Net, class Device>
void TCircuitStep<Net, Device>::packNetsAndEntries()
{
    const size_t nDev = devices.size(), nNet = netPtr.size();
    for (size_t e = 0; e < nDev; ++e) {
        entries[e].outFirst = outStart[e];
        entries[e].outEnd = outStart[e + 1];
        entries[e].group = groupOf[e];
    }
    netInfo.assign(nNet, NetInfo{});
    soleReader.assign(nNet, noReader);
    for (size_t n = 0; n < nNet; ++n) {
        NetInfo& w = netInfo[n];
        w = NetInfo{readerStart[n], readerStart[n + 1], diodeReaderStart[n], diodeReaderStart[n + 1]};
        if (w.readerEnd - w.readerFirst == 1 && w.diodeEnd == w.diodeFirst && groupOf[readerIdx[w.readerFirst]] < 0)
            soleReader[n] = readerIdx[w.readerFirst];
    }
}

// The queues, marks and values of a step, sized for the circuit.
template <class Net, class Device>
void TCircuitStep<Net, Device>::resetStepState()
{
    const size_t nDev = devices.size(), nNet = netPtr.size(), nDiode = diodeNet.size();
    // Always-evaluated members carry a lasting mark, so nothing queues them.
    diodeMarked.assign(nDiode, byte(0));
    alwaysBits.assign(nDev / 64 + 1, 0);
    for (uint32_t e : alwaysEntries) alwaysBits[e >> 6] |= uint64_t(1) << (e & 63);
    for (uint32_t d : alwaysDiodes) diodeMarked[d] = byte(1);
    groupMarked.assign(groupStart.empty() ? 0 : groupStart.size() - 1, byte(0));
    dirty.assign(nNet, byte(0));
    isInput.assign(nNet, 0);
    inputNets.clear();
    inputSlot.clear();
    inputObjects.clear();
    inputSeen.clear();
    inputAfter.clear();
    queued->reset(nDev);
    pendingDiodes.reset(nDiode);
    pendingGroups.reset(groupMarked.size());
    current->reset(nDev);
    // A group of always-evaluated members carries a lasting mark too.
    for (uint32_t e : alwaysEntries)
        if (groupOf[e] >= 0) groupMarked[size_t(groupOf[e])] = byte(1);
    currentDiodes.reset(nDiode);
    dirtyList.reset(nNet);
    staleDelays.reset(delays.size());
    val.assign(nNet + 2, NetValue{});
    val[openSlot].get = neither;   // an open input is 0 whether inverted or not
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::setInputNets(std::span<Net* const> nets)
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
    findPlainGates();
    weighFullStep();
    findQuietClocks();
    resync = true;
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::setInput(size_t k, int value)
{
    if (k >= inputObjects.size() || !inputObjects[k]) return;
    const uint32_t n = inputSlot[k];
    if (n != UINT32_MAX) val[n].get = narrow(value);
    // A net that reads through to its byte has the value now.
    if (n == UINT32_MAX || !inputObjects[k]->GetState.readsFrom(readSide(n)) || val[n].get != value)
        inputObjects[k]->GetState = value;
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::requestFullEvaluation()
{
    loadNext = true;
    resync = true;
}

template <class Net, class Device>
bool TCircuitStep<Net, Device>::settled() const
{
    return finished && !resync && !plainNext && !irregular && queued->empty() && pendingDiodes.empty() &&
           alwaysEntries.empty() && alwaysDiodes.empty();
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::watchChanges(const TChangeMark* mark)
{
    if (mark == changeMark) return;
    changeMark = mark;
    if (mark) seenChanges = mark->count;
    loadNext = true;
}

template <class Net, class Device>
size_t TCircuitStep<Net, Device>::run()
{
    if (!finished || irregular) return stepObjects();
    takeInOutsideChanges();
    if (objectsNext) return stepObjectsOnce();
    if (!clocks.empty()) stepNow = MilliSecs();
    return runPrepared();
}

template <class Net, class Device>
size_t TCircuitStep<Net, Device>::runPrepared()
{
    NetValue* v = val.data();
    auto in = [v](uint32_t pin) { return v[pin & netBits].get ^ (pin >> 31); };
    auto out = [v](uint32_t pin, uint32_t x) { v[pin & netBits].set = byte(x ^ (pin >> 31)); };
    for (const Plain1& g : plain1) out(g.out, v[g.in].get);
    for (const Plain2& g : plainAnd) out(g.out, in(g.in0) & in(g.in1));
    for (const Plain2& g : plainOr) out(g.out, in(g.in0) | in(g.in1));
    for (const Plain2& g : plainXor) out(g.out, in(g.in0) ^ in(g.in1));
    for (uint32_t e : ordered) evaluate(e);
    for (const DiodeNets& d : diodeNet) diodeFlow(d);
    // Counted in bytes over runs of 255 nets, which the compiler turns into
    // byte-wide vector sums.
    size_t changed = 0;
    const uint32_t nNet = uint32_t(netPtr.size());
    for (uint32_t from = 0; from < nNet; from += 255) {
        const uint32_t to = std::min(nNet, from + 255);
        uint8_t run = 0;
        for (uint32_t n = from; n < to; ++n) {
            const Byte x = v[n].set;
            v[n].set = byte(0);
            run = uint8_t(run + (x != v[n].get));
            v[n].get = x;
        }
        changed += run;
    }
    resync = true;
    return changed;
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::step(int count)
{
    while (count > 0) {
        if (!finished || irregular) {
            stepObjects();
            --count;
            continue;
        }
        takeInOutsideChanges();
        if (objectsNext) {
            stepObjectsOnce();
            --count;
            continue;
        }
        count -= stepPrepared(count);
    }
}

template <class Net, class Device>
int TCircuitStep<Net, Device>::stepPrepared(int count)
{
    // A window that scaled time has turned on since is over.
    if (ScaledTimeFlag != 0) quietSpan = 0;
    if (mayFallBack()) {
        // A call of a few steps (an IC's inner circuit makes one a call)
        // that the choice lets hold them: a comparison a step.
        if (count < minRun && !plainNext && !resync && choice.holds())
            return lean ? activitySteps<true, true>(0, count) : activitySteps<false, true>(0, count);
        return lean ? stepAutoPrepared<true>(count) : stepAutoPrepared<false>(count);
    }
    // One kind of step throughout: nothing to weigh, no mode to test.
    const bool hasClocks = !clocks.empty(), watch = watchSteps;
    plainNext = false;
    int made = 0;
    if (circuitStepMode == stepFull) {
        do {
            if (hasClocks) stepNow = MilliSecs();
            runPrepared();
            ++circuitFullSteps;
        } while (moreSteps(++made, count, watch));
        return made;
    }
    if (resync) {
        if (hasClocks) stepNow = MilliSecs();
        stepEverything();
        if (!moreSteps(++made, count, watch)) return made;
    }
    return lean ? activitySteps<true>(made, count) : activitySteps<false>(made, count);
}

template <class Net, class Device>
template <bool Lean, bool Held>
int TCircuitStep<Net, Device>::activitySteps(int made, int count)
{
    const bool hasClocks = !clocks.empty(), watch = watchSteps;
    do {
        if (hasClocks) stepNow = MilliSecs();
        stepActive<Lean>();
        if constexpr (Held) {
            const uint64_t always = Lean ? 0 : activeAlways.size();
            if (choice.afterHeld(queued->size() + always)) [[unlikely]] {
                plainNext = true;
                return made + 1;
            }
        }
    } while (moreSteps(++made, count, watch));
    return made;
}

namespace {
// The time the auto mode measures its runs of steps by, in nanoseconds.
int64_t StepNanos() { return ThreadCpuNanoSecs(); }
} // namespace

template <class Net, class Device>
template <bool Lean>
int TCircuitStep<Net, Device>::stepAutoPrepared(int count)
{
    const bool hasClocks = !clocks.empty(), watch = watchSteps;
    const uint32_t always = Lean ? 0 : uint32_t(activeAlways.size());
    choice.settle();
    // Runs of steps of one kind are timed: from here, from each change of
    // kind and from each step that found the work, to the next such point.
    const bool timed = choice.learning() && choice.close();
    if (timed) choice.forget();
    int64_t runStart = timed ? StepNanos() : 0;
    bool runFull = plainNext;
    auto endRun = [&] {
        const int64_t t = StepNanos();
        choice.measured(runFull, t - runStart);
        runStart = t;
    };
    // Below cap evaluations a step, the choice cannot change.
    const double cap = timed ? -1 : choice.activityCap();
    const uint64_t most = uint64_t(std::clamp(cap, 0.0, 1e18));
    int made = 0;
    // The devices the two queues were given so far (a lean step's queue
    // holds only what that step queued).
    auto queuedInAll = [this] { return queues[0].insertedSinceReset() + queues[1].insertedSinceReset(); };
    do {
        if (cap >= 0 && !plainNext && !resync) {
            // Activity-driven steps while each leaves at most cap
            // evaluations, taken into the choice at the end as one.
            const int from = made;
            uint64_t sum = 0, last = 0;
            if (Lean && growth <= most && count - made >= minRun) {
                // In runs of as many steps as cannot pass the cap from the
                // queue they start with (growth), made by the loop of the
                // activity-driven mode; what they left, from the queues'
                // totals. (A call of a few steps looks at each instead: the
                // runs' own reckoning would cost it more.)
                const uint64_t before = queuedInAll();
                do {
                    const uint64_t q = queued->size(), room = q <= most ? most - q : 0;
                    const int rest = count - made;
                    const int run = growth == 0 || room >= uint64_t(rest) * growth
                                        ? rest
                                        : std::max(1, int(room / growth));
                    made = activitySteps<Lean>(made, made + run);
                    last = queued->size();
                } while (made < count && last <= most && moreSteps(made, count, watch));
                sum = queuedInAll() - before;
            } else {
                do {
                    if (hasClocks) stepNow = MilliSecs();
                    stepActive<Lean>();
                    last = queued->size() + always;
                    sum += last;
                } while (++made < count && last <= most && moreSteps(made, count, watch));
            }
            plainNext = choice.afterActivity(made - from, double(sum), double(last));
            continue;
        }
        if (hasClocks) stepNow = MilliSecs();
        if (plainNext != runFull) {
            if (timed) endRun();
            runFull = plainNext;
        }
        if (plainNext) {
            const size_t changed = runPrepared();
            ++circuitFullSteps;
            plainNext = choice.after(true, double(changed) * readsPerNet + always);
        } else if (resync) {
            stepEverything();
            plainNext = choice.after(false, double(queued->size() + always));
            choice.forget();
            if (timed) runStart = StepNanos();
        } else {
            stepActive<Lean>();
            plainNext = choice.after(false, double(queued->size() + always));
        }
        if (timed && choice.runDue()) endRun();
        ++made;
    } while (moreSteps(made, count, watch));
    if (timed) endRun();
    return made;
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::flush()
{
    for (uint32_t i : staleDelays) {
        DelayLine& d = delays[i];
        if (d.text == 1) bringUpToDate(i);
        d.text = 0;
    }
    staleDelays.clear();
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::bringUpToDate(uint32_t i)
{
    DelayLine& d = delays[i];
    std::string& s = states[d.entry]->stateInfo.writeFromStep();
    d.text = 2;
    s.resize(d.len);
    const char* r = ring.data() + d.start;
    const uint32_t tail = d.len - d.head;
    std::copy(r + d.head, r + d.len, s.data());
    std::copy(r, r + d.head, s.data() + tail);
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::linkText(uint32_t i)
{
    DelayLine& d = delays[i];
    if (d.text == 0) staleDelays.push(i);
    d.text = 1;
    states[d.entry]->stateInfo.linkTo(this, i);
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::flatten(const std::vector<std::vector<uint32_t>>& lists,
                                        std::vector<uint32_t>& start, std::vector<uint32_t>& idx)
{
    start.assign(1, 0);
    idx.clear();
    for (const auto& l : lists) {
        idx.insert(idx.end(), l.begin(), l.end());
        start.push_back(uint32_t(idx.size()));
    }
}

template <class Net, class Device>
size_t TCircuitStep<Net, Device>::stepObjects()
{
    for (Device* d : devices) d->Update();
    for (const TDiodeNets<Net>& d : diodeLinks)
        if (d.from && d.to) SignalRules::diodeFlow(*d.from, *d.to);
    size_t changed = 0;
    for (Net* n : netPtr) {
        changed += n->State != n->GetState;
        SignalRules::flipNet(*n);
    }
    return changed;
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::takeInOutsideChanges()
{
    if (changeMark && seenChanges != changeMark->count) {
        seenChanges = changeMark->count;
        loadNext = true;
    }
    if (loadNext) loadObjects();
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::loadObjects()
{
    loadNext = false;
    flush();
    releaseNets();
    resync = true;
    // A value other than 0 and 1 (set by hand) cannot be kept in a byte: the
    // next step is made on the objects, and the one after it loads again.
    bool odd = false;
    auto take = [&odd](int x) {
        odd = odd || (x != 0 && x != 1);
        return narrow(x);
    };
    for (size_t n = 0; n < netPtr.size(); ++n) val[n] = NetValue{take(netPtr[n]->GetState), take(netPtr[n]->State)};
    for (uint32_t k = 0; k < inputSlot.size(); ++k)
        if (inputSlot[k] != UINT32_MAX && inputObjects[k]) val[inputSlot[k]].get = take(inputObjects[k]->GetState);
    for (DelayLine& d : delays) loadDelay(d);
    staleDelays.clear();
    objectsNext = odd;
    if (!odd) attachNets();
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::attachNets()
{
    for (uint32_t n = 0; n < netPtr.size(); ++n) {
        netPtr[n]->GetState.readFrom(readSide(n));
        netPtr[n]->State = 0;
    }
    netsLive = true;
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::releaseNets()
{
    if (!netsLive) return;
    netsLive = false;
    for (uint32_t n = 0; n < netPtr.size(); ++n)
        if (netPtr[n]->GetState.readsFrom(readSide(n))) netPtr[n]->GetState.keep();
}

template <class Net, class Device>
size_t TCircuitStep<Net, Device>::stepObjectsOnce()
{
    objectsNext = false;
    loadNext = true;
    return stepObjects();
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::loadDelay(DelayLine& d)
{
    const std::string& s = states[d.entry]->stateInfo.str();
    char* r = ring.data() + d.start;
    if (s.size() == d.len)
        std::copy(s.begin(), s.end(), r);
    else
        std::fill(r, r + d.len, ' ');
    d.head = 0;
    d.text = 0;
    d.ones = uint32_t(std::count(r, r + d.len, '1'));
    d.zeros = uint32_t(std::count(r, r + d.len, '0'));
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::diodeFlow(const DiodeNets& d)
{
    Byte& to = val[d.to].set;
    if (to == 0) to = byte(SignalRules::readInput(val[d.from].get, 0));
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::evaluateThroughType(uint32_t e)
{
    const Entry& x = entries[e];
    TDraft* type = types[e];
    if (!type) return;
    // The entry's pins in the arrays: nIn inputs, then nOut outputs (an open
    // output is the sink, which reads as 0 here).
    struct Pins {
        NetValue* v;
        const uint32_t* p;
        const uint8_t* want;
        size_t nIn, nOut;
        uint32_t sink;
        int input(size_t i) const { return v[p[i]].get == int(want[i]); }
        int output(size_t i) const
        {
            const size_t j = nIn + i;
            return p[j] != sink && v[p[j]].get == int(want[j]);
        }
        void drive(size_t i, int value) const { v[p[nIn + i]].set = byte(value == int(want[nIn + i])); }
    };
    const Pins at{val.data(), pins.data() + x.first, wants.data() + x.first, x.nIn, x.nOut, sinkSlot};
    runThroughType(*type, states[e], at, scratch);
}

template <class Net, class Device>
inline bool TCircuitStep<Net, Device>::evaluateDelay(const Entry& x)
{
    DelayLine& d = delays[x.aux];
    const uint32_t in = pins[x.first], out = pins[x.first + 1];
    const char input = val[in].get == int(wants[x.first]) ? '1' : '0';
    const uint32_t h = d.head == 0 ? d.len - 1 : d.head - 1;
    char& oldest = ring[d.start + h];
    const char old = oldest;
    val[out].set = byte(int(old == '1') == int(wants[x.first + 1]));
    // The history stays the same only when every value in it is the input.
    const bool changed = input == '1' ? d.ones != d.len : d.zeros != d.len;
    d.ones += uint32_t(input == '1') - uint32_t(old == '1');
    d.zeros += uint32_t(input == '0') - uint32_t(old == '0');
    oldest = input;
    d.head = h;
    if (d.text != 1) linkText(x.aux);
    return changed;
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::evaluate(uint32_t e)
{
    const Entry& x = entries[e];
    NetValue* v = val.data();
    const uint32_t* p = pins.data();
    const uint8_t* want = wants.data();
    switch (x.kind) {
    case TDraft::kernelNone: evaluateThroughType(e); return;
    case TDraft::kernelConst:
        for (uint32_t i = x.first, end = x.first + x.nIn; i < end; ++i) v[p[i]].set = byte(want[i]);
        return;
    case TDraft::kernelClock: {
        Clock& k = clocks[x.aux];
        k.span = 0;   // what it drives now is what it holds, whatever time the window knew
        quietSpan = 0;
        driveClock(x, k, TTicker::squareWave(k.period, k.memo, stepNow));
        return;
    }
    case TDraft::kernelFlipFlop: {
        int in[3] = {0, 0, 0};
        for (uint32_t i = 0; i < x.nIn; ++i) in[i] = v[p[x.first + i]].get == int(want[x.first + i]);
        const int q = TRam::stepRule(x.wantOut & 15, in[0], in[1], in[2], states[e]->data);
        const uint32_t o = x.first + x.nIn;
        v[p[o]].set = byte(q == int(want[o]));
        if ((x.wantOut >> 4) == 2) v[p[o + 1]].set = byte((1 - q) == int(want[o + 1]));
        return;
    }
    case TDraft::kernelDelay: evaluateDelay(x); return;
    default: evaluateGate(x);
    }
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::evaluateGate(const Entry& x)
{
    NetValue* v = val.data();
    const uint32_t* p = pins.data();
    const uint8_t* want = wants.data();
    if (x.nIn == 1) {
        // Every kind of one input gives the input (as Plain1).
        v[x.aux].set = byte((v[p[x.first]].get == want[x.first]) ^ (x.wantOut ^ 1));
        return;
    }
    // The input rule with the value that counts as 1 looked up in wants.
    int ones = 0;
    for (uint32_t i = x.first, end = x.first + x.nIn; i < end; ++i) ones += v[p[i]].get == int(want[i]);
    v[x.aux].set = byte(SignalRules::gateValue(x.kind, ones, int(x.nIn)) == int(x.wantOut));
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::driveClock(const Entry& x, Clock& k, int c)
{
    k.held = c;
    NetValue* v = val.data();
    const uint32_t* p = pins.data();
    const uint8_t* want = wants.data();
    for (uint32_t i = x.first, end = x.first + x.nIn; i < end; ++i) v[p[i]].set = byte(c == int(want[i]));
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::markEntry(uint32_t e, int32_t g)
{
    if (g >= 0)
        markGroup(uint32_t(g));
    else
        queued->insert(e);
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::markDiode(uint32_t d)
{
    if (diodeMarked[d]) return;
    const int32_t g = groupOf[entries.size() + d];
    if (g >= 0) {
        markGroup(uint32_t(g));
        return;
    }
    diodeMarked[d] = byte(1);
    pendingDiodes.push(d);
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::markGroup(uint32_t g)
{
    if (groupMarked[g]) return;
    groupMarked[g] = byte(1);
    pendingGroups.push(g);
    const uint32_t nDev = uint32_t(entries.size());
    for (uint32_t i = groupStart[g]; i < groupStart[g + 1]; ++i) {
        const uint32_t x = groupIdx[i];
        if (x < nDev) {
            queued->insert(x);
        } else if (!diodeMarked[x - nDev]) {
            diodeMarked[x - nDev] = byte(1);
            pendingDiodes.push(x - nDev);
        }
    }
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::markReaders(uint32_t n)
{
    if (const uint32_t r = soleReader[n]; r != noReader) {
        queued->insert(r);
        return;
    }
    const NetInfo& w = netInfo[n];
    for (uint32_t i = w.readerFirst; i < w.readerEnd; ++i) markEntry(readerIdx[i], groupOf[readerIdx[i]]);
    for (uint32_t i = w.diodeFirst; i < w.diodeEnd; ++i) markDiode(diodeReaderIdx[i]);
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::markDirty(uint32_t n)
{
    if (dirty[n]) return;
    dirty[n] = byte(1);
    dirtyList.push(n);
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::evaluateTracked(uint32_t e)
{
    const Entry& x = entries[e];
    if (SignalRules::isGate(x.kind) && x.skip != TDraft::skipSettled) {
        // A gate writes net aux alone, when it is connected (outIdx then holds it).
        evaluateGate(x);
        if (x.outEnd != x.outFirst) markDirty(x.aux);
        return;
    }
    if (x.skip == TDraft::skipSettled) {
        if (x.kind == TDraft::kernelDelay) {
            if (evaluateDelay(x)) markEntry(e, x.group);
        } else if (TDevice* s = states[e]; x.kind == TDraft::kernelFlipFlop) {
            const int before = s->data;
            evaluate(e);
            if (s->data != before) markEntry(e, x.group);
        } else if (s) {
            const int before = s->data;
            stateCopy.assign(s->stateInfo.str());
            const uint64_t word = types[e]->stepStateWord(s);
            evaluate(e);
            if (s->data != before || s->stateInfo != stateCopy || types[e]->stepStateWord(s) != word)
                markEntry(e, x.group);
        } else {
            evaluate(e);
            markEntry(e, x.group);
        }
    } else {
        evaluate(e);
    }
    for (uint32_t i = x.outFirst; i < x.outEnd; ++i) markDirty(outIdx[i]);
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::wakeQuietClocks()
{
    uint64_t window = UINT64_MAX;
    for (uint32_t e : quietClocks) {
        const Entry& x = entries[e];
        Clock& k = clocks[x.aux];
        // Within the time its value was last found to hold (time that went
        // back is not within it), it is the value held.
        if (uint64_t(stepNow - k.from) >= k.span || ScaledTimeFlag != 0) {
            const int c = TTicker::squareWave(k.period, k.memo, stepNow);
            k.from = stepNow;
            // In phases 0 .. period / 2 the value is 1, in the rest 0.
            const int64_t ph = k.memo.phase;
            if (ScaledTimeFlag == 0) {
                k.span = uint64_t(c ? k.period / 2 + 1 - ph : k.period - ph);
                // The phase of the window's last millisecond, so that the
                // reading after it needs no division.
                k.memo = {stepNow + int64_t(k.span) - 1, ph + int64_t(k.span) - 1};
            } else {
                k.span = 0;
            }
            if (c != k.held) {
                driveClock(x, k, c);
                for (uint32_t i = x.outFirst; i < x.outEnd; ++i) markDirty(outIdx[i]);
            }
        }
        window = std::min(window, k.span == 0 ? 0 : uint64_t(k.from + int64_t(k.span) - stepNow));
    }
    quietFrom = stepNow;
    quietSpan = window;
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::evaluateDiode(uint32_t d)
{
    diodeFlow(diodeNet[d]);
    markDirty(diodeNet[d].to);
}

template <class Net, class Device>
inline void TCircuitStep<Net, Device>::takeQueued()
{
    // current is empty here: a step walks it empty.
    if (!queued->empty()) std::swap(queued, current);
    currentDiodes.clear();
    if (!pendingDiodes.empty()) {
        currentDiodes.swap(pendingDiodes);
        for (uint32_t d : currentDiodes) diodeMarked[d] = byte(0);
    }
    if (!pendingGroups.empty()) {
        for (uint32_t g : pendingGroups) groupMarked[g] = byte(0);
        pendingGroups.clear();
    }
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::flipWritten()
{
    NetValue* v = val.data();
    for (size_t k = 0; k < inputNets.size(); ++k) {
        const uint32_t n = inputNets[k];
        if (dirty[n]) {
            dirty[n] = byte(2);   // flipped here, skipped below
            inputAfter[k] = v[n].set;
        }
        v[n].get = byte(inputAfter[k]);
        v[n].set = byte(0);
    }
    for (uint32_t n : dirtyList) {
        const uint8_t d = dirty[n];
        dirty[n] = byte(0);
        if (d == 2) continue;
        const Byte x = v[n].set;
        v[n].set = byte(0);
        if (x != v[n].get) {
            v[n].get = x;
            markReaders(n);
        }
    }
    dirtyList.clear();
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::queueInputReaders()
{
    for (size_t k = 0; k < inputNets.size(); ++k) {
        const int x = val[inputNets[k]].get;
        if (x != inputSeen[k]) {
            inputSeen[k] = x;
            markReaders(inputNets[k]);
        }
    }
}

template <class Net, class Device>
void TCircuitStep<Net, Device>::stepEverything()
{
    resync = false;
    takeQueued();
    current->clear();
    for (size_t k = 0; k < inputNets.size(); ++k) inputSeen[k] = val[inputNets[k]].get;
    for (uint32_t e = 0; e < entries.size(); ++e) evaluateTracked(e);
    for (uint32_t d = 0; d < diodeNet.size(); ++d) evaluateDiode(d);
    for (uint32_t n = 0; n < netPtr.size(); ++n) markDirty(n);
    flipWritten();
}

template <class Net, class Device>
template <bool Lean>
inline void TCircuitStep<Net, Device>::stepActive()
{
    if (uint64_t(stepNow - quietFrom) >= quietSpan) wakeQuietClocks();
    if constexpr (Lean) {
        // No input nets, diodes, groups or other always-evaluated devices:
        // the queued devices, then the written nets.
        if (!queued->empty()) {
            std::swap(queued, current);
            current->take([&](size_t w, uint64_t bits) __attribute__((always_inline)) {
                while (bits) {
                    evaluateTracked(uint32_t(w * 64 + size_t(__builtin_ctzll(bits))));
                    bits &= bits - 1;
                }
            });
        }
        if (!dirtyList.empty()) flipWritten();
        return;
    }
    if (!inputNets.empty()) queueInputReaders();
    const uint32_t* always = activeAlways.data();
    const uint32_t* alwaysEnd = always + activeAlways.size();
    if (queued->empty() && pendingDiodes.empty() && pendingGroups.empty()) {
        // Nothing waits: only what is always evaluated.
        while (always != alwaysEnd) evaluateTracked(*always++);
        for (uint32_t d : alwaysDiodes) evaluateDiode(d);
        if (!dirtyList.empty() || !inputNets.empty()) flipWritten();
        return;
    }
    takeQueued();
    // The queued devices in order, merged with those always evaluated (a
    // queued one that is always evaluated is taken once).
    const uint64_t* mask = alwaysBits.data();
    current->take([&](size_t w, uint64_t bits) __attribute__((always_inline)) {
        uint64_t word = bits & ~mask[w];
        while (word) {
            const uint32_t e = uint32_t(w * 64 + size_t(__builtin_ctzll(word)));
            word &= word - 1;
            while (always != alwaysEnd && *always < e) evaluateTracked(*always++);
            evaluateTracked(e);
        }
    });
    while (always != alwaysEnd) evaluateTracked(*always++);
    for (uint32_t d : currentDiodes) evaluateDiode(d);
    for (uint32_t d : alwaysDiodes) evaluateDiode(d);
    if (!dirtyList.empty() || !inputNets.empty()) flipWritten();
}

template class TCircuitStep<TWireComplex, TDevice>;
template class TCircuitStep<TVWire, TVDevice>;
