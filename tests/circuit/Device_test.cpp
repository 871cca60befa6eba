/*
 * Tests device evaluation, lifetime and pin-array fitting, using TTestProbe types placed on a
 * TTestBoard. Update reads each connected net's GetState as an input, applies the per-pin
 * inversion, hands the values to the type (the probe records them in seen and returns result), and
 * writes the returned values to the output nets' State. Only exact 0 and 1 take part in inversion
 * and output. The lifetime tests cover Destroy, Create and Copy, and fitPinArrays resizes a
 * device's pin arrays to its current draft and writes one log line.
 */
#include "CircuitTestUtil.h"

#include "platform/DebugLog.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceUpdate, InputValueFollowsExactStatesAndInversion)
{
    struct Case {
        bool connected;
        int netState;
        int inverted;
        int expected;
    } cases[] = {
        {true, 1, 0, 1}, {true, 0, 0, 0}, {true, 0, 1, 1}, {true, 1, 1, 0},
        {false, 0, 1, 0}, {false, 0, 0, 0},
        {true, 2, 0, 0}, {true, 2, 1, 0}, {true, -1, 0, 0}, {true, -1, 1, 0},
    };
    for (const auto& c : cases) {
        auto t = TTestProbe::Create(1, 0);
        TTestBoard tb;
        TDevice* d = tb.place(t);
        TWireComplex* w = tb.net();
        if (c.connected) TTestBoard::in(d, 0, w);
        w->GetState = c.netState;
        d->invertedInputs[0] = c.inverted;
        d->Update();
        ASSERT_EQ(t->seen.size(), 1u);
        EXPECT_EQ(t->seen[0], c.expected) << c.connected << " " << c.netState << " " << c.inverted;
    }
}

TEST(DeviceUpdate, OutputDrivesOnlyForExactZeroOrOne)
{
    struct Case {
        int value, inverted, expected;
    } cases[] = {
        {1, 0, 1}, {0, 0, 0}, {2, 0, 0}, {-1, 0, 0},
        {1, 1, 0}, {0, 1, 1}, {2, 1, 0}, {-1, 1, 0},
    };
    for (const auto& c : cases) {
        auto t = TTestProbe::Create(0, 1);
        t->result = {c.value};
        TTestBoard tb;
        TDevice* d = tb.place(t);
        TWireComplex* w = tb.net();
        TTestBoard::out(d, 0, w);
        d->invertedOutputs[0] = c.inverted;
        w->State = 7;   // set, never combined
        d->Update();
        EXPECT_EQ(w->State, c.expected) << c.value << " " << c.inverted;
    }
}

TEST(DeviceUpdate, PinsBeyondTheReturnedValuesAreNotWritten)
{
    auto t = TTestProbe::Create(0, 3);
    t->result = {1, 1, 1};
    // Only the first returned value counts. Had pin 2 been written, its inverted 1 would give 0,
    // so the State staying at 1 shows the pin was left alone.
    t->returned = 1;
    TTestBoard tb;
    TDevice* d = tb.place(t);
    TWireComplex* w0 = tb.net();
    TWireComplex* w2 = tb.net();
    TTestBoard::out(d, 0, w0);
    TTestBoard::out(d, 2, w2);   // pin 1 unconnected
    w2->State = 1;               // another writer (a diode) put 1 there
    d->invertedOutputs[2] = 1;
    d->Update();
    EXPECT_EQ(w0->State, 1);
    EXPECT_EQ(w2->State, 1);
}

TEST(DeviceUpdate, PinArraysOutOfStepWithTheTypeStayInBounds)
{
    // A device whose arrays are longer or shorter than its type's pin counts
    // (a stale file, a swapped type) must neither read nor write past them.
    auto t = TTestProbe::Create(2, 2);
    t->result = {1, 1};
    TTestBoard tb;
    TDevice* d = tb.place(t);
    TWireComplex* w = tb.net();
    w->GetState = 1;
    d->inputs = {w, w, w, w};
    d->invertedInputs = {1};
    d->outputs = {w};
    d->invertedOutputs = {};
    d->Update();
    // Only the type's two inputs are read. Input 0 is inverted (1 becomes 0), and input 1 has no
    // flag, so it stays 1. The single output has no flag and writes 1.
    EXPECT_EQ(t->seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(w->State, 1);
}

TEST(DeviceUpdate, ManyPinsUseTheDevicesOwnBuffers)
{
    auto t = TTestProbe::Create(200, 150);
    t->result.assign(150, 1);
    TTestBoard tb;
    TDevice* d = tb.place(t);
    TWireComplex* hi = tb.net();
    hi->GetState = 1;
    TWireComplex* o = tb.net();
    TTestBoard::in(d, 199, hi);
    TTestBoard::out(d, 149, o);
    d->Update();
    // All 200 inputs reach the type. Unconnected inputs read 0, and the last output is written.
    ASSERT_EQ(t->seen.size(), 200u);
    EXPECT_EQ(t->seen[199], 1);
    EXPECT_EQ(t->seen[0], 0);
    EXPECT_EQ(o->State, 1);
}

TEST(DeviceLife, DestroyClosesOnceAndMarksNotValid)
{
    auto t = TTestProbe::Create(1, 1);
    auto d = TDevice::Create(t, 1, 2);
    // Only the first Destroy returns 1 and closes the type; the second returns 0 and does not
    // close it again.
    EXPECT_EQ(d->Destroy(), 1);
    EXPECT_EQ(d->Destroy(), 0);
    EXPECT_EQ(t->closes, 1);
    EXPECT_EQ(d->notValid, 1);
}

TEST(DeviceLife, CreateTakesTheTypesCountsInversionAndColour)
{
    auto t = TTestProbe::Create(3, 2);
    t->colR = 10;
    t->colG = 20;
    t->colB = 30;
    // The pin arrays are sized from the type's counts with all inversion flags 0. The colour comes
    // from the type, and the rotation from the last argument.
    auto d = TDevice::Create(t, 4, 5, 3);
    EXPECT_EQ(d->inputs.size(), 3u);
    EXPECT_EQ(d->invertedInputs, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(d->outputs.size(), 2u);
    EXPECT_EQ(d->invertedOutputs.size(), 2u);
    EXPECT_EQ(d->_r, 10);
    EXPECT_EQ(d->_b, 30);
    EXPECT_EQ(d->rot, 3);
}

TEST(DeviceLife, CopyKeepsNetsAndStateButNoObject)
{
    auto t = TTestProbe::Create(1, 1);
    TTestBoard tb;
    TDevice* d = tb.place(t, 3, 4, 2);
    TWireComplex* w = tb.net();
    TTestBoard::in(d, 0, w);
    d->invertedOutputs[0] = 1;
    d->data = 42;
    d->creationInfo = "1,2,3";
    d->stateInfo = "s";
    d->obj = std::make_shared<TDeviceObject>();
    auto c = d->Copy();
    EXPECT_EQ(c->xPos, 3);
    EXPECT_EQ(c->yPos, 4);
    EXPECT_EQ(c->rot, 2);
    EXPECT_EQ(c->draft, d->draft);
    EXPECT_EQ(c->inputs[0], w);
    EXPECT_EQ(c->invertedOutputs[0], 1);
    EXPECT_EQ(c->data, 42);
    EXPECT_EQ(c->creationInfo, "1,2,3");
    EXPECT_EQ(c->stateInfo, "s");
    // The copy shares nets, draft, flags, data and info strings, but it gets no object.
    EXPECT_EQ(c->obj, nullptr);
}

TEST(DeviceFit, PadsCutsAndUnlinksDroppedPinsWithOneLogLine)
{
    TLog log;
    SetCurrentLog(&log);
    auto big = TTestProbe::Create(3, 2);
    auto small = TTestProbe::Create(1, 1);
    TTestBoard tb;
    TDevice* d = tb.place(big);
    TWireComplex* a = tb.net();
    TWireComplex* b = tb.net();
    TWireComplex* q = tb.net();
    TTestBoard::in(d, 0, a);
    TTestBoard::in(d, 2, b);
    TTestBoard::out(d, 1, q);
    d->invertedInputs = {1, 1, 1};
    d->draft = small;
    // Shrinking from 3/2 to 1/1 keeps the leading flag and unlinks dropped pins from their nets: a
    // still lists the device, while b and q no longer refer to it. The call returns 1 when it
    // changed something.
    EXPECT_EQ(d->fitPinArrays(), 1);
    EXPECT_EQ(d->inputs.size(), 1u);
    EXPECT_EQ(d->invertedInputs, (std::vector<int>{1}));
    EXPECT_EQ(d->outputs.size(), 1u);
    EXPECT_EQ(a->outputList.size(), 1u);
    EXPECT_TRUE(b->outputList.empty());
    EXPECT_EQ(q->Input, nullptr);
    EXPECT_NE(log.debugData.find("fitted to its pins"), std::string::npos);
    // Growing pads with 0 and leaves the new pins unconnected.
    d->draft = big;
    log.debugData.clear();
    EXPECT_EQ(d->fitPinArrays(), 1);
    EXPECT_EQ(d->invertedInputs, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(d->inputs[2], nullptr);
    // One fit gives exactly one log line; a second call on arrays that already fit returns 0.
    EXPECT_EQ(std::count(log.debugData.begin(), log.debugData.end(), '\n'), 1);
    EXPECT_EQ(d->fitPinArrays(), 0);
    SetCurrentLog(nullptr);
}

} // namespace
