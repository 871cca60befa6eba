// What a user sees: a small window with a button, a slider and a list box
// drawn with the built-in skin into the raster back end, in every state.
#include "WidgetRig.h"

#include "gui/Button.h"
#include "gui/FastText.h"
#include "gui/ListBox.h"
#include "gui/Pics.h"
#include "gui/Slider.h"
#include "gui/Window.h"
#include "platform/Pixmap.h"
#include "platform/qt/RasterGraphics.h"
#include "tests/support/Scratch.h"

#include <cstdlib>
#include <string>

namespace {

struct Rgb {
    int r, g, b;
};

// Reads red, green and blue from bits 16-23, 8-15 and 0-7, and ignores alpha.
Rgb FromArgb(uint32_t p) { return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)}; }

::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance = 10)
{
    // Every channel must be within the tolerance. A failure reports both colours.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

class WidgetPixels : public WidgetRig {
protected:
    // The canvas is 330 by 230 and the window covers 10..310 by 10..210, so column 320 lies
    // outside it.
    TRasterGraphics raster{330, 230};
    TSkinPtr skin;
    TWindowPtr win;
    TButtonPtr button;
    TSliderPtr slider;
    TListBoxPtr list;

    void SetUp() override
    {
        WidgetRig::SetUp();
        SetGraphics(&raster);
        // The static skin is loaded once and then shared by every test in the process.
        static TSkinPtr builtIn = TPics::loadGuiSkin("incbin::res");
        skin = builtIn;
        GuiDefaultSkin = skin;
        win = TWindow::Create("", 10, 10, 300, 200);
        button = TButton::Create("", 20, 30, 100, 30, win);
        slider = TSlider::Create(20, 80, 200, 20, win, 0);
        slider->from = 10, slider->view = 5, slider->Status = 0; // thumb over x 40..120 of the window
        list = TListBox::Create(20, 110, 200, 80, win);
        for (const char* t : {"one", "two", "three", "four"}) list->AddGadgetItem(t);
        // With marked set and row 2 selected, ListBoxRows can check the striped rows and the
        // selected row.
        list->marked = 1;
        list->SelectItem(2);
    }
    void TearDown() override
    {
        TFastText::Clear();
        WidgetRig::TearDown();
    }

    void Render()
    {
        // Any pixel no widget draws keeps this (0, 120, 0) green.
        raster.SetClsColor(0, 120, 0);
        raster.Cls();
        TPMGadget::DrawAll();
    }
    // Stride is in bytes, so dividing by 4 gives pixels per row for 32-bit pixels.
    Rgb At(int x, int y) const { return FromArgb(raster.BackBits()[size_t(y) * size_t(raster.Stride() / 4) + size_t(x)]); }
    // A pixel of a skin picture's frame.
    static Rgb Art(const TImagePtr& img, int frame, int x, int y) { return FromArgb(img->frames[size_t(frame)]->ReadPixel(x, y)); }
    // Window position to canvas position.
    static int X(int x) { return 10 + x; }
    // X and Y add the window's canvas origin (10, 10).
    static int Y(int y) { return 10 + y; }
};

TEST_F(WidgetPixels, WindowBodyAndActiveBand)
{
    for (int act : {0, 1}) {
        SCOPED_TRACE(act);
        win->Activate();
        if (!act) win->Inactivate();
        Render();
        // Frame 3 * act + 1 gives 1 for an inactive window and 4 for an active one.
        EXPECT_TRUE(Near(At(X(250), Y(60)), Art(skin->AreaWindowImg, 3 * act + 1, 10, 10)));
        EXPECT_TRUE(Near(At(X(150), Y(1)), Art(skin->TopWindowImg, 3 * act + 1, 10, 1)));
        EXPECT_TRUE(Near(At(5, 5), {0, 120, 0})); // outside: untouched
    }
    win->Activate();
    Render();
    const Rgb active = At(X(150), Y(1));
    win->Inactivate();
    Render();
    // The top band must differ by more than 30 in some channel between the active and inactive
    // window.
    EXPECT_FALSE(Near(At(X(150), Y(1)), active, 30)); // the active window's band stands out
}

TEST_F(WidgetPixels, ButtonInEveryState)
{
    struct Row {
        const char* name;
        int over, clicked, disablev;
        TImagePtr TSkin::*picture;
    };
    // Each row names, as a member pointer, the skin picture that state should show.
    const Row rows[] = {{"normal", 0, 0, 0, &TSkin::ButtonImg},
                        {"over", 1, 0, 0, &TSkin::ButtonOverImg},
                        {"clicked", 1, 1, 0, &TSkin::ButtonClickedImg},
                        {"disabled", 0, 0, 1, &TSkin::ButtonDisableImg}};
    std::vector<Rgb> borders;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        button->over = uint8_t(r.over), button->clicked = uint8_t(r.clicked), button->disablev = uint8_t(r.disablev);
        Render();
        const TImagePtr& pic = (*skin).*r.picture;
        // The centre matches pixel (2, 2) of frame 4 and the top edge matches pixel (2, 0) of
        // frame 1.
        EXPECT_TRUE(Near(At(X(70), Y(45)), Art(pic, 4, 2, 2), 14)); // the stretched centre
        EXPECT_TRUE(Near(At(X(70), Y(30)), Art(pic, 1, 2, 0), 14)); // the top edge
        borders.push_back(At(X(70), Y(30)));
    }
    // Every pair of states must differ by more than 4 in some channel along the top edge, so no
    // two states look the same.
    for (size_t i = 0; i < borders.size(); ++i)
        for (size_t j = i + 1; j < borders.size(); ++j) EXPECT_FALSE(Near(borders[i], borders[j], 4)) << i << " " << j;
}

TEST_F(WidgetPixels, SliderThumbAndTrack)
{
    Render();
    const Rgb track = At(X(180), Y(90));
    // x 180 lies right of the thumb (40..120), so it shows the track, pixel (2, 2) of frame 19.
    EXPECT_TRUE(Near(track, Art(skin->SliderImg, 6 + 13, 2, 2)));
    const Rgb thumb = At(X(55), Y(90));
    EXPECT_FALSE(Near(thumb, track, 20));
    slider->over[1] = 1;
    Render();
    EXPECT_FALSE(Near(At(X(55), Y(90)), thumb, 10)); // hovered thumb shows the over picture
    slider->over[1] = 0;
    // With Status 9 the thumb moves to the far end: x 55 now shows the track and x 180 no longer
    // does.
    slider->Status = 9;
    Render();
    EXPECT_TRUE(Near(At(X(55), Y(90)), track)); // the thumb went to the end
    EXPECT_FALSE(Near(At(X(180), Y(90)), track, 20));
    slider->Disable();
    Render();
    EXPECT_TRUE(Near(At(X(100), Y(86)), Art(skin->SliderDisableImg, 6 + 13, 2, 2)));
}

TEST_F(WidgetPixels, ListBoxRows)
{
    Render();
    const float fh = float((skin->Font ? skin->Font : TImageFont::Default())->TextHeight());
    // Rows start 3 pixels below the list's top at 110 and are fh + 1 tall, and each sample is
    // taken at the row's middle. With fh 12, row 2 is at 113 + 26 + 6 = 145, which is 155 on the
    // canvas.
    auto rowY = [&](int i) { return Y(110 + 3 + int(i * (fh + 1) + fh / 2)); };
    const int x = X(170); // right of the texts
    // Row 0 is white, odd rows show the (230, 240, 255) stripe, and selected row 2 is (220, 220,
    // 220).
    EXPECT_TRUE(Near(At(x, rowY(0)), {255, 255, 255}));
    EXPECT_TRUE(Near(At(x, rowY(1)), {230, 240, 255}, 4));   // stripe
    EXPECT_TRUE(Near(At(x, rowY(2)), {220, 220, 220}, 4));   // selection
    EXPECT_TRUE(Near(At(x, rowY(3)), {230, 240, 255}, 4));
    list->Disable();
    Render();
    EXPECT_TRUE(Near(At(x, rowY(0)), Art(skin->TextAreaDisableImg, 4, 2, 2)));
}

TEST_F(WidgetPixels, ChildOutsideItsParentIsNotDrawn)
{
    // The stray button starts at x 400, past the window's width of 300. Neither it nor its child
    // may draw into the canvas column at x 320.
    auto stray = TButton::Create("", 400, 30, 60, 30, win); // beyond the window's right edge
    auto inner = TButton::Create("", 0, 0, 50, 20, stray);
    Render();
    for (int y = 0; y < 230; y += 7) EXPECT_TRUE(Near(At(320, y), {0, 120, 0})) << y;
    const std::string shot = ScratchFile("widget-window.png");
    // A screenshot is saved to a scratch file when the grab succeeds.
    if (TPixmapPtr pix = raster.GrabPixmap(0, 0, 330, 230)) SavePixmapPNG(*pix, shot);
}

} // namespace
