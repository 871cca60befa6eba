// The prepared step, activity-driven or full, must give what the step's
// definition gives, for every net after every step, and the activity-driven
// step must leave out only what cannot change.
#include "StepComparison.h"

#include "FileTestSupport.h"

#include "platform/FileSystem.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Counts its evaluations; its output is the OR of its inputs. How it may be
// skipped is set per test.
class TCountingOr : public TFeatureDraft {
public:
    static std::shared_ptr<TCountingOr> Create(int skip)
    {
        auto t = std::make_shared<TCountingOr>();
        t->width = 2;
        t->Height = 3;
        t->_AddConInput(0, "", SIDE_LEFT);
        t->_AddConInput(1, "", SIDE_LEFT);
        t->_AddConOutput(0, "", SIDE_RIGHT);
        t->stepSkip = skip;
        return t;
    }
    int Update(std::span<const int> in, std::span<int> out, TDevice*) override
    {
        ++calls;
        out[0] = in[0] | in[1];
        return 1;
    }
    int clickAble() override { return 0; }
    std::string GetName() override { return "or"; }
    std::string getID() override { return "$countingor" + std::to_string(stepSkip); }
    int calls = 0;
};

class ActivityStep : public ::testing::Test {
protected:
    TRegistryGuard registry;
    TCapturedLog log;
    std::string base;

    void SetUp() override
    {
        base = ScratchDir() + "/";
        TBoardEngine::historyBase = base;
    }
    void TearDown() override
    {
        TBoardEngine::historyBase.clear();
        circuitStepMode = stepAuto;
    }
};

TEST_F(ActivityStep, RandomBoardsGiveTheFullStepsValuesAfterEveryStep)
{
    long steps = 0;
    for (int seed = 1; seed <= 10; ++seed) {
        for (int mode : {stepActivity, stepAuto, stepFull}) {
            TStepComparison c(seed, seed % 3 == 0 ? 160 : 50);
            EXPECT_EQ(c.run(12, 60, mode), "") << "seed " << seed << " mode " << mode;
            steps += c.stepsCompared;
        }
    }
    EXPECT_GT(steps, 5000);
}

// Stepped as the program's frames step it, in calls of up to 32 steps with
// nothing read between their steps: after every call the boards hold the
// same values, and so do the nets, devices and inner circuits that readers
// outside the step look at.
TEST_F(ActivityStep, RandomBoardsGiveTheFullStepsValuesAfterCallsOfManySteps)
{
    long steps = 0;
    for (int seed = 1; seed <= 6; ++seed) {
        for (int mode : {stepActivity, stepAuto, stepFull}) {
            TStepComparison c(seed + 100, seed % 3 == 0 ? 160 : 50);
            EXPECT_EQ(c.run(10, 90, mode, 32), "") << "seed " << seed << " mode " << mode;
            steps += c.stepsCompared;
        }
    }
    EXPECT_GT(steps, 5000);
}

// Readers outside the step look at a board between calls of runSteps of many
// steps each, with nothing between the steps of a call: its nets (drawing,
// tools), its file body (saving, the clipboard), its undo snapshot and its
// IC's outer pins and inner nets see what a twin board stepped by the step's
// definition on the net objects holds, in every step mode.
TEST_F(ActivityStep, ReadersSeeTheStepsValuesAfterCallsOfManySteps)
{
    auto inverter = TLogic::Create(1, TLogic::kindDelay, 1);
    auto and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    // A ring of three inverters whose first node, ANDed with the IC's input,
    // is the IC's output.
    TTestBoard inner;
    TWireComplex* a = inner.net();
    TWireComplex* q = inner.net();
    std::vector<TWireComplex*> x{inner.net(), inner.net(), inner.net()};
    for (size_t i = 0; i < 3; ++i) {
        TDevice* d = inner.place(inverter);
        TTestBoard::in(d, 0, x[i]);
        TTestBoard::out(d, 0, x[(i + 1) % 3]);
    }
    TDevice* gate = inner.place(and2);
    TTestBoard::in(gate, 0, a);
    TTestBoard::in(gate, 1, x[0]);
    TTestBoard::out(gate, 0, q);
    auto ic = TLoadedDraft::Create(flatten(*inner.board, {a}, {q}, "$ic99002"));
    draftRegistry[inverter->getID()] = inverter;
    draftRegistry[and2->getID()] = and2;

    // The board: a ring of four inverters, a delay line of five steps on it,
    // a gate of the line's end and the ring, the IC fed by the ring.
    auto build = [&](TTestBoard& tb) {
        std::vector<TWireComplex*> r{tb.net(), tb.net(), tb.net(), tb.net()};
        for (size_t i = 0; i < 4; ++i) {
            TDevice* d = tb.place(inverter);
            TTestBoard::in(d, 0, r[i]);
            TTestBoard::out(d, 0, r[(i + 1) % 4]);
        }
        r[0]->GetState = 1;
        TWireComplex* late = tb.net();
        TDevice* line = tb.place(TLogic::Create(5, TLogic::kindDelay, 0));
        TTestBoard::in(line, 0, r[0]);
        TTestBoard::out(line, 0, late);
        TDevice* g = tb.place(and2);
        TTestBoard::in(g, 0, late);
        TTestBoard::in(g, 1, r[1]);
        TTestBoard::out(g, 0, tb.net());
        TDevice* d = tb.place(ic);
        TTestBoard::in(d, 0, r[2]);
        TTestBoard::out(d, 0, tb.net());
    };
    auto netValues = [](const TBoardEngine& b) {
        std::vector<int> v;
        for (const auto& w : b.wireComplexList) v.push_back(w->GetState);
        const TVDraft* c = TLoadedDraft::virtualDraftOf(b.deviceList.back().get());
        if (c) v.push_back(c->outputs[0]->GetState);
        return v;
    };
    auto snapshot = [](TBoardEngine& b) {
        const std::string path = b.saveChange("step");
        return path.empty() ? std::string("<no snapshot>") : FileText(path);
    };
    for (int mode : {stepAuto, stepActivity, stepFull}) {
        TTestBoard stepped, reference;
        build(stepped);
        build(reference);
        circuitStepMode = mode;
        int total = 0;
        std::set<std::vector<int>> seen;
        for (int count : {3, 1, 7, 32, 2, 32, 5}) {
            stepped.board->runSteps(count);
            for (int i = 0; i < count; ++i) TTestBoard::stepByDefinition(*reference.board);
            total += count;
            SCOPED_TRACE("mode " + std::to_string(mode) + " after " + std::to_string(total) + " steps");
            ASSERT_EQ(netValues(*stepped.board), netValues(*reference.board));
            seen.insert(netValues(*stepped.board));
            EXPECT_EQ(WriteBody(*stepped.board), WriteBody(*reference.board));
            EXPECT_EQ(snapshot(*stepped.board), snapshot(*reference.board));
        }
        // The values moved between the calls.
        EXPECT_GE(seen.size(), 3u);
        stepped.board->Destroy();
        reference.board->Destroy();
    }
}

// Every kind alone, its inputs held for whole runs: what it does at rest
// matches what its type declares.
TEST_F(ActivityStep, EveryKindAtRestGivesTheFullStepsValues)
{
    const size_t kinds = TStepComparison(1, 1).kinds();
    for (size_t k = 0; k < kinds; ++k) {
        TStepComparison c(int(k) + 1, 12, int(k));
        EXPECT_EQ(c.run(20, 12, stepActivity), "") << "kind " << k;
    }
}

// A chain of gates: only the device whose input changed is evaluated, a
// device of a type that says nothing is evaluated in every step.
TEST_F(ActivityStep, OnlyDevicesWithAChangedInputAreEvaluated)
{
    auto quiet = TCountingOr::Create(TDraft::skipCombinational);
    auto plain = TCountingOr::Create(TDraft::skipNever);
    TTestBoard tb;
    TWireComplex* src = tb.net();
    TDevice* source = tb.place(TTestSource::Create(1));
    TTestBoard::out(source, 0, src);
    TWireComplex* prev = src;
    for (int i = 0; i < 5; ++i) {
        TWireComplex* next = tb.net();
        TDevice* d = tb.place(quiet);
        TTestBoard::in(d, 0, prev);
        TTestBoard::out(d, 0, next);
        prev = next;
    }
    TDevice* p = tb.place(plain);
    TTestBoard::in(p, 0, prev);
    TTestBoard::out(p, 0, tb.net());

    tb.board->runSteps(20);   // settles: the first step evaluates everything
    EXPECT_EQ(quiet->calls, 5);
    EXPECT_EQ(plain->calls, 20);

    quiet->calls = plain->calls = 0;
    source->data = 1;          // the source is evaluated in every step
    tb.board->runSteps(10);
    EXPECT_EQ(quiet->calls, 5);   // one per link down the chain, from the run's first step on
    EXPECT_EQ(plain->calls, 10);
    EXPECT_EQ(prev->GetState, 1);

    // A change announced from outside: the next step evaluates everything.
    quiet->calls = 0;
    tb.board->noteStateChange();
    tb.board->runSteps(10);
    EXPECT_EQ(quiet->calls, 5);
    EXPECT_EQ(prev->GetState, 1);

    // A value set by hand and announced is taken in; the chain follows it.
    quiet->calls = 0;
    src->GetState = 0;
    tb.board->noteStateChange();
    tb.board->runSteps(1);
    EXPECT_EQ(quiet->calls, 5);
    EXPECT_EQ(tb.board->wireComplexList[1]->GetState, 0);   // the first link read the value set
}

// An IC whose inner circuit rests is not stepped again until an input changes.
// Values other than 0 and 1 set by hand on a net's two sides give what the
// step's definition gives, in every mode: the readers see neither value, and
// a side nothing writes keeps the value set until the net flips.
TEST_F(ActivityStep, ValuesOtherThanZeroAndOneSetByHandGiveTheDefinitionsValues)
{
    for (int mode : {stepActivity, stepAuto, stepFull}) {
        for (int odd : {2, 5, 256, -1}) {
            TTestBoard boards[2];
            for (TTestBoard& tb : boards) {
                TWireComplex* a = tb.net();
                TDevice* inverter = tb.place(TLogic::Create(1, TLogic::kindDelay, 1));
                TTestBoard::in(inverter, 0, a);
                TTestBoard::out(inverter, 0, tb.net());
                TDevice* buffer = tb.place(TLogic::Create(1, TLogic::kindDelay, 0));
                TTestBoard::in(buffer, 0, a);
                buffer->invertedInputs[0] = 1;
                TTestBoard::out(buffer, 0, tb.net());
                a->GetState = a->State = odd;
                tb.board->noteStateChange();
            }
            circuitStepMode = mode;
            for (int step = 0; step < 3; ++step) {
                boards[0].board->runSteps(1);
                TTestBoard::stepByDefinition(*boards[1].board);
                EXPECT_EQ(TBoardSnapshot::of(*boards[0].board), TBoardSnapshot::of(*boards[1].board))
                    << "mode " << mode << " value " << odd << " step " << step;
            }
            for (TTestBoard& tb : boards) tb.board->Destroy();
        }
    }
}

TEST_F(ActivityStep, AnICAtRestIsLeftOutUntilAnInputChanges)
{
    auto quiet = TCountingOr::Create(TDraft::skipCombinational);
    draftRegistry[quiet->getID()] = quiet;
    TTestBoard inner;
    TWireComplex* a = inner.net();
    TWireComplex* q = inner.net();
    TDevice* g = inner.place(quiet);
    TTestBoard::in(g, 0, a);
    TTestBoard::out(g, 0, q);
    auto ic = TLoadedDraft::Create(flatten(*inner.board, {a}, {q}, "$ic99001"));

    TTestBoard tb;
    TWireComplex* in = tb.net();
    TWireComplex* out = tb.net();
    TDevice* d = tb.place(ic);
    TTestBoard::in(d, 0, in);
    TTestBoard::out(d, 0, out);
    TDevice* src = tb.place(TTestSource::Create(1));
    TTestBoard::out(src, 0, in);

    tb.board->runSteps(10);
    const int rest = quiet->calls;
    EXPECT_EQ(rest, 1);
    tb.board->runSteps(10);
    EXPECT_EQ(quiet->calls, rest);   // the inner circuit rests

    src->data = 1;   // the source is evaluated in every step
    quiet->calls = 0;
    circuitStepMode = stepActivity;
    tb.board->runSteps(10);
    EXPECT_EQ(out->GetState, 1);
    EXPECT_LE(quiet->calls, 3);
}

// The delay lines, the constant and the flip-flops computed in place give
// what their types' Update gives, state texts included (a delay line's text
// of another length starts over).
TEST_F(ActivityStep, KernelsMatchTheTypesUpdate)
{
    TFastRandom rnd;
    rnd.setSeed(5);
    std::vector<TDraftPtr> types{TLogic::Create(1, TLogic::kindDelay, 1), TLogic::Create(1, TLogic::kindDelay, 0),
                                 TLogic::Create(2, TLogic::kindDelay, 0), TLogic::Create(3, TLogic::kindDelay, 1),
                                 TLogic::Create(5, TLogic::kindDelay, 0), TLogic::Create(9, TLogic::kindDelay, 1),
                                 TLogic::Create(0, TLogic::kindConst, 0)};
    for (int k = TRam::kindRS; k <= TRam::kindEdgeD; ++k)
        for (int style : {0, 1}) types.push_back(TRam::Create(k, style));
    for (const TDraftPtr& t : types) {
        TTestBoard kernel, reference;
        for (auto* tb : {&kernel, &reference}) {
            TDevice* s = tb->place(TTestSource::Create(3));
            TDevice* d = tb->place(t);
            for (int i = 0; i < 3; ++i) TTestBoard::out(s, i, tb->net());
            for (size_t i = 0; i < d->inputs.size(); ++i) {
                TTestBoard::in(d, int(i), tb->board->wireComplexList[i].get());
                d->invertedInputs[i] = int(i) == 1;
            }
            for (size_t i = 0; i < d->outputs.size(); ++i) {
                TTestBoard::out(d, int(i), tb->net());
                d->invertedOutputs[i] = int(i) == 0;
            }
            d->stateInfo = "1x01";   // a history of four steps (a delay line of 5), else foreign
        }
        for (int step = 0; step < 200; ++step) {
            const int bits = rnd.GetIntIn(0, 7);
            kernel.board->deviceList[0]->data = reference.board->deviceList[0]->data = bits;
            kernel.board->runSteps(1);
            for (const auto& d : reference.board->deviceList) d->Update();
            for (const auto& w : reference.board->wireComplexList) SignalRules::flipNet(*w);
            ASSERT_EQ(kernel.board->deviceList[1]->data, reference.board->deviceList[1]->data) << t->getID();
            ASSERT_EQ(kernel.board->deviceList[1]->stateInfo, reference.board->deviceList[1]->stateInfo)
                << t->getID() << " step " << step;
            for (size_t i = 0; i < kernel.board->wireComplexList.size(); ++i)
                ASSERT_EQ(kernel.board->wireComplexList[i]->GetState, reference.board->wireComplexList[i]->GetState)
                    << t->getID() << " step " << step;
        }
    }
}

} // namespace
