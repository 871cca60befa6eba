/*
 * Checks a toolbar whose items come from a horizontal strip of square icon cells. SetIconStrip
 * cuts the strip into cells as wide as it is tall. A cell with nothing on the sampled grid becomes
 * a separator (icon -2), and every other item keeps the icon of its own cell. The per-item arrays
 * _itemState, _lightImage and _hideItem are sized to the item count. Later cases use the five-item
 * bar from FiveItems to check layout, hit tests, drop-down codes, how each item looks, and the
 * faded strip.
 */
#include "gui/Toolbar.h"

#include "platform/DebugLog.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

namespace {

// A strip of n cells of size s, every cell marked on the sampled grid unless blank.
TPixmapPtr Strip(int n, int s, const std::vector<int>& blanks = {})
{
    TPixmapPtr p = TPixmap::Create(n * s, s, PF_RGBA8888);
    for (int i = 0; i < n; ++i) {
        if (std::find(blanks.begin(), blanks.end(), i) != blanks.end()) continue;
        // A pixel at (4, 4) inside each cell lies on the grid that the separator check samples, so
        // the cell counts as an icon.
        p->WritePixel(i * s + 4, 4, 0xFF102030);
    }
    return p;
}

TEST(SLToolbar, TheEmbeddedStripGivesTwentyEightItemsWithFourSeparators)
{
    RegisterEmbeddedResources();
    TPixmapPtr strip = LoadPixmapPNG("incbin::res/toolbar.png");
    ASSERT_TRUE(strip);
    SLToolbar bar;
    // The embedded strip gives 28 items. The separators take icon -2, while item i keeps icon i,
    // so the separators still use up numbers.
    ASSERT_EQ(bar.SetIconStrip(*strip), 28);
    for (int i = 0; i < 28; ++i) {
        const bool separator = i == 5 || i == 8 || i == 18 || i == 25;
        // Item i shows icon i: the separators count.
        EXPECT_EQ(bar.items[size_t(i)].icon, separator ? -2 : i) << i;
    }
    EXPECT_EQ(bar._itemState.size(), 28u);
    EXPECT_EQ(bar._lightImage.size(), 28u);
    EXPECT_EQ(bar._hideItem.size(), 28u);
}

TEST(SLToolbar, CellsAreSquareAndTheRestOfTheStripIsIgnored)
{
    SLToolbar bar;
    // 4 cells of 24 give 4 items. A 100 by 24 strip fits floor(100 / 24) = 4 cells, and its last 4
    // columns are ignored.
    EXPECT_EQ(bar.SetIconStrip(*Strip(4, 24)->Convert(PF_RGBA8888)), 4);
    TPixmapPtr wide = TPixmap::Create(100, 24, PF_RGBA8888);
    for (int x = 0; x < 100; x += 4) wide->WritePixel(x, 0, 0xFF000000u | uint32_t(x));
    SLToolbar other;
    EXPECT_EQ(other.SetIconStrip(*wide), 4);
}

TEST(SLToolbar, ASecondStripIsRefusedAndTheArraysStayInStep)
{
    TLog log;
    SetCurrentLog(&log);
    SLToolbar bar;
    ASSERT_EQ(bar.SetIconStrip(*Strip(3, 8)), 3);
    // Once a strip is set, a second one returns 0 and the item count and all three arrays stay at
    // 3.
    EXPECT_EQ(bar.SetIconStrip(*Strip(5, 8)), 0);
    EXPECT_EQ(bar.CountItems(), 3);
    EXPECT_EQ(bar._itemState.size(), 3u);
    EXPECT_EQ(bar._lightImage.size(), 3u);
    EXPECT_EQ(bar._hideItem.size(), 3u);
    SetCurrentLog(nullptr);
}

TEST(SLToolbar, ACellMarkedOnlyOffTheSampledGridIsASeparator)
{
    TPixmapPtr cell = TPixmap::Create(24, 24, PF_RGBA8888);
    // A cell is empty until a pixel on the grid has any alpha at all. Pixels at (5, 6) and (23, 1)
    // lie off the grid, but a black pixel with alpha 1 at (8, 20) is enough.
    EXPECT_EQ(SLToolbar::pixmapIsEmpty(*cell), 1);
    cell->WritePixel(5, 6, 0xFFFFFFFF);
    cell->WritePixel(23, 1, 0xFFFFFFFF);
    EXPECT_EQ(SLToolbar::pixmapIsEmpty(*cell), 1);
    cell->WritePixel(8, 20, 0x01000000);
    EXPECT_EQ(SLToolbar::pixmapIsEmpty(*cell), 0);
}

TEST(SLToolbar, LightImagesAreBrighterKeepAlphaAndAreMadeOnce)
{
    TPixmapPtr strip = TPixmap::Create(16, 8, PF_RGBA8888);
    // A 16 by 8 strip gives two 8-pixel cells.
    strip->WritePixel(0, 0, 0xFFFFFFFF);           // white
    strip->WritePixel(4, 0, 0x80C80A00);           // (200, 10, 0), alpha 128
    strip->WritePixel(8, 4, 0xFF000000);           // second cell
    SLToolbar bar;
    ASSERT_EQ(bar.SetIconStrip(*strip), 2);
    TImagePtr light = bar.getLightImage(0);
    ASSERT_TRUE(light);
    EXPECT_EQ(light->frames[0]->ReadPixel(0, 0), 0xFFFFFFFFu);
    // The light image adds 60 to each channel and stops at 255: (200, 10, 0) becomes (255, 70,
    // 60), and alpha 0x80 is kept.
    EXPECT_EQ(light->frames[0]->ReadPixel(4, 0), 0x80FF463Cu);   // (255, 70, 60), alpha kept
    // The second call returns the same image, and an index outside 0..1 gives null.
    EXPECT_EQ(bar.getLightImage(0), light);
    EXPECT_EQ(bar.getLightImage(2), nullptr);
    EXPECT_EQ(bar.getLightImage(-1), nullptr);
}

TEST(SLToolbar, ItemStatesRoundTripAndIndicesOutsideAreIgnored)
{
    SLToolbar bar;
    ASSERT_EQ(bar.SetIconStrip(*Strip(3, 8)), 3);
    // 0x14 sets both the disabled and the selected flag. Clearing stateDisabled leaves 0x10.
    // Indices 3 and -1 lie outside the three items, so setting them does nothing and reading them
    // gives 0.
    bar.SetListItemState(1, 0x14);
    EXPECT_EQ(bar.ListItemState(1), 0x14);
    EXPECT_TRUE(bar.itemDisabled(1));
    EXPECT_TRUE(bar.itemSelected(1));
    bar.setItemFlag(1, SLToolbar::stateDisabled, false);
    EXPECT_EQ(bar.ListItemState(1), 0x10);
    bar.SetListItemState(3, 4);
    bar.SetListItemState(-1, 4);
    EXPECT_EQ(bar.ListItemState(3), 0);
    EXPECT_EQ(bar.ListItemState(-1), 0);
}

// Items: 0 (drop-down), 1, separator 2, 3, 4.
SLToolbar FiveItems()
{
    // Cell 2 is left blank, so it becomes the separator, and item 0 gets a drop-down list.
    SLToolbar bar;
    bar.SetIconStrip(*Strip(5, 24, {2}));
    bar.items[0].dropDown = {"104"};
    return bar;
}

TEST(SLToolbar, LayoutHidesWhatDoesNotFitAndTheSeparatorBeforeIt)
{
    // x: item 0 at 5 (40 wide), 1 at 45, separator at 73, 3 at 83, 4 at 111.
    struct Row {
        int width;
        std::vector<int> hidden;
    } rows[] = {
        {200, {0, 0, 0, 0, 0}},
        {140, {0, 0, 0, 0, 0}},   // 111 + 28 = 139 stays left of 140
        {139, {0, 0, 0, 0, 1}},
        {111, {0, 0, 1, 1, 1}},   // 83 + 28 does not fit: the separator goes too
        {74, {0, 0, 1, 1, 1}},
        {73, {0, 1, 1, 1, 1}},
        {30, {1, 1, 1, 1, 1}},
    };
    // layout returns the same x positions at every width, and only _hideItem changes. An item
    // stays visible only if its right edge is strictly less than the width.
    for (const auto& r : rows) {
        SLToolbar bar = FiveItems();
        const std::vector<int> xs = bar.layout(r.width);
        EXPECT_EQ(xs, (std::vector<int>{5, 45, 73, 83, 111}));
        EXPECT_EQ(bar._hideItem, r.hidden) << "width " << r.width;
    }
}

TEST(SLToolbar, HitTestFindsButtonsAndDropDownParts)
{
    // Item 0's button covers x 3..31 and its drop-down part (kid 1) covers x 32..45, both over y
    // 3..31. x 2 and y 32 fall outside.
    SLToolbar bar = FiveItems();
    const std::vector<int> xs = bar.layout(300);
    struct Row {
        int x, y, item, kid;
    } rows[] = {
        {3, 3, 0, 0},      {31, 31, 0, 0},  {32, 10, 0, 1},  {45, 31, 0, 1},
        {2, 10, -1, 0},    {20, 32, -1, 0}, {47, 10, 1, 0},  {76, 10, -1, 0},   // the separator takes no clicks
        {100, 2, -1, 0},   {112, 20, 4, 0}, {145, 20, -1, 0},
    };
    for (const auto& r : rows) {
        int kid = -1;
        EXPECT_EQ(bar.hitTest(xs, r.x, r.y, kid), r.item) << r.x << "," << r.y;
        if (r.item >= 0) {
            EXPECT_EQ(kid, r.kid) << r.x << "," << r.y;
        }
    }
    // At a width of 120, item 4 (111 + 28 = 139) is hidden, so its area gives -1.
    SLToolbar narrow = FiveItems();
    const std::vector<int> nx = narrow.layout(120);
    int kid = 0;
    EXPECT_EQ(narrow.hitTest(nx, 112, 20, kid), -1);   // hidden items are not hit
}

TEST(SLToolbar, DropDownCodeIsThePositiveNumberOfTheListsFirstElement)
{
    SLToolbar bar = FiveItems();
    // Only a first element that reads as a positive number becomes the code: "104" gives 104,
    // while a missing list, "-3" and "abc" give 0.
    EXPECT_EQ(bar.dropDownCode(0), 104);
    EXPECT_EQ(bar.dropDownCode(1), 0);
    bar.items[1].dropDown = {"-3"};
    EXPECT_EQ(bar.dropDownCode(1), 0);
    bar.items[1].dropDown = {"abc"};
    EXPECT_EQ(bar.dropDownCode(1), 0);
}

TEST(SLToolbar, ItemLookFollowsStateHoverAndPress)
{
    // _overTab is the item under the mouse (-1 for none). _overState is 1 for hover and 2 while
    // the button is held. _onSelect is the pressed item and _onKid the part under the mouse.
    constexpr int dis = SLToolbar::stateDisabled, sel = SLToolbar::stateSelected;
    constexpr int N = SLToolbar::iconNormal, L = SLToolbar::iconLight, D = SLToolbar::iconDisabled;
    struct Row {
        int state, overTab, overState, onSelect, kid;
        int frame, arrow, icon;
    } rows[] = {
        {dis, 0, 1, -1, 0, -1, -1, D},   // disabled, even under the mouse
        {sel, 0, 1, -1, 0, 3, 2, L},     // selected, on the button
        {sel, 0, 1, -1, 1, 2, 3, L},     // selected, on the drop-down part
        {sel, -1, 1, -1, 0, 2, 0, N},    // selected, not under the mouse
        {0, 0, 2, 0, 0, 2, 1, N},        // pressed, button
        {0, 0, 2, 0, 1, 1, 2, N},        // pressed, drop-down part
        {0, 0, 1, -1, 0, 1, 1, L},       // hovered
        {0, 0, 2, -1, 0, 2, 2, L},       // hovered with the button held
        {0, 0, 2, 3, 0, 0, 0, N},        // another item is pressed
        {0, -1, 1, -1, 0, 0, 0, N},      // otherwise
    };
    for (const auto& r : rows) {
        SLToolbar bar = FiveItems();
        bar.SetListItemState(0, r.state);
        bar._overTab = r.overTab;
        bar._overState = r.overState;
        bar._onSelect = r.onSelect;
        bar._onKid = r.kid;
        const SLToolbar::TLook look = bar.itemLook(0);
        EXPECT_EQ(look.frame, r.frame) << &r - rows;
        EXPECT_EQ(look.arrow, r.arrow) << &r - rows;
        EXPECT_EQ(look.icon, r.icon) << &r - rows;
    }
}

TEST(ToolbarIconStrip, SelectedItemsFadeOntoWhiteWithARampAndTheNumberingCountsSeparators)
{
    const int s = 10;
    // Each 10-pixel icon gets an opaque black pixel in its top row and a fully clear red pixel in
    // its bottom row.
    TPixmapPtr strip = TPixmap::Create(3 * s, s, PF_RGBA8888);
    for (int icon = 0; icon < 3; ++icon) {
        strip->WritePixel(icon * s, 0, 0xFF000000);          // opaque black, top row
        strip->WritePixel(icon * s + 1, s - 1, 0x00FF0000);  // clear red, bottom row
    }
    // Item 1 is a separator in the toolbar; item 2 is selected and is icon 2.
    TPixmapPtr faded = SLToolbar::_getToolbarIconStrip(*strip, {0, 0, SLToolbar::stateSelected});
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->ReadPixel(2 * s, 0), 0xFF000000u);
    // The top row stays opaque black. The bottom row, 9 of 10, becomes white with alpha 9 * 200 /
    // 10 = 180.
    EXPECT_EQ(faded->ReadPixel(2 * s + 1, s - 1), (uint32_t((s - 1) * 200 / s) << 24) | 0xFFFFFFu);
    EXPECT_EQ(faded->ReadPixel(1, s - 1), 0x00FF0000u);   // not selected: untouched
    EXPECT_EQ(faded->ReadPixel(s + 1, s - 1), 0x00FF0000u);
    // A PF_A8 pixmap gives null.
    EXPECT_EQ(SLToolbar::_getToolbarIconStrip(*TPixmap::Create(4, 4, PF_A8), {}), nullptr);
}

} // namespace
