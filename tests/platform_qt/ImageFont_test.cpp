/*
 * Checks the font loader against a test font file: loading at a pixel size with style flags, line
 * metrics, measuring UTF-8 text, glyph lookup and bitmaps, load errors, the fallback default font
 * and the UTF-8 decoder. Fixture tests are skipped in SetUp when the test font is missing. The two
 * plain TEST cases run either way and look for the font themselves where they need it. Widths are
 * compared with a helper that truncates each glyph's advance to int before adding, so TextWidth
 * must drop fractions per glyph rather than once for the whole string.
 */
#include "DrawTestUtil.h"

#include "platform/DebugLog.h"
#include "platform/ImageFont.h"

#include <gtest/gtest.h>

namespace {
class ImageFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping inside SetUp stops the test before its body runs, so no fixture test loads a
        // file that is not there.
        if (!TestFontAvailable()) GTEST_SKIP() << "no test font at " << kTestFontPath;
    }
};

// Maps each code point to a glyph index and skips those the font lacks, where the index is below
// zero. It adds each advance cast to int, which drops the fraction: two advances of 7.6 give 14,
// not 15.
int SumOfTruncatedAdvances(const TImageFont& f, const std::u32string& text)
{
    int w = 0;
    for (char32_t c : text) {
        int i = f.CharToGlyph(uint32_t(c));
        if (i >= 0) w += int(f.LoadGlyph(i)->advance);
    }
    return w;
}
} // namespace

TEST_F(ImageFontTest, SizeIsPixelSizeAndHeightIsAscentPlusDescent)
{
    TImageFontPtr f13 = TImageFont::Load(kTestFontPath, 13, FONT_SMOOTH);
    TImageFontPtr f24 = TImageFont::Load(kTestFontPath, 24, FONT_SMOOTH);
    ASSERT_TRUE(f13 && f24);
    // Height is the ascender minus the descender, so ascender 12 and descender -3 give 15.
    // TextHeight ignores its text and returns the same value.
    EXPECT_EQ(f13->Height(), f13->Ascender() - f13->Descender());
    EXPECT_EQ(f13->TextHeight("anything"), f13->Height());
    // Pixel sizes: a 13 px font's lines are a little above 13 px, not 17.
    EXPECT_GE(f13->Height(), 13);
    EXPECT_LE(f13->Height(), 17);
    EXPECT_GT(f24->Height(), f13->Height());
    // Two sizes loaded from one file must not share an Id.
    EXPECT_NE(f13->Id(), f24->Id());
}

TEST_F(ImageFontTest, TextWidthIsTheSumOfTruncatedAdvances)
{
    TImageFontPtr f = TImageFont::Load(kTestFontPath, 16, FONT_SMOOTH);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->TextWidth(""), 0);
    EXPECT_EQ(f->TextWidth("Hello, World"), SumOfTruncatedAdvances(*f, U"Hello, World"));
    EXPECT_GT(f->TextWidth("Hello"), 20);
    // UTF-8 is decoded: "Größe" measures like its code points.
    EXPECT_EQ(f->TextWidth("Gr\xC3\xB6\xC3\x9F" "e"), SumOfTruncatedAdvances(*f, U"Gr\u00F6\u00DFe"));
    // Control characters and characters the font lacks take no space.
    EXPECT_EQ(f->TextWidth("a\r\nb\t"), f->TextWidth("ab"));
    // U+10FFFD is a private-use code point that the test font must not map. The next check feeds
    // its four-byte UTF-8 form and expects it to add no width.
    EXPECT_EQ(f->CharToGlyph(0x10FFFD), -1);
    EXPECT_EQ(f->TextWidth("a\xF4\x8F\xBF\xBD" "b"), f->TextWidth("ab"));
    // Glyph indices that are negative or far too large return null.
    EXPECT_EQ(f->LoadGlyph(-1), nullptr);
    EXPECT_EQ(f->LoadGlyph(1 << 30), nullptr);
}

TEST_F(ImageFontTest, SmoothGlyphsHaveGreysAndMonoGlyphsDoNot)
{
    TImageFontPtr smooth = TImageFont::Load(kTestFontPath, 24, FONT_SMOOTH);
    TImageFontPtr mono = TImageFont::Load(kTestFontPath, 24, 0);
    ASSERT_TRUE(smooth && mono);
    auto coverage = [](const TImageFont& f, char32_t c, int& full, int& partial) {
        const TGlyph* g = f.LoadGlyph(f.CharToGlyph(uint32_t(c)));
        ASSERT_TRUE(g && g->pixmap);
        EXPECT_EQ(g->pixmap->format, PF_A8);
        full = partial = 0;
        for (uint8_t v : g->pixmap->pixels) {
            if (v == 255) ++full;
            else if (v > 0) ++partial;
        }
    };
    int full = 0, partial = 0;
    coverage(*smooth, U'O', full, partial);
    EXPECT_GT(partial, 0);
    coverage(*mono, U'O', full, partial);
    EXPECT_GT(full, 20);
    EXPECT_EQ(partial, 0);

    // A capital glyph sits on the baseline: its picture ends at the ascender.
    const TGlyph* h = smooth->LoadGlyph(smooth->CharToGlyph('H'));
    EXPECT_EQ(h->yOffset + h->pixmap->height, smooth->Ascender());
    EXPECT_GT(h->yOffset, 0);
    // A space advances without a picture.
    const TGlyph* space = smooth->LoadGlyph(smooth->CharToGlyph(' '));
    ASSERT_TRUE(space);
    EXPECT_FALSE(space->pixmap);
    EXPECT_GT(space->advance, 0);
    EXPECT_FALSE(smooth->GlyphImage(smooth->CharToGlyph(' ')));
    TImagePtr hImage = smooth->GlyphImage(smooth->CharToGlyph('H'));
    ASSERT_TRUE(hImage);
    EXPECT_EQ(hImage->width, h->pixmap->width);
}

TEST_F(ImageFontTest, BoldIsWider)
{
    TImageFontPtr plain = TImageFont::Load(kTestFontPath, 20, FONT_SMOOTH);
    TImageFontPtr bold = TImageFont::Load(kTestFontPath, 20, FONT_SMOOTH | FONT_BOLD);
    ASSERT_TRUE(plain && bold);
    EXPECT_GT(bold->TextWidth("mmmm"), plain->TextWidth("mmmm"));
}

// Each bad source must fail and must also fill the error string, so a caller can report why.
TEST(ImageFont, BadSourcesFailWithAReason)
{
    struct Case {
        std::string path;
        int size;
    } cases[] = {
        {"/nonexistent/font.ttf", 12},
        {QV_SOURCE_DIR "/CMakeLists.txt", 12}, // not a font
        {kTestFontPath, 0},
        {kTestFontPath, kMaxFontSize + 1},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(TImageFont::Load(c.path, c.size, FONT_SMOOTH, &error)) << c.path << " " << c.size;
        EXPECT_FALSE(error.empty());
    }
}

TEST(ImageFont, DefaultFontFallsBackToAnEmptyFontWithALogLine)
{
    TLog log;
    SetCurrentLog(&log);
    // An incbin:: source that cannot be found makes Default() build an empty font of the requested
    // height and log a line that mentions the built-in font.
    TImageFont::SetDefaultSource("incbin::res/no-such-font.ttf", 12);
    TImageFontPtr empty = TImageFont::Default();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->TextWidth("abc"), 0);
    EXPECT_EQ(empty->Height(), 12);
    EXPECT_NE(log.debugData.find("built-in font"), std::string::npos);
    EXPECT_EQ(TImageFont::Default(), empty); // loaded once

    if (TestFontAvailable()) {
        // Setting a new source replaces the cached default, so the next Default() loads the real
        // file at 12 px.
        TImageFont::SetDefaultSource(kTestFontPath, 12);
        EXPECT_GT(TImageFont::Default()->TextWidth("abc"), 0);
        EXPECT_EQ(TImageFont::Default()->Size(), 12);
    }
    // Restores the source that other tests expect, then detaches the local log before it is
    // destroyed.
    TImageFont::SetDefaultSource("incbin::res/font.ttf", 12);
    SetCurrentLog(nullptr);
}

TEST(Utf8, DecodesAndReplacesBrokenSequences)
{
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"", {}},
        {"Az", {'A', 'z'}},
        {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE4, 0x20AC, 0x1F600}},
        {"\xC3", {0xFFFD}},                   // cut short
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},       // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // surrogate
        {"a\xFFz", {'a', 0xFFFD, 'z'}},
    };
    // In these cases each byte that cannot start or finish a valid sequence becomes its own
    // U+FFFD. So the overlong pair gives two, the encoded surrogate three and the lone lead byte
    // one.
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCodepoints(c.in), c.out) << c.in;
}
