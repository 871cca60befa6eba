// Time to make the IC description of a board of 10,000 gates: the board copy
// through the board body and the flattening of everything the pins reach.
// Gates are wired at random to earlier gates' nets, with some diodes; the
// first nets are the IC's inputs, the last gates' nets its outputs.
#include "circuit/BoardEngine.h"
#include "circuit/FastRandom.h"
#include "circuit/Gates.h"
#include "circuit/ScriptedTypes.h"
#include "tools/ICGeneration.h"

#include <benchmark/benchmark.h>

#include "QuietLog.h"

namespace {

TBoardEnginePtr generate(int gates, int seed, std::vector<TWireComplex*>& ins, std::vector<TWireComplex*>& outs)
{
    TFastRandom rnd;
    rnd.setSeed(seed);
    auto board = TBoardEngine::Create(NoScriptedTypes());
    std::vector<TWireComplex*> nets;
    auto newNet = [&](int x, int y) {
        auto w = TWireComplex::Create();
        w->addWire(x, y, x + 1, y);
        board->wireComplexList.push_back(w);
        nets.push_back(w.get());
        return w.get();
    };
    for (int i = 0; i < 8; ++i) ins.push_back(newNet(-4, 3 * i));
    const int kinds[3] = {TLogic::kindAnd, TLogic::kindOr, TLogic::kindXor};
    std::vector<TDraftPtr> types;
    for (int k : kinds) types.push_back(TLogic::Create(2, k, 0));
    for (int i = 0; i < gates; ++i) {
        const int x = (i % 100) * 4, y = (i / 100) * 4;
        auto d = TDevice::Create(types[size_t(rnd.GetIntIn(0, 2))], x, y);
        for (int p = 0; p < 2; ++p) {
            const int n = int(nets.size());
            TWireComplex* from = nets[size_t(rnd.GetIntIn(std::max(0, n - 200), n - 1))];
            d->inputs[size_t(p)] = from;
            from->outputList.push_back(d.get());
        }
        TWireComplex* out = newNet(x + 2, y + 1);
        d->outputs[0] = out;
        out->Input = d.get();
        board->deviceList.push_back(d);
        if (i % 50 == 0 && i > 0) {
            auto diode = TDiode::Create(x, y + 2, 0, nets[size_t(rnd.GetIntIn(0, int(nets.size()) - 1))], out);
            board->diodeList.push_back(diode);
        }
    }
    for (size_t i = nets.size() - 8; i < nets.size(); ++i) outs.push_back(nets[i]);
    return board;
}

void BM_ICDescription(benchmark::State& state)
{
    TQuietLog quiet;
    std::vector<TWireComplex*> ins, outs;
    auto board = generate(int(state.range(0)), 3, ins, outs);
    size_t devices = 0;
    for (auto _ : state) {
        TICDescription desc;
        desc.circuit()->circuitData = CopyBoardThroughBody(*board);
        FlattenIntoDescription(*board, ins, outs, desc);
        devices = desc.circuit()->deviceID.size();
        benchmark::DoNotOptimize(devices);
        if (desc.circuit()->circuitData) desc.circuit()->circuitData->Destroy();
    }
    state.counters["devices"] = double(devices);
    board->Destroy();
}

} // namespace

BENCHMARK(BM_ICDescription)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
