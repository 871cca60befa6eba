/*
 * Implements the stepping, pin layout and identifiers of the storing kinds. Each Create builds a
 * draft and runs generate, which fixes the size, the pins and the step settings. Update then reads
 * inputs through active, advances the state kept in the passed device and writes outputs through
 * writeOutputs, which never writes past the caller's span. TRam hands its logic to the static
 * stepRule, with stepKernelParam as the rule. TCounter keeps its edge memory in a TCounterData
 * that it creates on its first Update. TShiftRegister keeps all of its state in stateInfo, which
 * prepareState normalises before every Update or click.
 */
#include "circuit/FlipFlops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
// Input i, 0 when the caller passed fewer values; any non-zero value is active.
int active(std::span<const int> in, size_t i) { return i < in.size() && in[i] != 0; }

// The set/reset rule: S alone sets, R alone resets, both: set when srStyle is
// non-zero, reset otherwise; neither leaves `value` as it is.
void setReset(int s, int r, int srStyle, int setValue, int resetValue, int& value)
{
    // With S and R both active, srStyle 0 falls through to the reset branch and srStyle 2 takes
    // the set branch.
    if (s && (!r || srStyle != 0))
        value = setValue;
    else if (r)
        value = resetValue;
}

int writeOutputs(std::span<int> out, std::initializer_list<int> values)
{
    // A shorter out span drops the trailing values: with one slot, {q, 1 - q} keeps only q, and
    // the returned count is 1.
    size_t n = std::min(out.size(), values.size());
    std::copy_n(values.begin(), n, out.begin());
    return int(n);
}
} // namespace

// ---------------------------------------------------------------- bit arrays

std::array<int, 31> IntToBits(int value)
{
    std::array<int, 31> bits{};
    // Through the unsigned cast a negative value gives its two's-complement bits 0..30, so -1
    // yields 31 ones and the sign bit is lost.
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 31; ++i) bits[size_t(i)] = int((v >> i) & 1u);
    return bits;
}

int BitsToInt(std::span<const int> bits)
{
    uint32_t sum = 0;
    const size_t n = std::min<size_t>(bits.size(), 31);
    // n is at most 31, so no shift reaches 32. An element other than 0/1 is added scaled, so {3,
    // 1} gives 3 + 2 = 5.
    for (size_t i = 0; i < n; ++i) sum += uint32_t(bits[i]) << i;
    return int(sum);
}

// ---------------------------------------------------------------- TRam

std::shared_ptr<TRam> TRam::Create(int kind, int srStyle)
{
    auto t = std::make_shared<TRam>();
    t->generate(kind, srStyle);
    return t;
}

void TRam::generate(int kind_, int srStyle_)
{
    // Any other kind, for example 7, builds an RS latch. srStyle is kept as given, so every
    // non-zero value makes set win.
    kind = (kind_ >= kindRS && kind_ <= kindEdgeD) ? kind_ : kindRS;
    srStyle = srStyle_;
    turnable = 1;
    switch (kind) {
    case kindT:
        width = 2;
        Height = 2;
        input_xpos = {-1}; input_ypos = {0}; input_cap = {"T"};
        output_xpos = {1}; output_ypos = {0}; output_cap = {"Q"};
        break;
    case kindClockedRS:
    case kindEdgeRS:
        width = 4;
        Height = 4;
        input_xpos = {-2, -2, -2};
        input_ypos = {-1, 0, 1};
        // The second pin is the clock for both RS kinds: "C" for the level-clocked one and "F" for
        // the edge one. stepRule reads it as i1.
        input_cap = {"S", kind == kindClockedRS ? "C" : "F", "R"};
        output_xpos = {2, 2}; output_ypos = {-1, 1}; output_cap = {"1", "0"};
        break;
    default:   // RS latch, D latch, edge-triggered D
        width = 4;
        Height = 3;
        input_xpos = {-2, -2};
        input_ypos = {-1, 0};
        if (kind == kindRS)
            input_cap = {"S", "R"};
        else
            input_cap = {"D", kind == kindD ? "C" : "F"};
        output_xpos = {2, 2}; output_ypos = {0, 1}; output_cap = {"1", "0"};
        break;
    }
    stepKernel = kernelFlipFlop;
    // The kind goes in bits 0..2 and the set-wins flag in bit 3. For example, kindEdgeRS with
    // srStyle 5 gives 4 + 8 = 12, which stepRule splits back into 12 & 7 = 4 and 12 >> 3 = 1.
    stepKernelParam = kind + (srStyle != 0 ? 8 : 0);
    stepSkip = skipSettled;
}

int TRam::stepRule(int rule, int i0, int i1, int i2, int& data)
{
    // Only 0..3 mean anything; a corrupt board file's other values would leave
    // a T flip-flop stuck, so they start over from 0.
    if (data < 0 || data > 3) data = 0;
    const int srStyle = rule >> 3;
    switch (rule & 7) {
    case kindRS:
        setReset(i0, i1, srStyle, 1, 0, data);
        break;
    case kindClockedRS:
        if (i1) setReset(i0, i2, srStyle, 1, 0, data);
        break;
    case kindD:
        if (i1) data = i0;
        break;
    case kindT:
        // Trace with T high from data 0: 3 (q = 1); T still high: unchanged; T low: 1; T high: 2
        // (q = 0); T low: 0. So each high phase toggles q exactly once.
        if (i0) {
            if (data == 0) data = 3;
            else if (data == 1) data = 2;
        } else if (data > 1) {
            data -= 2;
        }
        break;
    case kindEdgeRS:
        if (i1) {
            // Passing 3/2 stores the result together with the +2 acted mark. With neither S nor R
            // active, data stays below 2, so an S or R that arrives later in the same high phase
            // still acts.
            if (data < 2) setReset(i0, i2, srStyle, 3, 2, data);
        } else if (data > 1) {
            data -= 2;
        }
        break;
    case kindEdgeD:
        if (i1) {
            // i0 is 0 or 1 because active produced it, so data becomes the sampled bit plus the
            // acted mark.
            if (data < 2) data = i0 + 2;
        } else if (data > 1) {
            data -= 2;
        }
        break;
    default:
        break;
    }
    // The odd states 1 and 3 hold a 1 with or without the acted mark.
    return (data == 1 || data == 3) ? 1 : 0;
}

int TRam::Update(std::span<const int> in, std::span<int> out, TDevice* device)
{
    int scratch = 0;
    // Without a device the state is a local that starts at 0 on every call, so nothing is
    // remembered.
    int& data = device ? device->data : scratch;
    const int q = stepRule(stepKernelParam, active(in, 0), active(in, 1), active(in, 2), data);
    if (kind == kindT) return writeOutputs(out, {q});
    return writeOutputs(out, {q, 1 - q});
}

std::string TRam::GetName()
{
    switch (kind) {
    case kindT: return "~";
    case kindClockedRS:
    case kindEdgeRS: return " -----";
    default: return "------";
    }
}

std::string TRam::getID()
{
    std::string id = "$ram";
    // For example, kind 4 with srStyle 1 gives "$ram4|1", and kind 0 with srStyle 0 gives "$ram".
    if (kind != kindRS) id += std::to_string(kind);
    if (srStyle > 0) id.append("|").append(std::to_string(srStyle));
    return id;
}

// ---------------------------------------------------------------- TCounter

std::shared_ptr<TCounter> TCounter::Create(int ports)
{
    auto t = std::make_shared<TCounter>();
    t->generate(ports);
    return t;
}

void TCounter::generate(int ports_)
{
    // With 0 bits there are no data pins and no outputs, and the body is 4 x 4.
    ports = std::clamp(ports_, 0, maxPorts);
    turnable = 1;
    width = 4;
    Height = ports + 4;
    input_xpos.clear(); input_ypos.clear(); input_cap.clear();
    output_xpos.clear(); output_ypos.clear(); output_cap.clear();
    // The call order fixes the input indices that Update reads: 0 "+", 1 "-", 2 "S", 3 "R", then
    // d0.. from index 4. The data pins start at row 3, so row 2 stays free.
    _AddConInput(0, "+", SIDE_RIGHT);
    _AddConInput(1, "-", SIDE_RIGHT);
    _AddConInput(0, "S", SIDE_LEFT);
    _AddConInput(1, "R", SIDE_LEFT);
    for (int i = 0; i < ports; ++i) _AddConInput(i + 3, "d" + std::to_string(i), SIDE_LEFT);
    for (int i = 0; i < ports; ++i) _AddConOutput(i + 3, "q" + std::to_string(i), SIDE_RIGHT);
    stepSkip = skipSettled;
}

uint64_t TCounter::stepStateWord(const TDevice* device)
{
    const auto* edges = device ? dynamic_cast<const TCounterData*>(device->obj.get()) : nullptr;
    // Gives 0 when no edge memory exists yet, otherwise 1..4, so a fresh memory differs from a
    // missing one.
    return edges ? 1 + uint64_t(edges->addSignal != 0) + 2 * uint64_t(edges->subSignal != 0) : 0;
}

int TCounter::Update(std::span<const int> in, std::span<int> out, TDevice* device)
{
    if (!device) return 0;
    auto* edges = dynamic_cast<TCounterData*>(device->obj.get());
    // The edge memory is created lazily on the first step; it is not restored from the board.
    if (!edges) {
        auto made = std::make_shared<TCounterData>();
        edges = made.get();
        device->obj = std::move(made);
    }

    // The 64-bit shift stays defined at 30 bits. For example, 3 bits give top = 7 and 0 bits give
    // top = 0.
    const int top = int((int64_t(1) << ports) - 1);   // 2^n - 1
    const int add = active(in, 0), sub = active(in, 1);
    int& data = device->data;
    // Priority order is R, then S, then "+", then "-". A "-" that rises in the same step as "+" is
    // not marked, so it counts on the next step if it is still high. The same holds for an edge
    // that rises while R or S is active.
    if (active(in, 3)) {
        data = 0;
    } else if (active(in, 2)) {
        int v = 0;
        for (int i = 0; i < ports; ++i) v |= active(in, size_t(4 + i)) << i;
        data = v;
    } else if (add && !edges->addSignal) {
        edges->addSignal = 1;
        // A value outside the range (an odd board file) wraps like 2^n does.
        data = (data >= top || data < 0) ? 0 : data + 1;
    } else if (sub && !edges->subSignal) {
        edges->subSignal = 1;
        // With top = 7, a count of 0 wraps to 7.
        data = (data <= 0 || data > top) ? top : data - 1;
    }
    if (!add) edges->addSignal = 0;
    if (!sub) edges->subSignal = 0;

    const size_t n = std::min(out.size(), size_t(ports));
    const uint32_t v = uint32_t(data);
    for (size_t i = 0; i < n; ++i) out[i] = int((v >> i) & 1u);
    return int(n);
}

// ---------------------------------------------------------------- TShiftRegister

std::shared_ptr<TShiftRegister> TShiftRegister::Create(int stacks)
{
    auto t = std::make_shared<TShiftRegister>();
    t->generate(stacks);
    return t;
}

void TShiftRegister::generate(int stacks_)
{
    stacks = std::clamp(stacks_, 1, maxStacks);
    turnable = 0;
    width = stacks + 2;
    Height = 4;
    input_xpos.clear(); input_ypos.clear(); input_cap.clear();
    output_xpos.clear(); output_ypos.clear(); output_cap.clear();
    _AddConInput(0, "a", SIDE_LEFT);
    _AddConInput(1, "move", SIDE_LEFT);
    _AddConInput(2, "b", SIDE_LEFT);
    _AddConOutput(0, "A", SIDE_RIGHT);
    _AddConOutput(2, "B", SIDE_RIGHT);
    stepSkip = skipSettled;
}

void TShiftRegister::prepareState(TDevice* device) const
{
    std::string& s = device->stateInfo.edit();
    // For example, 3 cells need 7 digits.
    const size_t len = size_t(2 * stacks + 1);
    if (device->data > 0) {
        // Clearing data makes this restart happen only once.
        device->data = 0;
        s.assign(len, '0');
    } else if (s.size() != len) {
        s.assign(len, '0');
    } else {
        // Any character other than '1' becomes '0'.
        for (char& c : s) c = c == '1' ? '1' : '0';
    }
}

int TShiftRegister::Update(std::span<const int> in, std::span<int> out, TDevice* device)
{
    if (!device) return 0;
    prepareState(device);
    std::string& s = device->stateInfo.edit();
    const size_t len = s.size();
    if (active(in, 1)) {
        // Digit 0 is the edge memory: the shift happens only when "move" rises and is re-armed
        // when "move" goes low. For example, with 2 cells, "01011" shifts to "0ab10", where a and
        // b are the new input digits.
        if (s[0] == '0') {
            // Cell i takes cell i-1 (digits 2i+1, 2i+2), from the last cell down.
            if (len > 3) std::memmove(&s[3], &s[1], len - 3);
            s[1] = active(in, 0) ? '1' : '0';
            s[2] = active(in, 2) ? '1' : '0';
            s[0] = '1';
        }
    } else {
        s[0] = '0';
    }
    // The outputs show the last cell, whose digits are the final two.
    return writeOutputs(out, {s[len - 2] == '1', s[len - 1] == '1'});
}

int TShiftRegister::clickAbleSegment(int sx, int sy)
{
    return sx >= 1 && sx <= stacks && (sy == 0 || sy == 3);
}

void TShiftRegister::onClickAtSegFunc(TDevice* device, int sx, int sy)
{
    if (!device || !clickAbleSegment(sx, sy)) return;
    prepareState(device);
    // sx = 1 selects cell 0: digit 1 for sy = 0, or digit 2 for sy = 3.
    char& c = device->stateInfo.edit()[size_t(sy == 0 ? 2 * sx - 1 : 2 * sx)];
    c = c == '1' ? '0' : '1';
}
