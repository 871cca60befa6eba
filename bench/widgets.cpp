// The drawn widgets at 1920x1080: one window holding 200 widgets (buttons,
// labels, groups, sliders, list boxes of ten items, progress bars), drawn
// with the built-in skin into the raster back end. One frame = PollInput,
// UpdateAll and DrawAll; the update and the draw are also measured alone.
// Read "frames_per_second" (target: a frame well under 2 ms).
#include "gui/Button.h"
#include "gui/FastText.h"
#include "gui/GadgetGroup.h"
#include "gui/Label.h"
#include "gui/ListBox.h"
#include "gui/Pics.h"
#include "gui/PolledInput.h"
#include "gui/ProcessBar.h"
#include "gui/Skin.h"
#include "gui/Slider.h"
#include "gui/Window.h"
#include "platform/GraphicsRecorder.h"
#include "platform/Resources.h"
#include "platform/qt/RasterGraphics.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
constexpr int kWidgets = 200;

// The window and its widgets in a gadget list of their own; the mouse moves
// over them every frame so hover states change.
struct TScene {
    TRasterGraphics g{1920, 1080};
    TGadgetListPtr list = std::make_shared<TGadgetList>();
    int frame = 0;

    TScene()
    {
        RegisterEmbeddedResources();
        SetGraphics(&g);
        g.Cls();
        if (!PicsFont16) PicsFont16 = TPics::LoadImageFont("incbin::res/font.ttf", 16, FONT_SMOOTH);
        GuiDefaultSkin = TPics::loadGuiSkin("incbin::res");
        SetGuiSpace(list);
        auto win = TWindow::Create("Widgets", 10, 10, 1900, 1060, nullptr, 9);
        for (int i = 0; i < kWidgets; ++i) {
            const float x = float(20 + (i % 8) * 235), y = float(40 + (i / 8) * 40);
            switch (i % 6) {
            case 0: TButton::Create("Button " + std::to_string(i), x, y, 200, 30, win); break;
            case 1: TLabel::Create("Label " + std::to_string(i), x, y, 200, 30, win); break;
            case 2: TPMGadgetGroup::Create(x, y, 200, 30, win, 0); break;
            case 3: {
                auto s = TSlider::Create(x, y, 200, 20, win, 0);
                s->from = 100, s->view = 20, s->Status = float(i % 90);
                break;
            }
            case 4: {
                auto l = TListBox::Create(x, y, 200, 36, win);
                for (int k = 0; k < 10; ++k) l->AddGadgetItem("item " + std::to_string(k), k == 3);
                l->marked = 1;
                break;
            }
            default: TProcessBar::Create(x, y, 200, 20, win)->SetProcess(float(i % 10) / 10); break;
            }
        }
        win->Activate();
    }
    ~TScene()
    {
        SetGuiSpace(nullptr);
        SetGraphics(nullptr);
        TFastText::Clear();
    }
    void Input()
    {
        ++frame;
        PolledInputHook(0, TEvent::Create(EVENT_MOUSEMOVE, nullptr, 0, 0, 20 + frame * 7 % 1880, 40 + frame * 3 % 1000), nullptr);
        PollInput();
    }
    // The widgets alone: the canvas is cleared by whoever owns the frame.
    void Draw() { TPMGadget::DrawAll(); }
};

void BM_WidgetFrame(benchmark::State& state)
{
    TScene scene;
    for (auto _ : state) {
        scene.Input();
        TPMGadget::UpdateAll();
        scene.Draw();
        benchmark::DoNotOptimize(scene.g.BackBits());
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WidgetFrame)->Unit(benchmark::kMillisecond);

void BM_WidgetUpdate(benchmark::State& state)
{
    TScene scene;
    for (auto _ : state) {
        scene.Input();
        TPMGadget::UpdateAll();
    }
}
BENCHMARK(BM_WidgetUpdate)->Unit(benchmark::kMicrosecond);

void BM_WidgetDraw(benchmark::State& state)
{
    TScene scene;
    for (auto _ : state) {
        scene.Draw();
        benchmark::DoNotOptimize(scene.g.BackBits());
    }
    // How many drawing calls a frame makes.
    TGraphicsRecorder recorder(1920, 1080);
    SetGraphics(&recorder);
    scene.Draw();
    SetGraphics(&scene.g);
    state.counters["calls_per_frame"] = double(recorder.calls.size());
}
BENCHMARK(BM_WidgetDraw)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
