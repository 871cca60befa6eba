// Steps per second of a board of user ICs: each IC holds a generated circuit
// of gates (a random DAG with some feedback), a few inverters and diodes, and
// runs one inner cycle per board step; in the full step and in the mode the
// program uses (auto), inside the ICs as on the board. Also counts heap
// allocations made by steps.
#include "circuit/BoardEngine.h"
#include "circuit/CircuitStep.h"
#include "circuit/FastRandom.h"
#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"

#include <benchmark/benchmark.h>

#include "CountAllocations.h"
#include "QuietLog.h"

namespace {

// Inner device i drives inner net i; the IC's two input pins are the last
// two nets (driven by nothing inside), its output pin is net 0.
std::shared_ptr<TICDescription> generate(int gates, int seed)
{
    TFastRandom rnd;
    rnd.setSeed(seed);
    auto d = TICDescription::Create();
    d->id = "$ic4242";
    d->Name = d->cap = "bench";
    const int nets = gates + 2;
    d->circuit()->wireBelongs.resize(size_t(nets));
    d->circuit()->wireState.assign(size_t(nets), 0);
    for (int i = 0; i < gates; ++i) {
        auto pick = [&]() {
            if (i == 0 || rnd.GetIntIn(0, 19) == 0) return rnd.GetIntIn(0, nets - 1);
            return rnd.GetIntIn(std::max(0, i - 1000), i - 1);
        };
        const bool inverter = rnd.GetIntIn(0, 9) == 0;
        if (inverter) {
            d->circuit()->deviceID.push_back("$logic2|1");
            d->circuit()->invertedInputs.push_back({0});
            d->circuit()->wireBelongs[size_t(pick())].push_back({0, 0, i});
        } else {
            static const int kinds[3] = {TLogic::kindAnd, TLogic::kindOr, TLogic::kindXor};
            d->circuit()->deviceID.push_back("$logic" + std::to_string(kinds[rnd.GetIntIn(0, 2)]) + "|2");
            d->circuit()->invertedInputs.push_back({rnd.GetIntIn(0, 7) == 0, rnd.GetIntIn(0, 7) == 0});
            d->circuit()->wireBelongs[size_t(pick())].push_back({0, 0, i});
            d->circuit()->wireBelongs[size_t(pick())].push_back({0, 1, i});
        }
        d->circuit()->invertedOutputs.push_back({inverter ? 1 : rnd.GetIntIn(0, 1)});
        d->circuit()->wireBelongs[size_t(i)].push_back({1, 0, i});
        d->circuit()->deviceData.push_back(0);
        d->circuit()->deviceCreationInfo.push_back("");
        d->circuit()->deviceStateInfo.push_back("");
    }
    for (int i = 0; i < gates / 100; ++i)
        d->circuit()->diodeBelongs.push_back({rnd.GetIntIn(0, gates - 1), rnd.GetIntIn(0, gates - 1)});
    d->inputWires = {gates, gates + 1};
    d->input_cap = {"", ""};
    d->input_xpos = {-1, -1};
    d->input_ypos = {0, 1};
    d->outputWires = {0};
    d->output_cap = {""};
    d->output_xpos = {1};
    d->output_ypos = {0};
    d->width = 2;
    d->Height = 3;
    d->updateCycles = 1;
    return d;
}

// `copies` ICs of `gates` inner gates each, side by side on one board.
void BM_ICStep(benchmark::State& state)
{
    TQuietLog quiet;
    const int gates = int(state.range(0));
    const int copies = int(state.range(1));
    auto type = TLoadedDraft::Create(generate(gates, 1));
    auto board = TBoardEngine::Create(NoScriptedTypes());
    for (int i = 0; i < copies; ++i) {
        auto q = TWireComplex::Create();
        auto d = TDevice::Create(type, 4 * i, 0);
        d->outputs[0] = q.get();
        q->Input = d.get();
        board->wireComplexList.push_back(q);
        board->deviceList.push_back(d);
    }
    const bool autoMode = state.range(2) != 0;
    circuitStepMode = autoMode ? stepAuto : stepFull;
    board->runSteps(1);   // builds every inner circuit
    const TAllocationMeter allocations;
    for (auto _ : state) board->runSteps(1);
    allocations.report(state);
    circuitStepMode = stepAuto;
    state.SetLabel(autoMode ? "auto" : "full");
    state.counters["ns_per_gate"] = benchmark::Counter(double(state.iterations()) * gates * copies,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    int high = 0;
    for (const auto& w : board->wireComplexList) high += w->GetState;
    benchmark::DoNotOptimize(high);
    board->Destroy();
}

} // namespace

BENCHMARK(BM_ICStep)
    ->ArgsProduct({{1000}, {1, 50}, {0, 1}})
    ->ArgsProduct({{10000}, {20}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
