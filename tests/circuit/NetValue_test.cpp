// A net's read side as the readers outside the step see it: the net's own
// value, or the value of the step made last while a step plan holds the net;
// a value set from outside cuts the net from the plan until the plan takes
// the value in; copies carry values, never links; the plan lets go of the
// nets before it goes.
#include "circuit/NetValue.h"

#include "CircuitTestUtil.h"

#include "circuit/Gates.h"

#include <gtest/gtest.h>

namespace {

// A net that flips every step (an inverter feeding itself), a source's net
// a at 1, an inverter from a into b and a buffer from b into c.
struct TNetRig : TTestBoard {
    TWireComplex* ring = net();
    TWireComplex* a = net();
    TWireComplex* b = net();
    TWireComplex* c = net();

    TNetRig()
    {
        const TDraftPtr inverter = TLogic::Create(1, TLogic::kindDelay, 1);
        TDevice* r = place(inverter);
        in(r, 0, ring);
        out(r, 0, ring);
        TDevice* s = place(TTestSource::Create(1));
        s->data = 1;
        out(s, 0, a);
        TDevice* i = place(inverter);
        in(i, 0, a);
        out(i, 0, b);
        TDevice* k = place(TLogic::Create(1, TLogic::kindDelay, 0));
        in(k, 0, b);
        out(k, 0, c);
    }
    std::vector<int> values() const
    {
        std::vector<int> v;
        for (const auto& w : board->wireComplexList) {
            v.push_back(w->GetState);
            v.push_back(w->State);
        }
        return v;
    }
};

} // namespace

TEST(NetValue, WithoutAPlanTheNetHoldsItsOwnValue)
{
    TNetRig rig;
    for (int v : {1, 0, 7, -1}) {
        rig.b->GetState = v;
        EXPECT_EQ(rig.b->GetState, v);
        EXPECT_EQ(rig.b->State, 0);
    }
    rig.b->State = 1;
    EXPECT_EQ(rig.b->GetState, -1);
    TNetValue alone;
    EXPECT_EQ(alone, 0);
}

// After every call of any number of steps, every net reads the value of the
// step made last, as a twin board stepped by the definition holds it, and its
// write side is 0.
TEST(NetValue, WhileAPlanHoldsTheNetsTheyReadTheStepMadeLast)
{
    TNetRig rig, twin;
    for (int steps : {1, 3, 2, 5, 1}) {
        rig.board->runSteps(steps);
        for (int i = 0; i < steps; ++i) TTestBoard::stepByDefinition(*twin.board);
        EXPECT_EQ(rig.values(), twin.values()) << steps;
    }
    EXPECT_EQ(rig.a->GetState, 1);
    EXPECT_EQ(rig.b->GetState, 0);
}

// A value set from outside is what every reader sees at once, and stays while
// the plan steps on without knowing of it (only that net is cut: the others
// go on reading the plan); the first step after the change is noted takes it
// in (the buffer copies it), and the net reads the plan again.
TEST(NetValue, AValueSetFromOutsideCutsTheNetsLinkUntilThePlanTakesItIn)
{
    TNetRig rig;
    rig.board->runSteps(3);
    ASSERT_EQ(rig.b->GetState, 0);
    ASSERT_EQ(rig.c->GetState, 0);
    rig.b->GetState = 1;
    EXPECT_EQ(rig.b->GetState, 1);

    const int ring = rig.ring->GetState;
    rig.board->runSteps(1);
    EXPECT_EQ(rig.ring->GetState, 1 - ring);
    EXPECT_EQ(rig.b->GetState, 1);
    EXPECT_EQ(rig.c->GetState, 0);

    rig.board->noteStateChange();
    rig.board->runSteps(1);
    EXPECT_EQ(rig.c->GetState, 1);   // the set value went through the buffer
    EXPECT_EQ(rig.b->GetState, 0);   // the inverter's again
    rig.board->runSteps(1);
    EXPECT_EQ(rig.c->GetState, 0);
    EXPECT_EQ(rig.ring->GetState, 1 - ring);   // three steps on
}

// A copy (made or assigned) keeps the value it was made with while the net
// steps on, and setting it leaves the net alone.
TEST(NetValue, ACopyCarriesTheValueNeverTheLink)
{
    TNetRig rig;
    rig.board->runSteps(2);
    const int v = rig.ring->GetState;
    const TNetValue copied(rig.ring->GetState);
    TNetValue assigned;
    assigned = rig.ring->GetState;
    rig.board->runSteps(1);
    EXPECT_EQ(rig.ring->GetState, 1 - v);
    EXPECT_EQ(copied, v);
    EXPECT_EQ(assigned, v);
    assigned = 5;
    EXPECT_EQ(rig.ring->GetState, 1 - v);
    rig.board->runSteps(1);
    EXPECT_EQ(rig.ring->GetState, v);
}

// A plan rebuilt after a change of wiring, or destroyed with its board, lets
// go of the nets first: each keeps the value it read last, and a new plan
// takes it in.
TEST(NetValue, NetsKeepTheirValuesWhenThePlanGoes)
{
    TWireComplexPtr held;
    int last = 0;
    {
        TNetRig rig;
        rig.board->runSteps(3);
        last = rig.ring->GetState;
        rig.place(TLogic::Create(1, TLogic::kindDelay, 0));   // rebuilt at the next step
        EXPECT_EQ(rig.ring->GetState, last);
        rig.board->runSteps(1);
        EXPECT_EQ(rig.ring->GetState, 1 - last);
        last = rig.ring->GetState;
        held = rig.board->wireComplexList[0];
        rig.board->Destroy();
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetState, last);
}
