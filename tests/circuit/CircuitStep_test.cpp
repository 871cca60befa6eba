// A circuit stepped on a board and the same circuit stepped as the inner
// circuit of a user IC must go through the same states: after every step every
// net, data word and state text of the board equals its inner counterpart.
#include "circuit/BoardEngine.h"
#include "circuit/CircuitStep.h"
#include "circuit/Diode.h"
#include "circuit/FastRandom.h"
#include "circuit/FlipFlops.h"
#include "circuit/Gates.h"
#include "circuit/LoadedDraft.h"

#include "CircuitTestUtil.h"
#include "FileTestSupport.h"
#include "tests/support/RandomCircuit.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class CircuitStepTest : public ::testing::Test {
protected:
    TRegistryGuard guard;
    std::shared_ptr<TLogic> and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    std::shared_ptr<TLogic> nand2 = TLogic::Create(2, TLogic::kindAnd, 1);
    std::shared_ptr<TLogic> nor3 = TLogic::Create(3, TLogic::kindOr, 1);
    std::shared_ptr<TLogic> xor2 = TLogic::Create(2, TLogic::kindXor, 0);
    std::shared_ptr<TLogic> inverter = TLogic::Create(1, TLogic::kindDelay, 1);
    std::shared_ptr<TLogic> delay3 = TLogic::Create(3, TLogic::kindDelay, 0);
    std::shared_ptr<TRam> toggle = TRam::Create(TRam::kindT, 0);
    std::shared_ptr<TRam> edgeD = TRam::Create(TRam::kindEdgeD, 0);
    std::shared_ptr<TCounter> counter2 = TCounter::Create(2);
    std::shared_ptr<TAdder> fullAdder = TAdder::Create(1);
    std::vector<TDraftPtr> types{and2, nand2, nor3, xor2, inverter, delay3, toggle, edgeD, counter2, fullAdder};

    void SetUp() override
    {
        for (const TDraftPtr& t : types) draftRegistry[t->getID()] = t;
    }

    // Steps `board` and, `cycles` board steps per outer step, an IC made from
    // it (its pins: `ins` and `outs`) for `steps` outer steps, feeding both
    // the same input values, and compares everything after every outer step.
    // Returns how many different sets of net values the board went through.
    size_t compare(TTestBoard& board, const std::vector<TWireComplex*>& ins, const std::vector<TWireComplex*>& outs,
                 int cycles, int steps, int seed)
    {
        auto desc = flatten(*board.board, ins, outs, "$ic" + std::to_string(700 + seed));
        desc->updateCycles = cycles;
        auto ic = TLoadedDraft::Create(desc);
        TTestBoard outer;
        TDevice* dev = outer.place(ic);
        std::vector<TWireComplex*> outerIns, outerOuts;
        for (size_t i = 0; i < ins.size(); ++i) {
            outerIns.push_back(outer.net());
            TTestBoard::in(dev, int(i), outerIns.back());
        }
        for (size_t i = 0; i < outs.size(); ++i) {
            outerOuts.push_back(outer.net());
            TTestBoard::out(dev, int(i), outerOuts.back());
        }

        TFastRandom rnd;
        rnd.setSeed(seed);
        const auto& nets = board.board->wireComplexList;
        const auto& devices = board.board->deviceList;
        std::set<std::vector<int>> seen;
        for (int s = 0; s < steps; ++s) {
            std::vector<int> values;
            for (size_t i = 0; i < ins.size(); ++i) values.push_back(rnd.GetIntIn(0, 1));
            for (int c = 0; c < cycles; ++c) {
                for (size_t i = 0; i < ins.size(); ++i) ins[i]->GetState = values[i];
                board.step();
            }
            for (size_t i = 0; i < ins.size(); ++i) outerIns[i]->GetState = values[i];
            outer.step();

            const TVDraft* v = TLoadedDraft::virtualDraftOf(dev);
            if (!v) {
                ADD_FAILURE() << "no inner circuit";
                return 0;
            }
            std::vector<int> states, inner;
            for (const auto& w : nets) states.push_back(w->GetState);
            for (const auto& w : v->vWires) inner.push_back(w->GetState);
            if (inner != states) {
                ADD_FAILURE() << "nets differ after step " << s << " (seed " << seed << ")";
                return 0;
            }
            seen.insert(states);
            bool same = v->vDevices.size() == devices.size();
            for (size_t k = 0; same && k < devices.size(); ++k)
                same = v->vDevices[k]->device->data == devices[k]->data &&
                       v->vDevices[k]->device->stateInfo == devices[k]->stateInfo;
            for (size_t i = 0; same && i < outs.size(); ++i) same = outerOuts[i]->GetState == outs[i]->GetState;
            if (!same) {
                ADD_FAILURE() << "device state or IC output differs after step " << s << " (seed " << seed << ")";
                return 0;
            }
        }
        return seen.size();
    }
};

TEST_F(CircuitStepTest, GatesFlipFlopsCounterDiodesAndInversionsStepAlikeOnABoardAndInAnIC)
{
    for (int cycles : {1, 3}) {
        TTestBoard tb;
        TWireComplex* a = tb.net();
        TWireComplex* b = tb.net();
        TWireComplex* sum = tb.net();
        TWireComplex* nand = tb.net();
        TWireComplex* nor = tb.net();
        TWireComplex* osc = tb.net();
        TWireComplex* late = tb.net();
        TWireComplex* q = tb.net();
        TWireComplex* d1 = tb.net();
        TWireComplex* d0 = tb.net();
        TWireComplex* c0 = tb.net();
        TWireComplex* c1 = tb.net();

        TDevice* x = tb.place(xor2);
        TTestBoard::in(x, 0, a);
        TTestBoard::in(x, 1, b);
        TTestBoard::out(x, 0, sum);
        TDevice* n = tb.place(nand2);
        TTestBoard::in(n, 0, a);
        TTestBoard::in(n, 1, sum);
        n->invertedInputs[1] = 1;
        TTestBoard::out(n, 0, nand);
        TDevice* o = tb.place(nor3);
        TTestBoard::in(o, 0, b);
        TTestBoard::in(o, 1, nand);
        o->invertedInputs[0] = 1;   // third input open
        TTestBoard::out(o, 0, nor);
        TDevice* ring = tb.place(inverter);   // feeds itself: toggles every step
        TTestBoard::in(ring, 0, osc);
        TTestBoard::out(ring, 0, osc);
        TDevice* dl = tb.place(delay3);
        TTestBoard::in(dl, 0, osc);
        TTestBoard::out(dl, 0, late);
        TDevice* t = tb.place(toggle);
        TTestBoard::in(t, 0, nor);
        TTestBoard::out(t, 0, q);
        TDevice* e = tb.place(edgeD);
        TTestBoard::in(e, 0, nand);
        TTestBoard::in(e, 1, late);
        TTestBoard::out(e, 0, d1);
        TTestBoard::out(e, 1, d0);
        e->invertedOutputs[1] = 1;
        TDevice* cnt = tb.place(counter2);
        TTestBoard::in(cnt, 0, q);     // "+"
        TTestBoard::in(cnt, 3, d0);    // "R"
        cnt->invertedInputs[3] = 1;
        TTestBoard::out(cnt, 0, c0);
        TTestBoard::out(cnt, 1, c1);
        // Wired ORs: the oscillator into the NAND's net, the counter's low bit into b.
        tb.board->diodeList.push_back(TDiode::Create(0, 0, 0, osc, nand));
        tb.board->diodeList.push_back(TDiode::Create(0, 0, 0, c0, b));

        EXPECT_GT(compare(tb, {a, b}, {nor, c1}, cycles, 80, cycles), 10u) << cycles;
    }
}

namespace {

// Drives 0 on its output, or keeps its output (as a script skipped for the
// frame's budget does) while `keep` is set.
class TKeepingType : public TFeatureDraft {
public:
    bool keep = false;
    static std::shared_ptr<TKeepingType> Create()
    {
        auto t = std::make_shared<TKeepingType>();
        t->width = 2;
        t->Height = 2;
        t->_AddConOutput(0, "", SIDE_RIGHT);
        return t;
    }
    int Update(std::span<const int>, std::span<int> out, TDevice*) override
    {
        if (!keep) out[0] = 0;
        return 1;
    }
    int clickAble() override { return 0; }
    std::string GetName() override { return "keeping"; }
    std::string getID() override { return "$keeping"; }
};

} // namespace

// A device that keeps its output keeps what its pin drove in the step
// before, not the value of its net: a diode fed by a one-step pulse lifts the
// net for one step, and the net falls again while the device keeps its 0.
// So on a board and inside an IC, by the step's definition and in every
// step mode.
// A net set from outside to a value other than 0 and 1 reads as no value
// (0, inverted or not) in every mode, also for gates the full step would
// otherwise compute on its own arrays.
TEST_F(CircuitStepTest, AnInputNetSetToNoValueReadsAsNoValueInEveryMode)
{
    for (int mode : {stepAuto, stepActivity, stepFull}) {
        TTestBoard tb;
        TWireComplex* in = tb.net();
        TWireComplex* q = tb.net();
        TWireComplex* nq = tb.net();
        TWireComplex* both = tb.net();
        TDevice* inv = tb.place(inverter);
        TTestBoard::in(inv, 0, in);
        TTestBoard::out(inv, 0, q);
        TDevice* invInv = tb.place(inverter);
        invInv->invertedInputs[0] = 1;
        TTestBoard::in(invInv, 0, in);
        TTestBoard::out(invInv, 0, nq);
        TDevice* nand = tb.place(nand2);
        TTestBoard::in(nand, 0, in);
        TTestBoard::in(nand, 1, q);
        TTestBoard::out(nand, 0, both);
        TCircuitStep<TWireComplex, TDevice> plan;
        for (const auto& d : tb.board->deviceList) TTestBoard::addTo(plan, d.get());
        const std::vector<TWireComplex*> nets{in, q, nq, both};
        plan.finish(nets, {});
        const std::vector<TWireComplex*> inputs{in};
        plan.setInputNets(inputs);
        circuitStepMode = mode;
        // Steps at 1 first, so that the arrays are what the steps run on.
        for (int i = 0; i < 6; ++i) {
            plan.setInput(0, i < 3 ? 1 : 2);
            plan.step(1);
        }
        circuitStepMode = stepAuto;
        EXPECT_EQ(q->GetState, 1) << "mode " << mode;
        EXPECT_EQ(nq->GetState, 1) << "mode " << mode;
        EXPECT_EQ(both->GetState, 1) << "mode " << mode;
        plan.clear();
    }
}

TEST_F(CircuitStepTest, AKeptOutputIsWhatThePinDroveWhateverElseFeedsItsNet)
{
    auto keeping = TKeepingType::Create();
    draftRegistry[keeping->getID()] = keeping;
    // The pulse: a source at 1 ANDed with its own inversion one step late is
    // 1 in the step after the second only.
    auto pulse = [this](TTestBoard& tb) {
        TDevice* s = tb.place(TTestSource::Create(1));
        s->data = 1;
        TWireComplex* a = tb.net();
        TWireComplex* na = tb.net();
        TWireComplex* p = tb.net();
        TTestBoard::out(s, 0, a);
        TDevice* inv = tb.place(inverter);
        TTestBoard::in(inv, 0, a);
        TTestBoard::out(inv, 0, na);
        TDevice* g = tb.place(and2);
        TTestBoard::in(g, 0, a);
        TTestBoard::in(g, 1, na);
        TTestBoard::out(g, 0, p);
        return p;
    };
    // The keeping device's net q, fed by a diode from `from`.
    auto kept = [&keeping](TTestBoard& tb, TWireComplex* from) {
        TWireComplex* q = tb.net();
        TTestBoard::out(tb.place(keeping), 0, q);
        tb.board->diodeList.push_back(TDiode::Create(0, 0, 0, from, q));
        return q;
    };
    TTestBoard inner;
    TWireComplex* innerIn = inner.net();
    TWireComplex* innerQ = kept(inner, innerIn);
    auto ic = TLoadedDraft::Create(flatten(*inner.board, {innerIn}, {innerQ}, "$ickeeping"));
    draftRegistry[ic->getID()] = ic;

    // The pulse into a keeping device on the board and into the IC's.
    auto build = [&](TTestBoard& tb) {
        TWireComplex* p = pulse(tb);
        TWireComplex* q = kept(tb, p);
        TDevice* d = tb.place(ic);
        TTestBoard::in(d, 0, p);
        TWireComplex* o = tb.net();
        TTestBoard::out(d, 0, o);
        return std::pair{q, o};
    };
    for (int mode : {stepAuto, stepActivity, stepFull}) {
        TTestBoard stepped, defined;
        const auto [q, o] = build(stepped);
        const auto [dq, dout] = build(defined);
        std::vector<int> seenQ, seenO;
        for (int i = 0; i < 8; ++i) {
            keeping->keep = i >= 3;   // the device drove 0 in the first three steps
            circuitStepMode = mode;
            stepped.board->runSteps(1);
            circuitStepMode = stepFull;
            TTestBoard::stepByDefinition(*defined.board);
            seenQ.push_back(q->GetState);
            seenO.push_back(o->GetState);
            EXPECT_EQ(q->GetState, dq->GetState) << "mode " << mode << " step " << i;
            EXPECT_EQ(o->GetState, dout->GetState) << "mode " << mode << " step " << i;
        }
        circuitStepMode = stepAuto;
        EXPECT_EQ(seenQ, (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0})) << mode;
        // The IC's inner step reads its input in the same step: the same.
        EXPECT_EQ(seenO, seenQ) << mode;
        keeping->keep = false;
    }
}

TEST_F(CircuitStepTest, RandomCircuitsStepAlikeOnABoardAndInAnIC)
{
    size_t seen = 0;
    for (int seed = 1; seed <= 12; ++seed) {
        TFastRandom rnd;
        rnd.setSeed(seed);
        TTestBoard tb;
        TRandomCircuit(*tb.board, rnd, {.types = types, .inputOpenInTen = 1, .outputOpenInTen = 2, .invertOneIn = 4})
            .fill(24, 30, 5);
        auto& nets = tb.board->wireComplexList;
        seen += compare(tb, {nets[0].get(), nets[1].get(), nets[2].get()}, {nets[3].get(), nets[4].get()},
                        seed % 2 ? 1 : 2, 60, seed);
    }
    // The circuits went through many states, not one dead state each.
    EXPECT_GT(seen, 12u * 8u);
}

} // namespace
