/*
 * Tests for TImageRect, which cuts a picture into a 3 x 3 grid of equal cells held as the frames
 * of one image and draws them as a nine-slice box. Corners are drawn as plain images at the
 * caller's scale, shrunk evenly when the box is too small, while edges and centre are stretched at
 * scale 1 to fill what remains. The tests check cell size and frame order, each drawn piece's
 * place and scale, and that the caller's scale, rotation and colour come through unchanged.
 */
#include "gui/ImageRect.h"

#include "platform/GraphicsRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A picture whose every pixel tells its position: red = x, green = y.
TPixmapPtr Numbered(int w, int h)
{
    // Full alpha, red holding x and green holding y, so a pixel read back gives its picture
    // coordinates: 0xFF3B3B00 is (59, 59).
    TPixmapPtr pix = TPixmap::Create(w, h, PF_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pix->WritePixel(x, y, 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8);
    return pix;
}

TEST(ImageRect, CellsAreAThirdOfThePicture)
{
    // 60 / 3 = 20 on each side, for 9 frames.
    TImageRectPtr even = TImageRect::FromPicture(*Numbered(60, 60), 0);
    ASSERT_TRUE(even);
    EXPECT_EQ(even->tilewidth, 20);
    EXPECT_EQ(even->TileHeight, 20);
    EXPECT_EQ(even->image->FrameCount(), 9);

    // 62 x 61: the remainder on the right and bottom is dropped.
    TImageRectPtr odd = TImageRect::FromPicture(*Numbered(62, 61), 0);
    // 62 and 61 both divide to 20, and the 2 and 1 px left over are not used.
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->tilewidth, 20);
    EXPECT_EQ(odd->TileHeight, 20);
    // Frame 8's last pixel is picture pixel (59, 59).
    EXPECT_EQ(odd->image->frames[8]->ReadPixel(19, 19), 0xFF3B3B00u);
    // Frames run row by row, so frame 5 is row 1, column 2, which starts at picture pixel (40,
    // 20).
    EXPECT_EQ(odd->image->frames[5]->ReadPixel(0, 0), 0xFF281400u); // (40, 20)

    // A width of 2 gives cells of 0 px and no rectangle; a missing resource also gives none.
    EXPECT_FALSE(TImageRect::FromPicture(*Numbered(2, 30), 0));
    EXPECT_FALSE(TImageRect::Load("incbin::nothing/here.png", 0));
}

struct TSlice {
    int frame;
    TDrawOp op;
    // x and y are screen positions; w and h are compared only for stretched pieces.
    float x, y, w, h; // w, h only for stretched frames
    float sx, sy;     // scale in force
};

struct TNineSliceCase {
    const char* what;
    float sx, sy; // caller's scale
    float x, y, w, h;
    std::vector<TSlice> expected;
};

constexpr TDrawOp I = TDrawOp::Image, R = TDrawOp::ImageRect;

// Cells of 10 x 10.
TEST(ImageRect, NineSliceDestinations)
{
    // The expected order is corners 0, 2, 6, 8, then edges 1, 3, 5, 7, then centre 4. The box is
    // given in caller units: at scale 2, 40 x 30 covers 80 x 60 on screen, with 20 px corners at x
    // 1 and 61 and edges 40 long. At 10 x 40 the screen width of 20 holds only half of two 20 px
    // corners, so both axes drop to scale 1 and the side edges span 80 - 20 = 60.
    const TNineSliceCase cases[] = {
        {"two corners wide at scale 1: corners only, empty edges and centre", 1, 1, 5, 7, 20, 20,
         {{0, I, 5, 7, 0, 0, 1, 1}, {2, I, 15, 7, 0, 0, 1, 1}, {6, I, 5, 17, 0, 0, 1, 1}, {8, I, 15, 17, 0, 0, 1, 1},
          {1, R, 15, 7, 0, 10, 1, 1}, {3, R, 5, 17, 10, 0, 1, 1}, {5, R, 15, 17, 10, 0, 1, 1},
          {7, R, 15, 17, 0, 10, 1, 1}, {4, R, 15, 17, 0, 0, 1, 1}}},
        {"one corner wide: corners at half size both ways", 1, 1, 0, 0, 10, 10,
         {{0, I, 0, 0, 0, 0, .5f, .5f}, {2, I, 5, 0, 0, 0, .5f, .5f}, {6, I, 0, 5, 0, 0, .5f, .5f},
          {8, I, 5, 5, 0, 0, .5f, .5f}, {1, R, 5, 0, 0, 5, 1, 1}, {3, R, 0, 5, 5, 0, 1, 1},
          {5, R, 5, 5, 5, 0, 1, 1}, {7, R, 5, 5, 0, 5, 1, 1}, {4, R, 5, 5, 0, 0, 1, 1}}},
        {"scale 2: corners at twice their size, the rest stretched", 2, 2, 1, 2, 40, 30,
         {{0, I, 1, 2, 0, 0, 2, 2}, {2, I, 61, 2, 0, 0, 2, 2}, {6, I, 1, 42, 0, 0, 2, 2},
          {8, I, 61, 42, 0, 0, 2, 2}, {1, R, 21, 2, 40, 20, 1, 1}, {3, R, 1, 22, 20, 20, 1, 1},
          {5, R, 61, 22, 20, 20, 1, 1}, {7, R, 21, 42, 40, 20, 1, 1}, {4, R, 21, 22, 40, 20, 1, 1}}},
        {"scale 2, too narrow: corners shrink evenly and keep their aspect", 2, 2, 0, 0, 10, 40,
         {{0, I, 0, 0, 0, 0, 1, 1}, {2, I, 10, 0, 0, 0, 1, 1}, {6, I, 0, 70, 0, 0, 1, 1},
          {8, I, 10, 70, 0, 0, 1, 1}, {1, R, 10, 0, 0, 10, 1, 1}, {3, R, 0, 10, 10, 60, 1, 1},
          {5, R, 10, 10, 10, 60, 1, 1}, {7, R, 10, 70, 0, 10, 1, 1}, {4, R, 10, 10, 0, 60, 1, 1}}},
    };
    // 30 x 30 gives cells of 10 x 10.
    TImageRectPtr rect = TImageRect::FromPicture(*Numbered(30, 30), 0);
    ASSERT_TRUE(rect);
    TGraphicsRecorder g;
    SetGraphics(&g);
    for (const TNineSliceCase& c : cases) {
        SCOPED_TRACE(c.what);
        g.Clear();
        SetScale(c.sx, c.sy);
        // Rotation and colour are set only to show that Draw passes them through.
        SetRotation(30);
        SetColor(1, 2, 3);
        rect->Draw(c.x, c.y, c.w, c.h);
        ASSERT_EQ(g.calls.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const TSlice& e = c.expected[i];
            const TDrawCall& call = g.calls[i];
            SCOPED_TRACE("frame " + std::to_string(e.frame));
            EXPECT_EQ(call.frame, e.frame);
            EXPECT_EQ(call.op, e.op);
            EXPECT_EQ(call.image, rect->image.get());
            EXPECT_FLOAT_EQ(call.x, e.x);
            EXPECT_FLOAT_EQ(call.y, e.y);
            if (e.op == R) {
                EXPECT_NEAR(call.w, e.w, 1e-4);
                EXPECT_NEAR(call.h, e.h, 1e-4);
            }
            EXPECT_FLOAT_EQ(call.state.scaleX, e.sx);
            EXPECT_FLOAT_EQ(call.state.scaleY, e.sy);
            EXPECT_EQ(call.state.rotation, 30); // colour and rotation are the caller's
            EXPECT_EQ(call.state.red, 1);
        }
        // Draw changes the scale for its pieces and must put the caller's back.
        float sx, sy;
        GetScale(sx, sy);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
    }
    SetGraphics(nullptr);
}

TEST(ImageRect, EmptyOrBrokenRectanglesDrawNothing)
{
    TImageRectPtr rect = TImageRect::FromPicture(*Numbered(30, 30), 0);
    TGraphicsRecorder g;
    SetGraphics(&g);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        float sx, w, h;
    } cases[] = {{1, 0, 20}, {1, 20, 0}, {1, -5, 20}, {1, 20, -1}, {0, 20, 20}, {-1, 20, 20},
                 {1, nan, 20}, {1, 20, inf}};
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sx << " " << c.w << " x " << c.h);
        SetScale(c.sx, 1);
        rect->Draw(0, 0, c.w, c.h);
        EXPECT_TRUE(g.calls.empty());
        float sx, sy;
        GetScale(sx, sy);
        EXPECT_EQ(sx, c.sx);
    }
    // A rectangle with no picture draws nothing.
    TImageRect empty;
    SetScale(1, 1);
    empty.Draw(0, 0, 50, 50);
    EXPECT_TRUE(g.calls.empty());
    SetGraphics(nullptr);
}

} // namespace
