/*
 * Tests cutting a pixmap into animation frames, pixel-format conversion and the mask colour,
 * default image flags, size limits, handle placement, and the Id and version an image carries. The
 * frame tests cut a 6 x 4 picture whose 2 x 2 cells each hold a different red value, so a frame's
 * red channel shows which cell it came from.
 */
#include "DrawTestUtil.h"

#include <gtest/gtest.h>

namespace {
// A 3 x 2 grid of 2 x 2 cells; cell i is filled with red = 10 * (i + 1).
TPixmapPtr NumberedCells()
{
    TPixmapPtr pix = TPixmap::Create(6, 4, PF_RGBA8888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) PutPixel(*pix, x, y, uint8_t(10 * ((y / 2) * 3 + x / 2 + 1)), 0, 0);
    return pix;
}

int CellRed(const TImagePtr& img, int frame)
{
    // Takes bits 16..23 of ReadPixel's word, where red sits. The mask test below shows the layout:
    // (9, 8, 7) reads as 0xFF090807.
    return int(img->frames[size_t(frame)]->ReadPixel(1, 1) >> 16 & 255);
}
} // namespace

TEST(Image, CellsAreCutLeftToRightThenTopToBottom)
{
    // After the pixmap come the cell width and height, the first cell, the cell count and the
    // flags. First cell 1 with four cells gives cells 1..4, whose reds are 20..50.
    TImagePtr img = LoadAnimImage(*NumberedCells(), 2, 2, 1, 4, 0);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 2);
    EXPECT_EQ(img->height, 2);
    ASSERT_EQ(img->FrameCount(), 4);
    EXPECT_EQ(CellRed(img, 0), 20); // cell 1: top row, middle
    EXPECT_EQ(CellRed(img, 1), 30);
    EXPECT_EQ(CellRed(img, 2), 40); // cell 3: bottom row, left
    EXPECT_EQ(CellRed(img, 3), 50);
}

TEST(Image, RequestsBeyondThePictureFail)
{
    const TPixmapPtr pic = NumberedCells();
    EXPECT_FALSE(LoadAnimImage(*pic, 2, 2, 3, 4, 0)); // cells 3..6 of 6
    EXPECT_FALSE(LoadAnimImage(*pic, 7, 2, 0, 1, 0));
    EXPECT_FALSE(LoadAnimImage(*pic, 0, 2, 0, 1, 0));
    EXPECT_FALSE(LoadAnimImage(*pic, 2, 2, -1, 1, 0));
    // A count of zero is refused, like a negative first cell.
    EXPECT_FALSE(LoadAnimImage(*pic, 2, 2, 0, 0, 0));
    TPixmap broken = *pic;
    broken.pixels.resize(10); // buffer shorter than the size says
    EXPECT_FALSE(LoadImage(broken, 0));
    // A 7 x 5 picture in cells of 3 x 2 keeps 2 x 2 cells, the rest is dropped.
    EXPECT_TRUE(LoadAnimImage(*TPixmap::Create(7, 5, PF_RGBA8888), 3, 2, 0, 4, 0));
    EXPECT_FALSE(LoadAnimImage(*TPixmap::Create(7, 5, PF_RGBA8888), 3, 2, 0, 5, 0));
}

TEST(Image, PixelFormatsAndMask)
{
    TPixmapPtr a8 = TPixmap::Create(2, 1, PF_A8);
    a8->pixels = {0, 200};
    TImagePtr fromA8 = LoadImage(*a8, 0);
    EXPECT_EQ(fromA8->frames[0]->ReadPixel(1, 0), 0xC8FFFFFFu); // white with alpha 200

    TPixmapPtr rgb = TPixmap::Create(2, 1, PF_RGB888);
    rgb->pixels = {0, 0, 0, 9, 8, 7};
    TImagePtr masked = LoadImage(*rgb, IMG_MASKED);
    EXPECT_EQ(masked->frames[0]->ReadPixel(0, 0) >> 24, 0u); // black is the mask colour
    EXPECT_EQ(masked->frames[0]->ReadPixel(1, 0), 0xFF090807u);
    TImagePtr unmasked = LoadImage(*rgb, 0);
    EXPECT_EQ(unmasked->frames[0]->ReadPixel(0, 0), 0xFF000000u);
}

TEST(Image, DefaultFlagsHandlesAndCaps)
{
    const int saved = GetDefaultImageFlags();
    SetDefaultImageFlags(IMG_MASKED | IMG_FILTERED);
    TImagePtr img = CreateImage(10, 6, 3);
    // Restored right away, before any ASSERT can return early and leave the global flags changed
    // for later tests.
    SetDefaultImageFlags(saved);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->flags, IMG_MASKED | IMG_FILTERED);
    EXPECT_EQ(ImageFrames(img), 3);
    MidHandleImage(img);
    // MidHandleImage puts the handle at half the size: 10 / 2 and 6 / 2.
    EXPECT_FLOAT_EQ(img->handleX, 5);
    EXPECT_FLOAT_EQ(img->handleY, 3);

    EXPECT_FALSE(CreateImage(0, 5));
    EXPECT_FALSE(CreateImage(kMaxImageSide + 1, 1));
    EXPECT_FALSE(CreateImage(8192, 8192, 2)); // over the pixel cap
    EXPECT_EQ(ImageWidth(nullptr), 0);
    // A 3-frame image has frames 0..2, so locking frame 3 gives null.
    EXPECT_FALSE(LockImage(img, 3));
    SetImageHandle(nullptr, 1, 1); // ignored
}

TEST(Image, CopiesAndChangesGetNewCacheIdentities)
{
    TImagePtr img = CreateImage(2, 2);
    TImage copy = *img;
    // A copy gets a fresh Id, and locking then unlocking a frame changes the version. Either
    // change tells anything keyed on them that the pixels may differ.
    EXPECT_NE(copy.Id(), img->Id());
    const uint64_t v = img->Version();
    TPixmapPtr frame = LockImage(img, 0);
    ASSERT_TRUE(frame);
    UnlockImage(img, 0);
    EXPECT_NE(img->Version(), v);
}
