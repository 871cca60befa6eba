/*
 * Tests the flip-flop types (latches and flip-flops, counters, shift registers), the places of
 * their pins and the bit-array helpers. Each test builds a type with Create, makes a device of it
 * with TDevice::Create and feeds input vectors through run, which calls the type's Update. It then
 * checks the outputs together with the memory the device keeps between calls: data, stateInfo or
 * obj. Because that memory carries over from call to call, the order of steps in each table
 * matters. The shift-register test at the end also wires a register into a TTestBoard and restores
 * it onto a second board.
 */
#include "CircuitTestUtil.h"

#include "circuit/FlipFlops.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

// Outputs start at -7 so any pin Update leaves unwritten shows up in a comparison; the vector is
// then cut to the count Update returns, e.g. one entry for the T flip-flop.
std::vector<int> run(TDraft& t, const std::vector<int>& in, TDevice* device)
{
    std::vector<int> out(size_t(t.countOutputs()), -7);
    int n = t.Update(in, out, device);
    out.resize(size_t(n));
    return out;
}

// One call's inputs in pin order and the outputs expected back from it.
struct Step {
    std::vector<int> in;
    std::vector<int> out;
};

// Runs the steps on one fresh device of the type and checks every output.
void runSequence(const TDraftPtr& type, const std::vector<Step>& steps, const std::string& name)
{
    // A single device serves every step, so each step sees the memory the previous one left in it.
    auto d = TDevice::Create(type, 0, 0);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(run(*type, steps[i].in, d.get()), steps[i].out) << name << ": step " << i;
}

// ---------------------------------------------------------------- flip-flops

TEST(Ram, LatchesAndFlipFlopsStepByStep)
{
    // For the two-output kinds the outputs are "1" then "0": Q1 means output "1" high, Q0 means
    // output "0" high.
    const std::vector<int> Q1 = {1, 0}, Q0 = {0, 1};
    // srStyle chooses the winner when set and reset are both high: 0 lets reset win ({1, 1} gives
    // Q0), 1 lets set win ({1, 1} gives Q1).
    struct Case {
        const char* name;
        int kind, srStyle;
        std::vector<Step> steps;
    } cases[] = {
        {"RS latch, reset wins", TRam::kindRS, 0,
         {{{0, 0}, Q0}, {{1, 0}, Q1}, {{0, 0}, Q1}, {{0, 1}, Q0}, {{0, 0}, Q0}, {{1, 0}, Q1}, {{1, 1}, Q0}, {{0, 0}, Q0}}},
        {"RS latch, set wins", TRam::kindRS, 1,
         {{{0, 1}, Q0}, {{1, 1}, Q1}, {{0, 0}, Q1}, {{0, 1}, Q0}, {{1, 1}, Q1}}},
        // S, C, R: acts only while C is high.
        {"clocked RS, reset wins", TRam::kindClockedRS, 0,
         {{{1, 0, 0}, Q0}, {{1, 1, 0}, Q1}, {{0, 0, 1}, Q1}, {{0, 1, 1}, Q0}, {{1, 0, 0}, Q0}, {{1, 1, 1}, Q0},
          {{0, 1, 0}, Q0}}},
        {"clocked RS, set wins", TRam::kindClockedRS, 1, {{{1, 1, 1}, Q1}, {{0, 0, 1}, Q1}, {{0, 1, 1}, Q0}}},
        // D, C: transparent while C is high.
        {"D latch", TRam::kindD, 0,
         {{{1, 0}, Q0}, {{1, 1}, Q1}, {{0, 1}, Q0}, {{1, 1}, Q1}, {{0, 0}, Q1}, {{0, 0}, Q1}, {{0, 1}, Q0}}},
        // T: toggles once per rising level.
        {"T flip-flop", TRam::kindT, 0,
         {{{0}, {0}}, {{1}, {1}}, {{1}, {1}}, {{1}, {1}}, {{0}, {1}}, {{1}, {0}}, {{0}, {0}}, {{0}, {0}}, {{1}, {1}}}},
        // D, F: takes D once per rising level of F.
        {"edge D", TRam::kindEdgeD, 0,
         {{{1, 0}, Q0}, {{1, 1}, Q1}, {{0, 1}, Q1}, {{0, 1}, Q1}, {{0, 0}, Q1}, {{0, 1}, Q0}, {{1, 1}, Q0}, {{1, 0}, Q0},
          {{1, 1}, Q1}}},
        // S, F, R: F rising with neither S nor R stays ready; a later S is
        // taken once, and the R after it waits for the next rising level.
        {"edge RS, reset wins", TRam::kindEdgeRS, 0,
         {{{1, 0, 0}, Q0}, {{0, 1, 0}, Q0}, {{0, 1, 0}, Q0}, {{1, 1, 0}, Q1}, {{0, 1, 1}, Q1}, {{0, 1, 0}, Q1},
          {{0, 0, 1}, Q1}, {{0, 1, 1}, Q0}, {{1, 1, 0}, Q0}, {{0, 0, 0}, Q0}, {{1, 1, 1}, Q0}}},
        {"edge RS, set wins", TRam::kindEdgeRS, 1, {{{1, 1, 1}, Q1}, {{0, 0, 0}, Q1}, {{0, 1, 1}, Q0}}},
    };
    // Each case gets its own type and a fresh device, so no memory leaks from one case into the
    // next.
    for (const auto& c : cases) runSequence(TRam::Create(c.kind, c.srStyle), c.steps, c.name);
}

TEST(Ram, EdgeMemoryLivesInTheDataWord)
{
    auto t = TRam::Create(TRam::kindEdgeD, 0);
    auto d = TDevice::Create(t, 0, 0);
    // After D = 1 with F high, data is 3: the stored 1 in the low bit plus a second bit recording
    // that F has already been seen high.
    run(*t, {1, 1}, d.get());
    EXPECT_EQ(d->data, 3);   // stored 1, clock already acted
    run(*t, {1, 0}, d.get());
    EXPECT_EQ(d->data, 1);
    // A device restored with data 2 (0 stored, F already high) ignores D until F falls.
    d->data = 2;
    // With data 2 there is no rising edge for F, so D = 1 is not taken and the output stays Q0.
    EXPECT_EQ(run(*t, {1, 1}, d.get()), (std::vector<int>{0, 1}));
    // Values no board writes start over from 0 instead of sticking.
    auto tt = TRam::Create(TRam::kindT, 0);
    auto dt = TDevice::Create(tt, 0, 0);
    // Reading -5 as a zero state means T rising from low toggles the output to 1.
    dt->data = -5;
    EXPECT_EQ(run(*tt, {1}, dt.get()), std::vector<int>{1});
    // After data 77 with T low, the next T = 1 still counts as a rising level and toggles, so 77
    // did not stick as "already high".
    dt->data = 77;
    EXPECT_EQ(run(*tt, {0}, dt.get()), std::vector<int>{0});
    EXPECT_EQ(run(*tt, {1}, dt.get()), std::vector<int>{1});
}

TEST(Ram, KindsTitlesPinsAndIdentifiers)
{
    // Each row gives the expected identifier, title, body size and pin captions for one kind and
    // style.
    struct Case {
        int kind, srStyle;
        const char* id;
        const char* title;
        int w, h;
        std::vector<std::string> in, out;
    } cases[] = {
        {0, 0, "$ram", "------", 4, 3, {"S", "R"}, {"1", "0"}},
        {0, 1, "$ram|1", "------", 4, 3, {"S", "R"}, {"1", "0"}},
        {1, 0, "$ram1", " -----", 4, 4, {"S", "C", "R"}, {"1", "0"}},
        {1, 1, "$ram1|1", " -----", 4, 4, {"S", "C", "R"}, {"1", "0"}},
        {2, 0, "$ram2", "------", 4, 3, {"D", "C"}, {"1", "0"}},
        {3, 0, "$ram3", "~", 2, 2, {"T"}, {"Q"}},
        {4, 0, "$ram4", " -----", 4, 4, {"S", "F", "R"}, {"1", "0"}},
        {4, 1, "$ram4|1", " -----", 4, 4, {"S", "F", "R"}, {"1", "0"}},
        {5, 0, "$ram5", "------", 4, 3, {"D", "F"}, {"1", "0"}},
        // Only a positive style shows in the identifier.
        {2, -1, "$ram2", "------", 4, 3, {"D", "C"}, {"1", "0"}},
    };
    for (const auto& c : cases) {
        auto t = TRam::Create(c.kind, c.srStyle);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(t->getID(), c.id);
        EXPECT_EQ(t->GetName(), c.title);
        EXPECT_EQ(t->width, c.w);
        EXPECT_EQ(t->Height, c.h);
        EXPECT_EQ(t->input_cap, c.in);
        EXPECT_EQ(t->output_cap, c.out);
        // Every flip-flop kind is turnable and none reacts to clicks.
        EXPECT_EQ(t->turnable, 1);
        EXPECT_EQ(t->clickAble(), 0);
    }
    // Pin rows differ from kind to kind: the clocked RS latch puts its outputs at y -1 and 1, and
    // the edge D latch puts its inputs at -1, 0 and its outputs at 0, 1.
    EXPECT_EQ(TRam::Create(1, 0)->output_ypos, (std::vector<int>{-1, 1}));
    EXPECT_EQ(TRam::Create(5, 0)->input_ypos, (std::vector<int>{-1, 0}));
    EXPECT_EQ(TRam::Create(5, 0)->output_ypos, (std::vector<int>{0, 1}));
    EXPECT_EQ(TRam::Create(3, 0)->input_xpos, std::vector<int>{-1});
}

// ---------------------------------------------------------------- counters

// Inputs of an n-bit counter: "+", "-", "S", "R", d0..d(n-1).
std::vector<int> counterIn(int n, int add, int sub, int s, int r, int d = 0)
{
    // d is spread from bit 0 upward: n = 4, d = 0b1011 gives inputs +, -, S, R, then 1, 1, 0, 1.
    std::vector<int> in = {add, sub, s, r};
    for (int i = 0; i < n; ++i) in.push_back((d >> i) & 1);
    return in;
}

// Expected outputs in the same least-significant-first order: bitsOf(6, 3) is {0, 1, 1}.
std::vector<int> bitsOf(int v, int n)
{
    std::vector<int> b;
    for (int i = 0; i < n; ++i) b.push_back((v >> i) & 1);
    return b;
}

TEST(Counter, FourBitSequence)
{
    const int n = 4;
    auto t = TCounter::Create(n);
    auto d = TDevice::Create(t, 0, 0);
    struct S {
        // expect is both the value the outputs encode and the value data must hold after the step.
        int add, sub, s, r, dv, expect;
    } steps[] = {
        {0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 1},     // rising "+"
        {1, 0, 0, 0, 0, 1},     // held: counts once
        {0, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 2},
        {0, 0, 1, 0, 0b1011, 11},   // load, d0 the least significant bit
        {0, 0, 1, 1, 0b0110, 0},    // R wins over S
        {0, 0, 1, 0, 15, 15},
        {1, 0, 0, 0, 0, 0},     // 15 + 1 wraps to 0
        {0, 1, 0, 0, 0, 15},    // 0 - 1 wraps to 15
        {0, 1, 0, 0, 0, 15},    // held "-": counts once
        {0, 0, 0, 0, 0, 15},
        {1, 1, 0, 0, 0, 0},     // both rise: only "+" counts ...
        {1, 1, 0, 0, 0, 15},    // ... and "-" in the next step
        {1, 1, 0, 0, 0, 15},
        {0, 0, 0, 1, 0, 0},
        // A "+" that rises during a reset counts when the reset ends.
        {1, 0, 0, 1, 0, 0},
        {1, 0, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 2},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        EXPECT_EQ(run(*t, counterIn(n, s.add, s.sub, s.s, s.r, s.dv), d.get()), bitsOf(s.expect, n)) << "step " << i;
        EXPECT_EQ(d->data, s.expect) << "step " << i;
    }
    // The edge memory for "+" and "-" is kept in obj as a TCounterData, apart from the count in
    // data.
    EXPECT_NE(dynamic_cast<TCounterData*>(d->obj.get()), nullptr);
}

TEST(Counter, EveryWidthWrapsLoadsAndShowsBitI)
{
    for (int n : {1, 2, 5, 8, 16, 28, 30}) {
        SCOPED_TRACE(n);
        auto t = TCounter::Create(n);
        auto d = TDevice::Create(t, 0, 0);
        // Computed in 64 bits, then narrowed; for n = 30 top is 0x3FFFFFFF.
        const int top = int((int64_t(1) << n) - 1);
        // For n = 5 the pattern is 0b01010 = 10.
        const int pattern = int(0x2AAAAAAA & top);   // ...1010
        // Load the pattern, load top, count up to wrap to 0, count down to wrap to top, release
        // "-", then count down again to top - 1; the release is needed because a held "-" counts
        // only once.
        EXPECT_EQ(run(*t, counterIn(n, 0, 0, 1, 0, pattern), d.get()), bitsOf(pattern, n));
        EXPECT_EQ(run(*t, counterIn(n, 0, 0, 1, 0, top), d.get()), bitsOf(top, n));
        EXPECT_EQ(run(*t, counterIn(n, 1, 0, 0, 0), d.get()), bitsOf(0, n));
        EXPECT_EQ(run(*t, counterIn(n, 0, 1, 0, 0), d.get()), bitsOf(top, n));
        EXPECT_EQ(run(*t, counterIn(n, 0, 0, 0, 0), d.get()), bitsOf(top, n));
        EXPECT_EQ(run(*t, counterIn(n, 0, 1, 0, 0), d.get()), bitsOf(top - 1, n));
    }
}

TEST(Counter, OddStoredValuesWrapWithoutOverflow)
{
    auto t = TCounter::Create(4);
    auto d = TDevice::Create(t, 0, 0);
    // INT_MAX leaves 15 modulo 16, so counting up gives 16, which wraps to 0.
    d->data = INT_MAX;
    run(*t, counterIn(4, 1, 0, 0, 0), d.get());
    EXPECT_EQ(d->data, 0);
    // INT_MIN leaves 0 modulo 16, so counting down wraps to 15.
    d->data = INT_MIN;
    run(*t, counterIn(4, 0, 1, 0, 0), d.get());
    EXPECT_EQ(d->data, 15);
    // An object of another kind in obj is replaced by the edge memory.
    d->obj = std::make_shared<TDeviceObject>();
    run(*t, counterIn(4, 0, 0, 0, 0), d.get());
    EXPECT_NE(dynamic_cast<TCounterData*>(d->obj.get()), nullptr);
}

TEST(Counter, PinsAndIdentifier)
{
    auto t = TCounter::Create(4);
    EXPECT_EQ(t->getID(), "$counter4");
    EXPECT_EQ(t->GetName(), "");
    EXPECT_EQ(t->width, 4);
    EXPECT_EQ(t->Height, 8);
    EXPECT_EQ(t->turnable, 1);
    EXPECT_EQ(t->input_cap, (std::vector<std::string>{"+", "-", "S", "R", "d0", "d1", "d2", "d3"}));
    EXPECT_EQ(t->output_cap, (std::vector<std::string>{"q0", "q1", "q2", "q3"}));
    // Places counted from the top of a 4 x 8 body spanning y -4..4.
    struct Pin {
        int x, y;
    };
    // Control pins take the upper rows of both sides, and d0..d3 run down the left side from y =
    // 0.
    const Pin in[] = {{2, -3}, {2, -2}, {-2, -3}, {-2, -2}, {-2, 0}, {-2, 1}, {-2, 2}, {-2, 3}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t->getInputXPos(i), in[i].x) << i;
        EXPECT_EQ(t->getInputYPos(i), in[i].y) << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->getOutputXPos(i), 2) << i;
        EXPECT_EQ(t->getOutputYPos(i), i) << i;
    }
    EXPECT_EQ(TCounter::Create(28)->getID(), "$counter28");
    // A width past maxPorts is clamped to maxPorts.
    EXPECT_EQ(TCounter::Create(99)->ports, TCounter::maxPorts);
}

// ---------------------------------------------------------------- shift registers

// Inputs "a", "move", "b".
TEST(ShiftRegister, ThreeRisingMovesWithAOneAndBZero)
{
    auto t = TShiftRegister::Create(3);
    auto d = TDevice::Create(t, 0, 0);
    // state is stateInfo after the step: the level of "move" last seen, then one a digit and one b
    // digit for each cell, nearest the input first; A and B are the last cell's digits.
    struct S {
        int a, move, b;
        const char* state;
        int A, B;
    } steps[] = {
        {1, 0, 0, "0000000", 0, 0},
        {1, 1, 0, "1100000", 0, 0},
        {0, 1, 1, "1100000", 0, 0},   // held: shifts once
        {1, 0, 0, "0100000", 0, 0},
        {1, 1, 0, "1101000", 0, 0},
        {1, 0, 0, "0101000", 0, 0},
        {1, 1, 0, "1101010", 1, 0},
        {0, 0, 1, "0101010", 1, 0},
        {0, 1, 1, "1011010", 1, 0},
        {0, 0, 1, "0011010", 1, 0},
        {0, 1, 1, "1010110", 1, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        EXPECT_EQ(run(*t, {s.a, s.move, s.b}, d.get()), (std::vector<int>{s.A, s.B})) << "step " << i;
        EXPECT_EQ(d->stateInfo, s.state) << "step " << i;
    }
}

// With a single cell the pair shifted in shows on A and B in the same step that "move" rises.
TEST(ShiftRegister, OneCellPassesOnTheRisingStepItself)
{
    auto t = TShiftRegister::Create(1);
    auto d = TDevice::Create(t, 0, 0);
    EXPECT_EQ(run(*t, {1, 0, 0}, d.get()), (std::vector<int>{0, 0}));
    EXPECT_EQ(run(*t, {1, 1, 0}, d.get()), (std::vector<int>{1, 0}));
    EXPECT_EQ(d->stateInfo, "110");
    EXPECT_EQ(run(*t, {0, 1, 1}, d.get()), (std::vector<int>{1, 0}));
    EXPECT_EQ(run(*t, {0, 0, 1}, d.get()), (std::vector<int>{1, 0}));
    EXPECT_EQ(run(*t, {0, 1, 1}, d.get()), (std::vector<int>{0, 1}));
}

TEST(ShiftRegister, StartStateFromTheStateTextOrFromZeros)
{
    auto t = TShiftRegister::Create(3);
    struct Case {
        const char* name;
        int data;
        const char* stateIn;
        const char* stateOut;   // after one step with "move" low
        int A, B;
    } cases[] = {
        {"kept text", 0, "1011001", "0011001", 0, 1},
        {"other length", 0, "10110", "0000000", 0, 0},
        {"older file's data", 6, "1011011", "0000000", 0, 0},
        {"odd digits", 0, "x1x1y1z", "0101010", 1, 0},
    };
    for (const auto& c : cases) {
        auto d = TDevice::Create(t, 0, 0);
        d->data = c.data;
        d->stateInfo = c.stateIn;
        EXPECT_EQ(run(*t, {0, 0, 0}, d.get()), (std::vector<int>{c.A, c.B})) << c.name;
        EXPECT_EQ(d->stateInfo, c.stateOut) << c.name;
        EXPECT_EQ(d->data, 0) << c.name;
    }
}

TEST(ShiftRegister, SegmentClicksToggleTheCellDigits)
{
    auto t = TShiftRegister::Create(3);
    // Device at tile (10, 10): the 5 x 4 body's top-left cell starts at pixel (160, 160).
    auto d = TDevice::Create(t, 10, 10);
    // Points 7 and 13 pixels into the 20-pixel cell (sx, sy) of the body.
    auto cellPixel = [](int sx, int sy, int& px, int& py) {
        px = 160 + 20 * sx + 7;
        py = 160 + 20 * sy + 13;
    };
    struct Case {
        int sx, sy;
        int clickable;
        const char* after;
    } cases[] = {
        {2, 0, 1, "0001000"},   // before the first step: the text is made first
        {2, 3, 1, "0001100"},
        {1, 0, 1, "0101100"},
        {3, 3, 1, "0101101"},
        {2, 0, 1, "0100101"},   // a second click toggles back
        {0, 0, 0, "0100101"},
        {4, 0, 0, "0100101"},   // column n + 1
        {2, 1, 0, "0100101"},
        {2, 2, 0, "0100101"},
        {0, 3, 0, "0100101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.sx << "," << c.sy);
        int px, py;
        cellPixel(c.sx, c.sy, px, py);
        EXPECT_EQ(t->clickAbleSegment(c.sx, c.sy), c.clickable);
        EXPECT_EQ(t->isSegmentClickAble(px, py, 20.0f, 20.0f, d.get()), c.clickable);
        // The default mode only calls it on clickable cells; other cells must stay harmless.
        t->_callOnClickAtSegFunc(px, py, 20.0f, 20.0f, d.get());
        EXPECT_EQ(d->stateInfo, c.after);
    }
    EXPECT_EQ(t->clickAble(), 1);
    // The toggled cells are what the register holds and shifts on.
    EXPECT_EQ(run(*t, {0, 0, 0}, d.get()), (std::vector<int>{0, 1}));
    EXPECT_EQ(run(*t, {1, 1, 1}, d.get()), (std::vector<int>{0, 1}));
    EXPECT_EQ(d->stateInfo, "1111001");
}

TEST(ShiftRegister, ClickOnAnOlderFilesRegisterStartsFromZeros)
{
    auto t = TShiftRegister::Create(2);
    auto d = TDevice::Create(t, 0, 0);
    // A nonzero data marks an older file, so the cells drop to zeros before cell (1, 3) flips
    // index 2.
    d->data = 3;
    d->stateInfo = "01111";
    t->onClickAtSegFunc(d.get(), 1, 3);
    EXPECT_EQ(d->data, 0);
    EXPECT_EQ(d->stateInfo, "00100");
    run(*t, {0, 0, 0}, d.get());
    EXPECT_EQ(d->stateInfo, "00100");
}

TEST(ShiftRegister, StateTextAloneRestoresTheRegisterOnAnotherBoard)
{
    auto t = TShiftRegister::Create(2);
    // The source's three outputs drive "a", "move" and "b"; the register's outputs get their own
    // nets A and B.
    auto wire = [&](TTestBoard& tb, TDevice* reg, TDevice*& src, TWireComplex*& A, TWireComplex*& B) {
        src = tb.place(TTestSource::Create(3), -5, 0);
        TWireComplex* in[3] = {tb.net(), tb.net(), tb.net()};
        for (int i = 0; i < 3; ++i) {
            TTestBoard::out(src, i, in[i]);
            TTestBoard::in(reg, i, in[i]);
        }
        A = tb.net();
        B = tb.net();
        TTestBoard::out(reg, 0, A);
        TTestBoard::out(reg, 1, B);
    };
    TTestBoard first;
    TDevice* reg = first.place(t, 0, 0);
    TDevice* src;
    TWireComplex *A, *B;
    wire(first, reg, src, A, B);
    // Source bits: 1 = "a", 2 = "move", 4 = "b". Shift in (1, 0), then (0, 1).
    for (int v : {0b011, 0b001, 0b110, 0b100}) {
        src->data = v;
        first.step();
    }
    first.step(2);
    // Cells (0, 1) then (1, 0): the last one puts 1 on A and 0 on B.
    EXPECT_EQ(reg->stateInfo, "00110");
    EXPECT_EQ(A->GetState, 1);
    EXPECT_EQ(B->GetState, 0);

    TTestBoard second;
    TDevice* copy = second.place(t, 0, 0);
    // Only the state text is carried over; the copy's data keeps its default.
    copy->stateInfo = reg->stateInfo;
    TDevice* src2;
    TWireComplex *A2, *B2;
    wire(second, copy, src2, A2, B2);
    second.step();
    EXPECT_EQ(A2->GetState, 1);
    EXPECT_EQ(B2->GetState, 0);
    // It goes on shifting from the restored cells.
    src2->data = 0b010;
    second.step(2);
    EXPECT_EQ(copy->stateInfo, "10001");
    EXPECT_EQ(A2->GetState, 0);
    EXPECT_EQ(B2->GetState, 1);
}

TEST(ShiftRegister, PinsAndIdentifier)
{
    auto t = TShiftRegister::Create(3);
    EXPECT_EQ(t->getID(), "$shiftregister3");
    EXPECT_EQ(t->GetName(), "");
    EXPECT_EQ(t->width, 5);
    EXPECT_EQ(t->Height, 4);
    EXPECT_EQ(t->turnable, 0);
    EXPECT_EQ(t->input_cap, (std::vector<std::string>{"a", "move", "b"}));
    EXPECT_EQ(t->output_cap, (std::vector<std::string>{"A", "B"}));
    // Body spans x -2..3 and y -2..2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t->getInputXPos(i), -2);
        EXPECT_EQ(t->getInputYPos(i), i - 1);
    }
    EXPECT_EQ(t->getOutputXPos(0), 3);
    EXPECT_EQ(t->getOutputYPos(0), -1);
    EXPECT_EQ(t->getOutputXPos(1), 3);
    EXPECT_EQ(t->getOutputYPos(1), 1);
    EXPECT_EQ(TShiftRegister::Create(32)->getID(), "$shiftregister32");
    // A count of 0 still gives one cell.
    EXPECT_EQ(TShiftRegister::Create(0)->stacks, 1);
}

// ---------------------------------------------------------------- geometry of every variant

TEST(FlipFlopsGeometry, EveryVariantsPinsLieOnTheBodyEdgeAndNeverCoincide)
{
    // Every kind with both styles, every counter width up to maxPorts and every register length
    // from 1 to 32.
    std::vector<TDraftPtr> all;
    for (int kind = 0; kind <= 5; ++kind)
        for (int style = 0; style <= 1; ++style) all.push_back(TRam::Create(kind, style));
    for (int n = 0; n <= TCounter::maxPorts; ++n) all.push_back(TCounter::Create(n));
    for (int n = 1; n <= 32; ++n) all.push_back(TShiftRegister::Create(n));
    for (const auto& t : all) {
        // Non-turnable types are checked only unrotated.
        const int rotations = t->turnable ? 4 : 1;
        for (int rot = 0; rot < rotations; ++rot) {
            auto d = TDevice::Create(t, 0, 0, rot);
            const int w = t->getWidth(d.get()), h = t->getHeight(d.get());
            // For w = 5 the body spans -2..3, which matches the register's pin places.
            const int left = -(w / 2), right = left + w, top = -(h / 2), bottom = top + h;
            std::set<std::pair<int, int>> seen;
            auto check = [&](int x, int y, const char* what, int i) {
                SCOPED_TRACE(testing::Message() << t->getID() << " rot " << rot << " " << what << " " << i);
                EXPECT_TRUE(left <= x && x <= right && top <= y && y <= bottom) << x << "," << y;
                EXPECT_TRUE(x == left || x == right || y == top || y == bottom) << x << "," << y;
                // Not on a corner, where no pin place is.
                EXPECT_FALSE((x == left || x == right) && (y == top || y == bottom)) << x << "," << y;
                // insert reports false on a place already taken, which catches two pins on one
                // spot.
                EXPECT_TRUE(seen.insert({x, y}).second) << "pins coincide at " << x << "," << y;
            };
            for (int i = 0; i < t->countInputs(); ++i)
                check(t->getInputXPos(i, d.get()), t->getInputYPos(i, d.get()), "input", i);
            for (int i = 0; i < t->countOutputs(); ++i)
                check(t->getOutputXPos(i, d.get()), t->getOutputYPos(i, d.get()), "output", i);
        }
    }
}

// ---------------------------------------------------------------- bit arrays

TEST(Bits, IntToBitsAndBack)
{
    // Index i holds bit i, so 5 sets entries 0 and 2.
    std::array<int, 31> five{};
    five[0] = 1;
    five[2] = 1;
    EXPECT_EQ(IntToBits(5), five);
    EXPECT_EQ(BitsToInt(five), 5);
    for (int v : {0, 1, 2, 1 << 20, 123456789, INT_MAX}) {
        auto b = IntToBits(v);
        for (int i = 0; i < 31; ++i) EXPECT_EQ(b[size_t(i)], (v >> i) & 1) << v << " bit " << i;
        EXPECT_EQ(BitsToInt(b), v);
    }
    // Shorter arrays sum what they have; elements past 31 are ignored.
    EXPECT_EQ(BitsToInt(std::vector<int>{0, 1, 1}), 6);
    std::vector<int> long_(40, 0);
    long_[3] = 1;
    long_[35] = 1;
    EXPECT_EQ(BitsToInt(long_), 8);
    EXPECT_EQ(BitsToInt(std::vector<int>{}), 0);
}

} // namespace
