// The looks of the built-in kinds that do not use (or add to) the default
// device look: switches, clocks, lamps, displays, speakers, counters, shift
// registers; flip-flops and ICs keep the default look with their titles.
#include "DrawTestSupport.h"

#include "circuit/Device.h"
#include "circuit/FlipFlops.h"
#include "circuit/ICDescription.h"
#include "circuit/KeyNames.h"
#include "circuit/Lamps.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Switches.h"

#include <cmath>

namespace {

// Tile size in pixels, passed to Draw as both tile width and height; expected positions are tile x
// zoom multiples of a device's column and row.
constexpr float kTile = 20;

// Checks the colour that was set when the recorded draw call was made.
void ExpectColor(const TDrawCall& c, int r, int g, int b)
{
    EXPECT_EQ(c.state.red, r);
    EXPECT_EQ(c.state.green, g);
    EXPECT_EQ(c.state.blue, b);
}

// Checks the colour left set after drawing, to show a draw restored the caller's colour.
void ExpectCurrentColor(int r, int g, int b)
{
    int cr, cg, cb;
    GetColor(cr, cg, cb);
    EXPECT_EQ(cr, r);
    EXPECT_EQ(cg, g);
    EXPECT_EQ(cb, b);
}

class KindsDrawing : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        InitKeyNames();
        // Loaded up front so that Draws can find each draw call by its image.
        for (TImagePtr* v : {&PicsSwitch, &PicsLed, &PicsDigital, &PicsShift, &PicsSpeaker}) TPics::forceImageLoad(*v);
    }
    // Draws a placed device the way the board's device pass does: white,
    // alpha 1, after some other drawing left a rotation behind.
    void DrawPlaced(TDevice& d, float ox, float oy, float zoom)
    {
        // The tests expect rotation 0 and scale equal to the zoom, so Draw must set its own
        // transform instead of keeping this leftover one.
        SetTransform(30, 3, 3);
        SetColor(255, 255, 255);
        d.Draw(ox, oy, zoom, zoom, kTile, kTile, 0);
    }
    // The one text picture of a text in a font that was drawn; fails when it
    // was drawn other than once.
    TDrawCall TextCall(const TImageFontPtr& font, const std::string& text)
    {
        const auto calls = Draws(TextImage(font, text));
        EXPECT_EQ(calls.size(), 1u) << text;
        // Returns an empty call when nothing was drawn, so the caller's checks run and fail
        // without a crash.
        return calls.empty() ? TDrawCall{} : calls[0];
    }
};

// ---- switches and clocks ---------------------------------------------------------

TEST_F(KindsDrawing, SwitchShowsTheFrameOfItsStateAtTheZoom)
{
    struct TCase {
        int checkAble, hit, key, data, hover, frame;
    };
    // Each row: check-able, hit, key code (-1 for none), the device's data and hover, then the
    // frame expected from PicsSwitch.
    const TCase cases[] = {
        {0, 0, -1, 0, 0, 0},  {0, 0, -1, 1, 0, 1},  {0, 0, -1, 0, 1, 2},  {1, 0, -1, 1, 1, 7},
        {1, 0, -1, 0, 0, 4},  {0, 1, -1, 2, 0, 9},  {1, 1, -1, 1, 1, 13},   // 15 is past the last frame
        {0, 0, 65, 0, 1, 12}, {0, 0, 65, 1, 0, 13},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.checkAble) + std::to_string(c.hit) + " key " + std::to_string(c.key) +
                     " data " + std::to_string(c.data) + " hover " + std::to_string(c.hover));
        auto type = TSwich::Create(c.checkAble, c.hit, c.key);
        auto d = TDevice::Create(type, 4, 3);
        d->data = c.data;
        d->hover = c.hover;
        g.Clear();
        DrawPlaced(*d, 10, 20, 2);
        const auto pics = Draws(PicsSwitch);
        ASSERT_EQ(pics.size(), 1u);
        EXPECT_EQ(pics[0].frame, c.frame);
        // With zoom 2, column 4 lands at 10 + 4 x 20 x 2 = 170.
        EXPECT_FLOAT_EQ(pics[0].x, 10 + 4 * kTile * 2);
        EXPECT_FLOAT_EQ(pics[0].y, 20 + 3 * kTile * 2);
        EXPECT_FLOAT_EQ(pics[0].state.scaleX, 2);
        EXPECT_FLOAT_EQ(pics[0].state.rotation, 0);
        ExpectColor(pics[0], 255, 255, 255);
        EXPECT_EQ(d->hover, 0);   // cleared after every draw
        // A key switch draws one more image, the text of its key name; no switch draws a body or
        // pins.
        EXPECT_EQ(g.Calls(TDrawOp::Image).size(), c.key >= 0 ? 2u : 1u);   // no body, no pins
    }
}

TEST_F(KindsDrawing, KeySwitchWritesItsKeyNameInBlackUnderItsCentre)
{
    auto d = TDevice::Create(TSwich::Create(0, 0, 65), 5, 5);
    // At zoom 1.5, tile (5, 5) lands at 5 x 20 x 1.5 = 150 on both axes.
    const float z = 1.5f, X = 5 * kTile * z, Y = 5 * kTile * z;
    DrawPlaced(*d, 0, 0, z);
    const std::string name = KeyName(65);
    ASSERT_FALSE(name.empty());
    const TDrawCall t = TextCall(PicsFont24, name);
    ExpectColor(t, 0, 0, 0);
    EXPECT_FLOAT_EQ(t.state.scaleX, z);
    // Centred on X: trunc(150 - half the text width x 1.5).
    EXPECT_EQ(t.x, std::trunc(X - 0.5f * float(TextW(PicsFont24, name)) * z));
    // The text's bottom sits 0.8 tile below the centre: trunc(150 + 24 - text height x 1.5).
    EXPECT_EQ(t.y, std::trunc(Y + 0.8f * kTile * z - float(TextH(PicsFont24)) * z));
    // The black used for the text is undone, back to the white set by DrawPlaced.
    ExpectCurrentColor(255, 255, 255);
}

TEST_F(KindsDrawing, SwitchPreviewShowsTheResting)
{
    for (int checkAble : {0, 1}) {
        auto type = TSwich::Create(checkAble, 1, -1);
        g.Clear();
        type->DrawGhostS(0, 40, 40, 1, 1, kTile, kTile);
        const auto pics = Draws(PicsSwitch);
        ASSERT_EQ(pics.size(), 1u);
        // The preview shows frame 0 or 4 for check-able, whatever the hit setting.
        EXPECT_EQ(pics[0].frame, 4 * checkAble);
        EXPECT_FLOAT_EQ(pics[0].x, 40);
    }
}

TEST_F(KindsDrawing, ClockWritesItsPeriodUnderTheTitle)
{
    struct TCase {
        int time;
        const char* info;
        const char* label;   // "" for none
        int size;
    };
    // Negative times use their absolute value; whole seconds are truncated (2500 gives "2s"); time
    // 1 takes its label from the creation info in PicsFont8; time 0 shows no label.
    const TCase cases[] = {
        {1000, "", "1s", 13},    {2500, "", "2s", 13},         {250, "", "250ms", 13}, {-300, "", "300ms", 13},
        {-4000, "", "4s", 13},   {1, "200;,3;00", "200,300", 8}, {0, "", "", 13},
    };
    // Zoom 2 at tile (3, 2): X = 120, Y = 80.
    const float z = 2, X = 3 * kTile * z, Y = 2 * kTile * z;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.time);
        auto type = TTicker::Create(c.time);
        auto d = TDevice::Create(type, 3, 2);
        d->creationInfo = c.info;
        g.Clear();
        TFastText::Clear();
        DrawPlaced(*d, 0, 0, z);
        // The default look comes first: the title on the body, then the label.
        const TImagePtr title = TextImage(PicsFont24, type->GetName());
        EXPECT_EQ(Draws(title).size(), 1u);
        const std::string label = c.label;
        if (label.empty()) {
            size_t texts = 0;
            // Counts draws that are neither the title, the body picture nor the pins.
            for (const TDrawCall& k : g.calls) texts += k.image != title.get() && k.image != PicsDevice->image.get() &&
                                                        k.image != PicsConnections.get();
            EXPECT_EQ(texts, 0u);
            continue;
        }
        const TImageFontPtr& font = c.size == 8 ? PicsFont8 : PicsFont13;
        const TDrawCall t = TextCall(font, label);
        ExpectColor(t, 0, 0, 0);
        EXPECT_EQ(t.x, std::trunc(X - 0.5f * float(TextW(font, label)) * z));
        // Bottom of the label 0.9 tile plus one pixel below Y: trunc(80 + 36 + 1 - text height x
        // 2).
        EXPECT_EQ(t.y, std::trunc(Y + 0.9f * kTile * z + 1 - float(TextH(font)) * z));
        // The label is the last thing drawn.
        EXPECT_EQ(g.calls.back().image, TextImage(font, label).get());
    }
}

// ---- lamps, displays, speakers -----------------------------------------------------

TEST_F(KindsDrawing, LampIsTintedByItsColourAndAddsItsGlowAsLight)
{
    struct TCase {
        int r, g, b;            // type colour (-1: from the creation info)
        const char* info;
        int data;
        int cr, cg, cb;         // caller's colour
        int lamp[3], glow[3];
    };
    // k = 0.5 + 0.5 x c / 255: 1 for 255, 0.75098 for 128, 0.5 for 0.
    const TCase cases[] = {
        {200, 100, 50, "", 0, 255, 255, 255, {200, 100, 50}, {255, 255, 255}},
        {200, 100, 50, "", 1, 128, 128, 128, {150, 75, 37}, {191, 191, 191}},
        {200, 100, 50, "", 1, 0, 255, 128, {100, 100, 37}, {127, 255, 191}},
        {-1, -1, -1, "0,255,0", 1, 255, 255, 255, {0, 255, 0}, {255, 255, 255}},
        {-1, -1, -1, "999,-5,40", 0, 255, 255, 255, {255, 0, 40}, {255, 255, 255}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.info) + " data " + std::to_string(c.data));
        auto d = TDevice::Create(TLed::Create(c.r, c.g, c.b), 2, 2);
        d->creationInfo = c.info;
        d->data = c.data;
        g.Clear();
        SetTransform(45, 3, 3);
        SetColor(c.cr, c.cg, c.cb);
        d->Draw(0, 0, 1, 1, kTile, kTile, 0);
        const auto pics = Draws(PicsLed);
        ASSERT_EQ(pics.size(), 2u);
        // The lamp frame is the data and the glow frame is 2 + data; the glow is drawn with light
        // blending.
        EXPECT_EQ(pics[0].frame, c.data);
        EXPECT_EQ(pics[0].state.blend, BLEND_ALPHA);
        ExpectColor(pics[0], c.lamp[0], c.lamp[1], c.lamp[2]);
        EXPECT_EQ(pics[1].frame, 2 + c.data);
        EXPECT_EQ(pics[1].state.blend, BLEND_LIGHT);
        ExpectColor(pics[1], c.glow[0], c.glow[1], c.glow[2]);
        for (const TDrawCall& p : pics) {
            // Tile (2, 2) at zoom 1: 2 x 20 = 40.
            EXPECT_FLOAT_EQ(p.x, 40);
            EXPECT_FLOAT_EQ(p.y, 40);
            EXPECT_FLOAT_EQ(p.state.scaleX, 1);
            EXPECT_FLOAT_EQ(p.state.rotation, 0);
        }
        // Blend mode and colour are both restored after the glow.
        EXPECT_EQ(GetBlend(), BLEND_ALPHA);
        ExpectCurrentColor(c.cr, c.cg, c.cb);
        EXPECT_EQ(g.calls.size(), 2u);   // no body, no pins, no title
    }
}

TEST_F(KindsDrawing, LampPreviewIsTheDarkLampInTheTypeColour)
{
    auto fixed = TLed::Create(200, 100, 50);
    // Unlike a placed lamp, the preview multiplies the type colour by the caller's colour
    // directly, 100 x 255 / 255 = 100 for green.
    SetColor(128, 255, 255);
    fixed->DrawGhostS(0, 10, 10, 1, 1, kTile, kTile);
    auto manual = TLed::Create(-1, -1, -1);
    manual->lastCreationInfo = "0,200,0";
    manual->DrawGhostS(0, 10, 10, 1, 1, kTile, kTile);
    const auto pics = Draws(PicsLed);
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_EQ(pics[0].frame, 0);
    ExpectColor(pics[0], 100, 100, 50);   // 200 x 128 / 255 = 100
    EXPECT_EQ(pics[1].frame, 0);
    ExpectColor(pics[1], 0, 200, 0);      // the colour its panel starts with, tinted
    ExpectCurrentColor(128, 255, 255);
}

TEST_F(KindsDrawing, HexDisplayLightsTheSegmentsOfItsValueFromTheTopDown)
{
    auto type = TDigital::Create(0, 255, 0, 0);
    for (int v = 0; v < 16; ++v) {
        SCOPED_TRACE(v);
        auto d = TDevice::Create(type, 6, 8);
        // The four inputs carry v's bits, least significant first.
        std::vector<int> in = {v & 1, v >> 1 & 1, v >> 2 & 1, v >> 3 & 1};
        // Update with the device stores the value that Draw then shows.
        type->Update(in, {}, d.get());
        g.Clear();
        SetColor(255, 128, 255);
        d->Draw(0, 0, 1, 1, kTile, kTile, 0);
        const auto pics = Draws(PicsDigital);
        ASSERT_FALSE(pics.empty());
        EXPECT_EQ(pics[0].frame, 0);
        ExpectColor(pics[0], 255, 128, 255);
        std::vector<int> want;
        // Expected frames are bit + 1 for each set bit of hexMasks[v], from bit 6 down to bit 0.
        for (int bit = 6; bit >= 0; --bit)
            if (TDigital::hexMasks[v] >> bit & 1) want.push_back(bit + 1);
        std::vector<int> got;
        for (size_t i = 1; i < pics.size(); ++i) {
            got.push_back(pics[i].frame);
            ExpectColor(pics[i], 255, 0, 0);
        }
        EXPECT_EQ(got, want);
        for (const TDrawCall& p : pics) {
            // Tile 6 gives 120, plus half a tile: 130.
            EXPECT_FLOAT_EQ(p.x, 6 * kTile + kTile / 2);   // half a tile right of the device's tile
            EXPECT_FLOAT_EQ(p.y, 8 * kTile);
        }
        // then the four pins, after the display
        const auto pins = Draws(PicsConnections);
        ASSERT_EQ(pins.size(), 4u);
        EXPECT_EQ(pins[0].frame, 2);
    }
}

TEST_F(KindsDrawing, SegmentDisplayColourAndPreview)
{
    // Seven inputs, one per segment; the colour from the creation info when
    // the type asks for it, scaled by the caller's colour.
    auto type = TDigital::Create(1, -1, -1, -1);
    auto d = TDevice::Create(type, 3, 4);
    d->creationInfo = "0,200,100";
    // Bits 5 and 0 are set, so the segments are drawn as frames 6 and then 1, top bit first.
    d->data = 32 | 1;
    SetColor(255, 255, 128);
    d->Draw(0, 0, 1, 1, kTile, kTile, 0);
    const auto pics = Draws(PicsDigital);
    ASSERT_EQ(pics.size(), 3u);
    EXPECT_EQ(pics[1].frame, 6);
    EXPECT_EQ(pics[2].frame, 1);
    // The info colour (0, 200, 100) times the caller's (255, 255, 128) / 255 gives 0, 200, 50.
    ExpectColor(pics[1], 0, 200, 50);
    EXPECT_EQ(Draws(PicsConnections).size(), 7u);

    g.Clear();
    type->DrawGhostS(0, 0, 0, 1, 1, kTile, kTile);
    ASSERT_EQ(Draws(PicsDigital).size(), 1u);   // the preview shows no segments
    EXPECT_EQ(Draws(PicsDigital)[0].frame, 0);
    EXPECT_EQ(Draws(PicsConnections).size(), 7u);
}

TEST_F(KindsDrawing, SpeakerShowsWhetherItSoundsAndItsTitle)
{
    const float z = 2, X = 4 * kTile * z, Y = 4 * kTile * z;
    auto type = TSoundEmitter::Create(440, "a'");
    auto d = TDevice::Create(type, 4, 4);
    // Without a sound container the speaker shows frame 0; with one that is on, frame 1.
    DrawPlaced(*d, 0, 0, z);   // no container yet
    auto c = std::make_shared<TSoundContainer>();
    c->on = 1;
    d->obj = c;
    DrawPlaced(*d, 0, 0, z);
    const auto pics = Draws(PicsSpeaker);
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_EQ(pics[0].frame, 0);
    EXPECT_EQ(pics[1].frame, 1);
    // Zoom 2 at tile (4, 4): X = 160.
    EXPECT_FLOAT_EQ(pics[1].x, X);
    EXPECT_FLOAT_EQ(pics[1].state.scaleY, z);
    // The title: right edge one tile right of the tile, bottom a tile and
    // three pixels below it, all scaled.
    const auto texts = Draws(TextImage(PicsFont13, "a'"));
    ASSERT_EQ(texts.size(), 2u);
    ExpectColor(texts[1], 0, 0, 0);
    // Right edge at X + 40: trunc(200 - text width x 2).
    EXPECT_EQ(texts[1].x, std::trunc(X + kTile * z - float(TextW(PicsFont13, "a'")) * z));
    // Bottom at Y + 40 + 6: trunc(206 - text height x 2).
    EXPECT_EQ(texts[1].y, std::trunc(Y + kTile * z + 3 * z - float(TextH(PicsFont13)) * z));
    ExpectCurrentColor(255, 255, 255);

    // A manual tone shows the frequency it plays.
    auto manual = TSoundEmitter::Create(-1, "manual");
    auto m = TDevice::Create(manual, 4, 4);
    m->creationInfo = "880,50";
    g.Clear();
    DrawPlaced(*m, 0, 0, z);
    // With creation info "880,50" the label is "880".
    TextCall(PicsFont13, "880");
}

// ---- counters, shift registers, flip-flops --------------------------------------------

// A counter that notes the areas it draws.
class TNotingCounter : public TCounter {
public:
    struct TArea {
        float left, top, w, h;
    };
    std::vector<TArea> areas;
    void _drawArea(float left, float top, float w, float h, float x, float y, float zoomX, float zoomY, float tileW,
                   float tileH) override
    {
        areas.push_back({left, top, w, h});
        TCounter::_drawArea(left, top, w, h, x, y, zoomX, zoomY, tileW, tileH);
    }
};

TEST_F(KindsDrawing, CounterCoversItsControlRowsWithASecondArea)
{
    auto type = std::make_shared<TNotingCounter>();
    // generate(4) gives a body 4 wide and 8 high.
    type->generate(4);   // 4 x 8
    struct TCase {
        int rot;
        float left, top, w, h;       // the body
        float cl, ct, cw, ch;        // the control block
    };
    // The body is centred on the device and turns with it. The 3.15-deep control block lies on the
    // side the rotation gives: at the top for 0 (-4.05 to -0.9), on the right for 1, at the bottom
    // for 2 (0.9 to 4.05) and on the left for 3.
    const TCase cases[] = {
        {0, -2, -4, 4, 8, -2, -4.05f, 4, 3.15f},
        {1, -4, -2, 8, 4, 0.9f, -2, 3.15f, 4},
        {2, -2, -4, 4, 8, -2, 0.9f, 4, 3.15f},
        {3, -4, -2, 8, 4, -4.05f, -2, 3.15f, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.rot);
        auto d = TDevice::Create(type, 10, 10, c.rot);
        type->areas.clear();
        g.Clear();
        DrawPlaced(*d, 0, 0, 1);
        ASSERT_EQ(type->areas.size(), 2u);
        const auto& b = type->areas[0];
        EXPECT_FLOAT_EQ(b.left, c.left);
        EXPECT_FLOAT_EQ(b.top, c.top);
        EXPECT_FLOAT_EQ(b.w, c.w);
        EXPECT_FLOAT_EQ(b.h, c.h);
        const auto& k = type->areas[1];
        EXPECT_FLOAT_EQ(k.left, c.cl);
        EXPECT_FLOAT_EQ(k.top, c.ct);
        EXPECT_FLOAT_EQ(k.w, c.cw);
        EXPECT_FLOAT_EQ(k.h, c.ch);
        // All pins with their captions; no title.
        EXPECT_EQ(Draws(PicsConnections).size(), size_t(type->countInputs() + type->countOutputs()));
        // The pin caption "q3" is drawn once for each placed counter.
        EXPECT_EQ(Draws(TextImage(PicsFont16, "q3")).size(), 1u);
    }
}

TEST_F(KindsDrawing, ShiftRegisterShowsItsCellsFromTheStateText)
{
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        auto type = TShiftRegister::Create(n);
        auto d = TDevice::Create(type, 10, 5);
        // Tile (10, 5) at zoom 1: X = 200, Y = 100.
        const float X = 10 * kTile, Y = 5 * kTile;
        // Before the first step (and with a state text of another length)
        // every cell is dark.
        for (const char* state : {"", "10"}) {
            d->stateInfo = state;
            g.Clear();
            DrawPlaced(*d, 0, 0, 1);
            const auto cells = Draws(PicsShift);
            ASSERT_EQ(cells.size(), size_t(2 * n));
            // Dark cells use frame 0 on the upper row and frame 2 on the lower row.
            for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].frame, i % 2 ? 2 : 0);
        }
        // Digit 0 is the edge memory; then upper, lower per cell.
        d->stateInfo = n == 2 ? "01001" : "1100110";
        const int upper[2][3] = {{1, 0, 0}, {1, 0, 1}}, lower[2][3] = {{0, 1, 0}, {0, 1, 0}};
        g.Clear();
        SetColor(0, 0, 0);
        SetTransform(0, 1, 1);
        d->Draw(0, 0, 1, 1, kTile, kTile, 0);
        const auto cells = Draws(PicsShift);
        ASSERT_EQ(cells.size(), size_t(2 * n));
        // For n = 2 and n = 3 alike this is -2, so cell 0 sits in column -1: x = 200 - 20 = 180.
        const int left = -((n + 2) / 2);   // the body's left column
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const TDrawCall& up = cells[size_t(2 * i)];
            const TDrawCall& lo = cells[size_t(2 * i + 1)];
            EXPECT_EQ(up.frame, upper[n - 2][i]);
            EXPECT_EQ(lo.frame, 2 + lower[n - 2][i]);
            // cell i in body column i + 1, on the top and bottom rows
            EXPECT_FLOAT_EQ(up.x, X + float(left + 1 + i) * kTile);
            EXPECT_FLOAT_EQ(lo.x, up.x);
            // Upper cells on the row two tiles above the device tile, lower cells on the row one
            // tile below.
            EXPECT_FLOAT_EQ(up.y, Y - 2 * kTile);
            EXPECT_FLOAT_EQ(lo.y, Y + kTile);
            ExpectColor(up, 255, 255, 255);   // white whatever the caller set
        }
        // after the body and the pins
        EXPECT_EQ(Draws(PicsConnections).size(), 5u);
        // The white used for the cells is undone, back to the caller's black.
        ExpectCurrentColor(0, 0, 0);
    }
}

TEST_F(KindsDrawing, FlipFlopsAndICsKeepTheDefaultLookWithTheirTitles)
{
    struct TCase {
        TDraftPtr type;
        std::string title;
        int pins;
        int textR, textG, textB;
    };
    auto ic = TICDescription::Create();
    ic->cap = "ALU";
    ic->width = 4;
    ic->Height = 3;
    // A dark red body; the IC title on it is expected in light text (0, 255, 255).
    ic->colR = 200, ic->colG = 40, ic->colB = 40;
    ic->input_cap = {"x", "y"};
    ic->input_xpos = {-2, -2};
    ic->input_ypos = {-1, 0};
    ic->output_cap = {"z"};
    ic->output_xpos = {2};
    ic->output_ypos = {0};
    const TCase cases[] = {
        {TRam::Create(TRam::kindRS, 0), "------", 4, 0, 0, 0},
        {TRam::Create(TRam::kindEdgeRS, 1), " -----", 5, 0, 0, 0},
        {TRam::Create(TRam::kindT, 0), "~", 2, 0, 0, 0},
        {TLoadedDraft::Create(ic), "ALU", 3, 0, 255, 255},   // light text on the dark red body
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        auto d = TDevice::Create(c.type, 6, 6);
        g.Clear();
        DrawPlaced(*d, 0, 0, 1);
        // Each title is drawn once in PicsFont24.
        const TDrawCall t = TextCall(PicsFont24, c.title);
        ExpectColor(t, c.textR, c.textG, c.textB);
        EXPECT_EQ(Draws(PicsConnections).size(), size_t(c.pins));
        bool body = false;
        for (const TDrawCall& k : g.calls)
            if (k.image == PicsDevice->image.get()) {
                body = true;
                ExpectColor(k, c.type->colR, c.type->colG, c.type->colB);
            }
        EXPECT_TRUE(body);
    }
}

} // namespace
