// The rendered-text cache: looking up labels that are already rendered (what
// every frame of a large board does), rendering new ones, and the collection
// pass over a full cache.
#include "gui/FastText.h"
#include "platform/Clock.h"
#include "platform/GraphicsRecorder.h"
#include "platform/Resources.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Labels(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("Q" + std::to_string(i));
    return out;
}

struct TSetup {
    TGraphicsRecorder g;
    TSetup()
    {
        RegisterEmbeddedResources();
        SetGraphics(&g);
        SetImageFont(TImageFont::Load("incbin::res/font.ttf", 16, FONT_SMOOTH));
    }
    ~TSetup()
    {
        TFastText::Clear();
        SetGraphics(nullptr);
    }
};

// range(0) labels, each looked up once per iteration (a frame's worth).
void BM_CacheHits(benchmark::State& state)
{
    TSetup setup;
    const std::vector<std::string> labels = Labels(int(state.range(0)));
    for (const std::string& l : labels) TFastText::getImageForTextAndFont(l, 2);
    for (auto _ : state)
        for (const std::string& l : labels) benchmark::DoNotOptimize(TFastText::getImageForTextAndFont(l, 2).get());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(labels.size()));
}
BENCHMARK(BM_CacheHits)->Arg(100)->Arg(2000);

void BM_RenderLabel(benchmark::State& state)
{
    TSetup setup;
    for (auto _ : state) benchmark::DoNotOptimize(TFastText::renderTextToImage("Counter 16 bit", 0).get());
}
BENCHMARK(BM_RenderLabel);

// One collection pass over range(0) entries that were all drawn.
void BM_CollectionPass(benchmark::State& state)
{
    TSetup setup;
    int64_t now = 1000000;
    SetMilliSecsSource([&] { return now; });
    const std::vector<std::string> labels = Labels(int(state.range(0)));
    for (const std::string& l : labels) TFastText::getImageForTextAndFont(l, 1000000);
    for (auto _ : state) {
        now += 101;
        TFastText::collectGarbage();
    }
    SetMilliSecsSource({});
}
BENCHMARK(BM_CollectionPass)->Arg(5000);

} // namespace

BENCHMARK_MAIN();
