// Undo history of a board carrying a large user IC: one edit's snapshot (the
// plain body written to a file) and one undo's read of it, for a chain IC of
// 20,000 and of 200,000 inner devices. Arguments: inner devices; random
// characters each inner device carries as its state text; 1 when the IC
// carries the board it was made from (a chain of buffers with their wires, as
// the IC tool keeps it). The IC is registered, as the application registers
// every IC it knows, and one device of it stands on the board with its
// running circuit built.
// Counters: the snapshot's bytes and the most heap memory held at once during
// the operation (above what was held before it).
#include "CountAllocations.h"
#include "QuietLog.h"

#include "../tests/support/ICChain.h"

#include "circuit/BoardEngine.h"
#include "circuit/BoardFile.h"
#include "circuit/Gates.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"

#include "platform/FileSystem.h"

#include <benchmark/benchmark.h>

#include <map>
#include <tuple>
#include <random>
#include <unistd.h>

namespace {

struct TCarryingBoard {
    TBoardEnginePtr board;
    std::string snapshot;
};

// The board a chain IC of n buffers was made from: the buffers in rows, each
// driving the next one's input through a net of two segments.
TBoardEnginePtr chainBoard(int n)
{
    auto buffer = TLogic::Create(1, TLogic::kindDelay, 0);
    draftRegistry[buffer->getID()] = buffer;
    auto b = TBoardEngine::Create(NoScriptedTypes());
    TWireComplex* previous = nullptr;
    for (int i = 0; i < n; ++i) {
        auto d = TDevice::Create(buffer, (i % 300) * 4, (i / 300) * 4, 0);
        auto net = TWireComplex::Create();
        net->addWire(d->xPos + 1, d->yPos, d->xPos + 2, d->yPos);
        net->addWire(d->xPos + 2, d->yPos, d->xPos + 3, d->yPos);
        d->outputs[0] = net.get();
        net->Input = d.get();
        if (previous) {
            d->inputs[0] = previous;
            previous->outputList.push_back(d.get());
        }
        previous = net.get();
        b->deviceList.push_back(d);
        b->wireComplexList.push_back(net);
    }
    return b;
}

// One board per case: a chain IC, registered, placed once.
TCarryingBoard& carryingBoard(int devices, int textBytes, bool carriesBoard)
{
    static std::map<std::tuple<int, int, bool>, TCarryingBoard> made;
    TCarryingBoard& b = made[{devices, textBytes, carriesBoard}];
    if (b.board) return b;
    auto desc = ChainDescription(devices, "$ic" + std::to_string(1700000000000LL + devices + textBytes) +
                                              (carriesBoard ? "1" : "0"));
    if (carriesBoard) desc->circuit()->circuitData = chainBoard(devices);
    desc->updateCycles = 1;
    std::mt19937 rnd{unsigned(devices)};
    for (auto& text : desc->circuit()->deviceStateInfo) {
        text.resize(size_t(textBytes));
        for (char& c : text) c = char('a' + rnd() % 26);
    }
    auto type = TLoadedDraft::Create(desc);
    TDraftTool::registerDraft(type);
    b.board = TBoardEngine::Create(NoScriptedTypes());
    auto dev = TDevice::Create(type, 10, 10, 0);
    type->generateVirtualDraft(dev.get());
    b.board->deviceList.push_back(dev);
    b.snapshot = "/tmp/qv_bench_carried_" + std::to_string(getpid()) + "_" + std::to_string(devices) + "_" +
                 std::to_string(textBytes) + "_" + std::to_string(carriesBoard) + ".tmp";
    return b;
}

void BM_SnapshotWrite(benchmark::State& state)
{
    const TQuietLog quiet;
    TCarryingBoard& b = carryingBoard(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    TPeakBytes meter;
    long peak = 0;
    for (auto _ : state) {
        meter.start();
        if (!b.board->writeToFile(b.snapshot, 0)) state.SkipWithError("write failed");
        peak = std::max(peak, meter.peak());
    }
    state.counters["bytes"] = double(FileSize(b.snapshot));
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
}

void BM_UndoRead(benchmark::State& state)
{
    const TQuietLog quiet;
    TCarryingBoard& b = carryingBoard(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    if (!b.board->writeToFile(b.snapshot, 0)) state.SkipWithError("write failed");
    TPeakBytes meter;
    long peak = 0;
    for (auto _ : state) {
        meter.start();
        auto fresh = TBoardEngine::Create(NoScriptedTypes());
        if (!fresh->readFromFile(b.snapshot) || fresh->deviceList.size() != 1) state.SkipWithError("read failed");
        peak = std::max(peak, meter.peak());
        state.PauseTiming();
        fresh->Destroy();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({20000, 0, 1})->Args({200000, 0, 1})->Args({200000, 125, 0});
}

BENCHMARK(BM_SnapshotWrite)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRead)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& name : ListDir("/tmp"))
        if (name.rfind("qv_bench_carried_" + std::to_string(getpid()) + "_", 0) == 0) DeleteFile("/tmp/" + name);
    return 0;
}
