// Drawing-layer throughput: one frame = 10,000 tinted image draws into a
// 1920x1080 back buffer. Read "frames_per_second" for the frame rate the
// layer alone allows.
#include "platform/qt/RasterGraphics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
// Each frame is 10,000 draws.
constexpr int kDraws = 10000;

// A 40x40 picture with 4 frames: a soft-edged disc, like a device picture.
TImagePtr DevicePicture()
{
    // A 160 x 40 strip holds four 40 x 40 frames side by side.
    TPixmapPtr pic = TPixmap::Create(160, 40, PF_RGBA8888);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x) {
            // x % 40 gives the column inside the frame, and 19.5 is the centre between pixels 19
            // and 20.
            const double dx = (x % 40) - 19.5, dy = y - 19.5, d = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = pic->Row(y) + x * 4;
            // The grey brightens with each frame: 150, 180, 210, 240.
            p[0] = p[1] = p[2] = uint8_t(150 + (x / 40) * 30);
            // Alpha is opaque inside radius 17 and ramps linearly to 0 at radius 20; for example,
            // d = 18.5 gives 1.5 * 85, truncated to 127.
            p[3] = uint8_t(d < 17 ? 255 : d < 20 ? (20 - d) * 85 : 0);
        }
    // The strip is cut into 40 x 40 frames, starting at frame 0, four frames in all.
    TImagePtr img = LoadAnimImage(*pic, 40, 40, 0, 4, IMG_FILTERED);
    MidHandleImage(img);
    return img;
}

struct TDraw {
    float x, y;
    int frame, colour;
};

std::vector<TDraw> Layout()
{
    std::vector<TDraw> draws;
    uint32_t seed = 12345;
    // A linear congruential generator whose modulo 2^32 comes from unsigned wraparound; the fixed
    // seed keeps the layout identical on every run.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < kDraws; ++i)
        draws.push_back({float(next() % 1920), float(next() % 1080), int(next() % 4), int(next() % 8)});
    return draws;
}

// Eight RGB entries, indexed by TDraw::colour in the range 0 to 7.
const int kColours[8][3] = {{255, 255, 255}, {10, 10, 180}, {10, 10, 10}, {200, 40, 40},
                            {40, 200, 40}, {200, 200, 0}, {0, 0, 255}, {120, 120, 120}};

void DrawFrame(TRasterGraphics& g, const TImagePtr& img, const std::vector<TDraw>& draws, float zoom, float rotation)
{
    g.SetClsColor(230, 230, 230);
    g.Cls();
    // The transform is set once and applies to all draws of the frame.
    g.SetTransform(rotation, zoom, zoom);
    for (const TDraw& d : draws) {
        g.SetColor(kColours[d.colour][0], kColours[d.colour][1], kColours[d.colour][2]);
        g.DrawImage(img, d.x, d.y, d.frame);
    }
    // Resetting the state means the next frame, or the next benchmark, starts from the defaults.
    g.ResetState();
}

void BM_TintedImages(benchmark::State& state)
{
    // Zoom arrives in percent: 25 becomes 0.25.
    const float zoom = float(state.range(0)) / 100.0f;
    const float rotation = float(state.range(1));
    TRasterGraphics g(1920, 1080);
    const TImagePtr img = DevicePicture();
    const std::vector<TDraw> draws = Layout();
    for (auto _ : state) {
        DrawFrame(g, img, draws, zoom, rotation);
        benchmark::DoNotOptimize(g.BackBits());
    }
    // kIsRate divides iterations by elapsed time, and since one iteration is one frame, this gives
    // frames per second.
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws_per_second"] =
        benchmark::Counter(double(state.iterations()) * kDraws, benchmark::Counter::kIsRate);
}
// Args: zoom in percent, rotation in degrees.
BENCHMARK(BM_TintedImages)->Args({100, 0})->Args({25, 0})->Args({100, 90})->Args({200, 0})->Unit(benchmark::kMillisecond);

// Every draw in a new colour: the tinted-copy cache misses each time.
void BM_TintCacheMisses(benchmark::State& state)
{
    TRasterGraphics g(1920, 1080);
    const TImagePtr img = DevicePicture();
    const std::vector<TDraw> draws = Layout();
    int shade = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // shade cycles through 65,536 values and each gives a distinct (low, high) colour
            // pair, so no colour repeats within one cycle.
            shade = (shade + 1) % (256 * 256);
            g.SetColor(shade & 255, shade >> 8, 7);
            // Only the first 1000 layout positions are used, always with frame 0.
            g.DrawImage(img, draws[size_t(i)].x, draws[size_t(i)].y, 0);
        }
    }
    state.counters["draws_per_second"] =
        benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TintCacheMisses)->Unit(benchmark::kMillisecond);

void BM_FlipAndGrab(benchmark::State& state)
{
    TRasterGraphics g(1920, 1080);
    for (auto _ : state) {
        g.Flip();
        // With argument 1, each flip is followed by a full-screen grab; with argument 0, the flip
        // is timed alone.
        if (state.range(0)) benchmark::DoNotOptimize(g.GrabPixmap(0, 0, 1920, 1080));
    }
}
BENCHMARK(BM_FlipAndGrab)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
