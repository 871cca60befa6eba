// Line reading from a file on disk and from memory.
#include "platform/FileSystem.h"
#include "platform/Stream.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

namespace {

std::string makeText(int lines)
{
    std::string text;
    // Every line ends in "\r\n".
    for (int i = 0; i < lines; ++i) text += "device=$and" + std::to_string(i) + "|2|0 x=" + std::to_string(i * 20) + "\r\n";
    return text;
}

void BM_ReadLineFile(benchmark::State& state)
{
    // The process ID in the path keeps parallel runs from sharing one file.
    const std::string path = "/tmp/qv_bench_lines_" + std::to_string(::getpid()) + ".txt";
    const std::string text = makeText(int(state.range(0)));
    // The file is written once before timing; each iteration opens a new stream so that reading
    // starts at the beginning.
    AtomicWriteFile(path, TBank(text.begin(), text.end()));
    for (auto _ : state) {
        TStreamPtr s = ReadStream(path);
        size_t total = 0;
        while (!s->Eof()) total += s->ReadLine().size();
        benchmark::DoNotOptimize(total);
    }
    // Counts the full text, line ends included, for each iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    DeleteFile(path);
}
// Arguments are line counts.
BENCHMARK(BM_ReadLineFile)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ReadLineMemory(benchmark::State& state)
{
    const std::string text = makeText(int(state.range(0)));
    for (auto _ : state) {
        // Copying the text into a fresh bank happens inside the timed loop.
        TBankStream s(TBank(text.begin(), text.end()));
        size_t total = 0;
        while (!s.Eof()) total += s.ReadLine().size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadLineMemory)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
