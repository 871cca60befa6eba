// Board file speed: writing and reading a board of 100,000 devices, as a
// plain body in memory and as a compressed file on disk.
#include "circuit/BoardEngine.h"
#include "circuit/BoardFile.h"
#include "circuit/Gates.h"
#include "circuit/Packing.h"
#include "circuit/ScriptedTypes.h"

#include "platform/FileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

// 100,000 devices laid out 300 to a row at a pitch of 4 tiles, which gives 334 rows (rows 0 to
// 333).
constexpr int kDevices = 100000;

// Two-input gates in a random DAG: each drives its own net of two segments,
// and reads two nets driven by earlier gates (or fed by nothing).
TBoardEnginePtr makeBoard()
{
    auto and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    // The gate type is entered in draftRegistry under its own ID before any device is created from
    // it.
    draftRegistry[and2->getID()] = and2;
    auto b = TBoardEngine::Create(NoScriptedTypes());
    // A fixed seed gives the same random wiring on every run, so body sizes and timings can be
    // compared between runs.
    std::mt19937 rnd(12345);
    for (int i = 0; i < kDevices; ++i) {
        // Device i sits at column i % 300 and row i / 300, both times 4, and takes orientation i %
        // 4; for example, i = 301 lands at (4, 4) with orientation 1.
        auto d = TDevice::Create(and2, (i % 300) * 4, (i / 300) * 4, i % 4);
        // Every third device inverts its first input, so the body holds both inverted and plain
        // inputs.
        d->invertedInputs[0] = i % 3 == 0;
        auto net = TWireComplex::Create();
        net->addWire(d->xPos + 1, d->yPos, d->xPos + 2, d->yPos);
        net->addWire(d->xPos + 2, d->yPos, d->xPos + 2, d->yPos + 1);
        // Nets start in alternating states, so both state values are written.
        net->GetState = i & 1;
        d->outputs[0] = net.get();
        net->Input = d.get();
        // Device 0 has no earlier net to read, so its inputs stay unset. Sources are drawn only
        // from 0 to i - 1, so the graph has no cycles, and both inputs may draw the same net.
        for (int p = 0; p < 2 && i > 0; ++p) {
            // At this point wireComplexList holds exactly i nets, one for each earlier device.
            TWireComplex* src = b->wireComplexList[std::uniform_int_distribution<int>(0, i - 1)(rnd)].get();
            d->inputs[size_t(p)] = src;
            src->outputList.push_back(d.get());
        }
        // Device and net are appended only after the input loop, so the draw above can never pick
        // the device's own net.
        b->deviceList.push_back(d);
        b->wireComplexList.push_back(net);
    }
    return b;
}

TBoardEngine& board()
{
    // The board is built on first use and then shared by every benchmark.
    static TBoardEnginePtr b = makeBoard();
    return *b;
}

const TBank& body()
{
    // The body is serialised once, and the write benchmark's byte counter and the read, pack and
    // unpack benchmarks all reuse it.
    static TBank bank = [] {
        TBankStream s;
        WriteBoardBody(board(), s);
        return s.Bank();
    }();
    return bank;
}

std::string tmpFile()
{
    // The process ID in the name keeps runs started at the same time from sharing one file.
    static std::string p = "/tmp/qv_bench_board_" + std::to_string(getpid()) + ".qvx2";
    return p;
}

void BM_WriteBody(benchmark::State& state)
{
    for (auto _ : state) {
        TBankStream s;
        board().WriteToStream(s);
        benchmark::DoNotOptimize(s.Bank().data());
    }
    // The size is taken from the cached body, because the stream inside the loop is gone by now.
    state.counters["bytes"] = double(body().size());
}

void BM_ReadBody(benchmark::State& state)
{
    for (auto _ : state) {
        auto b = TBoardEngine::Create(NoScriptedTypes());
        // Each iteration reads from a fresh stream over the same cached body.
        TBankStream s(body());
        if (!b->ReadFromStream(s)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(b->deviceList.size());
        // The board's teardown is kept out of the timed region.
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}

void BM_PackBody(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(PackBank(body()));
}

void BM_UnpackBody(benchmark::State& state)
{
    // The body is packed once, outside the loop, so only unpacking is timed.
    TBank packed = *PackBank(body());
    for (auto _ : state) benchmark::DoNotOptimize(UnpackBank(packed));
}

void BM_WriteFileCompressed(benchmark::State& state)
{
    // Each iteration overwrites the same file.
    for (auto _ : state)
        if (!board().writeToFile(tmpFile(), 1)) state.SkipWithError("write failed");
    // Reports the size of the last file written.
    state.counters["file_bytes"] = double(FileSize(tmpFile()));
}

void BM_ReadFileCompressed(benchmark::State& state)
{
    // The file is written once before timing, so the loop measures only reading.
    board().writeToFile(tmpFile(), 1);
    for (auto _ : state) {
        auto b = TBoardEngine::Create(NoScriptedTypes());
        if (!b->readFromFile(tmpFile())) state.SkipWithError("read failed");
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    // The temporary file is removed once the loop ends.
    DeleteFile(tmpFile());
}

BENCHMARK(BM_WriteBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFileCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileCompressed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Build the board and its body before anything is timed.
    body();
    // Initialize takes the benchmark library's own flags from argc and argv before the runs start.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
