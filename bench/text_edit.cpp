// The script editor's text work on a 10,000-line Lua script in an 800 x 600
// text area with the built-in skin, drawn by the raster back end:
//   BM_TypeCharacter   one typed character per frame: the area's Update, the
//                      function search, the re-highlight of the changed line
//                      and the drawing of the visible lines (target: under 8 ms)
//   BM_FullHighlight   the function search and the highlighting of every line
//                      (target: under 100 ms)
//   BM_DrawAllSelected one frame (Update and drawing) with the whole text
//                      selected (Ctrl+A), the view in the middle (target: under 5 ms)
#include "gui/Pics.h"
#include "gui/PolledInput.h"
#include "gui/Skin.h"
#include "gui/TextArea.h"
#include "gui/FastText.h"
#include "platform/Resources.h"
#include "platform/qt/RasterGraphics.h"
#include "tools/Highlight.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
constexpr int kLines = 10000;

// A script of kLines lines in the usual mix of functions, calls, strings and comments.
TContentPtr Script()
{
    static const char* const kBlock[] = {
        "-- counter %d",
        "function step%d(in1, in2)",
        "  local value = math.floor(in1 * 2 + in2) -- double it",
        "  if value > 10 and in2 ~= 0 then",
        "    console(string.format(\"value %%d\", value))",
        "  end",
        "  return value, not in1",
        "end",
        "",
        "--[[ a note",
        "  spread over lines ]]",
    };
    TContentPtr c = TContent::Create();
    for (int i = 0; c->LineCount() < kLines; ++i)
        for (const char* line : kBlock) {
            if (c->LineCount() >= kLines) break;
            char buf[128];
            std::snprintf(buf, sizeof buf, line, i);
            c->NewLine()->AddString(buf);
        }
    return c;
}

struct TEditor {
    TRasterGraphics g{800, 600};
    TTextAreaPtr area;

    TEditor()
    {
        RegisterEmbeddedResources();
        SetGraphics(&g);
        if (!PicsFont16) PicsFont16 = TPics::LoadImageFont("incbin::res/font.ttf", 16, FONT_SMOOTH);
        GuiDefaultSkin = TPics::loadGuiSkin("incbin::res");
        THighlight::LoadOnce("incbin::res");
        SetGuiSpace(nullptr);
        area = TTextArea::Create(Script(), 0, 0, 800, 600);
        area->code = 1;
        area->clicked = 1;
        area->pos1 = {10, kLines / 2};
        THighlight::SearchFunctions(*area);
        THighlight::HighlightScript(*area, 0, kLines);
        area->Draw();
        area->Foku();
    }
    ~TEditor()
    {
        SetGuiSpace(nullptr);
        SetGraphics(nullptr);
        TFastText::Clear();
    }
};

void BM_TypeCharacter(benchmark::State& state)
{
    TEditor e;
    int n = 0;
    for (auto _ : state) {
        GuiFrameInput = TGuiFrameInput();
        GuiFrameInput.mouseX = GuiFrameInput.mouseY = -1;
        GuiFrameInput.character = (++n % 2) ? 'x' : ' ';
        e.area->Update();
        if (e.area->event > 0 && e.area->event != 6) {
            e.area->event = 0;
            THighlight::SearchFunctions(*e.area);
            THighlight::HighlightScriptFast(*e.area);
        }
        e.g.Cls();
        e.area->Draw();
        if (e.area->pos1.column > 200) e.area->pos1.column = 10; // keep the line short
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMillisecond);

void BM_FullHighlight(benchmark::State& state)
{
    TEditor e;
    for (auto _ : state) {
        THighlight::SearchFunctions(*e.area);
        THighlight::HighlightScript(*e.area, 0, kLines);
    }
}
BENCHMARK(BM_FullHighlight)->Unit(benchmark::kMillisecond);

void BM_DrawAllSelected(benchmark::State& state)
{
    TEditor e;
    e.area->cmdSelectAll(); // Ctrl+A
    GuiFrameInput = TGuiFrameInput();
    e.area->Update();
    e.area->sl1->Status = e.area->sl1->from / 2; // the view in the middle of the text
    for (auto _ : state) {
        GuiFrameInput = TGuiFrameInput();
        GuiFrameInput.mouseX = GuiFrameInput.mouseY = -1;
        e.area->Update();
        e.g.Cls();
        e.area->Draw();
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawAllSelected)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
