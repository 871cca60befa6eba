// The board's prepared step must give exactly what stepping every device
// through its type's Update gives, also right after any change of wiring.
#include "CircuitTestUtil.h"

#include "circuit/Diode.h"
#include "circuit/FastRandom.h"
#include "circuit/Gates.h"
#include "tests/support/RandomCircuit.h"

#include <gtest/gtest.h>

namespace {

// Builds a random board from kernel types and types stepped only through Update, changes it at
// random, and steps it in a reference way that turns off each kernel, so the board's own step can
// be compared with it.
struct Rig {
    TTestBoard tb;
    TFastRandom rnd;
    // Used by edit case 3, which only swaps a gate for another of these three, so the pin arrays
    // still fit.
    std::vector<std::shared_ptr<TLogic>> gates2;   // kernel types with two inputs
    std::vector<TDraftPtr> others;                 // types that go through Update
    // Each kind is created once with 2 and once with 3 as its first argument; the two-input ones
    // are the same objects as in gates2.
    std::vector<TDraftPtr> kernels;                // every kernel type
    std::unique_ptr<TRandomCircuit> circuit;       // three of four devices of a kernel type

    explicit Rig(int seed)
    {
        // A fixed seed per rig makes each run repeatable; the test prints the seed when a step
        // differs.
        rnd.setSeed(seed);
        for (int k : {TLogic::kindAnd, TLogic::kindOr, TLogic::kindXor}) {
            gates2.push_back(TLogic::Create(2, k, 0));
            kernels.push_back(gates2.back());
            kernels.push_back(TLogic::Create(3, k, 1));
        }
        others = {TLogic::Create(1, TLogic::kindDelay, 1), TAdder::Create(1), TMultiplexer::Create(1, 0),
                  TLogic::Create(0, TLogic::kindConst, 0)};
        std::vector<TDraftPtr> types = kernels;
        types.insert(types.end(), others.begin(), others.end());
        circuit = std::make_unique<TRandomCircuit>(*tb.board, rnd,
                                                   TRandomCircuitShape{.types = types,
                                                                       .favouredOdds = 4,
                                                                       .favoured = kernels.size(),
                                                                       .othersFrom = kernels.size(),
                                                                       .inputOpenInTen = 1,
                                                                       .outputOpenInTen = 1,
                                                                       .invertOneIn = 2});
        circuit->fill(30, 40, 4);
    }
    TWireComplex* maybeNet() { return circuit->net(1); }
    TDevicePtr makeDevice() { return circuit->makeDevice(); }

    TDevice* randomDevice()
    {
        auto& list = tb.board->deviceList;
        // GetIntIn is used here with size - 1 as its upper bound, so the list must not be empty;
        // edit only erases while more than five devices remain.
        return list[size_t(rnd.GetIntIn(0, int(list.size()) - 1))].get();
    }

    void edit()
    {
        TDevice* d = randomDevice();
        // Nine kinds of change, 0 to 8, each of which can leave any plan the board prepared out of
        // date.
        switch (rnd.GetIntIn(0, 8)) {
        case 0:
            // Flips the first input between plain and inverted.
            if (!d->invertedInputs.empty()) d->invertedInputs[0] = 1 - d->invertedInputs[0];
            break;
        case 1:
            if (!d->inputs.empty()) d->inputs[d->inputs.size() - 1] = maybeNet();
            break;
        case 2:
            if (!d->outputs.empty()) d->outputs[0] = maybeNet();
            break;
        case 3: {
            // Another gate kind with the same pins.
            auto* g = dynamic_cast<TLogic*>(d->draft.get());
            // Only a two-input gate is swapped, and the new kind may be the same as the old one.
            if (g && g->inCons == 2) d->draft = gates2[size_t(rnd.GetIntIn(0, 2))];
            break;
        }
        case 4: {
            // Another pin count: the arrays are fitted to it.
            d->draft = kernels[size_t(rnd.GetIntIn(0, int(kernels.size()) - 1))];
            // Kernel types come with two or with three inputs, so the arrays are resized to fit
            // the new type before the next step.
            d->fitPinArrays();
            break;
        }
        case 5: {
            auto& list = tb.board->deviceList;
            // Swaps a random device for a new one; d is not used after this.
            list[size_t(rnd.GetIntIn(0, int(list.size()) - 1))] = makeDevice();
            break;
        }
        case 6:
            // Reversing the list changes the order in which devices are stepped.
            std::reverse(tb.board->deviceList.begin(), tb.board->deviceList.end());
            break;
        case 7:
            d->invertedOutputs = std::vector<int>(d->invertedOutputs.size(), 1);
            break;
        default:
            // Either adds a device or removes the third one, so the list never drops below five.
            if (rnd.GetIntIn(0, 1))
                tb.board->deviceList.push_back(makeDevice());
            else if (tb.board->deviceList.size() > 5)
                tb.board->deviceList.erase(tb.board->deviceList.begin() + 2);
            break;
        }
    }

    // One value per net, in list order, so snapshots can be compared and written back by index.
    std::vector<int> states() const
    {
        std::vector<int> s;
        for (const auto& w : tb.board->wireComplexList) s.push_back(w->GetState);
        return s;
    }

    // One step with every device going through its type's Update.
    void referenceStep()
    {
        std::vector<int> saved;
        // The kernels are saved and then cleared, and after the step they are restored in the same
        // order, so the board's own step still finds them.
        for (const auto& t : kernels) {
            saved.push_back(t->stepKernel);
            t->stepKernel = TDraft::kernelNone;
        }
        // Devices and then diodes write into State; nets then commit State to GetState and clear
        // State, so every device in a step reads the previous step's values.
        for (const auto& d : tb.board->deviceList) d->Update();
        for (const auto& d : tb.board->diodeList) d->Update();
        for (const auto& w : tb.board->wireComplexList) {
            w->GetState = w->State;
            w->State = 0;
        }
        for (size_t i = 0; i < kernels.size(); ++i) kernels[i]->stepKernel = saved[i];
    }
};

TEST(StepPlan, MatchesStepsThroughUpdateAcrossEdits)
{
    for (int seed = 1; seed <= 20; ++seed) {
        Rig rig(seed);
        for (int step = 0; step < 60; ++step) {
            // Edits come every third step, 20 per seed, and each is followed by one step and two
            // steps with no further change.
            if (step % 3 == 0) rig.edit();
            const std::vector<int> before = rig.states();
            rig.referenceStep();
            const std::vector<int> expected = rig.states();
            // Puts back the values read before the reference step; referenceStep left every State
            // at 0, so both steps start from the same place.
            for (size_t i = 0; i < before.size(); ++i) rig.tb.board->wireComplexList[i]->GetState = before[i];
            // updateDevices is compared with the post-commit snapshot, so it must also move State
            // into GetState.
            rig.tb.board->updateDevices();
            ASSERT_EQ(rig.states(), expected) << "seed " << seed << " step " << step;
        }
    }
}

TEST(StepPlan, OpenPinsReadZeroAndOutputsGoNowhere)
{
    TTestBoard tb;
    auto nor = TLogic::Create(2, TLogic::kindOr, 1);
    TDevice* d = tb.place(nor);
    TWireComplex* q = tb.net();
    d->invertedInputs[0] = 1;   // open and inverted: still 0
    TTestBoard::out(d, 0, q);
    tb.step();
    // Both inputs are open and read 0, so this gate gives 1.
    EXPECT_EQ(q->GetState, 1);
    d->outputs[0] = nullptr;
    tb.step();
    // With the output unplugged, nothing drives q, and the clear after the previous step leaves it
    // at 0.
    EXPECT_EQ(q->GetState, 0);
}

TEST(StepPlan, GatesReadOnlyExactZeroAndOne)
{
    // An OR of one input, inverted or not, over read sides 0, 1 and damaged values.
    struct Case {
        int state, inverted, expected;
    } cases[] = {{1, 0, 1}, {0, 0, 0}, {0, 1, 1}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {-1, 1, 0}, {255, 0, 0}};
    for (const auto& c : cases) {
        TTestBoard tb;
        TDevice* d = tb.place(TLogic::Create(1, TLogic::kindOr, 0));
        TWireComplex* a = tb.net();
        TWireComplex* q = tb.net();
        TTestBoard::in(d, 0, a);
        TTestBoard::out(d, 0, q);
        d->invertedInputs[0] = c.inverted;
        a->GetState = c.state;
        tb.board->updateDevices();
        EXPECT_EQ(q->GetState, c.expected) << c.state << " " << c.inverted;
    }
}

} // namespace
