// One device through its type's Update with its pins' values read from and
// written to its nets by the pin rules (circuit/SignalRules.h): the step of
// a device that no kernel computes, on net objects (a device on its own, the
// inner circuit of a user IC) and in the step plan (circuit/CircuitStep.h).
#pragma once

#include "circuit/Device.h"
#include "circuit/Draft.h"
#include "circuit/SignalRules.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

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

// One device through its type's Update over pins that `pins` reads and
// writes, the step's rules written once for the net objects (below) and for
// the step plan's arrays (circuit/CircuitStep.cpp). Pins gives nIn and nOut,
// the pins there are, and for i below them input(i) and output(i), what a
// pin reads by the input rule, and drive(i, value), an output pin's net set
// by the output rule. Input pins of the type beyond nIn read 0; the output
// buffer holds what the type left there in the device's last step
// (TDevice::recallOutputs; before that step, what each output pin reads),
// which a type that keeps its outputs leaves; Update runs with one value per
// input and output pin of the type, and the values it returns drive their
// pins (none beyond the returned count or beyond nOut).
template <class Pins>
void runThroughType(TDraft& type, TDevice* device, const Pins& pins, std::vector<int>& scratch)
{
    TPinBuffers buf(type, scratch);
    const size_t nIn = buf.nIn, nOut = buf.nOut;
    int* inBuf = buf.in;
    int* outBuf = buf.out;

    const size_t nConn = std::min(nIn, pins.nIn);
    size_t i = 0;
    for (; i < nConn; ++i) inBuf[i] = pins.input(i);
    for (; i < nIn; ++i) inBuf[i] = 0;
    if (!device || !device->recallOutputs(std::span<int>(outBuf, nOut))) {
        const size_t nOutConn = std::min(nOut, pins.nOut);
        for (i = 0; i < nOutConn; ++i) outBuf[i] = pins.output(i);
        for (; i < nOut; ++i) outBuf[i] = 0;
    }

    const int k = type.Update(std::span<const int>(inBuf, nIn), std::span<int>(outBuf, nOut), device);
    if (device) device->rememberOutputs(std::span<const int>(outBuf, nOut), k);

    // The net is set, not combined.
    const size_t nWritten = std::min({size_t(std::max(k, 0)), nOut, pins.nOut});
    for (i = 0; i < nWritten; ++i) pins.drive(i, outBuf[i]);
}

// The pins of a device as net objects: null nets are open pins (read 0,
// never written), inversion flags beyond the flag arrays count as not
// inverted.
template <class Net>
struct TNetPins {
    std::span<Net* const> inNets;
    std::span<const int> inInverted;
    std::span<Net* const> outNets;
    std::span<const int> outInverted;
    size_t nIn = inNets.size(), nOut = outNets.size();

    static int flag(std::span<const int> flags, size_t i) { return i < flags.size() ? flags[i] : 0; }
    int input(size_t i) const { return SignalRules::readPin(inNets[i], flag(inInverted, i)); }
    int output(size_t i) const { return SignalRules::readPin(outNets[i], flag(outInverted, i)); }
    void drive(size_t i, int value) const
    {
        if (Net* net = outNets[i]) net->State = SignalRules::driveOutput(value, flag(outInverted, i));
    }
};

// One device through its type's Update on net objects (runThroughType over
// TNetPins): a device on its own, the inner circuit of a user IC stepped on
// its objects. scratch is used only for types with more than 128 inputs or
// outputs. Returns 1.
template <class Net>
int stepThroughType(TDraft& type, TDevice* device, std::span<Net* const> inNets, std::span<const int> inInverted,
                    std::span<Net* const> outNets, std::span<const int> outInverted, std::vector<int>& scratch)
{
    runThroughType(type, device, TNetPins<Net>{inNets, inInverted, outNets, outInverted}, scratch);
    return 1;
}
