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

// One device through its type's Update: every input pin reads its net by the
// input rule (pins beyond inNets read 0, flags beyond inInverted count as not
// inverted); the output buffer holds what the type left there in the
// device's last step (TDevice::recallOutputs; before that step, what each
// output pin reads by the same rule), which a type that keeps its outputs
// leaves; Update runs with one value per input and output pin of the type, and the values it returns drive their nets by
// the output rule (pins beyond the returned count or beyond outNets are not
// written). scratch is used only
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
    if (!device || !device->recallOutputs(std::span<int>(outBuf, nOut))) {
        const size_t nOutConn = std::min(nOut, outNets.size());
        for (i = 0; i < nOutConn; ++i)
            outBuf[i] = SignalRules::readPin(outNets[i], i < outInverted.size() ? outInverted[i] : 0);
        for (; i < nOut; ++i) outBuf[i] = 0;
    }

    const int k = type.Update(std::span<const int>(inBuf, nIn), std::span<int>(outBuf, nOut), device);
    if (device) device->rememberOutputs(std::span<const int>(outBuf, nOut), k);

    // The net is set, not combined.
    const size_t nWritten = std::min({size_t(std::max(k, 0)), nOut, outNets.size()});
    const size_t nOutInv = std::min(nWritten, outInverted.size());
    for (i = 0; i < nOutInv; ++i)
        if (Net* net = outNets[i]) net->State = SignalRules::driveOutput(outBuf[i], outInverted[i]);
    for (; i < nWritten; ++i)
        if (Net* net = outNets[i]) net->State = SignalRules::driveOutput(outBuf[i], 0);
    return 1;
}
