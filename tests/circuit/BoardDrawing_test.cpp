/*
 * Tests of the board's drawing, run against recorded draw calls rather than pixels on a screen.
 * Each test builds a board through the fixture's builder, sets the caller's colour, alpha or
 * transform, calls `Draw`, `DrawBackground` or `prerenderBG`, and then reads the recorded calls.
 * It checks their images, positions, state and relative order. `First` and `Last` turn "is drawn
 * before" into a comparison of call indices. A second fixture class overrides the per-mode overlay
 * hooks so the place of the overlay among the other layers can be measured.
 */
#include "BoardPictures.h"
#include "DrawTestSupport.h"
#include "circuit/ScriptedTypes.h"

#include <cmath>

namespace {

// `First` and `Last` return an `int` index so that -1 can stand for "not found", and so that two
// results compare directly to check drawing order.
class BoardDrawing : public DrawingTest {
protected:
    TBoardBuilder b;
    TBoardEngine& board() { return *b.board; }
    // Index of the first / last recorded call that satisfies pred, -1 when none.
    template <class P>
    int First(P pred) const
    {
        for (size_t i = 0; i < g.calls.size(); ++i)
            if (pred(g.calls[i])) return int(i);
        return -1;
    }
    template <class P>
    int Last(P pred) const
    {
        // The post-decrement in the condition visits `size - 1` down to 0 and stops before the
        // `size_t` would wrap; on an empty list the loop body never runs.
        for (size_t i = g.calls.size(); i-- > 0;)
            if (pred(g.calls[i])) return int(i);
        return -1;
    }
    static auto Is(const TImagePtr& img)
    {
        // Only the raw pointer is captured, so the predicate matches calls by image identity, not
        // by image content.
        return [p = img.get()](const TDrawCall& c) { return c.image == p; };
    }
};

TEST_F(BoardDrawing, GridTilesBySizeAndAlpha)
{
    struct TCase {
        float zoom;
        int side, dotAlpha, lineAlpha;
    };
    // The sides fit a whole number of grid steps of `zoom * 20` within 400, truncated: zoom 1.43
    // gives steps of 28.6, and 13 of them make 371.8, so the side is 371. The alphas scale with
    // zoom from 140 and 200 at zoom 1, truncated and capped: 1.07 gives 149 and 214, while 1.375
    // gives 192 and a line alpha capped at 255.
    const TCase cases[] = {{1, 400, 140, 200},     {1.5f, 390, 200, 255}, {3, 360, 200, 255},
                           {0.25f, 400, 35, 50},   {1.43f, 371, 200, 255}, {1.375f, 385, 192, 255},
                           {1.07f, 385, 149, 214}, {4, 400, 200, 255}};
    board().setNetColor(226, 222, 173);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.zoom);
        board().prerenderBG(c.zoom, c.zoom);
        const TImagePtr dots = board().prerenderedGridImg, lines = board().prerenderedNetImg;
        ASSERT_TRUE(dots && lines);
        EXPECT_EQ(dots->width, c.side);
        EXPECT_EQ(dots->height, c.side);
        EXPECT_EQ(lines->width, c.side);
        const TPixmap& d = *dots->frames[0];
        const TPixmap& l = *lines->frames[0];
        // Pixels are read as alpha in the top byte; the dot tile carries no colour, only alpha.
        EXPECT_EQ(d.ReadPixel(0, 0), uint32_t(c.dotAlpha) << 24);
        EXPECT_EQ(l.ReadPixel(0, 0), uint32_t(c.lineAlpha) << 24 | 226u << 16 | 222u << 8 | 173u);
        // Between the grid lines the tiles are clear; the lines run through.
        const int step = int(c.zoom * 20);
        EXPECT_EQ(d.ReadPixel(step / 2, step / 2), 0u);
        EXPECT_EQ(d.ReadPixel(step / 2, 0), 0u);
        EXPECT_EQ(l.ReadPixel(step / 2, step / 2), 0u);
        EXPECT_EQ(l.ReadPixel(step / 2, 0) >> 24, uint32_t(c.lineAlpha));
        // Two steps across and one down is a grid crossing, where a dot must be.
        EXPECT_EQ(d.ReadPixel(int(c.zoom * 20 * 2), int(c.zoom * 20)) >> 24, uint32_t(c.dotAlpha));
    }
    // Kept while the zoom stays; a new grid-line colour renders them again.
    const TImagePtr kept = board().prerenderedNetImg;
    // Pointer equality shows the tile was reused, not rendered again.
    board().prerenderBG(4, 4);
    EXPECT_EQ(board().prerenderedNetImg, kept);
    board().setNetColor(1, 2, 3);
    board().prerenderBG(4, 4);
    ASSERT_NE(board().prerenderedNetImg, kept);
    EXPECT_EQ(board().prerenderedNetImg->frames[0]->ReadPixel(0, 0) & 0xFFFFFF, 0x010203u);
    // The same colour given again (a snapshot read back) keeps them.
    const TImagePtr recoloured = board().prerenderedNetImg;
    board().setNetColor(1, 2, 3);
    board().prerenderBG(4, 4);
    EXPECT_EQ(board().prerenderedNetImg, recoloured);
    // No sane grid at a zoom without size.
    board().prerenderBG(0, 0);
    EXPECT_FALSE(board().prerenderedNetImg);
    board().prerenderBG(NAN, 1);
    EXPECT_FALSE(board().prerenderedGridImg);
}

TEST_F(BoardDrawing, BackgroundClearsAndRepeatsTheTilesInItsOwnState)
{
    board().setBackgroundColor(1, 2, 3);
    // The caller's colour, alpha and rotated transform are deliberately odd; the tile checks below
    // show the background draws with its own plain state whatever the caller left.
    SetColor(10, 20, 30);
    SetAlpha(0.2f);
    SetTransform(45, 3, 3);
    board().DrawBackground(-30, 450, 1, 1, 1000, 500);
    ASSERT_FALSE(g.calls.empty());
    EXPECT_EQ(g.calls[0].op, TDrawOp::Cls);
    // Weighting the channels as 1 + 2·10 + 3·100 = 321 checks each channel lands in its own place.
    EXPECT_EQ(g.calls[0].state.clsRed + g.calls[0].state.clsGreen * 10 + g.calls[0].state.clsBlue * 100, 321);

    const auto lines = Draws(board().prerenderedNetImg), dots = Draws(board().prerenderedGridImg);
    // Columns from fmod(-30, 400) - 400 = -430 while below 1000; rows from
    // fmod(450, 400) - 400 = -350 while below 500.
    ASSERT_EQ(lines.size(), 12u);
    ASSERT_EQ(dots.size(), 12u);
    const float xs[] = {-430, -30, 370, 770}, ys[] = {-350, 50, 450};
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(lines[i].x, xs[i % 4]);
        EXPECT_FLOAT_EQ(lines[i].y, ys[i / 4]);
        // 765 is 3 × 255, that is, white.
        EXPECT_EQ(lines[i].state.red + lines[i].state.green + lines[i].state.blue, 765);
        EXPECT_FLOAT_EQ(lines[i].state.alpha, 1);
        EXPECT_FLOAT_EQ(lines[i].state.scaleX, 1);
        EXPECT_FLOAT_EQ(lines[i].state.rotation, 0);
    }
    // Grid lines must come before the dots, so dots are painted over the lines.
    EXPECT_LT(First(Is(board().prerenderedNetImg)), First(Is(board().prerenderedGridImg)));

    g.Clear();
    board().bNetOn = 0;
    // With origin 0 and a 400 by 400 view, tiles start at -400 both ways, so 2 × 2 tiles are
    // drawn.
    board().DrawBackground(0, 0, 1, 1, 400, 400);
    EXPECT_TRUE(Draws(board().prerenderedNetImg).empty());
    EXPECT_EQ(Draws(board().prerenderedGridImg).size(), 4u);
    g.Clear();
    board().bGridOn = 0;
    board().DrawBackground(0, 0, 1, 1, 400, 400);
    // With both layers off, a single call remains.
    EXPECT_EQ(g.calls.size(), 1u);
}

TEST_F(BoardDrawing, CullingByTheItemsBoxes)
{
    auto type = TBoxType::Create(2, 2);
    struct TCase {
        int x, y, visible;
    };
    // View 200 x 100 at zoom 1; a 2 x 2 device counts as 3 x 3 tiles around its tile.
    const TCase devices[] = {{-1, 2, 1}, {-2, 2, 0}, {11, 2, 1}, {12, 2, 0}, {3, -1, 1}, {3, -2, 0}, {3, 6, 1},
                             {3, 7, 0}};
    for (const TCase& c : devices) {
        auto d = TDevice::Create(type, c.x, c.y);
        // At 20 pixels a tile (the marks test shows 40 at zoom 2), the view spans 10 by 5 tiles.
        // The cases put the visible limits one tile beyond it, at -1 and 11 across and at -1 and 6
        // down.
        EXPECT_EQ(board().drawIt(*d, 0, 0, 1, 1, 200, 100), c.visible) << c.x << "," << c.y;
    }
    // Zoom and origin move the test with the view.
    auto far = TDevice::Create(type, 30, 2);
    // Origin -500 shifts the view by 25 tiles toward tile 30. At zoom 0.25 a tile is 5 pixels, so
    // 200 pixels reach 40 tiles.
    EXPECT_EQ(board().drawIt(*far, -500, 0, 1, 1, 200, 100), 1);
    EXPECT_EQ(board().drawIt(*far, 0, 0, 0.25f, 0.25f, 200, 100), 1);

    // A net is visible when any of its segments is.
    auto net = TWireComplex::Create();
    net->addWire(-50, -50, -40, -50);
    EXPECT_EQ(board().drawIt(*net, 0, 0, 1, 1, 200, 100), 0);
    net->addWire(2, 2, 2, 3);
    // Adding one segment inside the view is enough to make the whole net visible.
    EXPECT_EQ(board().drawIt(*net, 0, 0, 1, 1, 200, 100), 1);

    // A diode counts as 2 x 2 tiles: one tile each way.
    auto diode = TDiode::Create(0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(board().drawIt(*diode, 0, 0, 1, 1, 200, 100), 1);
    diode->x = -1;
    EXPECT_EQ(board().drawIt(*diode, 0, 0, 1, 1, 200, 100), 0);

    // An unmeasured caption is always drawn; once measured, by its cells.
    auto cap = TCaption::Create();
    cap->xPos = 500;
    EXPECT_EQ(board().drawIt(*cap, 0, 0, 1, 1, 200, 100), 1);
    cap->width = cap->Height = 1;
    // Giving the caption a measured size switches it from "always drawn" to culling, so `xPos` 500
    // is now off view.
    EXPECT_EQ(board().drawIt(*cap, 0, 0, 1, 1, 200, 100), 0);
    cap->xPos = 9;
    EXPECT_EQ(board().drawIt(*cap, 0, 0, 1, 1, 200, 100), 1);
}

TEST_F(BoardDrawing, HiddenItemsSkipOneFrame)
{
    auto type = TBoxType::Create(2, 2);
    TDevice* shown = b.place(type, 3, 3);
    TDevice* away = b.place(type, 300, 3);
    auto net = TWireComplex::Create();
    net->addWire(1, 1, 2, 1);
    board().wireComplexList.push_back(net);
    auto farNet = TWireComplex::Create();
    farNet->addWire(900, 1, 901, 1);
    board().wireComplexList.push_back(farNet);
    auto diode = TDiode::Create(900, 0, 0, nullptr, nullptr);
    board().diodeList.push_back(diode);
    // Flags are set on visible and off-view items alike (x 300 and 900 lie beyond the 20 tiles of
    // a 400-wide view).
    shown->HIDE = away->HIDE = net->HIDE = farNet->HIDE = diode->HIDE = 1;

    board().Draw(0, 0, 1, 1, 400, 300, 0);
    const TImage* body = PicsDevice->image.get();
    EXPECT_EQ(First([&](const TDrawCall& c) { return c.image == body; }), -1);
    EXPECT_TRUE(Draws(PicsWire).empty());
    // Every flag is cleared after one frame, including those of culled items, so hiding lasts
    // exactly one `Draw`.
    EXPECT_EQ(shown->HIDE + away->HIDE + net->HIDE + farNet->HIDE + diode->HIDE, 0);

    g.Clear();
    board().Draw(0, 0, 1, 1, 400, 300, 0);
    EXPECT_NE(First([&](const TDrawCall& c) { return c.image == body; }), -1);
    EXPECT_EQ(Draws(PicsWire).size(), 3u);
}

TEST_F(BoardDrawing, LayersInOrder)
{
    auto nand = TLogic::Create(2, TLogic::kindAnd, 1);
    TDevice* d = b.place(nand, 4, 4);
    TWireComplex* out = b.drive(d, 0);
    TBoardBuilder::line(out, 5, 4, 8, 4);
    board().diodeList.push_back(TDiode::Create(7, 4, 0, out, out));
    b.caption("hello", 1, 8, 1, 0, 0, 0, 0, 0);
    board().markPos(2, 2, TBoardEngine::colorGreen);
    auto marked = TWireComplex::Create();
    marked->addWire(0, 9, 3, 9);
    board().markWire(marked, TBoardEngine::colorRed);

    SetColor(1, 2, 3);
    SetAlpha(0.4f);
    // The final argument of `Draw` is what ends up in `ShowMouse`.
    board().Draw(0, 0, 1, 1, 400, 300, 1);
    EXPECT_EQ(board().ShowMouse, 1);

    const TImage* body = PicsDevice->image.get();
    const int cls = First([](const TDrawCall& c) { return c.op == TDrawOp::Cls; });
    const int grid = Last(Is(board().prerenderedGridImg));
    const int diode = First(Is(PicsDiode));
    const int wire = First(Is(PicsWire));
    const int bodyAt = First([&](const TDrawCall& c) { return c.image == body; });
    const int title = First(Is(TextImage(PicsFont24, "&")));
    const int bubble = First([&](const TDrawCall& c) { return c.image == PicsConnections.get() && c.frame == 4; });
    const int caption = First(Is(board().captionList[0]->renderedImage));
    // Board marks are told apart from pin dots (alpha 1) and pin highlights (alpha 0.75) by their
    // alpha of 0.5.
    const int mark = First([](const TDrawCall& c) { return c.image == PicsMark.get() && c.state.alpha == 0.5f; });
    const int netMark = First([](const TDrawCall& c) { return c.image == PicsWire.get() && c.state.red == 255; });
    const int border = First([&](const TDrawCall& c) { return c.image == PicsScreenBorder->image.get(); });
    const std::vector<int> order = {cls, grid, diode, wire, bodyAt, title, bubble, caption, mark, netMark, border};
    // Each layer must be present before its order means anything, hence the `ASSERT`.
    for (size_t i = 0; i < order.size(); ++i) ASSERT_GE(order[i], 0) << i;
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
    // Pin dots come between the bodies and the bubbles.
    const int dot = First([](const TDrawCall& c) { return c.image == PicsMark.get() && c.state.alpha == 1; });
    EXPECT_GT(dot, title);
    EXPECT_LT(dot, bubble);

    // Diodes start black, bodies white, whatever the caller left.
    EXPECT_EQ(g.calls[size_t(diode)].state.red + g.calls[size_t(diode)].state.green, 0);
    EXPECT_EQ(g.calls[size_t(bodyAt)].state.red, 255);
    EXPECT_FLOAT_EQ(g.calls[size_t(bodyAt)].state.alpha, 1);
    // The sum 510 means red and blue are both 255, so captions start white despite the caller's
    // colour (1, 2, 3).
    EXPECT_EQ(g.calls[size_t(caption)].state.red + g.calls[size_t(caption)].state.blue, 510);
    EXPECT_EQ(g.calls[size_t(mark)].state.green, 255);
    EXPECT_FLOAT_EQ(g.calls[size_t(netMark)].state.alpha, 1);

    // Marks are drawn once; afterwards the state is the plain one.
    EXPECT_TRUE(board().mark_x.empty());
    EXPECT_TRUE(board().mark_wire.empty());
    // After `Draw` the global state is back to plain: white, alpha 1, scale 1, no image font. The
    // colour and alpha 0.4 set before the call are gone.
    int r, gr, bl;
    GetColor(r, gr, bl);
    EXPECT_EQ(r + gr + bl, 765);
    EXPECT_FLOAT_EQ(GetAlpha(), 1);
    float sx, sy;
    GetScale(sx, sy);
    EXPECT_FLOAT_EQ(sx, 1);
    EXPECT_FALSE(GetImageFont());

    g.Clear();
    board().Draw(0, 0, 1, 1, 400, 300, 0);
    // Since the lists were emptied, a second frame draws neither mark.
    EXPECT_EQ(First([](const TDrawCall& c) { return c.image == PicsMark.get() && c.state.alpha == 0.5f; }), -1);
    EXPECT_EQ(First([](const TDrawCall& c) { return c.image == PicsWire.get() && c.state.red == 255; }), -1);
}

TEST_F(BoardDrawing, MarksTakeTheLastColourOfAPoint)
{
    board().markPos(2, 3, TBoardEngine::colorGreen);
    board().markPos(5, 5, TBoardEngine::colorBlue);
    board().markPos(2, 3, TBoardEngine::colorRed);
    // Origin (10, 20) at zoom 2 puts tile (2, 3) at 10 + 2·40 and 20 + 3·40.
    board().Draw(10, 20, 2, 2, 400, 300, 0);
    std::vector<TDrawCall> marks;
    for (const TDrawCall& c : Draws(PicsMark))
        if (c.state.alpha == 0.5f) marks.push_back(c);
    // Point (2, 3) was marked twice but is drawn once, in the later colour (red).
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_FLOAT_EQ(marks[0].x, 10 + 2 * 40);
    EXPECT_FLOAT_EQ(marks[0].y, 20 + 3 * 40);
    EXPECT_EQ(marks[0].state.red, 255);
    EXPECT_EQ(marks[0].state.green, 0);
    EXPECT_FLOAT_EQ(marks[0].state.scaleX, 2);
    EXPECT_EQ(marks[1].state.blue, 255);
}

TEST_F(BoardDrawing, OwnColours)
{
    const int table[][3] = {{0, 255, 0}, {255, 0, 0}, {200, 200, 0}, {0, 0, 0}, {0, 0, 255}, {255, 255, 255},
                            {120, 120, 120}};
    for (int code = 0; code < 7; ++code) {
        SetColor(9, 9, 9);
        TBoardEngine::SetOwnColor(code);
        int r, gr, b;
        GetColor(r, gr, b);
        EXPECT_EQ(r, table[code][0]);
        EXPECT_EQ(gr, table[code][1]);
        EXPECT_EQ(b, table[code][2]);
    }
    // Codes outside 0 to 6 leave the current colour untouched; the weighted sum 987 checks each
    // channel.
    for (int code : {-1, 7, 1000}) {
        SetColor(9, 8, 7);
        TBoardEngine::SetOwnColor(code);
        int r, gr, b;
        GetColor(r, gr, b);
        EXPECT_EQ(r * 100 + gr * 10 + b, 987);
    }
}

TEST_F(BoardDrawing, PinHighlightsOnlyInWireAndDeviceModes)
{
    b.place(TBoxType::Create(2, 2), 3, 3);
    auto yellowDots = [&] {
        int n = 0;
        // Highlights are counted by red 200 at alpha 0.75; the box type is expected to yield two
        // of them.
        for (const TDrawCall& c : Draws(PicsMark)) n += c.state.red == 200 && c.state.alpha == 0.75f;
        return n;
    };
    // Modes 0 to 8 are tried in turn; only the wire and device modes highlight pins.
    for (int mode = 0; mode <= 8; ++mode) {
        board().currentMode = mode;
        g.Clear();
        board().Draw(0, 0, 1, 1, 400, 300, 0);
        const bool on = mode == TBoardEngine::modeWire || mode == TBoardEngine::modeDevice;
        EXPECT_EQ(yellowDots(), on ? 2 : 0) << mode;
    }
}

TEST_F(BoardDrawing, BorderIsClippedToTheViewAndOptional)
{
    g.SetOrigin(10, 20);
    // The fractional view size is truncated to 300 by 200 in the border's viewport, offset by the
    // graphics origin (10, 20).
    board().Draw(0, 0, 1, 1, 300.7f, 200.2f, 0);
    const auto border = [&] {
        std::vector<TDrawCall> out;
        for (const TDrawCall& c : g.calls)
            if (c.image == PicsScreenBorder->image.get()) out.push_back(c);
        return out;
    }();
    ASSERT_FALSE(border.empty());
    for (const TDrawCall& c : border) {
        EXPECT_EQ(c.state.viewportX, 10);
        EXPECT_EQ(c.state.viewportY, 20);
        EXPECT_EQ(c.state.viewportW, 300);
        EXPECT_EQ(c.state.viewportH, 200);
        EXPECT_EQ(c.state.red + c.state.green + c.state.blue, 0);
    }
    int vx, vy, vw, vh;
    // After drawing, the viewport is restored to 0, 0 and 800 by 600, not left clipped.
    GetViewport(vx, vy, vw, vh);
    EXPECT_EQ(vx + vy, 0);
    EXPECT_EQ(vw, 800);
    EXPECT_EQ(vh, 600);

    g.Clear();
    board().bBorderOn = 0;
    board().Draw(0, 0, 1, 1, 300, 200, 0);
    for (const TDrawCall& c : g.calls) EXPECT_NE(c.image, PicsScreenBorder->image.get());
}

TEST_F(BoardDrawing, SoundPanFollowsTheViewAndStaysFinite)
{
    auto type = TBoxType::Create(2, 2);
    TDevice* mid = b.place(type, 5, 5);
    TDevice* right = b.place(type, 10, 0);
    TDevice* away = b.place(type, 1000, 1000);
    // The numbers fit (x − 5) / 5 with the view's centre at tile 5 and a half-width of 5 tiles.
    // The right device gives (10 − 5) / 5 = 1, and the far one (1000 − 5) / 5 = 199.
    board().Draw(0, 0, 1, 1, 200, 200, 0);
    EXPECT_FLOAT_EQ(mid->currentPan, 0);
    EXPECT_FLOAT_EQ(mid->currentPanY, 0);
    EXPECT_FLOAT_EQ(right->currentPan, 1);
    EXPECT_FLOAT_EQ(right->currentPanY, -1);
    EXPECT_FLOAT_EQ(away->currentPan, 199);   // off screen, still updated

    // A view without size (a minimised window) leaves the pans as they were.
    board().Draw(0, 0, 1, 1, 0, 0, 0);
    EXPECT_FLOAT_EQ(right->currentPan, 1);
    EXPECT_FLOAT_EQ(right->currentPanY, -1);
    board().Draw(0, 0, 1, 1, 200, -5, 0);
    EXPECT_TRUE(std::isfinite(mid->currentPanY));
}

} // namespace

namespace {

// The edit modes draw their overlays through these hooks.
class TOverlayBoard : public TBoardEngine {
public:
    // A board with no scripted types, whose nine mode hooks only record calls.
    TOverlayBoard() : TBoardEngine(NoScriptedTypes()) {}
    std::vector<int> calls;
    std::vector<float> args;
    size_t drawsBefore = 0;
    // Records the mode number, the arguments and the count of draws recorded so far. `drawsBefore`
    // then splits the frame into the draws made before the overlay and those after it.
    void hook(int mode, float ox, float oy, float zx, float zy, float vw, float vh)
    {
        calls.push_back(mode);
        args = {ox, oy, zx, zy, vw, vh};
        // The count is taken only when the current graphics is a recorder; otherwise `drawsBefore`
        // keeps its last value.
        if (auto* rec = dynamic_cast<TGraphicsRecorder*>(&CurrentGraphics())) drawsBefore = rec->calls.size();
    }
    void drawDefaultMode(float a, float b, float c, float d, float e, float f) override { hook(0, a, b, c, d, e, f); }
    void drawDeviceMode(float a, float b, float c, float d, float e, float f) override { hook(1, a, b, c, d, e, f); }
    void drawWireMode(float a, float b, float c, float d, float e, float f) override { hook(2, a, b, c, d, e, f); }
    void drawCaptionMode(float a, float b, float c, float d, float e, float f) override { hook(3, a, b, c, d, e, f); }
    void drawInvertMode(float a, float b, float c, float d, float e, float f) override { hook(4, a, b, c, d, e, f); }
    void drawRemoveMode(float a, float b, float c, float d, float e, float f) override { hook(5, a, b, c, d, e, f); }
    void drawICMode(float a, float b, float c, float d, float e, float f) override { hook(6, a, b, c, d, e, f); }
    void drawMoveMode(float a, float b, float c, float d, float e, float f) override { hook(7, a, b, c, d, e, f); }
    void drawDiodeMode(float a, float b, float c, float d, float e, float f) override { hook(8, a, b, c, d, e, f); }
};

TEST_F(BoardDrawing, TheCurrentModesOverlayComesAfterTheCaptionsAndBeforeTheMarks)
{
    TOverlayBoard overlay;
    auto cap = TCaption::Create();
    cap->txt = "x";
    overlay.captionList.push_back(cap);
    for (int mode = 0; mode <= 9; ++mode) {
        overlay.currentMode = mode;
        // Marks are added again on every pass because each `Draw` clears them.
        overlay.markPos(1, 1, TBoardEngine::colorRed);
        g.Clear();
        overlay.Draw(3, 4, 2, 2, 300.5f, 200, 0);
        if (mode == 9) {
            // Mode 9 adds no hook call, so the count stays at the nine calls from modes 0 to 8.
            EXPECT_EQ(overlay.calls.size(), 9u);   // no overlay for an unknown mode
            break;
        }
        ASSERT_EQ(overlay.calls.back(), mode);
        EXPECT_EQ(overlay.args, (std::vector<float>{3, 4, 2, 2, 300.5f, 200}));
        const int caption = First(Is(cap->renderedImage));
        const int mark = First([](const TDrawCall& c) { return c.image == PicsMark.get() && c.state.alpha == 0.5f; });
        // Captions must be recorded before the overlay hook runs, and marks at or after that
        // point.
        EXPECT_LT(caption, int(overlay.drawsBefore));
        EXPECT_GE(mark, int(overlay.drawsBefore));
    }
}

} // namespace
