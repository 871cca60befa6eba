/*
 * Exercises the software renderer TRasterGraphics on a 64 x 48 canvas that starts black. It covers
 * clearing inside the viewport, colour and alpha tint, the light, shade, solid and mask blends,
 * and scale and rotation about the image handle. It also covers frames and stretched draws, and
 * null images and non-finite numbers, which must draw nothing. Further tests cover viewport and
 * origin, lines, grabbing, flipping, the cache of tinted images, tiling and text. Pixel reads the
 * back buffer, and Near allows small rounding differences. Each test gets a fresh fixture, so
 * colour, blend, scale and rotation start at their defaults.
 */
#include "DrawTestUtil.h"

#include "platform/qt/RasterGraphics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const TRgb kBlack{0, 0, 0};

class RasterTest : public ::testing::Test {
protected:
    TRasterGraphics g{64, 48};
    void Clear(int r, int gr, int b)
    {
        g.SetClsColor(r, gr, b);
        g.Cls();
    }
};
} // namespace

TEST_F(RasterTest, StartsBlackAndClsFillsTheViewportOnly)
{
    EXPECT_EQ(Pixel(g, 0, 0), kBlack);
    Clear(10, 20, 30);
    EXPECT_EQ(Pixel(g, 63, 47), (TRgb{10, 20, 30}));
    g.SetClsColor(200, 0, 0);
    // The arguments are x, y, width and height: a 2 x 2 area from (4, 4), so only pixels 4..5 in
    // each direction change.
    g.SetViewport(4, 4, 2, 2);
    g.Cls();
    EXPECT_EQ(Pixel(g, 4, 4), (TRgb{200, 0, 0}));
    EXPECT_EQ(Pixel(g, 5, 5), (TRgb{200, 0, 0}));
    EXPECT_EQ(Pixel(g, 6, 6), (TRgb{10, 20, 30}));
    EXPECT_EQ(Pixel(g, 3, 3), (TRgb{10, 20, 30}));
}

TEST_F(RasterTest, ImagesAreMultipliedByColourAndAlpha)
{
    TImagePtr white = SolidImage(4, 4, 255, 255, 255);
    TImagePtr grey = SolidImage(4, 4, 200, 100, 50);
    g.SetColor(128, 64, 255);
    g.DrawImage(white, 0, 0);
    EXPECT_EQ(Pixel(g, 2, 2), (TRgb{128, 64, 255}));
    g.SetColor(128, 128, 128);
    g.DrawImage(grey, 10, 0);
    // 200 * 128 / 255 = 100.4 becomes 100; likewise 100 becomes 50 and 50 becomes 25.
    EXPECT_EQ(Pixel(g, 11, 1), (TRgb{100, 50, 25})); // integer tint, like the callers compute
    g.SetColor(255, 255, 255);
    g.SetAlpha(0.5f);
    g.DrawImage(white, 20, 0);
    // White at alpha 0.5 over black gives about half of 255 in each channel.
    EXPECT_TRUE(Near(Pixel(g, 21, 1), {128, 128, 128})) << Pixel(g, 21, 1);
    // A half-transparent picture over red at alpha 0.5: a quarter of white.
    Clear(200, 0, 0);
    TImagePtr halfWhite = SolidImage(4, 4, 255, 255, 255, 128);
    g.DrawImage(halfWhite, 0, 0);
    // Picture alpha 128 times draw alpha 0.5 leaves about 0.25. Red is 200 + (255 - 200) * 0.25 =
    // 214, and green and blue are 255 * 0.25 = 64.
    EXPECT_TRUE(Near(Pixel(g, 1, 1), {214, 64, 64}, 2)) << Pixel(g, 1, 1);
}

TEST_F(RasterTest, LightAddsAndShadeMultiplies)
{
    TImagePtr white = SolidImage(4, 4, 255, 255, 255);
    Clear(100, 100, 100);
    g.SetBlend(BLEND_LIGHT);
    g.SetColor(100, 50, 0);
    g.DrawImage(white, 0, 0);
    // Light adds the tinted image to the background: 100 + 100, 100 + 50 and 100 + 0.
    EXPECT_EQ(Pixel(g, 1, 1), (TRgb{200, 150, 100}));
    g.SetColor(200, 200, 200);
    g.DrawImage(white, 0, 0);
    EXPECT_EQ(Pixel(g, 1, 1), (TRgb{255, 255, 255})); // saturates

    Clear(200, 100, 50);
    g.SetBlend(BLEND_SHADE);
    g.SetColor(128, 128, 128);
    g.DrawImage(white, 0, 0);
    // Shade multiplies: 200 * 128 / 255 = 100, 100 gives 50 and 50 gives 25.
    EXPECT_TRUE(Near(Pixel(g, 1, 1), {100, 50, 25})) << Pixel(g, 1, 1);
    // Rectangles blend the same way: a light grey rectangle brightens.
    Clear(100, 100, 100);
    g.SetBlend(BLEND_LIGHT);
    g.SetColor(20, 20, 20);
    g.DrawRect(0, 0, 64, 48);
    EXPECT_EQ(Pixel(g, 30, 30), (TRgb{120, 120, 120}));
    g.SetBlend(BLEND_SHADE);
    g.SetColor(128, 255, 0);
    g.DrawRect(0, 0, 64, 48);
    // Shade with (128, 255, 0) over 120 gives 120 * 128 / 255 = 60, keeps 120 unchanged, and gives
    // 0.
    EXPECT_TRUE(Near(Pixel(g, 30, 30), {60, 120, 0})) << Pixel(g, 30, 30);
    // Shade at alpha 0.5 goes half way.
    Clear(200, 200, 200);
    g.SetColor(0, 0, 0);
    g.SetAlpha(0.5f);
    g.DrawRect(0, 0, 64, 48);
    EXPECT_TRUE(Near(Pixel(g, 30, 30), {100, 100, 100}, 2)) << Pixel(g, 30, 30);
}

TEST_F(RasterTest, SolidIgnoresAlphaAndMaskCutsAtHalf)
{
    TPixmapPtr pic = SolidPixmap(3, 1, 255, 0, 0, 0);
    PutPixel(*pic, 1, 0, 0, 255, 0, 100);
    PutPixel(*pic, 2, 0, 0, 0, 255, 200);
    TImagePtr img = LoadImage(*pic, 0);
    Clear(50, 50, 50);
    g.SetBlend(BLEND_SOLID);
    g.SetAlpha(0.3f);
    g.DrawImage(img, 0, 0);
    // Solid copies the picture's colours and ignores both its alpha values (0, 100, 200) and the
    // draw alpha of 0.3.
    EXPECT_EQ(Pixel(g, 0, 0), (TRgb{255, 0, 0}));
    EXPECT_EQ(Pixel(g, 1, 0), (TRgb{0, 255, 0}));
    EXPECT_EQ(Pixel(g, 2, 0), (TRgb{0, 0, 255}));
    g.SetBlend(BLEND_MASK);
    g.DrawImage(img, 0, 2);
    // Mask draws a pixel only where its alpha is at least half. Alphas 0 and 100 leave the grey,
    // and 200 draws blue.
    EXPECT_EQ(Pixel(g, 0, 2), (TRgb{50, 50, 50}));
    EXPECT_EQ(Pixel(g, 1, 2), (TRgb{50, 50, 50}));
    EXPECT_EQ(Pixel(g, 2, 2), (TRgb{0, 0, 255}));
}

TEST_F(RasterTest, ScaleAndRotationTurnAroundTheHandle)
{
    TImagePtr img = SolidImage(4, 4, 255, 0, 0);
    // Handle (2, 2), scale 2 at (20, 20): covers 16..23 in both directions.
    SetImageHandle(img, 2, 2);
    g.SetScale(2, 2);
    g.DrawImage(img, 20, 20);
    EXPECT_EQ(Pixel(g, 16, 16), (TRgb{255, 0, 0}));
    EXPECT_EQ(Pixel(g, 23, 23), (TRgb{255, 0, 0}));
    EXPECT_EQ(Pixel(g, 15, 20), kBlack);
    EXPECT_EQ(Pixel(g, 24, 20), kBlack);

    // A 10 x 2 bar with its handle in the middle, turned by 90 degrees.
    Clear(0, 0, 0);
    TImagePtr bar = SolidImage(10, 2, 0, 255, 0);
    MidHandleImage(bar);
    g.SetScale(1, 1);
    g.SetRotation(90);
    g.DrawImage(bar, 30, 20);
    // Turned 90 degrees about its middle, the bar stands upright through (30, 20). Its length of
    // 10 spans rows 15..24, and its width of 2 spans columns 29..30.
    EXPECT_EQ(Pixel(g, 30, 16), (TRgb{0, 255, 0}));
    EXPECT_EQ(Pixel(g, 29, 24), (TRgb{0, 255, 0}));
    EXPECT_EQ(Pixel(g, 34, 20), kBlack);
    EXPECT_EQ(Pixel(g, 30, 13), kBlack);

    // Rotation 90 points the image's x axis down: its first column lands on top.
    Clear(0, 0, 0);
    TPixmapPtr two = SolidPixmap(2, 1, 255, 0, 0);
    PutPixel(*two, 1, 0, 0, 0, 255);
    TImagePtr twoImg = LoadImage(*two, 0);
    g.DrawImage(twoImg, 10.5f, 10);
    EXPECT_EQ(Pixel(g, 10, 10), (TRgb{255, 0, 0}));
    EXPECT_EQ(Pixel(g, 10, 11), (TRgb{0, 0, 255}));
    // 180 degrees points it left, 270 up.
    g.SetRotation(180);
    g.DrawImage(twoImg, 20, 20);
    // At 180 degrees the picture extends left of the position: red at column 19, blue at 18.
    EXPECT_EQ(Pixel(g, 19, 19), (TRgb{255, 0, 0}));
    EXPECT_EQ(Pixel(g, 18, 19), (TRgb{0, 0, 255}));
    g.SetRotation(-90);
    g.DrawImage(twoImg, 40, 20);
    // At -90 degrees it runs upward in column 40: red at row 19, blue at row 18.
    EXPECT_EQ(Pixel(g, 40, 19), (TRgb{255, 0, 0}));
    EXPECT_EQ(Pixel(g, 40, 18), (TRgb{0, 0, 255}));

    // Any other angle: a square turned by 45 degrees around its centre
    // becomes a diamond.
    Clear(0, 0, 0);
    TImagePtr square = SolidImage(10, 10, 255, 255, 255);
    MidHandleImage(square);
    g.SetRotation(45);
    g.DrawImage(square, 30, 30);
    // The diamond's points lie 5 * sqrt 2, about 7 px, from the centre along the axes. So (30, 25)
    // and (36, 30) are inside, while (25, 25), (34, 34) and (30, 38) are beyond its edges.
    EXPECT_EQ(Pixel(g, 30, 30), (TRgb{255, 255, 255}));
    EXPECT_EQ(Pixel(g, 30, 25), (TRgb{255, 255, 255}));
    EXPECT_EQ(Pixel(g, 36, 30), (TRgb{255, 255, 255}));
    EXPECT_EQ(Pixel(g, 25, 25), kBlack);
    EXPECT_EQ(Pixel(g, 34, 34), kBlack);
    EXPECT_EQ(Pixel(g, 30, 38), kBlack);
}

TEST_F(RasterTest, ZeroAndNegativeScalesAreAccepted)
{
    TPixmapPtr two = SolidPixmap(2, 1, 255, 0, 0);
    PutPixel(*two, 1, 0, 0, 0, 255);
    TImagePtr img = LoadImage(*two, 0);
    g.SetScale(0, 1);
    g.DrawImage(img, 10, 10);
    g.SetScale(1, 0);
    g.DrawRect(0, 0, 10, 10);
    // A zero scale on either axis draws nothing, for images and rectangles alike.
    for (int x = 0; x < 20; ++x) EXPECT_EQ(Pixel(g, x, 10), kBlack);
    g.SetScale(-1, 1); // mirrored: drawn to the left of the position
    g.DrawImage(img, 10, 10);
    // Scale -1 mirrors about the position: pixel 0 ends at column 9 and pixel 1 at column 8.
    EXPECT_EQ(Pixel(g, 9, 10), (TRgb{255, 0, 0}));
    EXPECT_EQ(Pixel(g, 8, 10), (TRgb{0, 0, 255}));
    EXPECT_EQ(Pixel(g, 10, 10), kBlack);
}

TEST_F(RasterTest, FramesAndStretchedRectangles)
{
    TPixmapPtr strip = SolidPixmap(4, 2, 255, 0, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) PutPixel(*strip, x, y, 0, 255, 0);
    TImagePtr img = LoadAnimImage(*strip, 2, 2, 0, 2, 0);
    // The 4 x 2 strip cut into 2 x 2 cells gives a red frame 0 and a green frame 1.
    g.DrawImage(img, 0, 0, 1);
    EXPECT_EQ(Pixel(g, 1, 1), (TRgb{0, 255, 0}));
    g.DrawImage(img, 0, 0, 2); // no such frame
    g.DrawImage(img, 0, 0, -1);
    // Frames 2 and -1 do not exist, so they draw nothing and frame 1's green stays.
    EXPECT_EQ(Pixel(g, 1, 1), (TRgb{0, 255, 0}));
    // Stretches frame 0 into a 10 x 6 box, filling columns 10..19 and rows 10..15.
    g.DrawImageRect(img, 10, 10, 10, 6, 0);
    EXPECT_EQ(Pixel(g, 10, 10), (TRgb{255, 0, 0}));
    EXPECT_EQ(Pixel(g, 19, 15), (TRgb{255, 0, 0}));
    EXPECT_EQ(Pixel(g, 20, 15), kBlack);
    EXPECT_EQ(Pixel(g, 19, 16), kBlack);
    g.DrawImageRect(img, 30, 30, 0, 6, 0);
    g.DrawImageRect(img, 30, 30, -5, 6, 0);
    // A zero or negative width draws nothing.
    EXPECT_EQ(Pixel(g, 29, 31), kBlack);
    EXPECT_EQ(Pixel(g, 30, 31), kBlack);
}

TEST_F(RasterTest, NullImagesFramesAndGarbageDrawNothing)
{
    TImagePtr img = CreateImage(2, 2, 2);
    img->frames[1] = nullptr;
    g.DrawImage(TImagePtr(), 0, 0);
    g.DrawImage(img, 0, 0, 1);
    TImage empty; // a placeholder: 0 x 0, no frames
    g.DrawImage(&empty, 0, 0);
    g.SetColor(255, 255, 255);
    g.DrawRect(NAN, 0, 5, 5);
    g.DrawRect(1e30f, 0, 5, 5);
    g.DrawRect(0, 0, 1e30f, 5);
    g.DrawLine(0, 0, INFINITY, 1);
    TImagePtr white = SolidImage(2, 2, 255, 255, 255);
    g.SetScale(1e20f, 1e20f);
    g.DrawImage(white, 0, 0);
    g.SetScale(NAN, 1); // stored as 0
    g.DrawImage(white, 0, 0);
    // After every one of these calls the whole canvas must still be black.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(Pixel(g, x, y), kBlack) << x << "," << y;
}

TEST_F(RasterTest, ViewportClipsAndOriginShifts)
{
    g.SetColor(255, 255, 255);
    g.SetViewport(10, 10, 5, 5);
    g.DrawRect(0, 0, 64, 48);
    EXPECT_EQ(Pixel(g, 9, 9), kBlack);
    EXPECT_EQ(Pixel(g, 10, 10), (TRgb{255, 255, 255}));
    EXPECT_EQ(Pixel(g, 14, 14), (TRgb{255, 255, 255}));
    EXPECT_EQ(Pixel(g, 15, 15), kBlack);
    g.SetViewport(0, 0, 0, 0); // empty: nothing at all
    g.DrawRect(0, 0, 64, 48);
    EXPECT_EQ(Pixel(g, 0, 0), kBlack);
    g.SetViewport(0, 0, 64, 48);
    g.SetOrigin(30, 40);
    // The origin shifts drawing, so a 1 x 1 rectangle at (0, 0) lands at (30, 40).
    g.DrawRect(0, 0, 1, 1);
    EXPECT_EQ(Pixel(g, 30, 40), (TRgb{255, 255, 255}));
    EXPECT_EQ(Pixel(g, 31, 40), kBlack);
    EXPECT_EQ(Pixel(g, 29, 40), kBlack);
    // The viewport is in canvas pixels: the origin does not move it.
    g.SetViewport(30, 0, 2, 48);
    // With origin (30, 40) still set, x = -30 maps to canvas column 0 and y = 5 to row 45. Only
    // columns 30..31 of that row lie inside the viewport.
    g.DrawRect(-30, 5, 64, 1);
    EXPECT_EQ(Pixel(g, 30, 45), (TRgb{255, 255, 255}));
    EXPECT_EQ(Pixel(g, 29, 45), kBlack);
}

TEST_F(RasterTest, LinesRunFromTheFirstPointThroughTheTransform)
{
    g.SetColor(0, 0, 255);
    g.DrawLine(2, 5, 12, 5);
    // The line from x 2 to x 12 on row 5 must cover 3..11. Its end pixels are not checked, and
    // column 14 stays black.
    for (int x = 3; x <= 11; ++x) EXPECT_EQ(Pixel(g, x, 5), (TRgb{0, 0, 255})) << x;
    EXPECT_EQ(Pixel(g, 14, 5), kBlack);
    EXPECT_EQ(Pixel(g, 7, 4), kBlack);
    EXPECT_EQ(Pixel(g, 7, 6), kBlack);
    // Scale 2 doubles the length from the first point.
    g.SetScale(2, 2);
    g.DrawLine(2, 20, 7, 20);
    // Scale 2 works outward from the first point: 2 + (7 - 2) * 2 = 12, so column 10 is lit and
    // column 14 is past the end.
    EXPECT_EQ(Pixel(g, 10, 20), (TRgb{0, 0, 255}));
    EXPECT_EQ(Pixel(g, 14, 20), kBlack);
}

TEST_F(RasterTest, GrabCopiesTheBackBufferAsRgba)
{
    Clear(0, 0, 0);
    g.SetColor(10, 20, 30);
    g.DrawRect(5, 5, 2, 1);
    // The arguments are x, y, width and height. The grab from (4, 5) puts the drawn pixels at
    // canvas (5..6, 5) into pixmap (1..2, 0).
    TPixmapPtr pix = g.GrabPixmap(4, 5, 4, 2);
    ASSERT_TRUE(pix);
    EXPECT_EQ(pix->format, PF_RGBA8888);
    EXPECT_EQ(pix->width, 4);
    EXPECT_EQ(pix->height, 2);
    EXPECT_EQ(pix->ReadPixel(1, 0), 0xFF0A141Eu); // (10, 20, 30), opaque
    EXPECT_EQ(pix->ReadPixel(0, 0) >> 16 & 255, 0u);
    EXPECT_EQ(pix->ReadPixel(1, 1) >> 16 & 255, 0u);
    // Clipped to the canvas; nothing on the canvas gives null.
    TPixmapPtr edge = g.GrabPixmap(60, 40, 10, 10);
    ASSERT_TRUE(edge);
    // From (60, 40) only 4 x 8 pixels remain on the 64 x 48 canvas.
    EXPECT_EQ(edge->width, 4);
    EXPECT_EQ(edge->height, 8);
    EXPECT_FALSE(g.GrabPixmap(64, 0, 5, 5));
    EXPECT_FALSE(g.GrabPixmap(0, 0, 0, 5));
    EXPECT_FALSE(g.GrabPixmap(-10, -10, 5, 5));
}

TEST_F(RasterTest, FlipShowsTheBackBuffer)
{
    int flips = 0;
    g.onFlip = [&] { ++flips; };
    Clear(1, 2, 3);
    // The front buffer keeps its starting black until Flip copies the back buffer into it.
    EXPECT_EQ(g.FrontBits()[0], 0xFF000000u);
    g.Flip();
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(g.FrontBits()[0], 0xFF010203u);
    Clear(9, 9, 9); // later drawing stays in the back buffer until the next flip
    EXPECT_EQ(g.FrontBits()[0], 0xFF010203u);
    g.Resize(10, 7);
    EXPECT_EQ(g.Width(), 10);
    int x, y, w, h;
    g.GetViewport(x, y, w, h);
    // Resize resets the viewport to the new size; 10 * 100 + 7 = 1007 checks width and height at
    // once.
    EXPECT_EQ(w * 100 + h, 1007);
}

TEST_F(RasterTest, TintedCopiesAreCachedWithinTheLimit)
{
    TImagePtr img = SolidImage(16, 16, 255, 255, 255);
    g.DrawImage(img, 0, 0);
    g.DrawImage(img, 0, 0);
    // The same image drawn twice in the same colour uses a single cache entry.
    EXPECT_EQ(g.ImageCacheEntries(), 1u);
    // The limit holds ten 16 x 16 RGBA copies, 10240 bytes, so 100 different colours force older
    // copies out.
    g.SetImageCacheLimit(10 * 16 * 16 * 4);
    for (int c = 0; c < 100; ++c) {
        g.SetColor(c, 0, 0);
        g.DrawImage(img, 0, 0);
    }
    EXPECT_LE(g.ImageCacheEntries(), 10u);
    EXPECT_LE(g.ImageCacheBytes(), size_t(10 * 16 * 16 * 4));
    // The pixel shows the latest colour, red 99.
    EXPECT_EQ(Pixel(g, 5, 5), (TRgb{99, 0, 0}));
    // Writing into a frame shows on the next draw.
    TPixmapPtr frame = LockImage(img, 0);
    PutPixel(*frame, 5, 5, 0, 255, 0);
    UnlockImage(img, 0);
    g.SetColor(255, 255, 255);
    g.DrawImage(img, 0, 0);
    // Lock and unlock change the image's version, so this draw must show the new green pixel
    // rather than an old tinted copy.
    EXPECT_EQ(Pixel(g, 5, 5), (TRgb{0, 255, 0}));
}

TEST_F(RasterTest, TileImageCoversTheViewport)
{
    TImagePtr img = SolidImage(4, 4, 0, 255, 0);
    img->frames[0]->Row(0)[3] = 0; // pixel (0, 0) of each copy transparent
    g.SetViewport(3, 3, 20, 10);
    // Repeats the 4 x 4 image from offset (1, 1) in steps of 4 across the viewport (3..22, 3..12).
    // Copies start at 1, 5, 9 and so on, so (5, 5) and (9, 9) are transparent corners.
    g.TileImage(img.get(), 1, 1);
    EXPECT_EQ(Pixel(g, 2, 2), kBlack); // outside the viewport
    EXPECT_EQ(Pixel(g, 5, 5), kBlack); // (0, 0) of the copy at (5, 5)
    EXPECT_EQ(Pixel(g, 9, 9), kBlack);
    EXPECT_EQ(Pixel(g, 3, 3), (TRgb{0, 255, 0}));
    EXPECT_EQ(Pixel(g, 22, 12), (TRgb{0, 255, 0}));
    EXPECT_EQ(Pixel(g, 23, 12), kBlack);
}

TEST_F(RasterTest, TextDrawsGlyphsInTheCurrentColourWithinItsBox)
{
    if (!TestFontAvailable()) GTEST_SKIP();
    TImageFontPtr font = TImageFont::Load(kTestFontPath, 16, FONT_SMOOTH);
    ASSERT_TRUE(font);
    g.SetImageFont(font);
    g.SetColor(255, 0, 0);
    const int w = g.TextWidth("Hi"), h = g.TextHeight();
    EXPECT_EQ(w, font->TextWidth("Hi"));
    g.DrawText("Hi", 10, 10);
    int inside = 0, outside = 0, full = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const TRgb p = Pixel(g, x, y);
            // The draw colour is pure red, so no pixel may gain any green.
            EXPECT_EQ(p.g, 0);
            if (p.r == 0) continue;
            // The box is the text width plus one column across and the text height down.
            const bool in = x >= 10 && x < 10 + w + 1 && y >= 10 && y < 10 + h;
            (in ? inside : outside)++;
            if (p.r == 255) ++full;
        }
    EXPECT_GT(inside, 20);
    EXPECT_GT(full, 10); // the stems of H are fully covered
    EXPECT_EQ(outside, 0);

    // At scale 2 the glyphs and their places double.
    TRasterGraphics big(128, 96);
    big.SetImageFont(font);
    big.SetScale(2, 2);
    big.DrawText("Hi", 4, 4);
    int right = 0, bottom = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            if (Pixel(big, x, y).r) right = std::max(right, x), bottom = std::max(bottom, y);
    // At scale 2 the rightmost lit column must lie past 1.5 text widths from x = 4 but below two
    // widths. The lowest lit row must lie between one and two heights.
    EXPECT_GT(right, 4 + w + w / 2);
    EXPECT_LT(right, 4 + 2 * w + 2);
    EXPECT_GT(bottom, 4 + h);
    EXPECT_LT(bottom, 4 + 2 * h);
}
