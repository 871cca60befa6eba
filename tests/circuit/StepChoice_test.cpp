// The auto step mode takes the cheaper of the full step and the
// activity-driven step on the board in front of it, and comes back to the
// activity-driven step when its board quietens. The boards step on an
// injected clock set before every step; the model decides alone (no timing),
// and which kind each step took is counted.
#include "CircuitTestUtil.h"

#include "circuit/CircuitStep.h"
#include "circuit/Gates.h"
#include "circuit/StepChoice.h"
#include "circuit/Switches.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class StepChoiceBoard : public ::testing::Test {
protected:
    TTestBoard tb;
    int64_t now = 0;

    void SetUp() override
    {
        TStepChoice::learns = false;
        circuitStepMode = stepAuto;
        SetMilliSecsSource([this] { return now; });
    }
    void TearDown() override
    {
        SetMilliSecsSource(nullptr);
        TStepChoice::learns = true;
        tb.board->Destroy();
    }

    // A clock of `period` ms (one step each) on a new net.
    TWireComplex* clock(int period)
    {
        TWireComplex* n = tb.net();
        TTestBoard::out(tb.place(TTicker::Create(period)), 0, n);
        return n;
    }
    // `chains` chains of `depth` inverters fed by `from`.
    void chains(TWireComplex* from, int chains, int depth)
    {
        auto inverter = TLogic::Create(1, TLogic::kindDelay, 1);
        for (int c = 0; c < chains; ++c) {
            TWireComplex* prev = from;
            for (int i = 0; i < depth; ++i) {
                TWireComplex* next = tb.net();
                TDevice* d = tb.place(inverter);
                TTestBoard::in(d, 0, prev);
                TTestBoard::out(d, 0, next);
                prev = next;
            }
        }
    }
    // `count` NAND gates reading `from` and their own output: each turns
    // over in every step while `from` is 1 and rests while it is 0.
    void oscillators(TWireComplex* from, int count)
    {
        auto nand = TLogic::Create(2, TLogic::kindAnd, 1);
        for (int i = 0; i < count; ++i) {
            TWireComplex* self = tb.net();
            TDevice* d = tb.place(nand);
            TTestBoard::in(d, 0, from);
            TTestBoard::in(d, 1, self);
            TTestBoard::out(d, 0, self);
        }
    }
    // Makes `steps` steps, one a millisecond; per step whether it was a full one.
    std::vector<bool> run(int steps)
    {
        std::vector<bool> full;
        for (int i = 0; i < steps; ++i) {
            const uint64_t before = circuitFullSteps;
            tb.board->runSteps(1);
            full.push_back(circuitFullSteps != before);
            ++now;
        }
        return full;
    }
    static double share(const std::vector<bool>& full, size_t from, size_t to)
    {
        size_t n = 0;
        for (size_t i = from; i < to; ++i) n += full[i];
        return double(n) / double(to - from);
    }
};

// Per board, the share of full steps once it runs steadily.
TEST_F(StepChoiceBoard, AutoTakesTheCheaperStepOfTheBoard)
{
    struct Case {
        const char* name;
        bool oscillating;   // gated oscillators, else short chains
        int period;
        double minFull, maxFull;
    };
    const Case cases[] = {
        // A clock edge queues the head of every chain, but the waves leave
        // a few devices a step on average: the activity-driven step.
        {"300 chains of 10, clock of 26 ms", false, 26, 0.0, 0.05},
        {"300 chains of 10, clock of 32 ms", false, 32, 0.0, 0.05},
        // Every gate turns over in every step of the clock's high half; the
        // rest in the low half is too short to pay for the step that finds
        // the work and the dear first step of the next burst: the full step.
        {"300 oscillators, clock of 40 ms", true, 40, 0.95, 1.0},
        {"300 oscillators, clock of 44 ms", true, 44, 0.95, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb.board->Destroy();
        tb = TTestBoard();
        now = 0;
        TWireComplex* clk = clock(c.period);
        if (c.oscillating)
            oscillators(clk, 300);
        else
            chains(clk, 300, 10);
        const std::vector<bool> full = run(30 * c.period);
        const double s = share(full, size_t(10 * c.period), full.size());
        EXPECT_GE(s, c.minFull);
        EXPECT_LE(s, c.maxFull);
    }
}

// A board busy for a long while takes the full step, and once it rests long
// enough to pay for the step that finds the work, the activity-driven step
// again: every time, not only the first.
TEST_F(StepChoiceBoard, AutoReturnsToTheActivityStepWhenTheBoardRests)
{
    constexpr int period = 500;   // 251 busy steps, then 249 at rest
    oscillators(clock(period), 300);
    const std::vector<bool> full = run(3 * period);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE("period " + std::to_string(p));
        const size_t start = size_t(p * period);
        EXPECT_GE(share(full, start + 20, start + 250), 0.95);   // busy
        EXPECT_EQ(share(full, start + 400, start + 500), 0.0);   // at rest
    }
}

// A plan rebuilt for another circuit judges it by its own steps from the
// first: the mean of evaluations of the busy circuit it was built for
// before does not keep it on the full step.
TEST_F(StepChoiceBoard, ARebuiltPlanStartsItsMeanAgain)
{
    TWireComplex* clk = clock(1000);   // high for the first 501 ms
    chains(clk, 20, 10);
    const size_t quiet = tb.board->deviceList.size();
    oscillators(clk, 300);
    std::vector<TWireComplex*> nets;
    for (const auto& w : tb.board->wireComplexList) nets.push_back(w.get());
    TCircuitStep<TWireComplex, TDevice> plan;
    auto build = [&](size_t devices) {
        plan.clear();
        for (size_t i = 0; i < devices; ++i) TTestBoard::addTo(plan, tb.board->deviceList[i].get());
        plan.finish(nets, {});
    };
    auto fullSteps = [&](int steps) {
        const uint64_t before = circuitFullSteps;
        for (int i = 0; i < steps; ++i, ++now) plan.step(1);
        return circuitFullSteps - before;
    };
    build(tb.board->deviceList.size());
    EXPECT_GE(fullSteps(200), 150u);   // some 300 evaluations a step
    // The chains alone, settled while the clock stays high.
    build(quiet);
    EXPECT_EQ(fullSteps(50), 0u);
    plan.clear();
}

// ---- the choice itself, fed with estimates and measured times ----------------------------------------------------

// Feeds `steps` steps of the kind the choice asks for, each leaving
// `evaluations` for the next activity-driven step, and measures each run of
// one kind as taking nsPerUnit[kind] per unit, from a step of the kind
// `full` says (the kind the choice asked for last); returns the full steps
// made (and counts in `tries` the changes from the full step to the other).
int Drive(TStepChoice& c, bool& full, int steps, double evaluations, const double nsPerUnit[2], double fullUnits,
          double perEval, int* tries = nullptr)
{
    int fullSteps = 0;
    for (int i = 0; i < steps; ++i) {
        const double units = full ? fullUnits : evaluations * perEval;
        fullSteps += full;
        const bool next = c.after(full, evaluations);
        if (tries && full && !next) ++*tries;
        // Each step is a run of its own here: its time is what it costs.
        c.measured(full, int64_t(units * nsPerUnit[full ? 1 : 0]));
        full = next;
    }
    return fullSteps;
}

// The model puts the activity-driven step at `model` of the full step; the
// measured times per unit decide. A kind that costs much the same as the
// other is tried once to measure it and not kept: only a time cheaper by
// the margin keeps a circuit on the kind it tried.
TEST(StepChoice, MeasuredTimesOverruleTheModel)
{
    constexpr double fullUnits = 100000, deviceUnits = 1;
    constexpr double perEval = TStepChoice::evalUnits + deviceUnits;
    struct Case {
        const char* name;
        double model, activityNs, fullNs;
        int minFull, maxFull;   // of the last 500 steps
    };
    const Case cases[] = {
        {"as the model says", 0.6, 1, 1, 0, 0},
        {"evaluations three times dearer", 0.6, 3, 1, 450, 500},
        {"evaluations cheaper than modelled", 0.6, 0.5, 1, 0, 0},
        {"close, as the model says", 0.95, 1, 1, 0, 0},
        {"close, the full step a little cheaper", 0.95, 1.1, 1, 0, 0},
        {"close, the full step cheaper by more than the margin", 0.95, 1.3, 1, 475, 500},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TStepChoice c;
        c.reset(fullUnits, deviceUnits);
        bool full = false;
        const double evaluations = k.model * fullUnits / perEval;
        const double ns[2] = {k.activityNs, k.fullNs};
        EXPECT_GE(Drive(c, full, 500, evaluations, ns, fullUnits, perEval), 1) << "the full step never measured";
        const int fullSteps = Drive(c, full, 500, evaluations, ns, fullUnits, perEval);
        EXPECT_GE(fullSteps, k.minFull);
        EXPECT_LE(fullSteps, k.maxFull);
    }
}

// A circuit that measured its evaluations dear keeps trying them now and
// then, and stays with them once they have become cheap.
TEST(StepChoice, AMeasurementGrownOldIsTriedAgain)
{
    constexpr double fullUnits = 100000, deviceUnits = 1;
    constexpr double perEval = TStepChoice::evalUnits + deviceUnits;
    const double evaluations = 0.5 * fullUnits / perEval;
    TStepChoice c;
    c.reset(fullUnits, deviceUnits);
    bool full = false;
    const double dear[2] = {3, 1}, cheap[2] = {0.5, 1};
    EXPECT_GE(Drive(c, full, 1000, evaluations, dear, fullUnits, perEval), 900);
    Drive(c, full, 2000, evaluations, cheap, fullUnits, perEval);
    EXPECT_EQ(Drive(c, full, 500, evaluations, cheap, fullUnits, perEval), 0);
}

// Where the measured times overrule the model, the kind the model prefers is
// tried again now and then, each time later when a try finds it as dear as
// before: a few tries in 20,000 runs, where a drift that never slowed would
// try it every few hundred runs.
TEST(StepChoice, TriesOfTheDearerKindGrowRare)
{
    constexpr double fullUnits = 100000, deviceUnits = 1;
    constexpr double perEval = TStepChoice::evalUnits + deviceUnits;
    // The model expects the activity-driven step at half the full step's
    // cost; measured, its unit is three times dearer.
    const double evaluations = 0.5 * fullUnits / perEval;
    TStepChoice c;
    c.reset(fullUnits, deviceUnits);
    bool full = false;
    const double dear[2] = {3, 1};
    Drive(c, full, 1000, evaluations, dear, fullUnits, perEval);
    // Each step is a run of its own.
    int firstTries = 0, laterTries = 0;
    Drive(c, full, 5000, evaluations, dear, fullUnits, perEval, &firstTries);
    Drive(c, full, 15000, evaluations, dear, fullUnits, perEval, &laterTries);
    EXPECT_GE(firstTries, 1);
    EXPECT_LE(firstTries + laterTries, 5);
    EXPECT_LE(laterTries, firstTries);
}

// A circuit stepped one step a call holds its quiet steps and takes them in
// together: fed the same evaluations, it changes kind where a choice told of
// every step one by one does (within a step or two: the held steps enter the
// mean as their average), through quiet stretches, stretches just under the
// margin out, bursts over it and rests after them.
TEST(StepChoice, HeldStepsChooseAsStepsTakenOneByOne)
{
    TStepChoice::learns = false;
    constexpr double fullUnits = 5000, deviceUnits = 1;
    const double cap = fullUnits * TStepChoice::outMargin / (TStepChoice::evalUnits + deviceUnits);
    struct Stretch {
        int steps;
        double evaluations;   // as a share of the margin out
    };
    const Stretch stretches[] = {{300, 0.05}, {300, 0.97}, {100, 1.3}, {300, 0.05}, {200, 0.9},
                                 {20, 3.0},   {300, 0.5},  {150, 0.99}, {60, 1.2}, {200, 0.0}};
    TStepChoice told, holding;
    told.reset(fullUnits, deviceUnits);
    holding.reset(fullUnits, deviceUnits);
    bool toldFull = false, heldFull = false;
    std::vector<int> toldChanges, heldChanges;
    int step = 0, heldSteps = 0;
    for (const Stretch& s : stretches) {
        for (int i = 0; i < s.steps; ++i, ++step) {
            // A little noise, so the steps do not all leave the same.
            const double e = std::floor(s.evaluations * cap * (0.98 + 0.02 * (step % 3)));
            const uint64_t left = uint64_t(e);
            const bool t = toldFull ? told.after(true, e) : told.afterActivity(1, e, e);
            bool h;
            if (!heldFull && holding.holds()) {
                h = holding.afterHeld(left);
                ++heldSteps;
            } else {
                holding.settle();
                h = heldFull ? holding.after(true, e) : holding.afterActivity(1, e, e);
            }
            if (t != toldFull) toldChanges.push_back(step);
            if (h != heldFull) heldChanges.push_back(step);
            toldFull = t;
            heldFull = h;
        }
    }
    TStepChoice::learns = true;
    EXPECT_GT(heldSteps, 1000);
    ASSERT_GE(toldChanges.size(), 6u);
    ASSERT_EQ(heldChanges.size(), toldChanges.size());
    for (size_t i = 0; i < toldChanges.size(); ++i) EXPECT_NEAR(heldChanges[i], toldChanges[i], 2) << "change " << i;
}

// No step is held while runs of steps are timed: a circuit whose two
// estimates are close learns from every step's time.
TEST(StepChoice, NoStepIsHeldWhileRunsAreTimed)
{
    constexpr double fullUnits = 100000, deviceUnits = 1;
    constexpr double perEval = TStepChoice::evalUnits + deviceUnits;
    TStepChoice c;
    c.reset(fullUnits, deviceUnits);
    for (int i = 0; i < 100; ++i) c.afterActivity(1, 1, 1);
    EXPECT_FALSE(c.close());
    EXPECT_TRUE(c.holds());
    const double close = 0.8 * fullUnits / perEval;
    for (int i = 0; i < 200; ++i) c.afterActivity(1, close, close);
    EXPECT_TRUE(c.close());
    EXPECT_FALSE(c.holds());
    TStepChoice::learns = false;
    c.afterActivity(1, close, close);
    EXPECT_TRUE(c.holds());
    TStepChoice::learns = true;
}

TEST(StepChoice, ShortRunsSmallCircuitsAndTheSwitchOffAreNotMeasured)
{
    TStepChoice c;
    c.reset(100000, 1);
    EXPECT_TRUE(c.learning());
    c.after(false, 50);
    c.after(false, 50);
    c.measured(false, 1000000);   // 50 evaluations: under minMeasuredUnits, left out
    for (int i = 0; i < 10; ++i) c.after(true, 50);
    c.measured(true, 1);
    EXPECT_EQ(c.ratio(), 1);

    TStepChoice small;
    small.reset(TStepChoice::minLearningUnits / 2, 1);
    EXPECT_FALSE(small.learning());

    TStepChoice::learns = false;
    c.reset(100000, 1);
    EXPECT_FALSE(c.learning());
    for (int i = 0; i < 100; ++i) c.after(true, 5000);
    c.measured(true, 1);
    for (int i = 0; i < 1000; ++i) c.after(false, 5000);
    c.measured(false, 1000000000);
    TStepChoice::learns = true;
    EXPECT_EQ(c.ratio(), 1);
}

} // namespace
