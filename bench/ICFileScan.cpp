// Reading a large IC file: the whole read against the summary read in pieces
// (the longest piece is what one frame of the folder scan costs at most),
// and the circuit read afterwards. The file is a chain of buffers whose
// device texts carry random characters, so that it packs about as badly as
// a real large IC.
//
// Also writes such a file for trying the program by hand:
//   bench_ICFileScan --write-chain-ic <path> <devices> <text bytes per device>
#include "circuit/Device.h"
#include "circuit/ICFileScan.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "tests/support/ICChain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <string>

#include "QuietLog.h"

namespace {

std::shared_ptr<TICDescription> noisyChain(int devices, int textBytes)
{
    auto d = ChainDescription(devices, "$ic1765432100000");
    d->updateCycles = 1;   // 200,000 inner steps per step: within the limit, so the program places it
    std::mt19937 rnd(7);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (auto& text : d->circuit()->deviceStateInfo) {
        text.resize(size_t(textBytes));
        for (char& c : text) c = letters[rnd() % (sizeof letters - 1)];
    }
    return d;
}

const std::string& benchFile(int devices, int textBytes)
{
    static std::string path;
    static int made = -1;
    if (made != devices * 1000 + textBytes) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_bench_chain.ic";
        noisyChain(devices, textBytes)->SaveToFile(path);
        made = devices * 1000 + textBytes;
    }
    return path;
}

// The file's summary, read whole (as the start's scan reads it).
std::shared_ptr<TICDescription> summaryOf(const std::string& path)
{
    TICFileScan scan(path);
    while (!scan.readFor(1000)) {
    }
    return scan.take();
}

void BM_WholeRead(benchmark::State& state)
{
    TQuietLog quiet;
    const std::string& path = benchFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        TICDescription d;
        benchmark::DoNotOptimize(d.readFromFile(path, NoScriptedTypes()));
    }
    state.counters["file_MB"] = double(FileSize(path)) / 1e6;
}

// Reads the scan to its end, one piece a call; longest: the longest call so far.
// Calls piece (one piece of work; true once the work is done) until the
// work is done, keeping the longest call in longest.
void byPieces(const std::function<bool()>& piece, int64_t& longest)
{
    for (;;) {
        const int64_t t0 = MilliSecs();
        const bool done = piece();
        longest = std::max(longest, MilliSecs() - t0);
        if (done) return;
    }
}

void readByPieces(TICFileScan& scan, int64_t& longest)
{
    byPieces([&] { return scan.readFor(0); }, longest);
}

void BM_SummaryInPieces(benchmark::State& state)
{
    TQuietLog quiet;
    const std::string& path = benchFile(int(state.range(0)), int(state.range(1)));
    int64_t longest = 0;
    int pieces = 0;
    for (auto _ : state) {
        TICFileScan scan(path);
        readByPieces(scan, longest);
        pieces = scan.pieces();
        benchmark::DoNotOptimize(scan.take());
    }
    state.counters["pieces"] = pieces;
    state.counters["longest_piece_ms"] = double(longest);
}

void BM_CircuitAfterSummary(benchmark::State& state)
{
    TQuietLog quiet;
    const std::string& path = benchFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto d = summaryOf(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(d->circuit());
    }
}

// The circuit read in pieces as placing an IC reads it, one piece a call:
// the longest call is what one frame of the read costs at most.
void BM_CircuitInPieces(benchmark::State& state)
{
    TQuietLog quiet;
    const std::string& path = benchFile(int(state.range(0)), int(state.range(1)));
    int64_t longest = 0;
    int pieces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = summaryOf(path);
        state.ResumeTiming();
        TICFileScan scan(path, TICFileScan::TWhat::circuit);
        readByPieces(scan, longest);
        pieces = scan.pieces();
        auto whole = scan.take();
        benchmark::DoNotOptimize(d->takeCircuitOf(*whole));
    }
    state.counters["pieces"] = pieces;
    state.counters["longest_piece_ms"] = double(longest);
}

// The heap one inner device costs, apart from its texts: in the description
// once its circuit is read, and in the running circuit of one placed IC.
void BM_MemoryPerInnerDevice(benchmark::State& state)
{
    TQuietLog quiet;
    const int devices = int(state.range(0));
    const std::string& path = benchFile(devices, 0);
    double inDescription = 0, running = 0;
    for (auto _ : state) {
        auto d = summaryOf(path);
        const size_t before = size_t(mallinfo2().uordblks);
        benchmark::DoNotOptimize(d->circuit());
        const size_t read = size_t(mallinfo2().uordblks);
        auto type = TLoadedDraft::Create(d);
        auto device = TDevice::Create(type, 0, 0, 0);
        benchmark::DoNotOptimize(type->buildVirtualDraft(device.get(), TLoadedDraft::kWhole));
        const size_t built = size_t(mallinfo2().uordblks);
        inDescription = double(read - before) / devices;
        running = double(built - read) / devices;
        type->onClose(device.get());
    }
    state.counters["description_bytes_per_device"] = inDescription;
    state.counters["running_bytes_per_device"] = running;
}

// Building the running circuit of a placed IC whose circuit is read (what
// its first step does).
void BM_RunningCircuitBuild(benchmark::State& state)
{
    TQuietLog quiet;
    const std::string& path = benchFile(int(state.range(0)), int(state.range(1)));
    auto d = summaryOf(path);
    benchmark::DoNotOptimize(d->circuit());
    auto type = TLoadedDraft::Create(d);
    const bool step = state.range(2) != 0;
    for (auto _ : state) {
        auto device = TDevice::Create(type, 0, 0, 0);
        if (step) {
            std::vector<int> in(1, 1), out(1, 0);
            type->Update(in, out, device.get());
        } else {
            benchmark::DoNotOptimize(type->buildVirtualDraft(device.get(), TLoadedDraft::kWhole));
        }
        state.PauseTiming();
        type->onClose(device.get());
        state.ResumeTiming();
    }
}

// Building the running circuit piece by piece, its step plan included (what
// placing an IC does in the frames): the pieces and the longest of them.
void BM_RunningCircuitInPieces(benchmark::State& state)
{
    TQuietLog quiet;
    const std::string& path = benchFile(int(state.range(0)), int(state.range(1)));
    auto d = summaryOf(path);
    benchmark::DoNotOptimize(d->circuit());
    int64_t longest = 0;
    int pieces = 0;
    for (auto _ : state) {
        TRunningCircuitBuild build(*d, *d->circuit(), true);
        byPieces([&] { return build.buildFor(0); }, longest);
        pieces = build.pieces();
        benchmark::DoNotOptimize(build.take());
    }
    state.counters["pieces"] = pieces;
    state.counters["longest_piece_ms"] = double(longest);
}

// 200,000 buffers: about 2 MB with 8 random characters per device, about
// 20 MB with 125.
#define CHAIN_SIZES Args({200000, 8})->Args({200000, 125})->Unit(benchmark::kMillisecond)->Iterations(3)
BENCHMARK(BM_WholeRead)->CHAIN_SIZES;
BENCHMARK(BM_SummaryInPieces)->CHAIN_SIZES;
BENCHMARK(BM_CircuitAfterSummary)->CHAIN_SIZES;
BENCHMARK(BM_CircuitInPieces)->CHAIN_SIZES;
// The build alone, and the first step (the build, the inner step plan and one step).
BENCHMARK(BM_RunningCircuitBuild)
    ->Args({200000, 125, 0})
    ->Args({200000, 125, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RunningCircuitInPieces)->Args({200000, 125})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoryPerInnerDevice)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--write-chain-ic") == 0) {
        TQuietLog quiet;
        const bool ok = noisyChain(std::atoi(argv[3]), std::atoi(argv[4]))->SaveToFile(argv[2]) == 1;
        std::printf("%s %s (%lld bytes)\n", ok ? "wrote" : "could not write", argv[2],
                    static_cast<long long>(FileSize(argv[2])));
        return ok ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
