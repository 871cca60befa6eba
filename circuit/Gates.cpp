/*
 * Implements the combinational and selecting kinds. Each Create runs generate, which lays out the
 * pins and chooses stepKernel, stepKernelParam and stepSkip. Update computes the outputs from the
 * inputs, reads an input past the span as 0 and never writes past the out span. The gate kinds
 * count their active inputs and leave the result to SignalRules::gateValue. The delay line keeps
 * its history in the device's stateInfo and the decoder keeps its selection in data, so both need
 * a device to remember anything.
 */
#include "circuit/Gates.h"

#include "circuit/Device.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {
// Select width of decoders and multiplexers is kept where 2^n stays sane.
int clampSelect(int n) { return std::clamp(n, 0, 16); }

// The gate function of a TLogic kind (gateNone for the delay line and the constant).
int gateOfKind(int kind)
{
    switch (kind) {
    case TLogic::kindAnd: return SignalRules::gateAnd;
    case TLogic::kindOr: return SignalRules::gateOr;
    case TLogic::kindXor: return SignalRules::gateXor;
    default: return SignalRules::gateNone;
    }
}

// Bit i is set when select input i is active, and inputs past in.size() count as 0. For example, n
// = 3 with inputs {1, 0, 1} gives 5. Callers pass n of at most 16, so 1 << i fits.
int selectValue(std::span<const int> in, int n)
{
    int v = 0;
    for (int i = 0; i < n && size_t(i) < in.size(); ++i)
        if (in[size_t(i)] != 0) v |= 1 << i;
    return v;
}
} // namespace

// ---------------------------------------------------------------- TLogic

std::shared_ptr<TLogic> TLogic::Create(int inCons, int kind, int invOutput)
{
    auto t = std::make_shared<TLogic>();
    t->generate(inCons, kind, invOutput);
    return t;
}

void TLogic::generate(int inCons_, int kind_, int invOutput_)
{
    // A negative input count becomes 0.
    inCons = std::max(inCons_, 0);
    kind = kind_;
    invOutput = invOutput_;
    turnable = 1;
    input_xpos.clear(); input_ypos.clear(); input_cap.clear();
    output_xpos.clear(); output_ypos.clear(); output_cap.clear();
    if (kind == kindDelay) {
        width = 2;
        Height = 2;
        input_xpos = {-1}; input_ypos = {0}; input_cap = {""};
        output_xpos = {1}; output_ypos = {0}; output_cap = {""};
    } else if (kind == kindConst) {
        width = 2;
        Height = 2;
        // The constant has no inputs and one output on each side of its 2 x 2 body.
        output_xpos = {1, 0, -1, 0};
        output_ypos = {0, 1, 0, -1};
        output_cap = {"", "", "", ""};
    } else {
        width = 2;
        // The input rows start at -inCons/2: 3 inputs sit at -1, 0, 1 and 4 inputs at -2..1.
        Height = inCons + 1;
        for (int i = 0; i < inCons; ++i) {
            input_xpos.push_back(-1);
            input_ypos.push_back(i - inCons / 2);
            input_cap.push_back("");
        }
        output_xpos = {1}; output_ypos = {0}; output_cap = {""};
    }
    // The gate code goes into stepKernel first; the branches below replace it for the constant and
    // the delay line.
    stepKernel = gateOfKind(kind);
    stepSkip = skipCombinational;
    if (kind == kindConst) {
        stepKernel = kernelConst;
    } else if (kind == kindDelay) {
        // A delay of one step passes its input on, as a gate of one input
        // does; a longer one keeps its history in stateInfo.
        stepKernel = inCons <= 1 ? kernelAnd : kernelDelay;
        // For a length of 4 the parameter is 3, which matches the 3-character history that Update
        // keeps.
        stepKernelParam = inCons <= 1 ? 0 : inCons - 1;
        stepSkip = inCons <= 1 ? skipCombinational : skipSettled;
    } else if (stepKernel == kernelNone) {
        stepSkip = skipNever;   // an unknown kind (a damaged file) does nothing, every step
    }
}

int TLogic::countTransistors(TDevice*)
{
    if (kind == kindAnd) return 2 * inCons;
    if (kind == kindDelay) return 1;
    return 0;
}

int TLogic::Update(std::span<const int> in, std::span<int> out, TDevice* device)
{
    if (out.empty()) return 0;
    if (const int gate = gateOfKind(kind); gate != SignalRules::gateNone) {
        int ones = 0;
        for (int v : in) ones += (v != 0);
        // The count of active inputs goes to gateValue together with the total number of inputs.
        out[0] = SignalRules::gateValue(gate, ones, int(in.size()));
        return 1;
    }
    switch (kind) {
    case kindConst: {
        const size_t n = std::min<size_t>(out.size(), 4);
        // The constant drives at most 4 outputs high.
        for (size_t i = 0; i < n; ++i) out[i] = 1;
        return int(n);
    }
    case kindDelay: {
        const int input = in.empty() ? 0 : (in[0] != 0);
        // With length 1, or without a device, the input passes straight through.
        if (inCons <= 1 || !device) {
            out[0] = input;
            return 1;
        }
        // History of the last L-1 inputs in stateInfo, newest first; shifted in
        // place so that a step allocates nothing.
        std::string& s = device->stateInfo.edit();
        const size_t len = size_t(inCons - 1);
        // A history of the wrong length, for example on the first step, is refilled with spaces,
        // and a space reads as 0. Trace with length 3: input 1, then 0, then 0 gives outputs 0, 0,
        // 1.
        if (s.size() != len) s.assign(len, ' ');
        // The oldest entry is read before the shift drops it.
        out[0] = s[len - 1] == '1' ? 1 : 0;
        if (len > 1) std::memmove(&s[1], &s[0], len - 1);
        s[0] = input ? '1' : '0';
        return 1;
    }
    default:
        return 0;
    }
}

std::string TLogic::GetName()
{
    switch (kind) {
    case kindAnd: return "&";
    case kindOr: return "\u22651";
    // A delay line is titled with its length.
    case kindDelay: return std::to_string(inCons);
    case kindConst: return "S";
    case kindXor: return "=1";
    default: return "";
    }
}

// For example, XOR with 2 inputs gives "$logic4|2".
std::string TLogic::getID() { return std::string("$logic").append(std::to_string(kind)).append("|").append(std::to_string(inCons)); }

std::vector<int> TLogic::getInvertedOutputsArr()
{
    // When invOutput is set, every output is marked inverted; otherwise the base marking applies.
    if (invOutput) return std::vector<int>(size_t(countOutputs()), 1);
    return TDraft::getInvertedOutputsArr();
}

// ---------------------------------------------------------------- TAdder

std::shared_ptr<TAdder> TAdder::Create(int bFull)
{
    auto t = std::make_shared<TAdder>();
    t->generate(bFull);
    return t;
}

void TAdder::generate(int bFull_)
{
    bFull = bFull_;
    turnable = 1;
    width = 4;
    Height = 4;
    input_xpos = {-2, -2};
    input_ypos = {-1, 0};
    input_cap = {"a", "b"};
    if (bFull) {
        input_xpos.push_back(-2);
        input_ypos.push_back(1);
        input_cap.push_back("c");
    }
    output_xpos = {2, 2};
    output_ypos = {-1, 1};
    // Output 0, at row -1, is the carry; output 1, at row 1, is the sum.
    output_cap = {"\u00dc", "S"};
    stepSkip = skipCombinational;
}

int TAdder::Update(std::span<const int> in, std::span<int> out, TDevice*)
{
    int s = 0;
    for (int v : in) s += (v != 0);
    const int carry = s >= 2;
    // The count s is 0..3, and the sum is s mod 2. For example, a = b = c = 1 gives s = 3, carry 1
    // and sum 1.
    if (carry) s -= 2;
    const int n = int(std::min<size_t>(out.size(), 2));
    if (n > 0) out[0] = carry;
    if (n > 1) out[1] = s != 0;
    return n;
}

std::string TAdder::getID() { return std::string("$adder").append(std::to_string(bFull)); }

// ---------------------------------------------------------------- TConverter

std::shared_ptr<TConverter> TConverter::Create(int inCons, int kind)
{
    auto t = std::make_shared<TConverter>();
    t->generate(inCons, kind);
    return t;
}

void TConverter::generate(int inCons_, int kind_)
{
    inCons = clampSelect(inCons_);
    kind = kind_;
    turnable = 1;
    // For 2 select bits: 4 outputs, height 5, S0 and S1 at rows -2 and -1, C/F at row 5/2 - 1 = 1,
    // and outputs at rows -1..2.
    const int outs = 1 << inCons;
    width = 3;
    Height = outs + 1;
    input_xpos.clear(); input_ypos.clear(); input_cap.clear();
    output_xpos.clear(); output_ypos.clear(); output_cap.clear();
    for (int i = 0; i < inCons; ++i) {
        input_xpos.push_back(-2);
        input_ypos.push_back(i - outs / 2);
        input_cap.push_back(std::string("S").append(std::to_string(i)));
    }
    if (kind == kindLatched || kind == kindEdge) {
        input_xpos.push_back(-2);
        input_ypos.push_back(Height / 2 - 1);
        input_cap.push_back(kind == kindLatched ? "C" : "F");
    }
    for (int i = 0; i < outs; ++i) {
        output_xpos.push_back(2);
        output_ypos.push_back(i - outs / 2 + 1);
        output_cap.push_back(std::string("m").append(std::to_string(i)));
    }
    stepSkip = skipSettled;   // the selection is kept in data
}

int TConverter::Update(std::span<const int> in, std::span<int> out, TDevice* device)
{
    if (!device) return 0;
    int& data = device->data;
    // A fresh data of 0 means index 0 is selected. The stored value is the index plus 1, so it is
    // never 0 and its sign is free for the edge mark.
    if (data == 0) data = 1;
    // The clock pin follows the select pins; the plain kind has none and reads 0.
    const int control = in.size() > size_t(inCons) ? (in[size_t(inCons)] != 0) : 0;

    bool take = false;
    switch (kind) {
    case kindPlain: take = true; break;
    case kindLatched: take = control; break;
    case kindEdge:
        if (control) {
            if (data > 0) {
                take = true;
                // The negative sign marks that this high phase has already sampled, so it samples
                // only once. Negating INT_MIN is not defined, so a low F maps it to INT_MAX
                // instead.
                data = -data;
            }
        } else if (data < 0) {
            data = data == INT_MIN ? INT_MAX : -data;
        }
        break;
    default: break;
    }

    int64_t selected;
    if (take) {
        const int v = selectValue(in, inCons);
        // The sign mark is kept. For example, a rising F with select 3 stores -4.
        data = data < 0 ? -(v + 1) : v + 1;
        selected = v;
    } else {
        // The 64-bit negation is defined for every int; -4 decodes to index 3.
        selected = data < 0 ? -int64_t(data) - 1 : int64_t(data) - 1;
    }
    const size_t n = std::min(out.size(), size_t(1) << inCons);
    // A stored index outside 0..2^n-1 leaves every output low.
    for (size_t i = 0; i < n; ++i) out[i] = int64_t(i) == selected;
    return int(n);
}

std::string TConverter::getID() { return std::string("$converter").append(std::to_string(kind)).append("|").append(std::to_string(inCons)); }

// ---------------------------------------------------------------- TMultiplexer

std::shared_ptr<TMultiplexer> TMultiplexer::Create(int inCons, int demux)
{
    auto t = std::make_shared<TMultiplexer>();
    t->generate(inCons, demux);
    return t;
}

void TMultiplexer::generate(int inCons_, int demux_)
{
    inCons = clampSelect(inCons_);
    demux = demux_;
    turnable = 1;
    const int lines = 1 << inCons;
    // The width is at least 5 for a multiplexer or 6 for a demultiplexer; 6 select bits make it 7.
    width = std::max(inCons + 1, demux ? 6 : 5);
    Height = lines + 1;
    input_xpos.clear(); input_ypos.clear(); input_cap.clear();
    output_xpos.clear(); output_ypos.clear(); output_cap.clear();
    // The select pins are centred on the top: a width of 5 with 2 selects puts them at columns 1
    // and 2. The inputs are ordered select pins first, then "e" or the data pins, which is the
    // order Update indexes.
    for (int i = 0; i < inCons; ++i) _AddConInput(i + (width - inCons - 1) / 2, std::to_string(i), SIDE_TOP);
    if (demux) {
        _AddConInput(0, "e", SIDE_LEFT);
        for (int i = 0; i < lines; ++i) _AddConOutput(i, std::string(1, char('A' + i)), SIDE_RIGHT);
    } else {
        for (int i = 0; i < lines; ++i) _AddConInput(i, std::string(1, char('a' + i)), SIDE_LEFT);
        _AddConOutput(0, "A", SIDE_RIGHT);
    }
    stepSkip = skipCombinational;
}

int TMultiplexer::Update(std::span<const int> in, std::span<int> out, TDevice*)
{
    const size_t v = size_t(selectValue(in, inCons));
    const size_t n0 = size_t(inCons);
    if (!demux) {
        if (out.empty()) return 0;
        // The data input sits at index n + v, and a missing one reads as 0.
        out[0] = (n0 + v < in.size()) ? (in[n0 + v] != 0) : 0;
        return 1;
    }
    const int e = n0 < in.size() ? (in[n0] != 0) : 0;
    const size_t n = std::min(out.size(), size_t(1) << inCons);
    // The demultiplexer drives "e" onto line v and sets every other line to 0.
    for (size_t i = 0; i < n; ++i) out[i] = (i == v) ? e : 0;
    return int(n);
}

std::string TMultiplexer::GetName() { return std::to_string(inCons) + (demux ? "-DEMUX" : "-MUX"); }

std::string TMultiplexer::getID()
{
    // For example, a 3-bit demultiplexer gives "$multiplexer3|1".
    return std::string("$multiplexer").append(std::to_string(inCons)).append("|").append(std::to_string(demux));
}
