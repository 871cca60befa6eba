/*
 * Tests a recorder that stores each draw call, together with a copy of the drawing state at that
 * moment, so tests can inspect what would have been drawn. Setters change the recorder's state and
 * draw calls append entries to rec.calls. The tests check clamping in the setters, state restored
 * by TGraphicsStateSaver, free functions routed to the target chosen with SetGraphics, and text
 * measuring and tiling. Tests that install a global target or font source put it back before they
 * end.
 */
#include "DrawTestUtil.h"

#include "platform/GraphicsRecorder.h"

#include <gtest/gtest.h>

TEST(GraphicsRecorder, RecordsEachCallWithTheStateAtTheTime)
{
    TGraphicsRecorder rec(320, 200);
    TImagePtr img = CreateImage(4, 4, 2);
    rec.SetColor(10, 20, 30);
    rec.SetAlpha(0.75f);
    rec.SetTransform(90, 2, 3);
    rec.SetBlend(BLEND_LIGHT);
    rec.SetOrigin(5, 6);
    rec.SetViewport(1, 2, 30, 40);
    rec.DrawImage(img, 7, 8, 1);
    rec.ResetState();
    rec.DrawRect(1, 2, 3, 4);
    rec.DrawLine(1, 2, 3, 4);
    rec.DrawText("hello", 9, 10);
    rec.Flip();

    // Only the five draw and flip calls are recorded; the setters and ResetState add no entries.
    ASSERT_EQ(rec.calls.size(), 5u);
    const TDrawCall& a = rec.calls[0];
    EXPECT_EQ(a.op, TDrawOp::Image);
    EXPECT_EQ(a.image, img.get());
    EXPECT_EQ(a.frame, 1);
    EXPECT_FLOAT_EQ(a.x, 7);
    EXPECT_FLOAT_EQ(a.y, 8);
    // The color is packed into one number: 10*10000 + 20*100 + 30 = 102030.
    EXPECT_EQ(a.state.red * 10000 + a.state.green * 100 + a.state.blue, 102030);
    EXPECT_FLOAT_EQ(a.state.alpha, 0.75f);
    EXPECT_FLOAT_EQ(a.state.rotation, 90);
    EXPECT_FLOAT_EQ(a.state.scaleX, 2);
    EXPECT_FLOAT_EQ(a.state.scaleY, 3);
    EXPECT_EQ(a.state.blend, BLEND_LIGHT);
    EXPECT_FLOAT_EQ(a.state.originX, 5);
    EXPECT_EQ(a.state.viewportW, 30);

    // ResetState: white, alpha 1, scale 1, no rotation, alpha blend; origin and viewport stay.
    const TDrawCall& r = rec.calls[1];
    EXPECT_EQ(r.op, TDrawOp::Rect);
    // 765 is 3 * 255, so the color is white.
    EXPECT_EQ(r.state.red + r.state.green + r.state.blue, 765);
    EXPECT_FLOAT_EQ(r.state.alpha, 1);
    EXPECT_FLOAT_EQ(r.state.scaleX, 1);
    EXPECT_FLOAT_EQ(r.state.rotation, 0);
    EXPECT_EQ(r.state.blend, BLEND_ALPHA);
    EXPECT_FLOAT_EQ(r.state.originY, 6);
    EXPECT_EQ(r.state.viewportH, 40);
    EXPECT_FLOAT_EQ(rec.calls[2].x2, 3);
    EXPECT_EQ(rec.calls[3].text, "hello");
    EXPECT_EQ(rec.calls[4].op, TDrawOp::Flip);
    // Calls filters by op, and only the DrawLine entry matches.
    EXPECT_EQ(rec.Calls(TDrawOp::Line).size(), 1u);
}

TEST(GraphicsRecorder, NullImagesAndFramesAreNotRecorded)
{
    TGraphicsRecorder rec;
    TImagePtr img = CreateImage(2, 2, 2);
    img->frames[1] = nullptr;
    // A null image, or a null frame entry, makes the draw call return without recording anything.
    rec.DrawImage(TImagePtr(), 0, 0);
    rec.DrawImage(img, 0, 0, 1);
    rec.DrawImage(img, 0, 0, 2);
    rec.DrawImageRect(TImagePtr(), 0, 0, 5, 5);
    EXPECT_TRUE(rec.calls.empty());
    // The test expects a region that starts beyond x 800 to give no pixmap, and a region at 790 to
    // be cut at 800, so a width of 50 becomes 10.
    EXPECT_FALSE(rec.GrabPixmap(800, 0, 5, 5));
    TPixmapPtr grab = rec.GrabPixmap(790, 590, 50, 50);
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->width, 10);
}

TEST(GraphicsState, SetterLimitsAndStateSaver)
{
    TGraphicsRecorder rec(100, 50);
    rec.SetColor(300, -5, 128);
    int r, g, b;
    rec.GetColor(r, g, b);
    // 300 is clamped to 255, -5 to 0, and 128 is kept, giving 255000128.
    EXPECT_EQ(r * 1000000 + g * 1000 + b, 255000128);
    rec.SetAlpha(2);
    EXPECT_FLOAT_EQ(rec.GetAlpha(), 1);
    rec.SetBlend(99);
    EXPECT_EQ(rec.GetBlend(), BLEND_ALPHA);
    // A negative width is stored as 0.
    rec.SetViewport(5, 5, -3, 10);
    int x, y, w, h;
    rec.GetViewport(x, y, w, h);
    EXPECT_EQ(w, 0);
    rec.SetScale(-2, 0); // kept as given
    float sx, sy;
    rec.GetScale(sx, sy);
    EXPECT_FLOAT_EQ(sx, -2);
    EXPECT_FLOAT_EQ(sy, 0);

    TImageFontPtr font;
    if (TestFontAvailable()) font = TImageFont::Load(kTestFontPath, 13, FONT_SMOOTH);
    {
        // The saver restores every state changed inside this block when it goes out of scope.
        TGraphicsStateSaver saver(rec);
        rec.SetColor(1, 2, 3);
        rec.SetOrigin(40, 40);
        rec.SetViewport(0, 0, 100, 50);
        // The font is null when the test font is missing; either way the saved null font returns
        // afterwards.
        rec.SetImageFont(font);
        rec.SetClsColor(9, 9, 9);
    }
    rec.GetColor(r, g, b);
    EXPECT_EQ(r, 255);
    float ox, oy;
    rec.GetOrigin(ox, oy);
    EXPECT_FLOAT_EQ(ox, 0);
    rec.GetViewport(x, y, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(rec.GetImageFont(), nullptr);
    EXPECT_EQ(rec.GetState().clsRed, 0);
    EXPECT_TRUE(rec.EffectiveFont()); // the built-in font stands in
}

TEST(GraphicsState, FreeFunctionsDrawOnTheCurrentTarget)
{
    // Without a target the calls keep state and draw nothing.
    SetGraphics(nullptr);
    SetColor(1, 2, 3);
    DrawRect(0, 0, 5, 5);
    EXPECT_FALSE(GrabPixmap(0, 0, 1, 1));
    EXPECT_EQ(GraphicsWidth(), 0);

    TGraphicsRecorder rec(64, 32);
    SetGraphics(&rec);
    SetColor(7, 8, 9);
    SetAlpha(0.5f);
    SetScale(2, 2);
    DrawImage(CreateImage(1, 1), 3, 4);
    DrawLine(0, 0, 1, 1);
    Cls();
    EXPECT_EQ(GraphicsWidth(), 64);
    // The target is cleared before rec is destroyed, so no later call reaches a dead object.
    SetGraphics(nullptr);

    // These are the image, the line and the Cls; the calls made with no target left nothing.
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0].state.red, 7);
    EXPECT_FLOAT_EQ(rec.calls[0].state.scaleX, 2);
    EXPECT_EQ(rec.calls[1].op, TDrawOp::Line);
    EXPECT_EQ(rec.calls[2].op, TDrawOp::Cls);
}

TEST(GraphicsState, TextMeasuresWithTheSetOrBuiltInFont)
{
    if (!TestFontAvailable()) GTEST_SKIP();
    TImageFont::SetDefaultSource(kTestFontPath, 12);
    TGraphicsRecorder rec;
    TImageFontPtr big = TImageFont::Load(kTestFontPath, 24, FONT_SMOOTH);
    EXPECT_EQ(rec.TextWidth("abc"), TImageFont::Default()->TextWidth("abc"));
    rec.SetImageFont(big);
    EXPECT_EQ(rec.TextWidth("abc"), big->TextWidth("abc"));
    EXPECT_EQ(rec.TextHeight(), big->Height());
    // Puts the default font source back so later tests get the usual built-in font.
    TImageFont::SetDefaultSource("incbin::res/font.ttf", 12);
}

TEST(GraphicsState, TileImageRecordsCopiesOverTheViewport)
{
    TGraphicsRecorder rec(100, 100);
    TImagePtr img = CreateImage(10, 10);
    rec.SetViewport(0, 0, 25, 15);
    rec.SetRotation(30);
    rec.TileImage(img.get(), 5, 5);
    // Columns at -5, 5, 15; rows at -5, 5: six copies, drawn without rotation.
    ASSERT_EQ(rec.calls.size(), 6u);
    EXPECT_FLOAT_EQ(rec.calls[0].x, -5);
    EXPECT_FLOAT_EQ(rec.calls[0].y, -5);
    EXPECT_FLOAT_EQ(rec.calls[5].x, 15);
    EXPECT_FLOAT_EQ(rec.calls[5].state.rotation, 0);
    // Tiling leaves the caller's rotation unchanged.
    EXPECT_FLOAT_EQ(rec.GetRotation(), 30);
    // Clear empties the recorded calls so the next check starts from zero.
    rec.Clear();
    rec.SetViewport(0, 0, 100, 100);
    rec.SetScale(0.0001f, 0.0001f);
    rec.TileImage(img.get(), 0, 0); // far too many copies: nothing
    EXPECT_TRUE(rec.calls.empty());
}
