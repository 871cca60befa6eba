#include "WidgetRig.h"

#include "gui/ListBox.h"
#include "gui/ProcessBar.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class ListBox : public WidgetRig {
protected:
    // At (0, 0), 200 x 100 with n items of height 20 (as a draw lays them
    // out: bands of 21 px from y = 3).
    TListBoxPtr Make(int n)
    {
        auto l = TListBox::Create(0, 0, 200, 100);
        for (int i = 0; i < n; ++i) l->AddGadgetItem("item " + std::to_string(i))->h = 20;
        l->SetLayout(94, float(n * 21));
        return l;
    }
    static std::vector<int> Selection(const TListBox& l)
    {
        std::vector<int> sel;
        for (const TItemPtr& i : l.Itemlist) sel.push_back(i->sel);
        return sel;
    }
};

TEST_F(ListBox, CreateMakesADisabledSliderFirst)
{
    auto l = TListBox::Create(10, 10, 200, 100);
    ASSERT_TRUE(l->Slider);
    EXPECT_EQ(l->Slider->Parent(), l.get());
    EXPECT_EQ(l->Slider->x, 184);
    EXPECT_EQ(l->Slider->Style, 1);
    EXPECT_EQ(l->Slider->disablev, 1);
    ASSERT_EQ(GuiGadgetList->size(), 2u);
    EXPECT_EQ((*GuiGadgetList)[0], l->Slider);
    EXPECT_EQ((*GuiGadgetList)[1], l);
}

TEST_F(ListBox, ClickSelectsTheItemUnderTheMouse)
{
    auto l = Make(3);
    MoveTo(50, 50);
    Frame();
    EXPECT_EQ(l->event, 0);
    Press(50, 50); // band of item 2: 45..66
    Frame();
    EXPECT_EQ(l->event, 1);
    EXPECT_EQ(Selection(*l), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(l->getSelectedItemIndex(), 2);
    Release(50, 50);
    Frame();
    EXPECT_EQ(l->event, 0); // only in the frame of the click
    Click(50, 10);
    EXPECT_EQ(l->getSelectedItemIndex(), 0);
    Click(190, 10); // on the slider: no selection change
    EXPECT_EQ(l->getSelectedItemIndex(), 0);
}

TEST_F(ListBox, ClickHonoursTheScrollOffset)
{
    auto l = Make(10); // 210 px of items in 94
    Frame();
    EXPECT_EQ(l->Slider->disablev, 0);
    l->Slider->setActualMovement(42);
    Frame();
    EXPECT_FLOAT_EQ(l->ymove, 42);
    Click(50, 50); // 3 - 42 + 21 i <= 50: item 4
    EXPECT_EQ(l->getSelectedItemIndex(), 4);
}

TEST_F(ListBox, ClickBelowTheLastItem)
{
    auto l = Make(3);
    l->SelectItem(1);
    Click(50, 90);
    EXPECT_EQ(l->getSelectedItemIndex(), -1);
    l->SelectItem(1);
    l->alwayssel = 1;
    Click(50, 90);
    EXPECT_EQ(l->getSelectedItemIndex(), 1);
    EXPECT_EQ(l->event, 0);
}

TEST_F(ListBox, NotSelectableDeselects)
{
    auto l = Make(3);
    l->SelectItem(1);
    l->selectable = 0;
    Click(50, 10);
    EXPECT_EQ(Selection(*l), (std::vector<int>{0, 0, 0}));
    l->SelectItem(1);
    l->alwayssel = 1;
    Click(50, 10);
    EXPECT_EQ(Selection(*l), (std::vector<int>{0, 1, 0}));
}

TEST_F(ListBox, ArrowKeysMoveTheSelectionAndWrap)
{
    auto l = Make(3);
    l->controlable = 1;
    MoveTo(50, 50);
    Frame();
    auto press = [&](int key) {
        KeyDown(key);
        Frame();
        KeyUp(key);
        Frame();
    };
    press(KEY_DOWN);
    EXPECT_EQ(l->getSelectedItemIndex(), -1); // nothing selected: nothing moves
    l->SelectItem(2);
    press(KEY_DOWN);
    EXPECT_EQ(l->getSelectedItemIndex(), 0);
    press(KEY_UP);
    EXPECT_EQ(l->getSelectedItemIndex(), 2);
    press(KEY_UP);
    EXPECT_EQ(l->getSelectedItemIndex(), 1);
    MoveTo(500, 50); // the keys act only while the mouse is over the list
    press(KEY_UP);
    EXPECT_EQ(l->getSelectedItemIndex(), 1);
    l->controlable = 0;
    MoveTo(50, 50);
    press(KEY_UP);
    EXPECT_EQ(l->getSelectedItemIndex(), 1);
}

TEST_F(ListBox, ShortListDisablesTheSlider)
{
    auto l = Make(10);
    l->Slider->setActualMovement(42);
    Frame();
    EXPECT_GT(l->ymove, 0);
    l->SetLayout(94, 60); // fewer items than the list shows
    Frame();
    EXPECT_EQ(l->Slider->disablev, 1);
    EXPECT_EQ(l->ymove, 0);
}

TEST_F(ListBox, TheScrollOffsetIsANumberAtEverySize)
{
    // The skin lays a list out with its height less the margins: lists lower
    // than the margins get a negative visible height.
    for (int items : {0, 1, 5})
        for (int h = 0; h <= 12; ++h) {
            SetGuiSpace(nullptr);
            auto l = TListBox::Create(0, 0, 200, float(h));
            for (int i = 0; i < items; ++i) l->AddGadgetItem("item")->h = 20;
            l->SetLayout(float(h) - 2 * TListBox::kInset, float(items * 21));
            l->Update();
            EXPECT_TRUE(std::isfinite(l->ymove)) << items << " items, height " << h;
            EXPECT_GE(l->ymove, 0) << items << " items, height " << h;
            if (items == 0) {
                EXPECT_EQ(l->ymove, 0) << "height " << h;
            }
        }
}

TEST_F(ListBox, SelectItemScrollsItIntoView)
{
    auto l = Make(10);
    l->Slider->Status = 0;
    Frame();
    l->SelectItem(8); // top 168, bottom 188: below the view of 94
    EXPECT_NEAR(l->Slider->getActualMovement(), 188 - 94, 1e-2);
    EXPECT_EQ(l->getSelectedItemIndex(), 8);
    l->SelectItem(5); // top 105 lies within 94..188: stays
    EXPECT_NEAR(l->Slider->getActualMovement(), 94, 1e-2);
    l->SelectItem(1); // top 21 lies above
    EXPECT_NEAR(l->Slider->getActualMovement(), 21, 1e-2);
    l->SelectItem(99); // no such item: nothing changes
    EXPECT_EQ(l->getSelectedItemIndex(), 1);
}

TEST_F(ListBox, AddedItemsKeepTheSliderInRangeAndShowTheEndAfterLayout)
{
    auto l = Make(10);
    l->Slider->Status = 0;
    l->AddGadgetItem("new", 1);
    EXPECT_LE(l->Slider->Status, l->Slider->from - 1); // in range at once
    EXPECT_EQ(l->getSelectedItemIndex(), 10);
    l->SetLayout(94, 11 * 21); // the next draw lays out the new item
    EXPECT_EQ(l->Slider->Status, 11 * 21 - 1);
    auto first = l->AddFirsTPMGadgetItem("first");
    EXPECT_EQ(l->getItem(0), first);
    EXPECT_EQ(l->CounTPMGadgetItems(), 12);
    EXPECT_EQ(l->getItem(12), nullptr);
    EXPECT_EQ(l->getSelectedItem(), l->getItem(11));
}

TEST_F(ListBox, ProgressBarWidth)
{
    auto bar = TProcessBar::Create(0, 0, 200, 30);
    bar->SetProcess(0.5f);
    bar->a = 0.5f;
    Frame();
    EXPECT_EQ(bar->cmdField->w, 98);
    EXPECT_EQ(bar->cmdField->h, 28);
    EXPECT_EQ(bar->cmdField->a, 0.5f);
    EXPECT_EQ(bar->tgg->w, 200);
    EXPECT_EQ(bar->tgg->Style, 1);
    EXPECT_EQ(bar->cmdField->disablev, 1);
    ASSERT_EQ(GuiGadgetList->size(), 3u);
    EXPECT_EQ(GuiGadgetList->back(), bar);
}

} // namespace
