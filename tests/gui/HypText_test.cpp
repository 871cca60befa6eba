/*
 * Tests for THypText links prerendered with a fake font whose 'x' advances 7 px. The image is the
 * text drawn by TFastText; with underlined set, a wave pattern whose amplitude fades toward both
 * ends is drawn on the row 8 px above the bottom. Link builds a link and prerenders it at phase 0,
 * which getImage and the size getters read.
 */
#include "gui/HypText.h"

#include "../support/FakeGlyphs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class HypTextTest : public ::testing::Test {
protected:
    TFakeGlyphs font;
    void SetUp() override
    {
        font.height = 12;
        font.Add('x', 6, 8, 255, 0, 2, 7);
    }
    std::shared_ptr<THypText> Link(const std::string& text, int underlined)
    {
        auto h = std::make_shared<THypText>();
        h->txt = text;
        h->underlined = underlined;
        h->prerender(font, 0);
        return h;
    }
    // The alpha byte of a pixel.
    static int At(const TImagePtr& img, int x, int y) { return int(img->frames[0]->ReadPixel(x, y) >> 24); }
};

TEST_F(HypTextTest, UnderlineWavesEveryFourColumnsAndFadesToTheEnds)
{
    // Ten 'x' at 7 px each, plus 10 px of margin.
    auto h = Link("xxxxxxxxxx", 1);   // 70 + 10 = 80 wide
    TImagePtr img = h->getImage();
    ASSERT_TRUE(img);
    const int W = img->width, H = img->height, row = H - 8;
    ASSERT_EQ(W, 80);
    // e runs from -1 at column 5 to +1 at column W - 5; for W 80 and i 5 that is -70 / 70. The
    // eighth power keeps the envelope near 170 over most of the line and brings it to 0 at the
    // ends.
    auto c = [W](int i) {
        const double e = double(2 * (i - W / 2)) / double(W - 10);
        return int(170.0 * (1.0 - std::pow(e, 8)));
    };
    // Phase 0: from column 5 on the wave gives 0.5 c, 0, 0.5 c, c and repeats.
    for (int i = 5; i < W - 5; ++i) {
        // At phase 0 the pattern repeats every 4 columns, counted from column 5.
        const int expected[4] = {int(0.5 * c(i)), 0, int(0.5 * c(i)), c(i)};
        EXPECT_EQ(At(img, i, row), expected[(i - 5) % 4]) << "column " << i;
    }
    EXPECT_EQ(c(W / 2), 170);
    EXPECT_LE(At(img, 5, row), 2);
    EXPECT_LE(At(img, W - 6, row), 2);
    // Column 4 is margin and gets no underline.
    EXPECT_EQ(At(img, 4, row), 0);
    // The sizes exclude the 10 px margin, and the 5,5 handle puts the text's corner at the draw
    // position.
    EXPECT_EQ(h->getWidth(), 70);
    EXPECT_EQ(h->getHeight(), H - 10);
    EXPECT_EQ(img->handleX, 5);
    EXPECT_EQ(img->handleY, 5);
}

TEST_F(HypTextTest, APlainLinkIsTheRenderedText)
{
    auto h = Link("xxx", 0);
    TPixmapPtr plain = TFastText::renderTextToPixmap(font, "xxx", 0);
    ASSERT_TRUE(plain);
    // Without an underline, the frame is exactly the TFastText render converted to RGBA8888.
    EXPECT_EQ(h->getImage()->frames[0]->pixels, plain->Convert(PF_RGBA8888)->pixels);
}

TEST_F(HypTextTest, ANewPhaseChangesOnlyTheUnderlineRow)
{
    auto h = Link("xxxxxx", 1);
    const TPixmapPtr before = h->getImage()->frames[0];
    // Prerendering again with a new phase rebuilds only the underline row.
    h->prerender(font, 90);
    const TPixmapPtr after = h->getImage()->frames[0];
    EXPECT_EQ(h->phase, 90);
    const int row = after->height - 8;
    bool rowChanged = false;
    for (int y = 0; y < after->height; ++y)
        for (int x = 0; x < after->width; ++x) {
            if (y == row) rowChanged |= before->ReadPixel(x, y) != after->ReadPixel(x, y);
            else EXPECT_EQ(before->ReadPixel(x, y), after->ReadPixel(x, y)) << x << "," << y;
        }
    EXPECT_TRUE(rowChanged);
}

TEST_F(HypTextTest, AnEmptyTextHasNoWidth)
{
    auto h = Link("", 1);
    EXPECT_EQ(h->getWidth(), 0);
}

} // namespace
