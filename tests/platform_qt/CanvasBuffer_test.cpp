// The back buffer of a canvas gadget: made once and resized on demand, shown
// only on a live canvas, and never left behind as the drawing target.
#include "platform/qt/CanvasBuffer.h"

#include "platform/Graphics.h"
#include "platform/qt/Gui.h"
#include "platform/qt/RasterGraphics.h"

#include <gtest/gtest.h>

TEST(CanvasBuffer, IsMadeOnceAndFollowsTheSize)
{
    TCanvasBuffer buffer;
    EXPECT_EQ(buffer.Graphics(), nullptr);
    TRasterGraphics& first = buffer.Prepare(40, 30);
    EXPECT_EQ(first.Width(), 40);
    EXPECT_EQ(first.Height(), 30);
    TRasterGraphics& resized = buffer.Prepare(60, 20);
    EXPECT_EQ(&resized, &first);
    EXPECT_EQ(resized.Width(), 60);
    EXPECT_EQ(resized.Height(), 20);
    EXPECT_EQ(buffer.Graphics(), &first);
    buffer.Drop();
    EXPECT_EQ(buffer.Graphics(), nullptr);
}

TEST(CanvasBuffer, IsShownOnlyOnALiveCanvas)
{
    TGadgetPtr window = CreateWindow("canvas", 0, 0, 100, 80, nullptr, WINDOW_HIDDEN | WINDOW_CLIENTCOORDS);
    TGadgetPtr canvas = CreateCanvas(0, 0, 100, 80, window);
    ASSERT_TRUE(canvas);
    TCanvasBuffer buffer;
    buffer.Flip(canvas);   // nothing drawn yet
    EXPECT_EQ(canvas->FlipCount(), 0);
    buffer.Prepare(100, 80);
    buffer.Flip(canvas);
    buffer.Flip(nullptr);
    EXPECT_EQ(canvas->FlipCount(), 1);
    window->Free();
    buffer.Flip(canvas);   // freed with its window: skipped
    while (PollEvent()) {}
}

TEST(CanvasBuffer, ReleasingLeavesNoDanglingDrawingTarget)
{
    SetGraphics(nullptr);
    const TGraphics* none = &CurrentGraphics();
    TRasterGraphics other(5, 5);
    SetGraphics(&other);
    {
        TCanvasBuffer buffer;
        buffer.Prepare(10, 10);
        buffer.Release();   // not the target: the target stays
        EXPECT_EQ(&CurrentGraphics(), &other);
        SetGraphics(&buffer.Prepare(10, 10));
        buffer.Drop();
        EXPECT_EQ(&CurrentGraphics(), none);
        SetGraphics(&buffer.Prepare(10, 10));
    }   // gone while it was the target
    EXPECT_EQ(&CurrentGraphics(), none);
}
