/*
 * Checks how GUI widgets draw themselves from a skin by recording draw calls in the WidgetRig
 * recorder g and comparing them with expected nine-slice cell layouts. Each test builds widgets
 * against a copy of the built-in skin whose text colours carry distinct red values, draws them,
 * then reads back the image and rectangle calls with their recorded state (colour, scale,
 * viewport, blend). Cells reduces image draws to picture, frame, position and scale, Frame3 builds
 * an expected nine-cell frame, and IsBlock checks a picture composed from 3 x 3 cells. Texts
 * separates text from skin pictures by size. Several tests also check that drawing leaves the
 * caller's colour, viewport and other state as it found them.
 */
#include "WidgetRig.h"

#include "gui/Button.h"
#include "gui/FastText.h"
#include "gui/GadgetGroup.h"
#include "gui/Label.h"
#include "gui/ListBox.h"
#include "gui/Pics.h"
#include "gui/Slider.h"
#include "gui/Window.h"

#include <cmath>
#include <vector>

namespace {

// A recorded image draw reduced to what the cell rules decide.
struct Cell {
    // Pictures are compared by pointer, so two pictures with equal pixels still count as
    // different.
    const TImage* image;
    int frame;
    float x, y, sx, sy;
    // Floats are compared exactly; every expected position and scale in these tests is a whole
    // number, so exact equality is what gets asserted.
    bool operator==(const Cell& o) const
    {
        return image == o.image && frame == o.frame && x == o.x && y == o.y && sx == o.sx && sy == o.sy;
    }
};

// Lets gtest print a Cell when a comparison of cells fails; the picture pointer is left out.
std::ostream& operator<<(std::ostream& os, const Cell& c)
{
    return os << "{frame " << c.frame << " at " << c.x << "," << c.y << " scale " << c.sx << "," << c.sy << "}";
}

class SkinDrawing : public WidgetRig {
protected:
    TSkinPtr skin;

    void SetUp() override
    {
        WidgetRig::SetUp();
        // The built-in skin is loaded once for the whole run; each test then works on its own
        // copy, so field assignments below leave the cached original alone.
        static TSkinPtr builtIn = TPics::loadGuiSkin("incbin::res");
        skin = std::make_shared<TSkin>(*builtIn);
        // Distinct text colours, so the recorded state tells which was used.
        skin->FontButtonAct = TColor::Create(1, 0, 0, 1);
        skin->FontButtonDeact = TColor::Create(2, 0, 0, 1);
        skin->FontButtonOver = TColor::Create(3, 0, 0, 1);
        skin->FontButtonClicked = TColor::Create(4, 0, 0, 1);
        skin->FontButtonDisable = TColor::Create(5, 0, 0, 1);
        skin->FontTextAreaAct = TColor::Create(6, 0, 0, 1);
        skin->FontTextAreaDeact = TColor::Create(7, 0, 0, 1);
        skin->FontTextAreaDisable = TColor::Create(8, 0, 0, 1);
        // Widgets created after this draw with the copy.
        GuiDefaultSkin = skin;
    }
    void TearDown() override
    {
        TFastText::Clear();
        WidgetRig::TearDown();
    }

    std::vector<Cell> Cells(const TImage* only = nullptr) const
    {
        std::vector<Cell> out;
        // A null only keeps every image draw; otherwise only those of that picture are kept.
        // Recording order is preserved, so the index-based checks below rely on drawing order.
        for (const TDrawCall& c : g.Calls(TDrawOp::Image))
            if (!only || c.image == only) out.push_back({c.image, c.frame, c.x, c.y, c.state.scaleX, c.state.scaleY});
        return out;
    }
    // The height of texts in the skin's font.
    float FontHeight() const { return float((skin->Font ? skin->Font : TImageFont::Default())->TextHeight()); }
    // The text draws: images that are none of the skin's pictures.
    std::vector<TDrawCall> Texts() const
    {
        std::vector<TDrawCall> out;
        // The skin pictures drawn here have cells of at most 20 px and composed blocks of 15 px,
        // so any larger image is taken to be text.
        for (const TDrawCall& c : g.Calls(TDrawOp::Image))
            if (c.image->width > 20 || c.image->height > 20) out.push_back(c);
        return out;
    }
};

// The cell frame of (x, y, w, h) from the block at base (3 cells a row) with
// centre cell c, in drawing order.
std::vector<Cell> Frame3(const TImage* img, float x, float y, float w, float h, int b, int c)
{
    // Cells are 5 px and the edges stretch over the size minus both corners; for w = 30, sx = (30
    // - 10) / 5 = 4, so the top edge at x + 5 covers 20 px. The order is edges, centre, then
    // corners.
    const float sx = (w - 10) / 5, sy = (h - 10) / 5;
    return {{img, b + 1, x + 5, y, sx, 1},          {img, b + 7, x + 5, y + h - 5, sx, 1},
            {img, b + 3, x, y + 5, 1, sy},          {img, b + 5, x + w - 5, y + 5, 1, sy},
            {img, c, x + 5, y + 5, sx, sy},         {img, b + 0, x, y, 1, 1},
            {img, b + 2, x + w - 5, y, 1, 1},       {img, b + 6, x, y + h - 5, 1, 1},
            {img, b + 8, x + w - 5, y + h - 5, 1, 1}};
}

TEST_F(SkinDrawing, ButtonPictureAndColourByState)
{
    struct Row {
        int disablev, over, clicked, act;
        TImagePtr TSkin::*picture;
        int colour;
    };
    // Disabled beats clicked, which beats over; the colour follows act only when none of these is
    // set. act also picks the second block of nine frames (base 9) in whichever picture is used.
    const std::vector<Row> rows = {
        {0, 0, 0, 0, &TSkin::ButtonImg, 2},        {0, 0, 0, 1, &TSkin::ButtonImg, 1},
        {0, 1, 0, 0, &TSkin::ButtonOverImg, 3},    {0, 1, 0, 1, &TSkin::ButtonOverImg, 3},
        {0, 0, 1, 1, &TSkin::ButtonClickedImg, 4}, {0, 1, 1, 0, &TSkin::ButtonClickedImg, 4},
        {1, 0, 0, 1, &TSkin::ButtonDisableImg, 5}, {1, 1, 1, 0, &TSkin::ButtonDisableImg, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.disablev << r.over << r.clicked << r.act);
        g.Clear();
        auto b = TButton::Create("", 10, 10, 30, 20);
        b->disablev = uint8_t(r.disablev), b->over = uint8_t(r.over), b->clicked = uint8_t(r.clicked);
        b->act = uint8_t(r.act);
        b->Draw();
        // The pointer-to-member picks the expected picture from this test's skin copy.
        const TImage* pic = ((*skin).*r.picture).get();
        // A 30 x 20 button: edges at scale (4, 1) and (1, 2), centre (the fixed cell 4) at (4, 2).
        EXPECT_EQ(Cells(), Frame3(pic, 10, 10, 30, 20, 9 * r.act, 4));
        b->content = "Go";
        g.Clear();
        b->Draw();
        const std::vector<TDrawCall> texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].state.red, r.colour);
        // The text is centred vertically and truncated; with a font 15 px high, an unpressed
        // button gives trunc(10 + 10 - 7.5) = 12.
        EXPECT_EQ(texts[0].y, std::trunc(10 + r.clicked + 10 - FontHeight() * 0.5f)); // pressed: 1 px lower
        EXPECT_EQ(texts[0].x, 10);
    }
}

TEST_F(SkinDrawing, GroupLooks)
{
    auto plain = TPMGadgetGroup::Create(0, 0, 40, 30, nullptr, 0);
    plain->act = 1;
    plain->Draw();
    std::vector<Cell> cells = Cells();
    ASSERT_EQ(cells.size(), 9u);
    // The centre comes first and is the block's own.
    EXPECT_EQ(cells[0], (Cell{skin->GadgetGroup0Img.get(), 9 + 4, 5, 5, 6, 4}));
    // The top edge follows: 40 x 30 gives sx = (40 - 10) / 5 = 6 and sy = 4.
    EXPECT_EQ(cells[1], (Cell{skin->GadgetGroup0Img.get(), 9 + 1, 5, 0, 6, 1}));
    g.Clear();
    // Disabling moves all nine cells to the disable picture.
    plain->Disable();
    plain->Draw();
    EXPECT_EQ(Cells(skin->GadgetGroup0DisableImg.get()).size(), 9u);
    g.Clear();
    auto second = TPMGadgetGroup::Create(0, 0, 40, 30, nullptr, 1); // the built-in skin has no second look
    second->Draw();
    // Look 2 draws nothing either.
    auto none = TPMGadgetGroup::Create(0, 0, 40, 30, nullptr, 2);
    none->Draw();
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(SkinDrawing, WindowPicturesByStyleAndCells)
{
    // A skin with a picture for every window style.
    auto pic = [] { return CreateImage(20, 20, 6); };
    // The built-in skin leaves these pictures null; each is given 20 x 20 cells in 6 frames here.
    skin->TopWindowMoveableImg = pic(), skin->TopWindowTitlebarImg = pic();
    skin->TopWindowMoveableTitlebarImg = pic();
    skin->BottomWindowScaleAbleImg = pic(), skin->BottomWindowStatusbarImg = pic();
    skin->BottomWindowScaleAbleStatusbarImg = pic();
    // Style bits 1 and 8 choose the top picture; bits 2 and 4 choose the bottom one.
    struct Row {
        int style;
        TImagePtr TSkin::*top;
        TImagePtr TSkin::*bottom;
    };
    const std::vector<Row> rows = {
        {0, &TSkin::TopWindowImg, &TSkin::BottomWindowImg},
        {1, &TSkin::TopWindowMoveableImg, &TSkin::BottomWindowImg},
        {8, &TSkin::TopWindowTitlebarImg, &TSkin::BottomWindowImg},
        {9, &TSkin::TopWindowMoveableTitlebarImg, &TSkin::BottomWindowImg},
        {2, &TSkin::TopWindowImg, &TSkin::BottomWindowScaleAbleImg},
        {4, &TSkin::TopWindowImg, &TSkin::BottomWindowStatusbarImg},
        {6, &TSkin::TopWindowImg, &TSkin::BottomWindowScaleAbleStatusbarImg},
    };
    for (const Row& r : rows)
        for (int act : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "style " << r.style << " act " << act);
            SetGuiSpace(nullptr);
            g.Clear();
            auto w = TWindow::Create("", 100, 50, 200, 120, nullptr, r.style);
            w->act = uint8_t(act);
            SetColor(10, 20, 30); // the window draws its pictures in white
            w->Draw();
            const TImage* top = ((*skin).*r.top).get();
            const TImage* area = skin->AreaWindowImg.get();
            const TImage* bottom = ((*skin).*r.bottom).get();
            // act picks the second row of three cells, frames 3 to 5, in every picture.
            const int f = 3 * act;
            // For a 200 x 120 window at (100, 50): right cells at 100 + 200 - 20 = 280, middle
            // stretched (200 - 40) / 20 = 8, area rows from y 70 stretched (120 - 40) / 20 = 4,
            // bottom row at 50 + 120 - 20 = 150. The bottom row draws its middle first.
            const std::vector<Cell> want = {
                {top, f, 100, 50, 1, 1},           {top, f + 2, 280, 50, 1, 1},
                {top, f + 1, 120, 50, 8, 1},       {area, f, 100, 70, 1, 4},
                {area, f + 2, 280, 70, 1, 4},      {area, f + 1, 120, 70, 8, 4},
                {bottom, f + 1, 120, 150, 8, 1},   {bottom, f, 100, 150, 1, 1},
                {bottom, f + 2, 280, 150, 1, 1},
            };
            std::vector<Cell> cells = Cells();
            // Only the first nine draws are compared, because a title may follow.
            cells.resize(std::min(cells.size(), want.size()));
            EXPECT_EQ(cells, want);
            for (const TDrawCall& c : g.Calls(TDrawOp::Image)) {
                if (c.image->width > 20) continue; // the title
                // Pictures are drawn in white whatever the caller's colour was.
                EXPECT_EQ(c.state.red, 255);
            }
            int red, green, blue;
            GetColor(red, green, blue);
            EXPECT_EQ(red, 10); // the caller's colour is back
        }
}

TEST_F(SkinDrawing, WindowTitleOnlyWithTitleBar)
{
    skin->FontWindowDeact = TColor::Create(9, 9, 9, 1);
    // Style 0 has no title bar, so no text is drawn even though a title is given.
    auto plain = TWindow::Create("Title", 0, 0, 200, 100, nullptr, 0);
    plain->Draw();
    EXPECT_TRUE(Texts().empty());
    auto titled = TWindow::Create("Title", 0, 0, 200, 100, nullptr, 8);
    titled->Draw();
    ASSERT_EQ(Texts().size(), 1u);
    // The window is not active, so the title uses FontWindowDeact.
    EXPECT_EQ(Texts()[0].state.red, 9);
    // The title starts 4 px in from the window's left edge.
    EXPECT_EQ(Texts()[0].x, 4);
}

// The picture is the 3 x 3 block at base of img (perRow cells a row) in one.
::testing::AssertionResult IsBlock(const TImage* block, const TImage* img, int base, int perRow)
{
    // A composed block is a single-frame 15 x 15 picture holding 3 x 3 cells of 5 px.
    if (!block || block->width != 15 || block->height != 15) return ::testing::AssertionFailure() << "not a block";
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            // For example, pixel (7, 12) with perRow 24 belongs to frame base + 2 * 24 + 1 and is
            // compared with pixel (2, 2) of that cell.
            const int frame = base + (y / 5) * perRow + x / 5;
            if (block->frames[0]->ReadPixel(x, y) != img->frames[size_t(frame)]->ReadPixel(x % 5, y % 5))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is not cell " << frame;
        }
    return ::testing::AssertionSuccess();
}

TEST_F(SkinDrawing, SliderButtonCells)
{
    const TImage* img = skin->SliderButtonsImg.get();
    for (int kind = 0; kind < 4; ++kind)
        for (int active : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " active " << active);
            g.Clear();
            TSlider::DrawSliderButton(skin->SliderButtonsImg, 0, 0, 20, kind, active);
            // SliderButtonsImg rows hold 24 cells; each kind starts 3 cells further along, and
            // active adds 72, three rows down.
            const int b = kind * 3 + active * 72;
            const std::vector<Cell> cells = Cells();
            ASSERT_EQ(cells.size(), 10u);
            // A 20 px button stretches its edges by (20 - 10) / 5 = 2; the nine frame cells come
            // first, then the glyph block.
            EXPECT_EQ(cells[0], (Cell{img, b + 1, 5, 0, 2, 1}));
            EXPECT_EQ(cells[4], (Cell{img, b + 25, 5, 5, 2, 2})); // centre
            // The bottom-right corner is b + 2 * 24 + 2, at 20 - 5.
            EXPECT_EQ(cells[8], (Cell{img, b + 50, 15, 15, 1, 1}));
            // The glyph block, its corner at size/2 - 7.
            EXPECT_EQ(cells[9].x, 3);
            EXPECT_EQ(cells[9].y, 3);
            // The glyph's cells begin half a row (12 cells) past the button's own.
            EXPECT_TRUE(IsBlock(cells[9].image, img, b + 12, 24));
        }
}

TEST_F(SkinDrawing, SliderBarAndTrackCells)
{
    const TImage* img = skin->SliderImg.get();
    for (int orientation : {0, 1})
        for (int active : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << " active " << active);
            // Here SliderImg is read as 12 cells a row; orientation adds 36, three rows, and
            // active adds 72.
            const int b = orientation * 36 + active * 72;
            g.Clear();
            TSlider::DrawSliderBar(skin->SliderImg, 0, 0, 40, 20, orientation, active);
            std::vector<Cell> cells = Cells();
            ASSERT_EQ(cells.size(), 10u);
            EXPECT_EQ(cells[0], (Cell{img, b + 1, 5, 0, 6, 1}));
            // A 40 x 20 bar has sx = 6 and sy = 2, and its centre is the cell one row below the
            // top edge, b + 12 + 1.
            EXPECT_EQ(cells[4], (Cell{img, b + 13, 5, 5, 6, 2}));
            // The grip sits at 40 / 2 - 7 = 13 and 20 / 2 - 7 = 3, composed from the block at b +
            // 3.
            EXPECT_EQ(cells[9].x, 13); // grip
            EXPECT_EQ(cells[9].y, 3);
            EXPECT_TRUE(IsBlock(cells[9].image, img, b + 3, 12));
            g.Clear();
            // A full-screen viewport lets the frame's clip be told apart from the track's.
            SetViewport(0, 0, 800, 600);
            // A 30 x 15 track gets two 15 px tiles of block b + 6, at x 0 and x 15, then a frame
            // from b + 10 with sx = (30 - 10) / 5 = 4.
            TSlider::DrawSliderBG(skin->SliderImg, 0, 0, 30, 15, orientation, active);
            cells = Cells();
            ASSERT_EQ(cells.size(), 2 + 9u); // two tiles, then the frame
            EXPECT_TRUE(IsBlock(cells[0].image, img, b + 6, 12));
            EXPECT_EQ(cells[1].image, cells[0].image);
            EXPECT_EQ(cells[1].x, 15);
            EXPECT_EQ(cells[2], (Cell{img, b + 10, 5, 0, 4, 1}));
            // Tiles are drawn clipped to the track, the frame is not.
            const std::vector<TDrawCall> calls = g.Calls(TDrawOp::Image);
            EXPECT_EQ(calls[0].state.viewportW, 30);
            EXPECT_EQ(calls[2].state.viewportW, 800);
        }
}

TEST_F(SkinDrawing, SliderPicturesByStateAndClampWhileDrawing)
{
    auto s = TSlider::Create(0, 0, 200, 20, nullptr, 0);
    s->from = 10, s->view = 5, s->Status = 50;
    s->Draw();
    // Status 50 with from 10 comes back as 9 once drawn.
    EXPECT_EQ(s->Status, 9); // clamped by drawing
    // Bar: 5/10 of the 160 px track, at its end.
    bool barFound = false;
    for (const Cell& c : Cells(skin->SliderImg.get()))
        if (c.frame == 0 && c.y == 0) barFound |= c.x == 20 + 80;
    EXPECT_TRUE(barFound);

    // Part 1 is the bar; parts 0 and 2 are the two buttons, as the expected pictures show.
    struct Row {
        int part, over, clicked, disablev;
        TImagePtr TSkin::*bar;
        TImagePtr TSkin::*button;
    };
    const std::vector<Row> rows = {
        {1, 1, 0, 0, &TSkin::SliderOverImg, &TSkin::SliderButtonsImg},
        {1, 1, 1, 0, &TSkin::SliderClickedImg, &TSkin::SliderButtonsImg},
        {1, 0, 0, 1, &TSkin::SliderDisableImg, &TSkin::SliderButtonsDisableImg},
        {0, 1, 0, 0, &TSkin::SliderImg, &TSkin::SliderButtonsOverImg},
        {2, 0, 1, 1, &TSkin::SliderDisableImg, &TSkin::SliderButtonsClickedImg},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "part " << r.part);
        // Every part is reset, so only r.part carries state in each row.
        s->over = {}, s->clicked = {};
        s->over[size_t(r.part)] = r.over, s->clicked[size_t(r.part)] = r.clicked;
        s->disablev = uint8_t(r.disablev);
        g.Clear();
        s->Draw();
        // The bar's nine-slice comes from the bar picture.
        EXPECT_EQ(Cells(((*skin).*r.bar).get()).size() % 9, 0u);
        // A clicked button keeps its clicked picture even while the slider is disabled, as in the
        // last row.
        EXPECT_FALSE(Cells(((*skin).*r.bar).get()).empty());
        // When the bar is the stated part, both buttons share one picture (18 cells); otherwise
        // only the stated button uses it (9 cells).
        EXPECT_EQ(Cells(((*skin).*r.button).get()).size(), r.part == 1 ? 18u : 9u);
    }
}

TEST_F(SkinDrawing, ListBoxStripesSelectionAndLayout)
{
    auto l = TListBox::Create(0, 0, 200, 150);
    for (const char* t : {"one", "two", "three", "four", "five"}) l->AddGadgetItem(t);
    // marked turns on stripes under every other item.
    l->marked = 1;
    l->SelectItem(2);
    l->Draw();
    const float fh = FontHeight();
    const std::vector<TDrawCall> rects = g.Calls(TDrawOp::Rect);
    ASSERT_EQ(rects.size(), 3u); // stripes under items 1 and 3, the selection under item 2
    struct Want {
        int item, r, g, b;
    };
    // The selection grey matches the built-in skin's TextMarked colour.
    const std::vector<Want> want = {{1, 230, 240, 255}, {2, 220, 220, 220}, {3, 230, 240, 255}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rects[i].x, 3);
        // Rows are fh + 1 apart, starting 3 px in; item 2 is at 3 + 2 * (fh + 1).
        EXPECT_EQ(rects[i].y, 3 + want[i].item * (fh + 1));
        // The width is 200 - 16 - 6 = 178.
        EXPECT_EQ(rects[i].w, 200 - 16 - 6);
        EXPECT_EQ(rects[i].h, fh);
        EXPECT_EQ(rects[i].state.red, want[i].r);
        EXPECT_EQ(rects[i].state.green, want[i].g);
        EXPECT_EQ(rects[i].state.blue, want[i].b);
        EXPECT_EQ(rects[i].state.blend, BLEND_SHADE);
    }
    // Every item's text keeps the list's own colour, also after a stripe.
    const std::vector<TDrawCall> texts = Texts();
    ASSERT_EQ(texts.size(), 5u);
    // Red 7 is FontTextAreaDeact from SetUp.
    for (const TDrawCall& t : texts) EXPECT_EQ(t.state.red, 7);
    // The slider's view is the inside height and from is the full content height: five rows of fh
    // + 1.
    EXPECT_EQ(l->Slider->view, 150 - 6);
    EXPECT_EQ(l->Slider->from, 5 * (fh + 1));
    EXPECT_EQ(l->getItem(4)->h, fh);
    // Items are clipped to the inside of the frame.
    EXPECT_EQ(texts[0].state.viewportX, 2);
    EXPECT_EQ(texts[0].state.viewportW, 200 - 16 - 4);
}

TEST_F(SkinDrawing, LabelClipsToItselfAndTheViewport)
{
    skin->FontLabel = TColor::Create(11, 12, 13, 1);
    auto l = TLabel::Create("Label text", 10, 10, 50, 20);
    SetViewport(0, 0, 30, 100);
    l->Draw();
    ASSERT_EQ(Texts().size(), 1u);
    const TDrawState s = Texts()[0].state;
    const std::array<int, 4> clip{s.viewportX, s.viewportY, s.viewportW, s.viewportH};
    // The label spans 10..60 while the viewport ends at 30, so the clip is 10, 10, 20, 20.
    EXPECT_EQ(clip, (std::array<int, 4>{10, 10, 20, 20}));
    EXPECT_EQ(s.red, 11);
    int vx, vy, vw, vh;
    GetViewport(vx, vy, vw, vh);
    // After drawing, the caller's viewport is back.
    EXPECT_EQ(vw, 30);
    g.Clear();
    SetViewport(100, 100, 10, 10); // disjoint: nothing
    l->Draw();
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(SkinDrawing, EmptySkinDrawsNothingAndEveryOperationRestoresTheState)
{
    SetColor(40, 50, 60);
    SetAlpha(0.25f);
    SetViewport(5, 5, 500, 400);
    // This snapshot of the state is what every check compares against.
    const TDrawState before = CurrentGraphics().GetState();
    auto check = [&](const char* what) {
        const TDrawState& now = CurrentGraphics().GetState();
        EXPECT_EQ(now.red, before.red) << what;
        EXPECT_EQ(now.alpha, before.alpha) << what;
        EXPECT_EQ(now.scaleX, 1) << what;
        EXPECT_EQ(now.blend, before.blend) << what;
        EXPECT_EQ(now.viewportW, before.viewportW) << what;
        EXPECT_EQ(now.font, before.font) << what;
    };
    // The tree is drawn once with the test skin and once with a default-constructed TSkin that has
    // no pictures or colours.
    for (TSkinPtr s : {skin, std::make_shared<TSkin>()}) {
        GuiDefaultSkin = s;
        SetGuiSpace(nullptr);
        // Style 15 sets all four style bits: 1, 2, 4 and 8.
        auto w = TWindow::Create("Title", 0, 0, 300, 200, nullptr, 15);
        auto b = TButton::Create("Go", 10, 30, 60, 20, w);
        auto gr = TPMGadgetGroup::Create(10, 60, 60, 20, w);
        auto lb = TLabel::Create("x", 80, 30, 60, 20, w);
        auto sl = TSlider::Create(10, 90, 200, 16, w);
        auto li = TListBox::Create(10, 110, 200, 60, w);
        li->AddGadgetItem("item", 1);
        li->marked = 1;
        auto tiny = TButton::Create("", 0, 0, 3, 3, w); // smaller than its corners
        g.Clear();
        w->Draw();
        check("window tree");
        for (const TDrawCall& c : g.calls)
            if (c.op == TDrawOp::Image) {
                // For the 3 x 3 button, (3 - 10) / 5 would be negative; no image may be drawn with
                // a negative horizontal scale.
                EXPECT_GE(c.state.scaleX, 0);
            }
        if (!s->ButtonImg) {
            // With no button picture, every image drawn must be text.
            EXPECT_EQ(g.Calls(TDrawOp::Image).size(), Texts().size()); // texts only
        }
    }
}

} // namespace
