// Steps per second of generated boards of two-input gates (a random DAG with
// some feedback), in the full step and in the mode the program uses (auto),
// beside a bare loop over plain arrays that does the same reads and writes
// per gate: "x_bare" is the board's time over the bare loop's for as many
// steps, measured in the same run. Also counts heap allocations made by steps.
#include "circuit/BoardEngine.h"
#include "circuit/CircuitStep.h"
#include "circuit/FastRandom.h"
#include "circuit/Gates.h"
#include "circuit/ScriptedTypes.h"

#include <benchmark/benchmark.h>

#include "CountAllocations.h"

#include <ctime>

namespace {

// One generated circuit, as plain arrays; both runners are built from it.
struct Circuit {
    std::vector<int> in0, in1, inv0, inv1, kind, invOut;   // per gate; gate i drives net i
};

Circuit generate(int gates, int seed)
{
    TFastRandom rnd;
    rnd.setSeed(seed);
    Circuit c;
    for (int i = 0; i < gates; ++i) {
        auto pick = [&]() {
            // Mostly earlier gates (a DAG); one input in twenty anywhere (feedback).
            if (i == 0 || rnd.GetIntIn(0, 19) == 0) return rnd.GetIntIn(0, gates - 1);
            return rnd.GetIntIn(std::max(0, i - 1000), i - 1);
        };
        c.in0.push_back(pick());
        c.in1.push_back(pick());
        c.inv0.push_back(rnd.GetIntIn(0, 7) == 0);
        c.inv1.push_back(rnd.GetIntIn(0, 7) == 0);
        static const int kinds[3] = {TLogic::kindAnd, TLogic::kindOr, TLogic::kindXor};
        c.kind.push_back(kinds[rnd.GetIntIn(0, 2)]);
        c.invOut.push_back(rnd.GetIntIn(0, 1));
    }
    return c;
}

TBoardEnginePtr buildBoard(const Circuit& c)
{
    auto board = TBoardEngine::Create(NoScriptedTypes());
    std::shared_ptr<TLogic> types[5];
    for (int k : {TLogic::kindAnd, TLogic::kindOr, TLogic::kindXor}) types[k] = TLogic::Create(2, k, 0);
    const size_t n = c.in0.size();
    for (size_t i = 0; i < n; ++i) board->wireComplexList.push_back(TWireComplex::Create());
    for (size_t i = 0; i < n; ++i) {
        auto d = TDevice::Create(types[c.kind[i]], int(i), 0);
        TWireComplex* a = board->wireComplexList[size_t(c.in0[i])].get();
        TWireComplex* b = board->wireComplexList[size_t(c.in1[i])].get();
        TWireComplex* q = board->wireComplexList[i].get();
        d->inputs[0] = a;
        d->inputs[1] = b;
        a->outputList.push_back(d.get());
        b->outputList.push_back(d.get());
        d->invertedInputs = {c.inv0[i], c.inv1[i]};
        d->outputs[0] = q;
        d->invertedOutputs[0] = c.invOut[i];
        q->Input = d.get();
        board->deviceList.push_back(d);
    }
    return board;
}

// The same reads and writes over plain arrays: two net reads with inversion,
// the gate function, one net write with inversion, then every net's flip.
struct TBareLoop {
    const Circuit& c;
    std::vector<int> get, set;
    explicit TBareLoop(const Circuit& circuit) : c(circuit), get(circuit.in0.size(), 0), set(circuit.in0.size(), 0) {}
    void step()
    {
        const size_t gates = c.in0.size();
        for (size_t i = 0; i < gates; ++i) {
            const int a = get[size_t(c.in0[i])];
            const int b = get[size_t(c.in1[i])];
            const int va = c.inv0[i] ? a == 0 : a == 1;
            const int vb = c.inv1[i] ? b == 0 : b == 1;
            int r;
            switch (c.kind[i]) {
            case TLogic::kindAnd: r = va & vb; break;
            case TLogic::kindOr: r = va | vb; break;
            default: r = va ^ vb; break;
            }
            set[i] = c.invOut[i] ? r == 0 : r == 1;
        }
        for (size_t i = 0; i < gates; ++i) {
            get[i] = set[i];
            set[i] = 0;
        }
        benchmark::ClobberMemory();
    }
};

void BM_BoardStep(benchmark::State& state)
{
    const int gates = int(state.range(0));
    const bool autoMode = state.range(1) != 0;
    const Circuit c = generate(gates, 1);
    auto board = buildBoard(c);
    circuitStepMode = autoMode ? stepAuto : stepFull;
    board->runSteps(1);   // warm up
    const TAllocationMeter allocations;
    const std::clock_t start = std::clock();
    for (auto _ : state) board->runSteps(1);
    const double boardSeconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    allocations.report(state);
    circuitStepMode = stepAuto;
    state.SetLabel(autoMode ? "auto" : "full");
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns_per_gate"] = benchmark::Counter(double(state.iterations()) * gates,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    int high = 0;
    for (const auto& w : board->wireComplexList) high += w->GetState;
    benchmark::DoNotOptimize(high);
    TBareLoop bare(c);
    const std::clock_t bareStart = std::clock();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) bare.step();
    const double bareSeconds = double(std::clock() - bareStart) / CLOCKS_PER_SEC;
    state.counters["x_bare"] = boardSeconds / bareSeconds;
}

void BM_BareLoop(benchmark::State& state)
{
    const int gates = int(state.range(0));
    const Circuit c = generate(gates, 1);
    TBareLoop bare(c);
    for (auto _ : state) bare.step();
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns_per_gate"] = benchmark::Counter(double(state.iterations()) * gates,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_BoardStep)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
