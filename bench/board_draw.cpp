// Board drawing: frames per second of drawing generated boards of 500, 2,000
// and 10,000 devices with their nets into a 1920x1080 back buffer, at zoom 1
// (a part of the board in view) and 0.25 (most or all of it). The layer
// benchmarks draw the background, the nets, the devices and the captions
// alone at zoom 0.25, to show where the time of a frame goes.
//
// Arguments: {devices, zoom x 100}. Read "frames_per_second".
#include "circuit/BoardEngine.h"
#include "circuit/Caption.h"
#include "circuit/Gates.h"
#include "circuit/ScriptedTypes.h"
#include "gui/FastText.h"
#include "gui/Pics.h"
#include "platform/GraphicsRecorder.h"
#include "platform/Resources.h"
#include "platform/qt/RasterGraphics.h"

#include <benchmark/benchmark.h>

#include "BenchPictures.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {
constexpr int kW = 1920, kH = 1080;
// Grid cell of one device (tiles).
constexpr int kCellW = 6, kCellH = 6;


void Line(TWireComplex* net, int x1, int y1, int x2, int y2)
{
    const int dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
    while (x1 != x2 || y1 != y2) {
        net->addWire(x1, y1, x1 + dx, y1 + dy);
        x1 += dx;
        y1 += dy;
    }
}

// Devices on a grid of the view's shape, a mix of gates, adders and
// multiplexers. Each device's output feeds the first input of the next device
// in its row, and the second input of the device below; every tenth device
// has a caption. Nets take random values, so some are drawn thick.
TBoardEnginePtr MakeBoard(int devices)
{
    const std::vector<TDraftPtr> types = {
        TLogic::Create(2, TLogic::kindAnd, 0), TLogic::Create(2, TLogic::kindOr, 1),
        TLogic::Create(2, TLogic::kindXor, 0), TLogic::Create(3, TLogic::kindAnd, 1),
        TAdder::Create(1),                     TMultiplexer::Create(1, 0),
    };
    auto board = TBoardEngine::Create(NoScriptedTypes());
    const int cols = std::max(1, int(std::lround(std::sqrt(devices * 16.0 / 9.0))));
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<TDevice*> placed;
    for (int i = 0; i < devices; ++i) {
        auto d = TDevice::Create(types[next() % types.size()], (i % cols) * kCellW, (i / cols) * kCellH);
        board->deviceList.push_back(d);
        placed.push_back(d.get());
    }
    auto pinOut = [](TDevice* d, int& x, int& y) {
        x = d->xPos + d->draft->getOutputXPos(0, d);
        y = d->yPos + d->draft->getOutputYPos(0, d);
    };
    auto pinIn = [](TDevice* d, int i, int& x, int& y) {
        x = d->xPos + d->draft->getInputXPos(i, d);
        y = d->yPos + d->draft->getInputYPos(i, d);
    };
    for (int i = 0; i < devices; ++i) {
        TDevice* from = placed[size_t(i)];
        auto net = TWireComplex::Create();
        board->wireComplexList.push_back(net);
        from->outputs[0] = net.get();
        net->Input = from;
        net->GetState = int(next() % 2);
        int ox, oy;
        pinOut(from, ox, oy);
        const int mid = ox + 1;
        Line(net.get(), ox, oy, mid, oy);
        if ((i + 1) % cols != 0 && i + 1 < devices) {
            TDevice* to = placed[size_t(i + 1)];
            to->inputs[0] = net.get();
            net->outputList.push_back(to);
            int ix, iy;
            pinIn(to, 0, ix, iy);
            Line(net.get(), mid, oy, mid, iy);
            Line(net.get(), mid, iy, ix, iy);
        }
        if (i + cols < devices && placed[size_t(i + cols)]->draft->countInputs() > 1) {
            TDevice* to = placed[size_t(i + cols)];
            to->inputs[1] = net.get();
            net->outputList.push_back(to);
            int ix, iy;
            pinIn(to, 1, ix, iy);
            Line(net.get(), mid, oy, mid, iy - 2);
            Line(net.get(), mid, iy - 2, ix - 1, iy - 2);
            Line(net.get(), ix - 1, iy - 2, ix - 1, iy);
            Line(net.get(), ix - 1, iy, ix, iy);
        }
        if (i % 10 == 0) {
            auto c = TCaption::Create();
            c->txt = "part " + std::to_string(i);
            c->xPos = from->xPos - 2;
            c->yPos = from->yPos - 3;
            c->colR = 40, c->colG = 40, c->colB = 160;
            board->captionList.push_back(c);
        }
    }
    return board;
}

TBoardEngine& Board(int devices)
{
    static std::map<int, TBoardEnginePtr> boards;
    auto& b = boards[devices];
    if (!b) b = MakeBoard(devices);
    return *b;
}

// The view centred on the middle of the board.
void Origin(int devices, float zoom, float& ox, float& oy)
{
    const int cols = std::max(1, int(std::lround(std::sqrt(devices * 16.0 / 9.0))));
    const int rows = (devices + cols - 1) / cols;
    ox = kW / 2.0f - float(cols * kCellW) * 10 * zoom;
    oy = kH / 2.0f - float(rows * kCellH) * 10 * zoom;
}

enum TPart { PartAll, PartBackground, PartNets, PartDevices, PartCaptions, PartBorder };

void Frames(benchmark::State& state, TPart part)
{
    LoadBenchPictures();
    const int devices = int(state.range(0));
    const float zoom = float(state.range(1)) / 100.0f;
    TBoardEngine& board = Board(devices);
    TRasterGraphics g(kW, kH);
    SetGraphics(&g);
    float ox, oy;
    Origin(devices, zoom, ox, oy);
    auto frame = [&] {
        switch (part) {
        case PartAll: board.Draw(ox, oy, zoom, zoom, kW, kH, 0); break;
        case PartBackground: board.DrawBackground(ox, oy, zoom, zoom, kW, kH); break;
        case PartNets: board.DrawWires(ox, oy, zoom, zoom, 20, 20, kW, kH); break;
        case PartDevices: board.DrawDevices(ox, oy, zoom, zoom, 20, 20, kW, kH); break;
        case PartCaptions: board.DrawCaptions(ox, oy, zoom, zoom, 20, 20, kW, kH); break;
        case PartBorder: board.drawBorder(ox, oy, zoom, zoom, kW, kH); break;
        }
        ResetDrawState();
    };
    frame();   // pictures decoded, texts rendered, tinted copies made
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    int visible = 0;
    for (const TDevicePtr& d : board.deviceList) visible += board.drawIt(*d, ox, oy, zoom, zoom, kW, kH);
    state.counters["devices_in_view"] = visible;
    state.counters["tinted_copies"] = double(g.ImageCacheEntries());
    // How many drawing calls one frame makes.
    TGraphicsRecorder rec(kW, kH);
    SetGraphics(&rec);
    frame();
    state.counters["draw_calls"] = double(rec.calls.size());
    SetGraphics(nullptr);
}

void BM_BoardFrame(benchmark::State& state) { Frames(state, PartAll); }
void BM_Background(benchmark::State& state) { Frames(state, PartBackground); }
void BM_Nets(benchmark::State& state) { Frames(state, PartNets); }
void BM_Devices(benchmark::State& state) { Frames(state, PartDevices); }
void BM_Captions(benchmark::State& state) { Frames(state, PartCaptions); }
void BM_Border(benchmark::State& state) { Frames(state, PartBorder); }
} // namespace

BENCHMARK(BM_BoardFrame)
    ->ArgsProduct({{500, 2000, 10000}, {100, 25}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Background)->Args({2000, 25})->Args({2000, 100})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Nets)->Args({2000, 25})->Args({2000, 100})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Devices)->Args({2000, 25})->Args({2000, 100})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Captions)->Args({2000, 25})->Args({2000, 100})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Border)->Args({2000, 100})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
