// Wire routing speed: rebuilding the routing map of a board of 2,000 devices
// with a net at each, a path search across open ground, and a search that
// finds nothing and runs to its pass limit.
#include "circuit/BoardEngine.h"
#include "circuit/Gates.h"
#include "circuit/Routing.h"
#include "circuit/ScriptedTypes.h"

#include "QuietLog.h"

#include <benchmark/benchmark.h>

namespace {

// Devices in a grid, each output on a net of three unit steps.
TBoardEnginePtr makeBoard(int devices)
{
    auto and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    auto b = TBoardEngine::Create(NoScriptedTypes());
    for (int i = 0; i < devices; ++i) {
        auto d = TDevice::Create(and2, (i % 50) * 6, (i / 50) * 6, 0);
        auto net = TWireComplex::Create();
        for (int k = 0; k < 3; ++k) net->addWire(d->xPos + 2 + k, d->yPos, d->xPos + 3 + k, d->yPos);
        b->deviceList.push_back(d);
        b->wireComplexList.push_back(net);
    }
    return b;
}

void BM_RebuildEntryMap(benchmark::State& state)
{
    TQuietLog quiet;
    auto b = makeBoard(int(state.range(0)));
    for (auto _ : state) {
        b->_regernateEntryMap();
        benchmark::DoNotOptimize(b->entryMap.get());
        quiet.log.debugData.clear();
    }
}
BENCHMARK(BM_RebuildEntryMap)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SearchAcrossTheBoard(benchmark::State& state)
{
    TQuietLog quiet;
    auto b = makeBoard(2000);
    b->_regernateEntryMap();
    std::vector<int> xs, ys;
    for (auto _ : state) {
        // Between two free tiles of the device grid, 60 tiles apart.
        bool found = RouteSearch(*b->entryMap, 1, 3, 61, 9, xs, ys);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchAcrossTheBoard)->Unit(benchmark::kMillisecond);

void BM_SearchWithoutAWay(benchmark::State& state)
{
    TQuietLog quiet;
    // The end is the interior of a device: never entered, the search runs
    // out of passes.
    auto b = makeBoard(1);
    b->_regernateEntryMap();
    std::vector<int> xs, ys;
    for (auto _ : state) {
        bool found = RouteSearch(*b->entryMap, 40, 0, 0, 0, xs, ys);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchWithoutAWay)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
