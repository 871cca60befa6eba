// Board lookup speed on boards of 100,000 devices: collecting everything
// connected to a point (a long chain and a densely wired board), the nets at
// a tile, and placing a device. Also the fit test of move mode for a large
// group dragged across a board of thousands of devices.
#include "circuit/BoardEngine.h"
#include "circuit/Gates.h"
#include "circuit/ScriptedTypes.h"

#include "QuietLog.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kDevices = 100000;

// A chain: net 0 -> gate 0 -> net 1 -> gate 1 -> ... Only net 0 has a segment.
TBoardEnginePtr makeChain()
{
    auto not1 = TLogic::Create(1, TLogic::kindAnd, 1);
    auto b = TBoardEngine::Create(NoScriptedTypes());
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
    auto b = TBoardEngine::Create(NoScriptedTypes());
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

// Delay lines (2 x 2, input at (-1, 0), output at (1, 0)) in rows of 50,
// four tiles apart. The first `group` devices (whole rows) form one chain:
// within a row each output is wired to the next input, and a row's last
// device to the next row's first through the free row below. The other
// devices are wired the same way among themselves, so the group stands apart.
TBoardEnginePtr makeRows(int devices, int group)
{
    auto delay = TLogic::Create(1, TLogic::kindDelay, 0);
    auto b = TBoardEngine::Create(NoScriptedTypes());
    for (int k = 0; k < devices; ++k) b->deviceList.push_back(TDevice::Create(delay, (k % 50) * 4, (k / 50) * 4));
    for (int k = 0; k + 1 < devices; ++k) {
        if (k == group - 1) continue;
        TDevice* from = b->deviceList[size_t(k)].get();
        TDevice* to = b->deviceList[size_t(k + 1)].get();
        auto net = TWireComplex::Create();
        int x = from->xPos + 1, y = from->yPos;
        auto step = [&](int nx, int ny) {
            net->addWire(x, y, nx, ny);
            x = nx;
            y = ny;
        };
        const int ex = to->xPos - 1, ey = to->yPos;
        if (ey != y) {
            step(x + 1, y);
            step(x, y + 1);
            step(x, y + 1);
            while (x > ex) step(x - 1, y);
            while (y < ey) step(x, y + 1);
        }
        while (x < ex) step(x + 1, y);
        from->outputs[0] = net.get();
        net->Input = from;
        to->inputs[0] = net.get();
        net->outputList.push_back(to);
        b->wireComplexList.push_back(net);
    }
    return b;
}

// The group picked up and dragged one tile to the right (it fits there).
TBoardEnginePtr makeDrag(int devices, int group)
{
    TBoardEnginePtr b = makeRows(devices, group);
    b->getAllConnectedThingsAtPos(b->modeMove_currentDevices, b->modeMove_currentWires, b->modeMove_currentDiodes,
                                  0, 0);
    b->modeMove_onMove = 1;
    b->modeMove_movementX = 20;
    b->modeMove_movementY = 0;
    return b;
}

// One frame of a drag: the routing map stands (built on the drag's first frame).
void BM_MoveGroupFits(benchmark::State& state)
{
    TQuietLog quiet;
    TBoardEnginePtr b = makeDrag(int(state.range(0)), int(state.range(1)));
    if (b->modeMove_currentDevices.size() != size_t(state.range(1))) state.SkipWithError("group not picked up");
    for (auto _ : state)
        if (!b->_moveModeBuildable()) state.SkipWithError("group does not fit");
}
BENCHMARK(BM_MoveGroupFits)->Args({2000, 200})->Args({4000, 1000})->Unit(benchmark::kMillisecond);

// The drag's first frame: the routing map is built first.
void BM_MoveGroupFitsFirstFrame(benchmark::State& state)
{
    TQuietLog quiet;
    TBoardEnginePtr b = makeDrag(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        b->entryMap.reset();
        state.ResumeTiming();
        if (!b->_moveModeBuildable()) state.SkipWithError("group does not fit");
    }
}
BENCHMARK(BM_MoveGroupFitsFirstFrame)->Args({2000, 200})->Args({4000, 1000})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
