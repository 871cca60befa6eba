// Small helpers for circuit tests: a test board with nets and devices wired
// by hand, a source type whose outputs follow the device's data bits, and
// the flattening of such a board into an IC description.
#pragma once

#include "circuit/BoardEngine.h"
#include "circuit/CircuitStep.h"
#include "circuit/Device.h"
#include "circuit/Diode.h"
#include "circuit/Draft.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/SignalRules.h"
#include "circuit/WireComplex.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

// Outputs bit i of the device's data word on output i; counts its calls.
class TTestSource : public TFeatureDraft {
public:
    static std::shared_ptr<TTestSource> Create(int outputs)
    {
        auto t = std::make_shared<TTestSource>();
        t->width = 2;
        t->Height = outputs + 1;
        for (int i = 0; i < outputs; ++i) t->_AddConOutput(i, "", SIDE_RIGHT);
        return t;
    }
    int Update(std::span<const int>, std::span<int> out, TDevice* device) override
    {
        ++calls;
        for (size_t i = 0; i < out.size(); ++i) out[i] = (device->data >> i) & 1;
        return int(out.size());
    }
    int clickAble() override { return 0; }
    std::string GetName() override { return "src"; }
    std::string getID() override { return "$testsource"; }
    int calls = 0;
};

// Stands for a script that the frame's budget skips now and then: it counts
// its steps in the device's data word and keeps its outputs (returns them as
// it finds them) in every third step; in the others output i drives input i
// (0 beyond the inputs) flipped by bit 1 of the count.
class TTestKeeper : public TFeatureDraft {
public:
    static std::shared_ptr<TTestKeeper> Create(int inputs, int outputs)
    {
        auto t = std::make_shared<TTestKeeper>();
        t->width = 2;
        t->Height = std::max(inputs, outputs) + 1;
        for (int i = 0; i < inputs; ++i) t->_AddConInput(i, "", SIDE_LEFT);
        for (int i = 0; i < outputs; ++i) t->_AddConOutput(i, "", SIDE_RIGHT);
        return t;
    }
    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override
    {
        const unsigned n = unsigned(device->data++);
        if (n % 3 == 2) return int(out.size());
        for (size_t i = 0; i < out.size(); ++i) out[i] = (i < in.size() ? in[i] : 0) ^ int((n >> 1) & 1);
        return int(out.size());
    }
    int clickAble() override { return 0; }
    std::string GetName() override { return "keeper"; }
    std::string getID() override { return "$testkeeper"; }
};

// A type that returns fixed raw values and records what it was given.
class TTestProbe : public TFeatureDraft {
public:
    static std::shared_ptr<TTestProbe> Create(int inputs, int outputs)
    {
        auto t = std::make_shared<TTestProbe>();
        t->width = 2;
        t->Height = std::max(inputs, outputs) + 1;
        for (int i = 0; i < inputs; ++i) t->_AddConInput(i, "", SIDE_LEFT);
        for (int i = 0; i < outputs; ++i) t->_AddConOutput(i, "", SIDE_RIGHT);
        t->result.assign(size_t(outputs), 0);
        return t;
    }
    int Update(std::span<const int> in, std::span<int> out, TDevice*) override
    {
        seen.assign(in.begin(), in.end());
        size_t n = std::min(out.size(), size_t(returned < 0 ? result.size() : size_t(returned)));
        for (size_t i = 0; i < n; ++i) out[i] = result[i];
        return int(n);
    }
    int clickAble() override { return 0; }
    std::string GetName() override { return "probe"; }
    std::string getID() override { return id; }
    int onClose(TDevice*) override { ++closes; return 1; }
    int mute(TDevice*) override { ++mutes; return 1; }

    std::vector<int> seen;
    std::vector<int> result;
    int returned = -1;   // how many values to return; -1 = all
    int closes = 0;
    int mutes = 0;
    std::string id = "$testprobe";
};

// A board wired by hand; its scripted types are none (carried scripts
// are only kept) unless others are given.
struct TTestBoard {
    TTestBoard() : TTestBoard(NoScriptedTypes()) {}
    explicit TTestBoard(TScriptedTypes& scripts) : board(TBoardEngine::Create(scripts)) {}

    TBoardEnginePtr board;

    TWireComplex* net()
    {
        auto w = TWireComplex::Create();
        board->wireComplexList.push_back(w);
        return w.get();
    }
    TDevice* place(const TDraftPtr& type, int x = 0, int y = 0, int rot = 0)
    {
        auto d = TDevice::Create(type, x, y, rot);
        board->deviceList.push_back(d);
        return d.get();
    }
    static void in(TDevice* d, int pin, TWireComplex* w)
    {
        d->inputs[size_t(pin)] = w;
        w->outputList.push_back(d);
    }
    static void out(TDevice* d, int pin, TWireComplex* w)
    {
        d->outputs[size_t(pin)] = w;
        w->Input = d;
    }
    // Adds a device to a step plan of one's own, with its own pins.
    static void addTo(TCircuitStep<TWireComplex, TDevice>& plan, TDevice* d)
    {
        plan.add(d, d, d->draft.get(), std::span(d->inputs.data(), d->inputs.size()),
                 std::span(d->invertedInputs.data(), d->invertedInputs.size()),
                 std::span(d->outputs.data(), d->outputs.size()),
                 std::span(d->invertedOutputs.data(), d->invertedOutputs.size()));
    }
    void step(int n = 1)
    {
        for (int i = 0; i < n; ++i) board->updateDevices();
    }
    // One step of a board as defined: every device through its type on the
    // net objects, every diode, every net flips.
    static void stepByDefinition(TBoardEngine& b)
    {
        for (const auto& d : b.deviceList) d->Update();
        for (const auto& d : b.diodeList) d->Update();
        for (const auto& w : b.wireComplexList) SignalRules::flipNet(*w);
    }
};

// A new net of the unit steps of a straight run (sx, sy) -> (ex, ey).
inline TWireComplex* UnitStepNet(TTestBoard& b, int sx, int sy, int ex, int ey)
{
    TWireComplex* w = b.net();
    const int dx = (ex > sx) - (ex < sx), dy = (ey > sy) - (ey < sy);
    for (int x = sx, y = sy; x != ex || y != ey; x += dx, y += dy) w->addWire(x, y, x + dx, y + dy);
    return w;
}

// Nets crossing one another with diodes at the crossings, for edits that
// merge and cut them: a lever's net runs across two others, one fed by it,
// one feeding it; a constant drives the second; a fourth net feeds a lamp
// and, through a diode, a fifth that a two-input gate reads with the first.
inline void PlaceCrossingNetsWithDiodes(TTestBoard& b, const TDraftPtr& lever, const TDraftPtr& constant,
                                        const TDraftPtr& gate2, const TDraftPtr& lamp)
{
    TDevice* l = b.place(lever, 0, 0);
    TDevice* c = b.place(constant, 6, -4);
    TDevice* g = b.place(gate2, 10, 5);
    TDevice* shine = b.place(lamp, 3, 8);
    TWireComplex* across = UnitStepNet(b, 1, 0, 8, 0);
    TWireComplex* fed = UnitStepNet(b, 4, -3, 4, 3);
    TWireComplex* feeding = UnitStepNet(b, 6, -3, 6, 3);
    TWireComplex* lower = UnitStepNet(b, 3, 5, 9, 5);
    TWireComplex* down = UnitStepNet(b, 7, 3, 7, 7);
    TTestBoard::out(l, 0, across);
    TTestBoard::out(c, 0, feeding);
    TTestBoard::in(shine, 0, lower);
    TTestBoard::in(g, 0, fed);
    TTestBoard::in(g, 1, down);
    b.board->diodeList.push_back(TDiode::Create(4, 0, 1, across, fed));
    b.board->diodeList.push_back(TDiode::Create(6, 0, 0, feeding, across));
    b.board->diodeList.push_back(TDiode::Create(7, 5, 1, lower, down));
}

// Flattens a board of plain devices and diodes into a description whose pins
// are the given nets (the board's net order gives the net indices).
inline std::shared_ptr<TICDescription> flatten(TBoardEngine& b, const std::vector<TWireComplex*>& ins,
                                               const std::vector<TWireComplex*>& outs, const std::string& id)
{
    auto d = TICDescription::Create();
    d->id = id;
    d->Name = d->cap = "flat";
    std::map<const TWireComplex*, int> netIdx;
    for (size_t i = 0; i < b.wireComplexList.size(); ++i) {
        netIdx[b.wireComplexList[i].get()] = int(i);
        d->circuit()->wireBelongs.emplace_back();
        d->circuit()->wireState.push_back(b.wireComplexList[i]->GetState);
    }
    for (size_t k = 0; k < b.deviceList.size(); ++k) {
        TDevice& dev = *b.deviceList[k];
        d->circuit()->deviceID.push_back(dev.draft->getID());
        d->circuit()->deviceData.push_back(dev.data);
        d->circuit()->invertedInputs.emplace_back(dev.invertedInputs.begin(), dev.invertedInputs.end());
        d->circuit()->invertedOutputs.emplace_back(dev.invertedOutputs.begin(), dev.invertedOutputs.end());
        d->circuit()->deviceCreationInfo.push_back(dev.creationInfo);
        d->circuit()->deviceStateInfo.push_back(dev.stateInfo);
        for (size_t p = 0; p < dev.inputs.size(); ++p)
            if (dev.inputs[p]) d->circuit()->wireBelongs[size_t(netIdx[dev.inputs[p]])].push_back({0, int(p), int(k)});
        for (size_t p = 0; p < dev.outputs.size(); ++p)
            if (dev.outputs[p]) d->circuit()->wireBelongs[size_t(netIdx[dev.outputs[p]])].push_back({1, int(p), int(k)});
    }
    for (const auto& di : b.diodeList) d->circuit()->diodeBelongs.push_back({netIdx[di->fromWire], netIdx[di->toWire]});
    for (size_t i = 0; i < ins.size(); ++i) {
        d->inputWires.push_back(netIdx[ins[i]]);
        d->input_cap.push_back("");
        d->input_xpos.push_back(-1);
        d->input_ypos.push_back(int(i));
    }
    for (size_t i = 0; i < outs.size(); ++i) {
        d->outputWires.push_back(netIdx[outs[i]]);
        d->output_cap.push_back("");
        d->output_xpos.push_back(1);
        d->output_ypos.push_back(int(i));
    }
    d->width = 2;
    d->Height = int(std::max(ins.size(), outs.size())) + 1;
    return d;
}

// Whether two running IC circuits are the same field by field: each inner
// device's type, data, texts, inversion flags and the nets (by their index)
// its pins join; each net's value; the nets of the IC's pins and the diodes.
// Empty when they are, else what differs first.
inline std::string RunningCircuitDifference(const TVDraft& a, const TVDraft& b)
{
    std::map<const TVWire*, size_t> indexA, indexB;
    for (size_t i = 0; i < a.vWires.size(); ++i) indexA[a.vWires[i].get()] = i + 1;
    for (size_t i = 0; i < b.vWires.size(); ++i) indexB[b.vWires[i].get()] = i + 1;
    auto nets = [](const std::map<const TVWire*, size_t>& index, const std::vector<TVWire*>& pins) {
        std::vector<size_t> out;
        for (const TVWire* w : pins) out.push_back(w ? index.at(w) : 0);
        return out;
    };
    if (a.vDevices.size() != b.vDevices.size()) return "device count";
    for (size_t i = 0; i < a.vDevices.size(); ++i) {
        const TVDevice& x = *a.vDevices[i];
        const TVDevice& y = *b.vDevices[i];
        const std::string at = " of device " + std::to_string(i);
        if (x.draft->getID() != y.draft->getID()) return "type" + at;
        if (x.device->data != y.device->data) return "data" + at;
        if (x.device->creationInfo != y.device->creationInfo) return "creation text" + at;
        if (x.device->stateInfo != y.device->stateInfo) return "state text" + at;
        if (x.invertedInput != y.invertedInput || x.invertedOutput != y.invertedOutput) return "inversions" + at;
        if (nets(indexA, x.inputs) != nets(indexB, y.inputs)) return "input nets" + at;
        if (nets(indexA, x.outputs) != nets(indexB, y.outputs)) return "output nets" + at;
    }
    if (a.vWires.size() != b.vWires.size()) return "net count";
    for (size_t i = 0; i < a.vWires.size(); ++i)
        if (int(a.vWires[i]->GetState) != int(b.vWires[i]->GetState)) return "value of net " + std::to_string(i);
    if (nets(indexA, a.inputs) != nets(indexB, b.inputs) || nets(indexA, a.outputs) != nets(indexB, b.outputs))
        return "pin nets";
    if (a.vDiodes.size() != b.vDiodes.size()) return "diode count";
    for (size_t i = 0; i < a.vDiodes.size(); ++i)
        if (indexA.at(a.vDiodes[i].fromWire) != indexB.at(b.vDiodes[i].fromWire) ||
            indexA.at(a.vDiodes[i].toWire) != indexB.at(b.vDiodes[i].toWire))
            return "diode " + std::to_string(i);
    return {};
}

// Whether a running IC circuit holds what its description says, field by
// field: each inner device's type, data, texts and inversion flags, each pin
// on the net that names it, each net's value, the nets of the IC's pins and
// the diodes. Empty when it does, else what differs first.
inline std::string RunningCircuitDifference(const TVDraft& v, const TICDescription& d)
{
    const TICDescription::TCircuit& c = *d.circuit();
    if (v.vDevices.size() != c.deviceID.size() || v.vWires.size() != c.wireBelongs.size()) return "counts";
    for (size_t i = 0; i < v.vDevices.size(); ++i) {
        const TVDevice& x = *v.vDevices[i];
        const std::string at = " of device " + std::to_string(i);
        if (x.draft->getID() != c.deviceID[i]) return "type" + at;
        if (x.device->data != c.deviceData[i]) return "data" + at;
        if (x.device->creationInfo != c.deviceCreationInfo[i] || x.device->stateInfo != c.deviceStateInfo[i])
            return "texts" + at;
        if (x.invertedInput != std::vector<int>(c.invertedInputs[i].begin(), c.invertedInputs[i].end()) ||
            x.invertedOutput != std::vector<int>(c.invertedOutputs[i].begin(), c.invertedOutputs[i].end()))
            return "inversions" + at;
    }
    for (size_t n = 0; n < c.wireBelongs.size(); ++n) {
        const TVWire* net = v.vWires[n].get();
        if (int(net->GetState) != SignalRules::netValue(c.wireState[n])) return "value of net " + std::to_string(n);
        for (const TICDescription::TPinRef& r : c.wireBelongs[n]) {
            const TVDevice& x = *v.vDevices[size_t(r.device)];
            if ((r.kind ? x.outputs : x.inputs)[size_t(r.pin)] != net) return "pin of net " + std::to_string(n);
        }
    }
    for (size_t k = 0; k < d.inputWires.size(); ++k)
        if (v.inputs.at(k) != v.vWires[size_t(d.inputWires[k])].get()) return "input pin net";
    for (size_t k = 0; k < d.outputWires.size(); ++k)
        if (v.outputs.at(k) != v.vWires[size_t(d.outputWires[k])].get()) return "output pin net";
    if (v.vDiodes.size() != c.diodeBelongs.size()) return "diode count";
    for (size_t k = 0; k < v.vDiodes.size(); ++k)
        if (v.vDiodes[k].fromWire != v.vWires[size_t(c.diodeBelongs[k].from)].get() ||
            v.vDiodes[k].toWire != v.vWires[size_t(c.diodeBelongs[k].to)].get())
            return "diode " + std::to_string(k);
    return {};
}
