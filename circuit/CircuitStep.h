// The simulation step, written once for a board and for the inner circuit of
// a user IC. A step has three phases: every device in order computes its
// outputs from its input nets' read sides and sets its output nets' write
// sides; then every diode passes its feeding net's read side on; then every
// net flips (the written value becomes the read side, the write side 0).
//
// TCircuitStep holds the device phase prepared as flat arrays: a device whose
// type names a gate function (TDraft::stepKernel) and whose pins fit it is
// computed in place from the arrays; every other device goes through its
// type's Update (stepThroughType). Running a prepared step allocates nothing.
//
// The step is a template over the circuit's net type (TWireComplex on a board,
// TVWire in an IC) and its device type (TDevice, TVDevice), whose Update() runs
// one device through its type. The plan refers to nets and devices it does not
// own: rebuild it (clear, add) whenever they or their wiring change.
#pragma once

#include "circuit/Draft.h"
#include "circuit/SignalRules.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

class TDevice;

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

    // Forgets every device (keeps the memory).
    void clear()
    {
        entries.clear();
        ins.clear();
        wants.clear();
    }

    // Appends the next device of the device phase with its type (may be null)
    // and pin arrays; null nets are open pins.
    void add(Device* device, const TDraft* type, std::span<Net* const> inNets, std::span<const int> inInverted,
             std::span<Net* const> outNets, std::span<const int> outInverted)
    {
        Entry e{};
        e.device = device;
        const size_t nIn = type ? type->input_xpos.size() : 0;
        if (type && type->stepKernel != TDraft::kernelNone && nIn <= UINT16_MAX && inNets.size() == nIn &&
            inInverted.size() == nIn && outNets.size() == 1 && outInverted.size() == 1 &&
            type->output_xpos.size() == 1) {
            e.kind = uint8_t(type->stepKernel);
            e.nIn = uint16_t(nIn);
            e.first = uint32_t(ins.size());
            for (size_t i = 0; i < nIn; ++i) {
                ins.push_back(inNets[i] ? inNets[i] : &openInput);
                wants.push_back(uint8_t(SignalRules::activeValue(inInverted[i])));
            }
            e.out = outNets[0] ? outNets[0] : &sink;
            e.wantOut = uint8_t(SignalRules::activeValue(outInverted[0]));
        }
        entries.push_back(e);
    }

    // Phase one: every device in the order added.
    void runDevices() const
    {
        const Net* const* in = ins.data();
        const uint8_t* want = wants.data();
        for (const Entry& e : entries) {
            if (e.kind == TDraft::kernelNone) {
                e.device->Update();
                continue;
            }
            // The input rule with the value that counts as 1 looked up in wants.
            int ones = 0;
            for (uint32_t i = e.first, end = e.first + e.nIn; i < end; ++i) ones += in[i]->GetState == int(want[i]);
            e.out->State = SignalRules::gateValue(e.kind, ones, int(e.nIn)) == int(e.wantOut);
        }
    }

    // One whole step: the devices, then every diode of `diodes`, then every
    // net of `nets` flips. The ranges hold diodes and nets or pointers to them.
    template <class Diodes, class Nets>
    void run(Diodes& diodes, Nets& nets) const
    {
        runDevices();
        for (auto& d : diodes) element(d).Update();
        for (auto& w : nets) SignalRules::flipNet(element(w));
    }

private:
    // One device, 16 bytes. kind gateNone: call the device's Update; otherwise
    // the gate function over ins/wants [first, first + nIn), whose result r
    // sets the output net to (r == wantOut).
    struct Entry {
        uint8_t kind;
        uint8_t wantOut;
        uint16_t nIn;
        uint32_t first;
        union {
            Net* out;          // gate
            Device* device;    // gateNone
        };
    };

    template <class T>
    static decltype(auto) element(T& x)
    {
        if constexpr (requires { *x; })
            return (*x);
        else
            return (x);
    }

    std::vector<Entry> entries;
    std::vector<const Net*> ins;    // input nets of the gates
    std::vector<uint8_t> wants;     // per gate input, the read side that counts as 1
    // Stand-ins for open pins: reads as neither 0 nor 1, so an open input is
    // 0 whether inverted or not; writes to the sink go nowhere.
    Net openInput;
    Net sink;
};
