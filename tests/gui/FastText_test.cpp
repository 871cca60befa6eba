#include "gui/FastText.h"

#include "../support/FakeGlyphs.h"

#include "platform/Clock.h"
#include "platform/GraphicsRecorder.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {


int A(const TPixmapPtr& pix, int x, int y) { return int(pix->ReadPixel(x, y) >> 24); }

// The whole picture, for comparisons.
std::vector<uint8_t> Pixels(const TPixmapPtr& pix) { return pix ? pix->pixels : std::vector<uint8_t>{}; }

class FastTextRender : public ::testing::Test {
protected:
    TFakeGlyphs font;
    void SetUp() override
    {
        font.Add('a', 3, 4, 255, 0, 1, 4.9f); // advances 4
        font.Add('h', 2, 1, 128, 0, 0, 1);     // half coverage, overlaps the next one
        font.Add(' ', 0, 0, 0, 0, 0, 6);       // no picture, still advances
        font.Add(0xE9, 1, 1, 255, 0, 0, 2);    // é
        font.Add('n', 1, 1, 255, 0, 0, 3);
        font.chars['z'] = 99;                  // a glyph the font cannot load
    }
};

TEST_F(FastTextRender, GeometryOfLinesAndMargins)
{
    TPixmapPtr pix = TFastText::renderTextToPixmap(font, "aa\na", 0);
    ASSERT_TRUE(pix);
    EXPECT_EQ(pix->format, PF_A8);
    EXPECT_EQ(pix->width, 8 + 10);       // widest line + 10
    EXPECT_EQ(pix->height, 2 * 10 + 10); // lines x height + 10
    // First line: glyphs at x 5 and 9, y 5 + 1.
    EXPECT_EQ(A(pix, 5, 6), 255);
    EXPECT_EQ(A(pix, 7, 9), 255);
    EXPECT_EQ(A(pix, 8, 6), 0);
    EXPECT_EQ(A(pix, 9, 6), 255);
    EXPECT_EQ(A(pix, 5, 5), 0);
    EXPECT_EQ(A(pix, 4, 6), 0);
    // Second line one line height below.
    EXPECT_EQ(A(pix, 5, 16), 255);
    EXPECT_EQ(A(pix, 9, 16), 0);

    // Extra spacing moves the lines apart and makes room for it.
    TPixmapPtr spaced = TFastText::renderTextToPixmap(font, "a\na\na", 3);
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->height, 3 * 10 + 2 * 3 + 10);
    EXPECT_EQ(A(spaced, 5, 5 + 2 * 13 + 1), 255);
    EXPECT_EQ(A(spaced, 5, 5 + 2 * 13), 0);

    // An empty text still makes the margins and one line.
    TPixmapPtr empty = TFastText::renderTextToPixmap(font, "", 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->width, 10);
    EXPECT_EQ(empty->height, 20);
}

TEST_F(FastTextRender, GlyphsBlendOverEachOther)
{
    // Two half-coverage glyphs 1 pixel apart: 128 + 127 * 128 / 255 = 191 where they overlap.
    TPixmapPtr pix = TFastText::renderTextToPixmap(font, "hh", 0);
    ASSERT_TRUE(pix);
    EXPECT_EQ(A(pix, 5, 5), 128);
    EXPECT_EQ(A(pix, 6, 5), 191);
    EXPECT_EQ(A(pix, 7, 5), 128);
    EXPECT_EQ(A(pix, 8, 5), 0);
}

TEST_F(FastTextRender, MissingGlyphsTakeNoSpaceAndEmptyGlyphsAdvance)
{
    // Characters without a glyph (or whose glyph cannot be loaded) are skipped.
    EXPECT_EQ(Pixels(TFastText::renderTextToPixmap(font, "aqa", 0)), Pixels(TFastText::renderTextToPixmap(font, "aa", 0)));
    EXPECT_EQ(Pixels(TFastText::renderTextToPixmap(font, "azaz", 0)),
              Pixels(TFastText::renderTextToPixmap(font, "aa", 0)));
    // A space has no picture but moves the pen.
    TPixmapPtr spaced = TFastText::renderTextToPixmap(font, " a", 0);
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->width, 6 + 4 + 10);
    EXPECT_EQ(A(spaced, 5, 6), 0);
    EXPECT_EQ(A(spaced, 11, 6), 255);
    // UTF-8 is read as characters: "é" is one glyph, not two bytes.
    TPixmapPtr accent = TFastText::renderTextToPixmap(font, "\xC3\xA9n", 0);
    ASSERT_TRUE(accent);
    EXPECT_EQ(accent->width, 2 + 3 + 10);
    EXPECT_EQ(A(accent, 5, 5), 255);
    EXPECT_EQ(A(accent, 7, 5), 255);
}

TEST_F(FastTextRender, GlyphsOutsideThePixmapAreClipped)
{
    // Offsets far to the left/top and to the right/bottom of the pixmap, and a
    // glyph much wider than its advance.
    font.Add('<', 40, 40, 200, -30, -30, 1);
    font.Add('>', 40, 40, 200, 10, 12, 1);
    font.Add('W', 100, 3, 255, 0, 0, 2);
    for (const char* text : {"<", ">", "W", "<>W\n>W<"}) {
        SCOPED_TRACE(text);
        TPixmapPtr pix = TFastText::renderTextToPixmap(font, text, 0);
        ASSERT_TRUE(pix);
        EXPECT_EQ(pix->pixels.size(), size_t(pix->width) * size_t(pix->height));
    }
    TPixmapPtr left = TFastText::renderTextToPixmap(font, "<", 0);
    EXPECT_EQ(left->width, 11);
    EXPECT_EQ(A(left, 0, 0), 200);  // covered from (-25, -25) on
    EXPECT_EQ(A(left, 10, 14), 200); // up to (14, 14)
    EXPECT_EQ(A(left, 10, 15), 0);
    TPixmapPtr wide = TFastText::renderTextToPixmap(font, "W", 0);
    EXPECT_EQ(A(wide, wide->width - 1, 5), 255);
}

TEST_F(FastTextRender, OversizedTextsAreNotRendered)
{
    font.Add('M', 1, 1, 255, 0, 0, 1000);
    EXPECT_TRUE(TFastText::renderTextToPixmap(font, std::string(8, 'M'), 0));
    EXPECT_FALSE(TFastText::renderTextToPixmap(font, std::string(9, 'M'), 0)); // 9010 wide
    font.height = 1000;
    EXPECT_FALSE(TFastText::renderTextToPixmap(font, "a\na\na\na\na\na\na\na\na", 0)); // 9010 high
    font.height = 10;
    // Within both sides but too many pixels: 8010 x 810.
    std::string tall = std::string(8, 'M');
    for (int i = 0; i < 79; ++i) tall += "\na";
    EXPECT_FALSE(TFastText::renderTextToPixmap(font, tall, 0));
    // A large extra spacing counts too.
    EXPECT_FALSE(TFastText::renderTextToPixmap(font, "a\na", 9000));
}

TEST_F(FastTextRender, RealFontMeasuresLikeTheDrawingLayer)
{
    RegisterEmbeddedResources();
    std::string error;
    TImageFontPtr real = TImageFont::Load("incbin::res/font.ttf", 16, FONT_SMOOTH, &error);
    ASSERT_TRUE(real) << error;
    TGraphicsRecorder g;
    SetGraphics(&g);
    SetImageFont(real);
    TPixmapPtr pix = TFastText::renderTextToPixmap("Hello\nWorld!", 0);
    SetGraphics(nullptr);
    ASSERT_TRUE(pix);
    EXPECT_EQ(pix->width, std::max(real->TextWidth("Hello"), real->TextWidth("World!")) + 10);
    EXPECT_EQ(pix->height, 2 * real->TextHeight(" ") + 10);
    int inked = 0, margin = 0;
    for (int y = 0; y < pix->height; ++y)
        for (int x = 0; x < pix->width; ++x) {
            if (A(pix, x, y) == 0) continue;
            ++inked;
            if (x < 4 || y < 4) ++margin;
        }
    EXPECT_GT(inked, 50);
    EXPECT_EQ(margin, 0);
}

// ---- the cache -------------------------------------------------------------------------

class FastTextCache : public ::testing::Test {
protected:
    TGraphicsRecorder g;
    TImageFontPtr font16, font13;
    // The clock only moves forward, across tests too: the cache remembers
    // its last pass.
    static inline int64_t now = 1000000;

    void SetUp() override
    {
        RegisterEmbeddedResources();
        font16 = TImageFont::Load("incbin::res/font.ttf", 16, FONT_SMOOTH);
        font13 = TImageFont::Load("incbin::res/font.ttf", 13, FONT_SMOOTH);
        ASSERT_TRUE(font16 && font13);
        SetGraphics(&g);
        SetImageFont(font16);
        now += 1000000;
        SetMilliSecsSource([] { return now; });
        TFastText::Clear();
        Pass(); // a clean start: the last pass is now
    }
    void TearDown() override
    {
        TFastText::Clear();
        SetMilliSecsSource({});
        SetGraphics(nullptr);
    }
    // One collection pass, a frame later than the minimum distance.
    void Pass()
    {
        now += 101;
        TFastText::collectGarbage();
    }
};

TEST_F(FastTextCache, HitsReuseTheImageAndMissesRenderOnce)
{
    TImagePtr a = TFastText::getImageForTextAndFont("Vcc", 2);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->handleX, 5);
    EXPECT_EQ(a->handleY, 5);
    EXPECT_EQ(a->width, font16->TextWidth("Vcc") + 10);
    EXPECT_EQ(TFastText::getImageForTextAndFont("Vcc", 2), a);
    EXPECT_EQ(TFastText::countPrerenderedTexts(), 1);
    EXPECT_NE(TFastText::getImageForTextAndFont("GND", 2), a);
    EXPECT_EQ(CountTextCache(), 2);
    // The same text in another font is a second entry under that text.
    SetImageFont(font13);
    TImagePtr b = TFastText::getImageForTextAndFont("Vcc", 2);
    EXPECT_NE(b, a);
    EXPECT_LT(b->height, a->height);
    EXPECT_EQ(CountTextCache(), 3);
    // The built-in font is a font like any other.
    SetImageFont(nullptr);
    TFastText::getImageForTextAndFont("Vcc", 2);
    EXPECT_EQ(TFastText::getImageForTextAndFont("Vcc", 2), TFastText::getImageForTextAndFont("Vcc", 2));
    SetImageFont(TImageFont::Default());
    TFastText::getImageForTextAndFont("Vcc", 2);
    EXPECT_EQ(CountTextCache(), 4);

    TFastText::Clear();
    EXPECT_EQ(CountTextCache(), 0);
}

TEST_F(FastTextCache, DrawingPlacesTheTopLeftCornerInTheCurrentState)
{
    SetColor(200, 40, 40);
    SetScale(2, 2);
    TFastText::drawStaticText("", 10, 20, 2);
    EXPECT_TRUE(g.calls.empty());
    EXPECT_EQ(CountTextCache(), 0);

    DrawStaticTextDefault("Q", 10, 20);
    ASSERT_EQ(g.calls.size(), 1u);
    const TDrawCall& c = g.calls[0];
    EXPECT_EQ(c.op, TDrawOp::Image);
    EXPECT_EQ(c.x, 10);
    EXPECT_EQ(c.y, 20);
    EXPECT_EQ(c.image, TFastText::getImageForTextAndFont("Q", 2).get());
    EXPECT_EQ(c.image->handleX, 5); // so the text's corner, 5 pixels in, lands on (10, 20)
    EXPECT_EQ(c.state.red, 200);
    EXPECT_EQ(c.state.scaleX, 2);
    // The picture is white coverage: the drawing colour colours it.
    bool white = true, inked = false;
    for (int y = 0; y < c.image->height; ++y)
        for (int x = 0; x < c.image->width; ++x) {
            const uint32_t p = c.image->frames[0]->ReadPixel(x, y);
            if (p >> 24) inked = true, white = white && (p & 0xFFFFFF) == 0xFFFFFF;
        }
    EXPECT_TRUE(inked);
    EXPECT_TRUE(white);
}

TEST_F(FastTextCache, EntriesExpireInTheThirdPassAfterTheirLastDraw)
{
    TFastText::drawStaticText("once", 0, 0, 2);
    Pass();
    EXPECT_EQ(CountTextCache(), 1);
    Pass();
    EXPECT_EQ(CountTextCache(), 1);
    Pass();
    EXPECT_EQ(CountTextCache(), 0);
}

TEST_F(FastTextCache, PassesCloserThan100msDoNothing)
{
    TFastText::drawStaticText("once", 0, 0, 1);
    Pass(); // finds it drawn
    for (int i = 0; i < 5; ++i) { // the last one exactly 100 ms after the pass: still too soon
        now += 20;
        TFastText::collectGarbage();
    }
    EXPECT_EQ(CountTextCache(), 1);
    Pass();
    EXPECT_EQ(CountTextCache(), 0);
}

TEST_F(FastTextCache, DrawingAgainRestoresTheTimeToLive)
{
    TFastText::drawStaticText("a", 0, 0, 2);
    Pass();
    Pass(); // one unit left
    TFastText::drawStaticText("a", 0, 0, 4);
    for (int i = 0; i < 4; ++i) Pass();
    EXPECT_EQ(CountTextCache(), 1);
    Pass();
    EXPECT_EQ(CountTextCache(), 0);

    // A text drawn every frame never expires.
    for (int i = 0; i < 50; ++i) {
        TFastText::drawStaticText("every frame", 0, 0, 2);
        Pass();
    }
    EXPECT_EQ(CountTextCache(), 1);
}

TEST_F(FastTextCache, ExpiringOneFontKeepsTheOther)
{
    TImagePtr in16 = TFastText::getImageForTextAndFont("Clk", 2);
    SetImageFont(font13);
    TFastText::getImageForTextAndFont("Clk", 2);
    SetImageFont(font16);
    for (int i = 0; i < 3; ++i) {
        Pass();
        TFastText::getImageForTextAndFont("Clk", 2);
    }
    EXPECT_EQ(CountTextCache(), 1);
    EXPECT_EQ(TFastText::getImageForTextAndFont("Clk", 2), in16);
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(CountTextCache(), 0);
}

TEST_F(FastTextCache, AOneLineTextTooWideForOnePictureIsDrawnInPieces)
{
    // 3000 characters: far wider than one picture may be.
    std::string wide;
    for (int i = 0; i < 3000; ++i) wide += char('A' + i % 26);
    ASSERT_GT(font16->TextWidth(wide) + 10, TFastText::kMaxSide);
    ::testing::internal::CaptureStderr();
    TFastText::drawStaticText(wide, 10, 20, 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // nothing to report
    const std::vector<TDrawCall> calls = g.Calls(TDrawOp::Image);
    ASSERT_GE(calls.size(), 2u);
    // The pieces lie side by side where the whole text would lie, each a real picture.
    float x = 10;
    for (const TDrawCall& c : calls) {
        EXPECT_EQ(c.x, x);
        EXPECT_EQ(c.y, 20);
        EXPECT_GT(c.image->width, 10);
        EXPECT_LE(c.image->width, TFastText::kMaxSide);
        x += float(c.image->width - 10);
    }
    EXPECT_EQ(x - 10, float(font16->TextWidth(wide)));
    // The next draw reuses the pieces.
    const int cached = CountTextCache();
    g.Clear();
    TFastText::drawStaticText(wide, 10, 20, 2);
    EXPECT_EQ(CountTextCache(), cached);
    EXPECT_EQ(g.Calls(TDrawOp::Image).size(), calls.size());
}

TEST_F(FastTextCache, TextsTooLargeToRenderDrawNothingAndAreNotCached)
{
    const std::string huge(3000, 'W');
    TImagePtr img = TFastText::getImageForTextAndFont(huge, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 1);
    EXPECT_EQ(img->height, 1);
    EXPECT_EQ(img->frames[0]->ReadPixel(0, 0), 0u);
    EXPECT_EQ(CountTextCache(), 0);
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += "x\n";
    TFastText::drawStaticText(lines, 0, 0, 2);
    EXPECT_EQ(CountTextCache(), 0);
    EXPECT_FALSE(TFastText::renderTextToImage(huge, 0));
}

} // namespace
