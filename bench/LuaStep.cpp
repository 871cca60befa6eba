// Steps of a board of 1,000 devices of a scripted two-input gate: the cost of
// calling a script's update per device and step (one Lua call each), for a
// script of the user's own and for one carried by a board (restricted, its
// calls counted against the frame's budget; one frame per step here), in the
// full step and in the mode the program uses (auto; scripted types are
// evaluated in every step, so both should cost the same).
#include "circuit/BoardEngine.h"
#include "circuit/CircuitStep.h"
#include "circuit/Device.h"
#include "script/LuaDraft.h"

#include <benchmark/benchmark.h>

#include "CountAllocations.h"

namespace {

const char* kGate = R"(
function init()
  setID("$benchxor") setMenuName("XOR") setSize(2, 3)
  addInputLeft("a", 0, 0) addInputLeft("b", 1, 0) addOutputRight("q", 0, 0)
end
function update(a, b) return a ~= b end
)";

// Device i reads the nets of devices i - 1 and i - 2 (a chain with feedback at
// the start) and drives net i.
TBoardEnginePtr buildBoard(const TDraftPtr& type, int devices)
{
    auto board = TBoardEngine::Create(LuaScriptedTypes());
    for (int i = 0; i < devices; ++i) board->wireComplexList.push_back(TWireComplex::Create());
    for (int i = 0; i < devices; ++i) {
        auto d = TDevice::Create(type, i * 4, 0);
        TWireComplex* a = board->wireComplexList[size_t((i + devices - 1) % devices)].get();
        TWireComplex* b = board->wireComplexList[size_t((i + devices - 2) % devices)].get();
        TWireComplex* q = board->wireComplexList[size_t(i)].get();
        d->inputs[0] = a;
        d->inputs[1] = b;
        a->outputList.push_back(d.get());
        b->outputList.push_back(d.get());
        d->invertedInputs = {i == 0 ? 1 : 0, 0};
        d->outputs[0] = q;
        q->Input = d.get();
        board->deviceList.push_back(d);
    }
    return board;
}

void stepGates(benchmark::State& state, int rights)
{
    const int devices = int(state.range(0));
    auto type = TLuaDraft::Create(kGate, rights);
    if (!type) {
        state.SkipWithError("the script did not load");
        return;
    }
    auto board = buildBoard(type, devices);
    const bool autoMode = state.range(1) != 0;
    circuitStepMode = autoMode ? stepAuto : stepFull;
    StartScriptFrame();
    board->runSteps(1);   // warm up
    const TAllocationMeter allocations;
    for (auto _ : state) {
        StartScriptFrame();
        board->runSteps(1);
    }
    allocations.report(state);
    circuitStepMode = stepAuto;
    state.SetLabel(autoMode ? "auto" : "full");
    state.counters["ns_per_device"] = benchmark::Counter(double(state.iterations()) * devices,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ScriptedGateStep(benchmark::State& state) { stepGates(state, TLuaDraft::rightsFull); }
void BM_CarriedScriptedGateStep(benchmark::State& state) { stepGates(state, TLuaDraft::rightsRestricted); }

} // namespace

BENCHMARK(BM_ScriptedGateStep)->Args({1000, 0})->Args({1000, 1});
BENCHMARK(BM_CarriedScriptedGateStep)->Args({1000, 0})->Args({1000, 1});

BENCHMARK_MAIN();
