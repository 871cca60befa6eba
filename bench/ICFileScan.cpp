// Reading a large IC file: the whole read against the summary read in pieces
// (the longest piece is what one frame of the folder scan costs at most),
// and the circuit read afterwards. The file is a chain of buffers whose
// device texts carry random characters, so that it packs about as badly as
// a real large IC.
//
// Also writes such a file for trying the program by hand:
//   bench_ICFileScan --write-chain-ic <path> <devices> <text bytes per device>
#include "circuit/ICFileScan.h"
#include "circuit/ScriptedTypes.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "tests/support/ICChain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "QuietLog.h"

namespace {

std::shared_ptr<TICDescription> noisyChain(int devices, int textBytes)
{
    auto d = ChainDescription(devices, "$ic1765432100000");
    std::mt19937 rnd(7);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (auto& text : d->deviceStateInfo) {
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

void BM_SummaryInPieces(benchmark::State& state)
{
    TQuietLog quiet;
    const std::string& path = benchFile(int(state.range(0)), int(state.range(1)));
    int64_t longest = 0;
    int pieces = 0;
    for (auto _ : state) {
        TICFileScan scan(path);
        for (;;) {
            const int64_t t0 = MilliSecs();
            const bool done = scan.readFor(0);
            longest = std::max(longest, MilliSecs() - t0);
            if (done) break;
        }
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
        TICFileScan scan(path);
        while (!scan.readFor(1000)) {
        }
        auto d = scan.take();
        state.ResumeTiming();
        benchmark::DoNotOptimize(d->readDeferredCircuit());
    }
}

// 200,000 buffers: about 2 MB with 8 random characters per device, about
// 20 MB with 125.
#define CHAIN_SIZES Args({200000, 8})->Args({200000, 125})->Unit(benchmark::kMillisecond)->Iterations(3)
BENCHMARK(BM_WholeRead)->CHAIN_SIZES;
BENCHMARK(BM_SummaryInPieces)->CHAIN_SIZES;
BENCHMARK(BM_CircuitAfterSummary)->CHAIN_SIZES;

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
