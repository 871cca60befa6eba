/*
 * Checks how devices, box types, wire nets and diodes render by drawing them into a recording
 * fixture and inspecting the recorded draw calls: image, frame, position, scale, rotation, colour
 * and alpha. Each test builds its object, clears the recorder, calls a draw method with board
 * offset, zoom and tile size, and then filters the calls by image with Draws. Expected positions
 * are traced from tile coordinates: board offset plus tile offset times tile size times zoom,
 * truncated where text, dots or the diode land on whole pixels. Several tests also read the global
 * colour or alpha back after drawing to check what the draw code leaves set.
 */
#include "DrawTestSupport.h"

#include "circuit/Device.h"
#include "circuit/Diode.h"
#include "circuit/Gates.h"
#include "circuit/WireComplex.h"

#include <cmath>

namespace {

// Plain red, green and blue triple for the case tables; alpha is checked separately where a test
// needs it.
struct TRgbA {
    int r, g, b;
};

// Compares the colour state recorded with one draw call against the expected components, so a
// failure names the channel that differs.
void ExpectColor(const TDrawCall& c, int r, int g, int b)
{
    EXPECT_EQ(c.state.red, r);
    EXPECT_EQ(c.state.green, g);
    EXPECT_EQ(c.state.blue, b);
}

// Where a pin caption goes, by the pin symbol's cell: anchor as fractions of
// the text size and an offset in unscaled pixels.
struct TSide {
    float anchorX, anchorY, offX, offY;
};
// Indexed by the frame of the pin symbol. For example, cell 0 at zoom 2 puts the caption's right
// edge 10 pixels left of the pin, vertically centred on it.
const TSide kSides[4] = {
    {1.0f, 0.5f, -5, 0},  // 0 right edge
    {0.5f, 1.0f, 0, -5},  // 1 bottom edge
    {0.0f, 0.5f, 5, 0},   // 2 left edge
    {0.5f, 0.0f, 0, 5},   // 3 top edge
};

using DeviceDrawing = DrawingTest;

// For 2 x 2 and 3 x 3 boxes at each rotation, the four pins each draw one connection symbol whose
// frame is the side cell, placed on the pin, with a caption placed by kSides for that cell.
TEST_F(DeviceDrawing, PinSymbolAndCaptionFollowTheSideAtEveryRotation)
{
    const float z = 2, ox = 100, oy = 50;
    for (int size : {2, 3})
        for (int rot = 0; rot < 4; ++rot) {
            SCOPED_TRACE("size " + std::to_string(size) + " rot " + std::to_string(rot));
            auto type = TBoxType::Create(size, size);
            auto dev = TDevice::Create(type, 5, 4, rot);
            g.Clear();
            dev->Draw(ox, oy, z, z, 20, 20, 0);
            // Pixel of the device's own tile (5, 4) at zoom 2: 100 + 5 * 40 = 300 and 50 + 4 * 40
            // = 210.
            const float X = ox + 5 * 20 * z, Y = oy + 4 * 20 * z;
            struct TPin {
                std::string cap;
                int dx, dy, baseCell;
            };
            // The captions are the ones TBoxType::Create gives. The order matches the draw order
            // (inputs first, then outputs), so symbols[i] belongs to pins[i]. baseCell is the
            // pin's side at rotation 0.
            const TPin pins[] = {
                {"L", type->getInputXPos(0, dev.get()), type->getInputYPos(0, dev.get()), 2},
                {"T", type->getInputXPos(1, dev.get()), type->getInputYPos(1, dev.get()), 3},
                {"R", type->getOutputXPos(0, dev.get()), type->getOutputYPos(0, dev.get()), 0},
                {"B", type->getOutputXPos(1, dev.get()), type->getOutputYPos(1, dev.get()), 1},
            };
            // Draws without a frame filter returns every call using the connections image, so
            // exactly four calls means one symbol per pin and no other draws from that image.
            const auto symbols = Draws(PicsConnections);
            ASSERT_EQ(symbols.size(), 4u);
            for (size_t i = 0; i < 4; ++i) {
                const TPin& p = pins[i];
                SCOPED_TRACE(p.cap);
                // For example, pin L (base 2) at rot 3 gives (2 + 3) % 4 = 1, the bottom edge.
                const int cell = (p.baseCell + rot) % 4;   // turning moves a pin to the next side
                // The pin offsets from the get*Pos calls already include the device's rotation, so
                // they are only scaled by tile size and zoom here.
                const float px = X + float(p.dx) * 20 * z, py = Y + float(p.dy) * 20 * z;
                EXPECT_EQ(symbols[i].frame, cell);
                EXPECT_FLOAT_EQ(symbols[i].x, px);
                EXPECT_FLOAT_EQ(symbols[i].y, py);
                EXPECT_FLOAT_EQ(symbols[i].state.scaleX, z);

                const auto text = Draws(TextImage(PicsFont16, p.cap));
                ASSERT_EQ(text.size(), 1u);
                const TSide& s = kSides[cell];
                const float tw = float(TextW(PicsFont16, p.cap)), th = float(TextH(PicsFont16));
                // The offset is scaled by zoom and the anchor is taken from the zoomed text size.
                // For cell 0 at z 2 this gives x = trunc(px - 10 - 2 * tw).
                EXPECT_EQ(text[0].x, std::trunc(s.offX * z + px - s.anchorX * tw * z));
                EXPECT_EQ(text[0].y, std::trunc(s.offY * z + py - s.anchorY * th * z));
            }
        }
}

TEST_F(DeviceDrawing, PinsOnCornersAndInsideTheBody)
{
    // 3 x 3: edges at x -1 / 2 and y -1 / 2. Corners go by the order right,
    // left, bottom, top; a pin inside the body uses cell 0 and puts its
    // caption's top-left corner on the pin.
    auto type = std::make_shared<TBoxType>();
    type->width = type->Height = 3;
    struct TCase {
        int x, y;
        std::string cap;
        int cell;
    };
    // Traced with edges at -1 and 2: (2,2) is on both the right and bottom edges, and right wins,
    // so cell 0. (-1,2) is left and bottom, so left, cell 2. (0,2) is bottom only, cell 1. (-1,-1)
    // is left and top, so left, cell 2. (0,-1) is top, cell 3. (0,0) lies inside the body, cell 0.
    const TCase cases[] = {{2, 2, "a", 0}, {-1, 2, "b", 2}, {0, 2, "c", 1}, {-1, -1, "d", 2}, {0, -1, "e", 3},
                           {0, 0, "f", 0}};
    for (const TCase& c : cases) {
        type->output_xpos.push_back(c.x);
        type->output_ypos.push_back(c.y);
        type->output_cap.push_back(c.cap);
    }
    // A null device draws the type on its own, here at zoom 1 with its centre tile at (200, 100).
    type->Draw(200, 100, 1, 1, 20, 20, nullptr);
    const auto symbols = Draws(PicsConnections);
    ASSERT_EQ(symbols.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cap);
        EXPECT_EQ(symbols[i].frame, cases[i].cell);
    }
    const auto inside = Draws(TextImage(PicsFont16, "f"));
    ASSERT_EQ(inside.size(), 1u);
    // Pin (0, 0) sits on the draw origin, so the inside caption's top-left corner lands exactly at
    // (200, 100).
    EXPECT_EQ(inside[0].x, 200);
    EXPECT_EQ(inside[0].y, 100);
}

TEST_F(DeviceDrawing, CaptionAndTitleContrastWithTheBodyColour)
{
    struct TCase {
        TRgbA body, text;
    };
    // Text colour expected for each body colour. The grey 127,127,127 gives black while the close
    // 126,127,0 gives magenta, so the choice changes between these neighbouring bodies.
    const TCase cases[] = {{{200, 40, 40}, {0, 255, 255}},
                           {{127, 127, 127}, {0, 0, 0}},
                           {{126, 127, 0}, {255, 0, 255}},
                           {{255, 255, 255}, {0, 0, 0}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.body.r) + "," + std::to_string(c.body.g) + "," + std::to_string(c.body.b));
        auto type = TBoxType::Create(2, 2);
        type->colR = c.body.r, type->colG = c.body.g, type->colB = c.body.b;
        g.Clear();
        // A white caller colour leaves the body untinted (x * 255 / 255 = x), so only the type
        // colour decides the text colour.
        SetColor(255, 255, 255);
        type->Draw(100, 100, 1, 1, 20, 20, nullptr);
        for (const char* cap : {"L", "T", "R", "B"}) {
            const auto t = Draws(TextImage(PicsFont16, cap));
            ASSERT_EQ(t.size(), 1u);
            ExpectColor(t[0], c.text.r, c.text.g, c.text.b);
        }
        // "box" is the name TBoxType::Create gives; the title uses the larger font.
        const auto title = Draws(TextImage(PicsFont24, "box"));
        ASSERT_EQ(title.size(), 1u);
        ExpectColor(title[0], c.text.r, c.text.g, c.text.b);
        // Pin captions give the colour back (every symbol is black); the
        // title keeps it.
        for (const TDrawCall& s : Draws(PicsConnections)) ExpectColor(s, 0, 0, 0);
        int r, gr, b;
        GetColor(r, gr, b);
        EXPECT_EQ(r, c.text.r);
        EXPECT_EQ(gr, c.text.g);
        EXPECT_EQ(b, c.text.b);
    }
}

// Each body channel is the type channel times the caller channel divided by 255, in integers. The
// caller's colour is back in place afterwards.
TEST_F(DeviceDrawing, BodyIsTheTypeColourTintedByTheCallersColour)
{
    struct TCase {
        TRgbA type, caller, body;
    };
    const TCase cases[] = {
        {{255, 255, 255}, {128, 128, 128}, {128, 128, 128}},
        {{200, 40, 40}, {255, 255, 255}, {200, 40, 40}},
        {{200, 40, 40}, {128, 128, 128}, {100, 20, 20}},   // integer division: 200 * 128 / 255 = 100
        {{255, 255, 255}, {0, 255, 0}, {0, 255, 0}},
    };
    for (const TCase& c : cases) {
        auto type = TBoxType::Create(3, 2);
        type->colR = c.type.r, type->colG = c.type.g, type->colB = c.type.b;
        g.Clear();
        SetColor(c.caller.r, c.caller.g, c.caller.b);
        // Draws an area starting at tile (-1, -1) that is 3 x 2 tiles, with origin (100, 60), zoom
        // 2 and tile size 20, so it spans 120 x 80 pixels from (60, 20).
        type->_drawArea(-1, -1, 3, 2, 100, 60, 2, 2, 20, 20);
        const TImage* body = PicsDevice->image.get();
        int pieces = 0;
        for (const TDrawCall& d : g.calls) {
            if (d.image != body) continue;
            ++pieces;
            ExpectColor(d, c.body.r, c.body.g, c.body.b);
        }
        // The body image is drawn in nine pieces, and every piece carries the tinted colour.
        EXPECT_EQ(pieces, 9);
        int r, gr, b;
        GetColor(r, gr, b);
        EXPECT_EQ(r, c.caller.r);
        EXPECT_EQ(gr, c.caller.g);
        EXPECT_EQ(b, c.caller.b);
    }
    // The body's top-left corner at tile (-1, -1), and its far corner cell
    // 3 x 2 tiles on, at zoom 2.
    const TImage* body = PicsDevice->image.get();
    std::vector<TDrawCall> corners;
    for (const TDrawCall& d : g.calls)
        if (d.image == body && d.op == TDrawOp::Image) corners.push_back(d);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_FLOAT_EQ(corners[0].x, 100 - 40);
    EXPECT_FLOAT_EQ(corners[0].y, 60 - 40);
    // One corner cell is the body image's own tile width at zoom 2. The far corner starts one cell
    // back from the area's far edge: x = 60 + 120 - cell.
    const float cell = float(PicsDevice->tilewidth) * 2;
    EXPECT_FLOAT_EQ(corners[3].x, 100 - 40 + 120 - cell);
    EXPECT_FLOAT_EQ(corners[3].y, 60 - 40 + 80 - cell);
}

TEST_F(DeviceDrawing, PreviewShowsBuiltInBubblesAndPlacedDevicesLeaveThemToTheBoard)
{
    // The trailing 1 makes a gate whose single output is inverted, as the next two assertions
    // confirm.
    auto nand = TLogic::Create(2, TLogic::kindAnd, 1);
    auto dev = TDevice::Create(nand, 3, 3);
    ASSERT_EQ(dev->invertedOutputs.size(), 1u);
    ASSERT_EQ(std::as_const(dev->invertedOutputs)[0], 1);
    // Device at tile (3, 3) with zoom 1 and tile size 20 gives pixel (60, 60).
    const float X = 3 * 20, Y = 3 * 20;
    const float outX = X + float(nand->getOutputXPos(0, dev.get())) * 20;

    nand->DrawGhostS(0, X, Y, 1, 1, 20, 20);
    // Frame 4 of the connections image is the inversion bubble here. The ghost preview of the type
    // draws it on the output pin.
    auto bubbles = Draws(PicsConnections, 4);
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_FLOAT_EQ(bubbles[0].x, outX);

    g.Clear();
    // A placed, valid device drawn with the last argument 1 draws no bubble itself.
    dev->Draw(0, 0, 1, 1, 20, 20, 1);
    EXPECT_TRUE(Draws(PicsConnections, 4).empty());

    g.Clear();
    dev->notValid = 1;
    // With notValid set, drawing with the last argument 0 shows the built-in bubble again. The
    // flag is cleared afterwards so that later calls see a valid device.
    dev->Draw(0, 0, 1, 1, 20, 20, 0);
    EXPECT_EQ(Draws(PicsConnections, 4).size(), 1u);
    dev->notValid = 0;

    // The board's bubble pass draws the device's own flags.
    g.Clear();
    // With no input flags set, nothing is drawn. Setting input 1 inverted then gives one input
    // bubble followed by the output bubble, in call order.
    dev->drawInvertedInputs(0, 0, 1, 1, 20, 20);
    EXPECT_TRUE(Draws(PicsConnections, 4).empty());
    dev->invertedInputs = {0, 1};
    dev->drawInvertedInputs(0, 0, 1, 1, 20, 20);
    dev->drawInvertedOutputs(0, 0, 1, 1, 20, 20);
    bubbles = Draws(PicsConnections, 4);
    ASSERT_EQ(bubbles.size(), 2u);
    EXPECT_FLOAT_EQ(bubbles[0].x, X + float(nand->getInputXPos(1, dev.get())) * 20);
    EXPECT_FLOAT_EQ(bubbles[0].y, Y + float(nand->getInputYPos(1, dev.get())) * 20);
    EXPECT_FLOAT_EQ(bubbles[1].x, outX);
}

TEST_F(DeviceDrawing, TitleIsCentredOnTheBody)
{
    for (int size : {2, 3}) {
        SCOPED_TRACE(size);
        auto type = TBoxType::Create(size, size);
        type->name = "AB";
        g.Clear();
        type->Draw(100, 80, 1, 1, 20, 20, nullptr);
        const auto t = Draws(TextImage(PicsFont24, "AB"));
        ASSERT_EQ(t.size(), 1u);
        // Odd sizes: the centre is half a tile right of and below the tile.
        const float centre = size % 2 ? 10.0f : 0.0f;
        EXPECT_EQ(t[0].x, std::trunc(100 + centre - 0.5f * float(TextW(PicsFont24, "AB"))));
        EXPECT_EQ(t[0].y, std::trunc(80 + centre - 0.5f * float(TextH(PicsFont24))));
    }
}

TEST_F(DeviceDrawing, DeviceDrawClearsHoverAndUsesTheSkinHook)
{
    // The overrides only count calls, so the routing can be checked without drawing. The last
    // argument of TDevice::Draw picks Draw (0) or DrawSkin (1), and the first argument of
    // DrawGhostS picks DrawGhostSkin when it is 1.
    struct TSkinned : TBoxType {
        int plain = 0, skinned = 0, ghosts = 0;
        void Draw(float, float, float, float, float, float, TDevice*) override { ++plain; }
        void DrawSkin(float, float, float, float, float, float, TDevice*) override { ++skinned; }
        void DrawGhostSkin(float, float, float, float, float, float) override { ++ghosts; }
    };
    auto type = std::make_shared<TSkinned>();
    type->width = type->Height = 2;
    auto dev = TDevice::Create(type, 0, 0);
    dev->hover = 1;
    dev->Draw(0, 0, 1, 1, 20, 20, 0);
    // Drawing a device resets its hover flag, which mouseOver sets.
    EXPECT_EQ(dev->hover, 0);
    dev->Draw(0, 0, 1, 1, 20, 20, 1);
    type->DrawGhostS(1, 0, 0, 1, 1, 20, 20);
    EXPECT_EQ(type->plain, 1);
    EXPECT_EQ(type->skinned, 1);
    EXPECT_EQ(type->ghosts, 1);
}

TEST_F(DeviceDrawing, PinDotsFollowTheNetsAndMarksAddTranslucentDots)
{
    auto type = TBoxType::Create(2, 2);
    auto dev = TDevice::Create(type, 2, 1);
    auto on = TWireComplex::Create(), off = TWireComplex::Create();
    on->GetState = 1;
    dev->inputs[0] = on.get();    // "L"
    dev->outputs[0] = off.get();  // "R"
    const float z = 1.5f;
    // Expected dot pixel for a pin of the device at tile (2, 1), origin (10, 5) and 30 pixels per
    // tile: trunc(10 + (2 + dx) * 30), trunc(5 + (1 + dy) * 30).
    auto at = [&](bool input, int i) {
        const int dx = input ? type->getInputXPos(i, dev.get()) : type->getOutputXPos(i, dev.get());
        const int dy = input ? type->getInputYPos(i, dev.get()) : type->getOutputYPos(i, dev.get());
        return std::pair<float, float>(std::trunc(10 + float(2 + dx) * 20 * z), std::trunc(5 + float(1 + dy) * 20 * z));
    };

    // With marks off, only connected pins get a dot. L's net is high, so its dot takes the given
    // colour; R's net is low, so its dot is black. T and B are unconnected and draw nothing.
    dev->drawWireConnections(10, 5, z, z, 20, 20, 0, 0, 50, 60, 200);
    auto dots = Draws(PicsMark);
    ASSERT_EQ(dots.size(), 2u);
    ExpectColor(dots[0], 50, 60, 200);
    EXPECT_EQ(std::pair(dots[0].x, dots[0].y), at(true, 0));
    EXPECT_FLOAT_EQ(dots[0].state.scaleX, z);
    ExpectColor(dots[1], 0, 0, 0);
    EXPECT_EQ(std::pair(dots[1].x, dots[1].y), at(false, 0));

    g.Clear();
    SetAlpha(0.3f);
    // With marks on, each pin also gets a mark after its net dot: yellow for inputs and blue for
    // outputs, both at alpha 0.75. The high net's dot keeps the caller's alpha of 0.3, while the
    // low net's black dot is at 1.0.
    dev->drawWireConnections(10, 5, z, z, 20, 20, 0, 1, 50, 60, 200);
    dots = Draws(PicsMark);
    // L: net dot + yellow mark; T: mark only; R: net dot + blue mark; B: mark only.
    ASSERT_EQ(dots.size(), 6u);
    const TRgbA expect[] = {{50, 60, 200}, {200, 200, 0}, {200, 200, 0}, {0, 0, 0}, {0, 0, 255}, {0, 0, 255}};
    const float alpha[] = {0.3f, 0.75f, 0.75f, 1.0f, 0.75f, 0.75f};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ExpectColor(dots[i], expect[i].r, expect[i].g, expect[i].b);
        EXPECT_FLOAT_EQ(dots[i].state.alpha, alpha[i]);
    }
    EXPECT_EQ(std::pair(dots[2].x, dots[2].y), at(true, 1));
    // After the call, alpha reads 1.0 rather than the 0.3 set before it.
    EXPECT_FLOAT_EQ(GetAlpha(), 1.0f);
}

// A wire is three frames: a start cap (0) at the first point, a middle (1) at the midpoint, and an
// end cap (2) at the second point. All three are rotated to the wire's direction in degrees, with
// screen y growing downwards, so going down is 90. The caps take the width and height arguments as
// scale. The middle stretches over what the two caps leave: (len - 4W) / W. A zero-length wire
// draws nothing.
TEST_F(DeviceDrawing, DrawWireIsCapStretchedMiddleCap)
{
    const float W = float(PicsWire->width);
    struct TCase {
        float x1, y1, x2, y2, angle;
    };
    const TCase cases[] = {
        {10, 20, 110, 20, 0}, {10, 20, 10, 60, 90}, {10, 60, 10, 20, 270}, {110, 20, 10, 20, 180}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.angle);
        g.Clear();
        TWireComplex::DrawWire(c.x1, c.y1, c.x2, c.y2, 4, 3);
        const auto d = Draws(PicsWire);
        ASSERT_EQ(d.size(), 3u);
        const float len = std::hypot(c.x2 - c.x1, c.y2 - c.y1);
        EXPECT_EQ(d[0].frame, 0);
        EXPECT_EQ(d[1].frame, 1);
        EXPECT_EQ(d[2].frame, 2);
        EXPECT_FLOAT_EQ(d[0].x, c.x1);
        EXPECT_FLOAT_EQ(d[0].y, c.y1);
        EXPECT_FLOAT_EQ(d[1].x, (c.x1 + c.x2) / 2);
        EXPECT_FLOAT_EQ(d[1].y, (c.y1 + c.y2) / 2);
        EXPECT_FLOAT_EQ(d[2].x, c.x2);
        EXPECT_FLOAT_EQ(d[2].y, c.y2);
        for (const TDrawCall& k : d) EXPECT_NEAR(k.state.rotation, c.angle, 1e-3);
        EXPECT_FLOAT_EQ(d[0].state.scaleX, 4);
        EXPECT_FLOAT_EQ(d[0].state.scaleY, 3);
        EXPECT_NEAR(d[1].state.scaleX, (len - 4 * W) / W, 1e-4);
        EXPECT_FLOAT_EQ(d[1].state.scaleY, 3);
        EXPECT_FLOAT_EQ(d[2].state.scaleX, 4);
    }
    g.Clear();
    TWireComplex::DrawWire(30, 30, 30, 30, 1, 1);
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(DeviceDrawing, NetsAreThickerAtOneAndRestoreTheColour)
{
    auto net = TWireComplex::Create();
    net->addWire(1, 1, 4, 1);
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        net->GetState = state;
        g.Clear();
        SetColor(7, 8, 9);
        // The wire spans tiles 1 to 4 on row 1 at zoom 2, so x runs from 140 to 260 at y 90. A
        // high net draws twice as thick (scale 4 against 2) and takes the given colour; a low net
        // draws black.
        net->Draw(100, 50, 2, 2, 20, 20, 0, 50, 60, 200);
        const auto d = Draws(PicsWire);
        ASSERT_EQ(d.size(), 3u);
        EXPECT_FLOAT_EQ(d[0].x, 100 + 1 * 40);
        EXPECT_FLOAT_EQ(d[2].x, 100 + 4 * 40);
        EXPECT_FLOAT_EQ(d[0].y, 50 + 40);
        EXPECT_FLOAT_EQ(d[0].state.scaleX, 2.0f * float(state + 1));
        if (state)
            ExpectColor(d[0], 50, 60, 200);
        else
            ExpectColor(d[0], 0, 0, 0);
        int r, gr, b;
        GetColor(r, gr, b);
        // Only the sum of the channels is compared, as a check that the caller's colour is back
        // after the draw.
        EXPECT_EQ(r + gr + b, 7 + 8 + 9);
    }
    // A colour set by the caller is kept.
    g.Clear();
    SetColor(255, 0, 0);
    // GetState is still 1 from the loop. With a non-white caller colour, the wire draws in the
    // caller's red instead of the given colour.
    net->Draw(0, 0, 1, 1, 20, 20, 1, 50, 60, 200);
    ExpectColor(Draws(PicsWire)[0], 255, 0, 0);
}

TEST_F(DeviceDrawing, KnotDotsOnlyOnJunctions)
{
    auto tee = TWireComplex::Create();
    tee->addWire(0, 0, 1, 0);
    tee->addWire(1, 0, 2, 0);
    tee->addWire(1, 0, 1, 1);
    // Three segments meet at tile (1, 0), so one knot dot is drawn there at (10 + 40, 10), scaled
    // by zoom 2. Drawing also resets updateKnots.
    tee->Draw(10, 10, 2, 2, 20, 20, 0, 0, 0, 0);
    auto dots = Draws(PicsMark);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_FLOAT_EQ(dots[0].x, 10 + 40);
    EXPECT_FLOAT_EQ(dots[0].y, 10);
    EXPECT_FLOAT_EQ(dots[0].state.scaleX, 2);
    EXPECT_EQ(tee->updateKnots, 0);

    g.Clear();
    auto run = TWireComplex::Create();
    run->addWire(0, 0, 1, 0);
    run->addWire(1, 0, 2, 0);
    run->addWire(2, 0, 3, 0);
    // Three collinear segments have no junction. They are drawn as a single wire, which gives
    // exactly one cap, middle, cap triple.
    run->Draw(10, 10, 1, 1, 20, 20, 0, 0, 0, 0);
    EXPECT_TRUE(Draws(PicsMark).empty());
    // Merged into one straight draw line.
    EXPECT_EQ(Draws(PicsWire).size(), 3u);
}

TEST_F(DeviceDrawing, DiodeTurnsWithItsAlignmentAndShowsTheFeedingNet)
{
    auto from = TWireComplex::Create(), to = TWireComplex::Create();
    for (int align = 0; align < 4; ++align) {
        auto d = TDiode::Create(3, 2, align, from.get(), to.get());
        from->GetState = align % 2;
        g.Clear();
        // The diode at tile (3, 2) with zoom 2 lands at (trunc(125.5), trunc(87.5)) = (125, 87).
        // Its rotation is align * 90, and its colour follows the feeding net: the given colour
        // when the net is high, black when it is low.
        d->Draw(5.5f, 7.5f, 2, 2, 20, 20, 0, 50, 60, 200);
        const auto pic = Draws(PicsDiode);
        ASSERT_EQ(pic.size(), 1u);
        EXPECT_FLOAT_EQ(pic[0].state.rotation, float(align) * 90);
        EXPECT_FLOAT_EQ(pic[0].state.scaleX, 2);
        EXPECT_FLOAT_EQ(pic[0].x, std::trunc(5.5f + 3 * 40));
        EXPECT_FLOAT_EQ(pic[0].y, std::trunc(7.5f + 2 * 40));
        if (align % 2)
            ExpectColor(pic[0], 50, 60, 200);
        else
            ExpectColor(pic[0], 0, 0, 0);
    }
}

} // namespace

// A title or pin caption far wider than its device is laid out only as far as
// the body reaches (no glyph is narrower than a pixel: 2 tiles of 20 pixels
// show at most 40 characters); short texts are drawn whole.
TEST_F(DeviceDrawing, LongTextsAreLaidOutOnlyAsFarAsTheBodyReaches)
{
    auto type = TBoxType::Create(2, 2);
    type->name = std::string(5000, 'W');
    type->input_cap[0] = std::string(5000, 'c');
    type->Draw(100, 80, 1, 1, 20, 20, nullptr);
    // At zoom 1 the 2-tile body is 40 pixels wide, so the title is laid out as its first 40
    // characters.
    EXPECT_EQ(Draws(TextImage(PicsFont24, std::string(40, 'W'))).size(), 1u);
    EXPECT_EQ(Draws(TextImage(PicsFont16, std::string(40, 'c'))).size(), 1u);
    // Captions that fit inside the body are not shortened.
    EXPECT_EQ(Draws(TextImage(PicsFont16, "T")).size(), 1u);
}
