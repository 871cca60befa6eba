// Board lookup speed on boards of 100,000 devices: collecting everything
// connected to a point (a long chain and a densely wired board), the nets at
// a tile, and placing a device.
#include "circuit/BoardEngine.h"
#include "circuit/Gates.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kDevices = 100000;

// A chain: net 0 -> gate 0 -> net 1 -> gate 1 -> ... Only net 0 has a segment.
TBoardEnginePtr makeChain()
{
    auto not1 = TLogic::Create(1, TLogic::kindAnd, 1);
    auto b = TBoardEngine::Create();
    auto first = TWireComplex::Create();
    first->addWire(0, 0, 1, 0);
    b->wireComplexList.push_back(first);
    for (int i = 0; i < kDevices; ++i) {
        auto d = TDevice::Create(not1, 10 + (i % 300) * 4, (i / 300) * 4);
        TWireComplex* in = b->wireComplexList.back().get();
        auto out = TWireComplex::Create();
        d->inputs[0] = in;
        in->outputList.push_back(d.get());
        d->outputs[0] = out.get();
        out->Input = d.get();
        b->deviceList.push_back(d);
        b->wireComplexList.push_back(out);
    }
    return b;
}

// Two-input gates reading random earlier nets, each net with two segments.
TBoardEnginePtr makeDense()
{
    auto and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    auto b = TBoardEngine::Create();
    std::mt19937 rnd(12345);
    for (int i = 0; i < kDevices; ++i) {
        auto d = TDevice::Create(and2, (i % 300) * 4, (i / 300) * 4);
        auto net = TWireComplex::Create();
        net->addWire(d->xPos + 1, d->yPos, d->xPos + 2, d->yPos);
        net->addWire(d->xPos + 2, d->yPos, d->xPos + 2, d->yPos + 1);
        d->outputs[0] = net.get();
        net->Input = d.get();
        for (int p = 0; p < 2 && i > 0; ++p) {
            TWireComplex* src = b->wireComplexList[std::uniform_int_distribution<int>(0, i - 1)(rnd)].get();
            d->inputs[size_t(p)] = src;
            src->outputList.push_back(d.get());
        }
        b->deviceList.push_back(d);
        b->wireComplexList.push_back(net);
    }
    return b;
}

void BM_ConnectedChain(benchmark::State& state)
{
    static TBoardEnginePtr b = makeChain();
    for (auto _ : state) {
        std::vector<TDevicePtr> d;
        std::vector<TWireComplexPtr> w;
        std::vector<TDiodePtr> di;
        b->getAllConnectedThingsAtPos(d, w, di, 0, 0);
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(BM_ConnectedChain)->Unit(benchmark::kMillisecond);

void BM_ConnectedDense(benchmark::State& state)
{
    static TBoardEnginePtr b = makeDense();
    for (auto _ : state) {
        std::vector<TDevicePtr> d;
        std::vector<TWireComplexPtr> w;
        std::vector<TDiodePtr> di;
        b->getAllConnectedThingsAtPos(d, w, di, 1, 0);
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(BM_ConnectedDense)->Unit(benchmark::kMillisecond);

void BM_WiresAt(benchmark::State& state)
{
    static TBoardEnginePtr b = makeDense();
    for (auto _ : state) benchmark::DoNotOptimize(b->getWiresAt(602, 300).size());
}
BENCHMARK(BM_WiresAt)->Unit(benchmark::kMicrosecond);

void BM_AddDevice(benchmark::State& state)
{
    static TBoardEnginePtr b = makeDense();
    auto and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    for (auto _ : state) {
        b->addDevice(and2, 5000, 5000, 0, "");
        state.PauseTiming();
        b->deviceList.pop_back();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddDevice)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
