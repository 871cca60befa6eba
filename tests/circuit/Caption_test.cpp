/*
 * Checks how a caption lays out and rasterises its text, and how it is drawn on a board.
 * CaptionRender renders through renderPixmapWith against a fake glyph set, so sizes, margins,
 * shadow stamps, blending, alignment and size limits can be checked pixel by pixel. Each Render
 * call first rewrites the caption's text, alignment and shadow flag. CaptionDraw uses the real
 * image fonts and a recording drawing context, and it routes the debug log into a local TLog so
 * that log lines can be counted. Cells are 20 by 20 pixels throughout, and a picture is its cells
 * times 20 plus 10 pixels, a 5-pixel margin on each side.
 */
#include "DrawTestSupport.h"

#include "circuit/Caption.h"
#include "platform/DebugLog.h"

#include <cmath>

namespace {

// Pixels read as 0xAARRGGBB: A takes the top byte, R the next one and Rgb the low 24 bits, so the
// text colour 200, 100, 50 at full alpha reads 0xFFC86432.
int A(const TPixmapPtr& p, int x, int y) { return int(p->ReadPixel(x, y) >> 24); }
int R(const TPixmapPtr& p, int x, int y) { return int(p->ReadPixel(x, y) >> 16 & 255); }
uint32_t Rgb(const TPixmapPtr& p, int x, int y) { return p->ReadPixel(x, y) & 0xFFFFFF; }

// Columns that hold any pixel in the rows [y0, y1).
std::pair<int, int> InkColumns(const TPixmapPtr& p, int y0, int y1)
{
    // With no ink in the rows, the result stays {width, -1}.
    int lo = p->width, hi = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p->width; ++x)
            if (A(p, x, y)) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
}

class CaptionRender : public ::testing::Test {
protected:
    TFakeGlyphs font;
    TCaptionPtr cap = TCaption::Create();

    void SetUp() override
    {
        font.height = 10;
        font.Add('a', 4, 6, 255, 0, 0, 5.7f);   // advances 5
        font.Add('w', 10, 6, 255, 0, 0, 10);
        font.Add('h', 2, 2, 128, 0, 0, 3);
        font.Add(' ', 0, 0, 0, 0, 0, 3);
        font.Add('~', 3, 2, 255, 0, 0, 4);
        font.Add('n', 3, 4, 255, 0, 0, 4);
        // 'z' advances 0, so a run of them lands on one pixel. 'o' is 60 pixels square and shifted
        // 20 up and left, so it covers a one-cell, 30-pixel picture entirely.
        font.Add('z', 1, 1, 255, 0, 0, 0);        // stacks on itself
        font.Add('o', 60, 60, 200, -20, -20, 1);  // spills over every edge
        cap->colR = 200, cap->colG = 100, cap->colB = 50;
    }
    TPixmapPtr Render(const std::string& text, float align = 0, int shadow = 0)
    {
        cap->txt = text;
        cap->align = align;
        cap->bShadow = shadow;
        return cap->renderPixmapWith(font, 20, 20);
    }
};

TEST_F(CaptionRender, SizeInCellsAndPicture)
{
    struct TCase {
        std::string text;
        int lineH, width, height;
    };
    // Width in cells is the widest line rounded up to 20 pixels, and height is the line count
    // times the line height rounded up, with at least one cell each. "wwwww" is 50 pixels, so 3
    // cells; "a\na\na" is 30 pixels high, so 2 cells; "" still takes one cell.
    const TCase cases[] = {
        {"", 10, 1, 1},         {"a", 10, 1, 1},        {"wwwww", 10, 3, 1},     {"wwww", 10, 2, 1},
        {"a\na\na", 10, 1, 2},  {"a\na", 15, 1, 2},     {"a~na", 15, 1, 1},      {"w\nwwwwwwww\n", 10, 4, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        font.height = c.lineH;
        TPixmapPtr pix = Render(c.text);
        ASSERT_TRUE(pix);
        EXPECT_EQ(cap->width, c.width);
        EXPECT_EQ(cap->Height, c.height);
        EXPECT_EQ(pix->width, c.width * 20 + 10);
        EXPECT_EQ(pix->height, c.height * 20 + 10);
        EXPECT_EQ(pix->format, PF_RGBA8888);
    }
}

TEST_F(CaptionRender, LineFeedsBreakLinesAndTildeNIsText)
{
    font.height = 15;
    TPixmapPtr two = Render("a\na");
    // The second line starts one line height lower.
    EXPECT_EQ(A(two, 5, 5), 255);
    EXPECT_EQ(A(two, 5, 20), 255);
    EXPECT_EQ(A(two, 5, 12), 0);
    // "~n" is drawn as its two characters on the same line.
    TPixmapPtr one = Render("a~na");
    // a, ~ and n advance 5, 4 and 4, so the last a starts at 5 + 13 = 18 and its 4 columns end at
    // 21.
    EXPECT_EQ(InkColumns(one, 0, one->height), std::pair(5, 5 + 5 + 4 + 4 + 3));
    EXPECT_EQ(A(one, 5, 20), 0);
}

TEST_F(CaptionRender, MissingCharactersTakeNoSpace)
{
    // 'x' and '#' have no glyph, so the picture equals that of "aa".
    EXPECT_EQ(Render("axa#")->pixels, Render("aa")->pixels);
    EXPECT_EQ(cap->width, 1);
}

TEST_F(CaptionRender, WithoutShadowOnlyTextPixels)
{
    TPixmapPtr pix = Render("a");
    int ink = 0;
    for (int y = 0; y < pix->height; ++y)
        for (int x = 0; x < pix->width; ++x)
            if (pix->ReadPixel(x, y)) {
                ++ink;
                EXPECT_EQ(pix->ReadPixel(x, y), 0xFFC86432u) << x << "," << y;
            }
    // Only the 4 by 6 glyph of 'a' is inked, and every inked pixel carries the full text colour.
    EXPECT_EQ(ink, 4 * 6);
    EXPECT_EQ(A(pix, 5, 5), 255);   // 5-pixel margin
    EXPECT_EQ(A(pix, 4, 5), 0);
}

TEST_F(CaptionRender, ShadowStampsNinthsRightAndBelow)
{
    TPixmapPtr pix = Render("a", 0, 1);
    // The glyph covers x 5..8, y 5..10. (10, 11) is reached only by the
    // stamp at (2, 1) from the glyph's corner pixel.
    EXPECT_EQ(A(pix, 10, 11), 255 / 9);
    // Shadow pixels are black; each stamp adds only alpha, a ninth of 255.
    EXPECT_EQ(Rgb(pix, 10, 11), 0u);
    // (9, 12) only by the stamp at (1, 2).
    EXPECT_EQ(A(pix, 9, 12), 28);
    // Nothing left of or above the glyph.
    EXPECT_EQ(A(pix, 4, 7), 0);
    EXPECT_EQ(A(pix, 6, 4), 0);
    // Full coverage over the shadow gives the exact text colour.
    EXPECT_EQ(pix->ReadPixel(8, 10), 0xFFC86432u);

    // A diamond: its empty centre is reached by all four stamps.
    TGlyph diamond;
    diamond.pixmap = TPixmap::Create(3, 3, PF_A8);
    for (auto [x, y] : {std::pair(1, 0), std::pair(0, 1), std::pair(2, 1), std::pair(1, 2)})
        diamond.pixmap->Row(y)[x] = 255;
    diamond.advance = 4;
    font.chars['d'] = 99;
    font.glyphs[99] = diamond;
    pix = Render("d", 0, 1);
    // Each of the four inked pixels reaches local (2, 2) by one stamp, at offsets (1,2), (2,1),
    // (0,1) and (1,0), so the alpha is 4 × 28 = 112, with black colour.
    EXPECT_EQ(A(pix, 5 + 2, 5 + 2), 4 * 28);
    EXPECT_EQ(Rgb(pix, 7, 7), 0u);

    // Stamps add up to 255 at most.
    pix = Render("zzzzzzzzzzzz", 0, 1);
    // Twelve copies of 'z' sit on (5, 5). Twelve stamps of 28 at offset (2, 1) would make 336, and
    // the sum is held at 255.
    EXPECT_EQ(A(pix, 7, 6), 255);
}

TEST_F(CaptionRender, PartialCoverageBlendsOverTheShadow)
{
    TPixmapPtr pix = Render("h");
    EXPECT_NEAR(A(pix, 5, 5), 128, 1);
    // The colour is stored premultiplied: red 200 at alpha 128 reads about 100.
    EXPECT_NEAR(R(pix, 5, 5), 200 * 128 / 255, 1);
    // Over a shadow pixel of alpha 28: a = 128/255, b = 28 (1 - a) / 255.
    pix = Render("hh", 0, 1);
    const double a = 128 / 255.0, b = 28 * (1 - a) / 255;
    // (8, 6) takes 128 / 9 from a stamp of each glyph, then the second's text.
    EXPECT_NEAR(A(pix, 8, 6), (a + b) * 255, 1);
    EXPECT_NEAR(R(pix, 8, 6), 200 * a, 1);
}

TEST_F(CaptionRender, AlignmentPlacesTheBlockInItsCellsAndEachLine)
{
    // Lines of 30 and 50 pixels: 3 cells, 60 pixels of room.
    const std::string text = "www\nwwwww";
    TPixmapPtr left = Render(text, 0);
    // With left alignment, both lines start at the margin, column 5.
    EXPECT_EQ(InkColumns(left, 5, 15), std::pair(5, 34));
    EXPECT_EQ(InkColumns(left, 15, 25), std::pair(5, 54));

    TPixmapPtr right = Render(text, 1);
    // With right alignment, each line ends at column 64, the margin plus 60 pixels of room.
    EXPECT_EQ(InkColumns(right, 5, 15), std::pair(35, 64));
    EXPECT_EQ(InkColumns(right, 15, 25), std::pair(15, 64));

    TPixmapPtr centre = Render(text, 0.5f);
    // The spare room is halved: (60 - 30) / 2 = 15 puts the first line at 20..49, and (60 - 50) /
    // 2 = 5 puts the second at 10..59.
    EXPECT_EQ(InkColumns(centre, 5, 15), std::pair(20, 49));
    EXPECT_EQ(InkColumns(centre, 15, 25), std::pair(10, 59));

    // A one-cell caption aligned right ends at its cell's edge.
    TPixmapPtr small = Render("a", 1);
    // The caption is one 20-pixel cell and 'a' advances 5, so right alignment starts it at 5 + 15
    // = 20, and its ink spans 4 columns.
    EXPECT_EQ(InkColumns(small, 0, small->height), std::pair(5 + 20 - 5, 5 + 20 - 5 + 3));
}

TEST_F(CaptionRender, AlignmentIsKeptWithinZeroToOne)
{
    const std::string text = "w\nwww";
    struct TCase {
        float given, kept;
    };
    // Alignment is clamped to 0..1, with NaN becoming 0. The clamped value is written back to
    // align, and the picture equals one rendered with that value.
    const TCase cases[] = {{1e8f, 1}, {-3, 0}, {NAN, 0}, {INFINITY, 1}, {0.5f, 0.5f}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.given);
        TPixmapPtr got = Render(text, c.given);
        ASSERT_TRUE(got);
        EXPECT_FLOAT_EQ(cap->align, c.kept);
        EXPECT_EQ(got->pixels, Render(text, c.kept)->pixels);
    }
}

TEST_F(CaptionRender, GlyphsOverTheEdgesAreClipped)
{
    TPixmapPtr pix = Render("o");
    ASSERT_TRUE(pix);
    EXPECT_EQ(A(pix, 0, 0), 200);
    EXPECT_EQ(A(pix, pix->width - 1, pix->height - 1), 200);
    // The shadow lying under the text raises the corner alphas above the glyph's 200.
    pix = Render("o\no", 0, 1);
    ASSERT_TRUE(pix);
    EXPECT_GT(A(pix, 0, 0), 200);
    EXPECT_GT(A(pix, pix->width - 1, pix->height - 1), 200);
}

TEST_F(CaptionRender, TooBigGivesNoPicture)
{
    // Even when no picture is made, the size in cells is still stored.
    EXPECT_FALSE(Render(std::string(1000, 'w')));   // 500 cells: 10,010 pixels wide
    EXPECT_EQ(cap->width, 500);
    std::string tall;
    for (int i = 0; i < 1000; ++i) tall += "a\n";
    EXPECT_FALSE(Render(tall));
    EXPECT_EQ(cap->Height, 501);
    // Sides within the limit, but too many pixels.
    EXPECT_FALSE(Render(std::string(800, 'w') + std::string(60, '\n')));
    // A zero or NaN cell size also yields no picture.
    EXPECT_FALSE(cap->renderPixmapWith(font, 0, 20));
    EXPECT_FALSE(cap->renderPixmapWith(font, 20, NAN));
    // Just within the caps.
    EXPECT_TRUE(Render(std::string(800, 'w')));
}

class CaptionDraw : public DrawingTest {
protected:
    TLog log;
    void SetUp() override
    {
        DrawingTest::SetUp();
        SetCurrentLog(&log);
    }
    void TearDown() override
    {
        SetCurrentLog(nullptr);
        DrawingTest::TearDown();
    }
    static int Count(const std::string& s, const std::string& what)
    {
        int n = 0;
        // Each search starts one past the last match, so overlapping occurrences count too.
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(CaptionDraw, FontBySize)
{
    auto cap = TCaption::Create();
    struct TCase {
        int size;
        const TImageFontPtr* font;
        int kept;
    };
    // Sizes 0, 1 and 2 pick the 13, 16 and 24 fonts. Any other size picks the 16 font, and
    // _getImageFont writes 1 back to Size.
    const TCase cases[] = {{0, &PicsFont13, 0}, {1, &PicsFont16, 1}, {2, &PicsFont24, 2}, {7, &PicsFont16, 1},
                           {-3, &PicsFont16, 1}};
    for (const TCase& c : cases) {
        cap->Size = c.size;
        EXPECT_EQ(cap->_getImageFont(), *c.font) << c.size;
        EXPECT_EQ(cap->Size, c.kept);
    }
    cap->Size = 2;
    cap->txt = "one\ntwo\nthree";
    ASSERT_EQ(cap->RenderPixmap(20, 20), 1);
    // Height covers three lines of the 24 font, and width covers the widest line, "three"; each is
    // rounded up to whole 20-pixel cells.
    EXPECT_EQ(cap->Height, int(std::ceil(3.0 * PicsFont24->Height() / 20)));
    EXPECT_EQ(cap->width, int(std::ceil(PicsFont24->TextWidth("three") / 20.0)));
}

TEST_F(CaptionDraw, RendersOnceAndDrawsScaledAtItsCell)
{
    auto cap = TCaption::Create();
    cap->txt = "Hi";
    cap->xPos = 3;
    cap->yPos = -2;
    SetTransform(30, 1, 1);
    ASSERT_EQ(cap->Draw(100, 50, 2, 1.5f, 20, 20), 1);
    const TImagePtr first = cap->renderedImage;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, cap->width * 20 + 10);
    ASSERT_EQ(g.calls.size(), 1u);
    const TDrawCall& c = g.calls[0];
    EXPECT_EQ(c.image, first.get());
    // The image is placed at the caption's cell minus the scaled margin. In x that is 100 - 5 × 2
    // + 2 × 3 × 20 = 210, and in y it is 50 - 7.5 - 60 = -17.5. The rotation stays 0 despite the
    // transform set before.
    EXPECT_FLOAT_EQ(c.x, 100 - 5 * 2 + 2 * 3 * 20);
    EXPECT_FLOAT_EQ(c.y, 50 - 5 * 1.5f + 1.5f * -2 * 20);
    EXPECT_FLOAT_EQ(c.state.scaleX, 2);
    EXPECT_FLOAT_EQ(c.state.scaleY, 1.5f);
    EXPECT_FLOAT_EQ(c.state.rotation, 0);

    // A second Draw reuses the cached image; only clearing renderedImage makes a new one.
    cap->Draw(0, 0, 1, 1, 20, 20);
    EXPECT_EQ(cap->renderedImage, first);
    cap->renderedImage = nullptr;   // what the caption editor does after a change
    cap->Draw(0, 0, 1, 1, 20, 20);
    EXPECT_TRUE(cap->renderedImage);
    EXPECT_NE(cap->renderedImage, first);
}

TEST_F(CaptionDraw, TooBigDrawsNothingAndLogsOnce)
{
    auto cap = TCaption::Create();
    cap->Size = 2;
    cap->txt = std::string(2000, 'W');
    EXPECT_EQ(cap->Draw(0, 0, 1, 1, 20, 20), 0);
    EXPECT_EQ(cap->Draw(0, 0, 1, 1, 20, 20), 0);
    EXPECT_TRUE(g.calls.empty());
    EXPECT_FALSE(cap->renderedImage);
    // Cell counts are computed though no picture is made, and repeated failures log "too big" only
    // once.
    EXPECT_GT(cap->width, 400);
    EXPECT_EQ(Count(log.debugData, "too big"), 1);
    // renderedImage is still empty, so this Draw renders the new text.
    cap->txt = "W";
    EXPECT_EQ(cap->Draw(0, 0, 1, 1, 20, 20), 1);
    EXPECT_EQ(g.calls.size(), 1u);
}

TEST_F(CaptionDraw, GhostIsTheCellOutline)
{
    auto cap = TCaption::Create();
    cap->xPos = 1;
    cap->yPos = 2;
    cap->width = 3;
    cap->Height = 1;
    SetScale(4, 4);
    cap->drawGhost(10, 20, 2, 2, 20, 20);
    const auto lines = g.Calls(TDrawOp::Line);
    ASSERT_EQ(lines.size(), 4u);
    // Corners are cell position and size times cell size times scale. x runs from 10 + 2·1·20 = 50
    // to 10 + 2·4·20 = 170, and y from 20 + 2·2·20 = 100 to 20 + 2·3·20 = 140. The lines go
    // clockwise from the top left at scale 1, whatever scale the context holds.
    const float x0 = 10 + 40, y0 = 20 + 80, x1 = 10 + 4 * 40, y1 = 20 + 3 * 40;
    const float want[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(lines[i].x, want[i][0]);
        EXPECT_FLOAT_EQ(lines[i].y, want[i][1]);
        EXPECT_FLOAT_EQ(lines[i].x2, want[i][2]);
        EXPECT_FLOAT_EQ(lines[i].y2, want[i][3]);
        EXPECT_FLOAT_EQ(lines[i].state.scaleX, 1);
    }
}

} // namespace
