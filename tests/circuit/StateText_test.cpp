// A delay line's history, kept by the step plan, reaches the device's state
// text when something reads it and only then: after many calls of many steps
// every reader (saving, undo snapshots, copies, the text itself) sees what
// the step's definition gives and what a text written after every call gave,
// and nothing is written while nobody reads.
#include "CircuitTestUtil.h"
#include "FileTestSupport.h"
#include "StepComparison.h"

#include "circuit/CircuitStep.h"
#include "circuit/Gates.h"
#include "circuit/LoadedDraft.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class StateText : public ::testing::Test {
protected:
    TRegistryGuard registry;
    TCapturedLog log;
    std::shared_ptr<TLogic> inverter = TLogic::Create(1, TLogic::kindDelay, 1);
    std::shared_ptr<TLogic> line7 = TLogic::Create(7, TLogic::kindDelay, 0);
    std::shared_ptr<TLogic> line200 = TLogic::Create(200, TLogic::kindDelay, 0);
    std::shared_ptr<TLoadedDraft> ic;

    void SetUp() override
    {
        TBoardEngine::historyBase = ScratchDir() + "/";
        for (const TDraftPtr& t : std::vector<TDraftPtr>{inverter, line7, line200}) draftRegistry[t->getID()] = t;
        // An IC whose output is its input seven steps late (through an inner delay line).
        TTestBoard inner;
        TWireComplex* a = inner.net();
        TWireComplex* q = inner.net();
        TDevice* d = inner.place(line7);
        TTestBoard::in(d, 0, a);
        TTestBoard::out(d, 0, q);
        ic = TLoadedDraft::Create(flatten(*inner.board, {a}, {q}, "$ic99057"));
        draftRegistry[ic->getID()] = ic;
        inner.board->Destroy();
    }
    void TearDown() override
    {
        TBoardEngine::historyBase.clear();
        circuitStepMode = stepAuto;
    }

    // A clock ring (a delay line of 200 steps fed back through an inverter)
    // before a chain of inverters, with the IC on the ring's net.
    void build(TTestBoard& tb)
    {
        TWireComplex* ring = tb.net();
        TWireComplex* late = tb.net();
        TDevice* line = tb.place(line200);
        TTestBoard::in(line, 0, ring);
        TTestBoard::out(line, 0, late);
        TDevice* back = tb.place(inverter);
        TTestBoard::in(back, 0, late);
        TTestBoard::out(back, 0, ring);
        TWireComplex* prev = ring;
        for (int i = 0; i < 20; ++i) {
            TWireComplex* next = tb.net();
            TDevice* d = tb.place(inverter);
            TTestBoard::in(d, 0, prev);
            TTestBoard::out(d, 0, next);
            prev = next;
        }
        TDevice* d = tb.place(ic);
        TTestBoard::in(d, 0, ring);
        TTestBoard::out(d, 0, tb.net());
    }
    static TDevice* line(TTestBoard& tb) { return tb.board->deviceList[0].get(); }
    static TDevice* innerLine(TTestBoard& tb)
    {
        const TVDraft* v = TLoadedDraft::virtualDraftOf(tb.board->deviceList.back().get());
        return v ? v->vDevices[0]->device.get() : nullptr;
    }
};

TEST_F(StateText, AHistoryIsWrittenWhenReadNotAfterEveryCall)
{
    for (int mode : {stepAuto, stepActivity, stepFull}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        circuitStepMode = mode;
        TTestBoard stepped, reference;
        build(stepped);
        build(reference);
        auto run = [&](int calls) {
            for (int c = 0; c < calls; ++c) {
                stepped.board->runSteps(32);
                for (int i = 0; i < 32; ++i) TTestBoard::stepByDefinition(*reference.board);
            }
        };
        // The first calls build the plans (the IC's inner circuit is made in
        // its first step, and the board's plan is made again after it).
        run(2);
        ASSERT_NE(innerLine(stepped), nullptr);
        TStateText& outer = line(stepped)->stateInfo;
        TStateText& inner = innerLine(stepped)->stateInfo;
        const uint32_t outerWrites = outer.writesFromStep(), innerWrites = inner.writesFromStep();
        run(100);
        EXPECT_TRUE(outer.behind());
        EXPECT_TRUE(inner.behind());
        EXPECT_EQ(outer.writesFromStep(), outerWrites);
        EXPECT_EQ(inner.writesFromStep(), innerWrites);
        // One read writes the text once; reading again writes nothing.
        EXPECT_EQ(outer.str(), line(reference)->stateInfo.str());
        EXPECT_FALSE(outer.behind());
        EXPECT_EQ(outer.size(), 199u);
        EXPECT_EQ(outer, line(reference)->stateInfo);
        EXPECT_EQ(outer.writesFromStep(), outerWrites + 1);
        EXPECT_TRUE(inner.behind());

        run(30);
        EXPECT_EQ(outer.writesFromStep(), outerWrites + 1);
        EXPECT_EQ(WriteBody(*stepped.board), WriteBody(*reference.board));
        EXPECT_EQ(outer.writesFromStep(), outerWrites + 2);
        EXPECT_EQ(inner.writesFromStep(), innerWrites + 1);
        stepped.board->Destroy();
        reference.board->Destroy();
    }
}

// Three twins: one read only now and then, one read after every call (as
// when the step wrote its texts back after every call), one stepped by the
// step's definition. Each reader sees the same bytes on all three, also
// after texts set from outside and a device copied while its text was behind.
TEST_F(StateText, EveryReaderSeesTheStepsHistoryAfterManyCalls)
{
    auto snapshot = [](TTestBoard& tb) {
        const std::string path = tb.board->saveChange("step");
        return path.empty() ? std::string("<no snapshot>") : FileText(path);
    };
    auto body = [](TTestBoard& tb) {
        const TBank b = WriteBody(*tb.board);
        return std::string(b.begin(), b.end());
    };
    auto copies = [](TTestBoard& tb) {
        std::string texts;
        for (const auto& d : tb.board->deviceList) texts += d->Copy()->stateInfo.str() + "|";
        return texts;
    };
    auto texts = [](TTestBoard& tb) {
        std::string all;
        for (const std::string& t : TBoardSnapshot::of(*tb.board).texts) all += t + "|";
        return all;
    };
    const struct {
        const char* name;
        std::function<std::string(TTestBoard&)> read;
    } readers[] = {{"board body", body}, {"undo snapshot", snapshot}, {"copies", copies}, {"texts", texts}};

    for (int mode : {stepAuto, stepActivity, stepFull}) {
        for (const auto& reader : readers) {
            SCOPED_TRACE(std::string(reader.name) + ", mode " + std::to_string(mode));
            circuitStepMode = mode;
            TTestBoard lazy, eager, reference;
            for (TTestBoard* tb : {&lazy, &eager, &reference}) build(*tb);
            int total = 0;
            for (int count : {1, 32, 7, 300, 32, 2, 500, 32}) {
                lazy.board->runSteps(count);
                eager.board->runSteps(count);
                texts(eager);
                for (int i = 0; i < count; ++i) TTestBoard::stepByDefinition(*reference.board);
                total += count;
                if (total % 3 == 0) continue;   // some calls read nothing
                SCOPED_TRACE("after " + std::to_string(total) + " steps");
                const std::string want = reader.read(reference);
                EXPECT_EQ(reader.read(lazy), want);
                EXPECT_EQ(reader.read(eager), want);
                if (total == 340) {
                    // A text set from outside while a newer one waited in the plan.
                    for (TTestBoard* tb : {&lazy, &eager, &reference}) {
                        tb->board->runSteps(0);
                        line(*tb)->stateInfo = std::string(199, '1');
                        tb->board->noteStateChange();
                    }
                }
            }
            for (TTestBoard* tb : {&lazy, &eager, &reference}) tb->board->Destroy();
        }
    }
}

// The plan and the texts it keeps may go away in either order: a text that
// goes away while linked is forgotten by its plan, a plan that goes away or
// is cleared writes its linked texts, and a device taken over by another
// plan is written by that plan only.
TEST_F(StateText, APlanAndItsTextsMayGoAwayInEitherOrder)
{
    TTestBoard nets;
    TWireComplex* ring = nets.net();
    TWireComplex* late = nets.net();
    auto makeLine = [&] {
        auto d = TDevice::Create(line7, 0, 0);
        d->inputs[0] = ring;
        d->outputs[0] = late;
        return d;
    };
    auto inv = TDevice::Create(inverter, 0, 0);
    inv->inputs[0] = late;
    inv->outputs[0] = ring;
    std::vector<TWireComplex*> all{ring, late};
    auto plan = [&](TCircuitStep<TWireComplex, TDevice>& p, const std::vector<TDevice*>& devices) {
        p.clear();
        for (TDevice* d : devices) TTestBoard::addTo(p, d);
        p.finish(all, {});
    };

    // The text goes first, then the plan is cleared (as when a device is
    // removed from a board); under the sanitizers a plan writing it fails.
    {
        TCircuitStep<TWireComplex, TDevice> p;
        auto d = makeLine();
        plan(p, {d.get(), inv.get()});
        p.step(20);
        EXPECT_TRUE(d->stateInfo.behind());
        d.reset();
        p.clear();
    }
    // The plan goes first: the device keeps the text of the last step.
    auto d = makeLine();
    auto p = std::make_unique<TCircuitStep<TWireComplex, TDevice>>();
    plan(*p, {d.get(), inv.get()});
    p->step(20);
    EXPECT_TRUE(d->stateInfo.behind());
    const std::string seen = d->stateInfo;
    p->step(5);
    EXPECT_TRUE(d->stateInfo.behind());
    EXPECT_EQ(std::string(d->stateInfo).substr(5), seen.substr(0, 1));
    const std::string before = d->stateInfo;
    p->step(1);
    EXPECT_TRUE(d->stateInfo.behind());
    EXPECT_EQ(d->stateInfo.writesFromStep(), 2u);
    p.reset();
    EXPECT_FALSE(d->stateInfo.behind());
    EXPECT_EQ(d->stateInfo.writesFromStep(), 3u);
    EXPECT_EQ(std::string(d->stateInfo).substr(1), before.substr(0, 5));

    // Another plan takes the device over (it reads the text when it loads,
    // then each plan's steps link it in turn): the plan that lost it no
    // longer writes it when flushed or cleared.
    TCircuitStep<TWireComplex, TDevice> first, second;
    plan(first, {d.get(), inv.get()});
    first.step(4);
    plan(second, {d.get(), inv.get()});
    second.step(2);
    first.step(1);
    second.step(1);
    EXPECT_TRUE(d->stateInfo.behind());
    const uint32_t writes = d->stateInfo.writesFromStep();
    first.flush();
    first.clear();
    EXPECT_TRUE(d->stateInfo.behind());
    EXPECT_EQ(d->stateInfo.writesFromStep(), writes);
    EXPECT_EQ(d->stateInfo.size(), 6u);
    EXPECT_EQ(d->stateInfo.writesFromStep(), writes + 1);
}

} // namespace
