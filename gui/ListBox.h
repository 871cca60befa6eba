// A list box of the drawn widgets: items in a column with a vertical slider
// on the right. A click selects the item under the mouse (event is 1 in
// that frame); with controlable set, Up and Down move the selection while
// the mouse is over the list. The skin lays the items out as it draws them
// (each item's h) and keeps the slider's range at the items' total height.
#pragma once

#include "gui/Gadget.h"
#include "gui/Slider.h"

#include <memory>
#include <vector>

struct TItem;
using TItemPtr = std::shared_ptr<TItem>;

struct TItem {
    std::shared_ptr<void> id; // free for the owner
    TGadgetContent Content;
    int sel = 0;
    float h = 0; // height as last drawn
};

class TListBox;
using TListBoxPtr = std::shared_ptr<TListBox>;

class TListBox : public TPMGadget {
public:
    TSliderPtr Slider; // its scroll bar, a child; never null in a list made by Create
    float ymove = 0;   // scroll offset in pixels
    std::vector<TItemPtr> Itemlist;
    int event = 0;      // 1 in a frame in which a click selected an item
    int alwayssel = 0;  // a click that selects nothing keeps the previous selection
    int controlable = 0; // Up and Down move the selection
    int marked = 0;     // every second row is shaded
    int selectable = 1; // clicks select items

    // Appended to the active gadget list after its slider.
    static TListBoxPtr Create(float x, float y, float w, float h, const TPMGadgetPtr& parent = nullptr);
    // The mouse is over the items (not the slider).
    int mouseInListArea();
    // Selects item index alone and scrolls it into view.
    int SelectItem(int index);
    // A new item at the end (front); selected alone when sel is set. The list
    // then shows its end once it is next laid out.
    TItemPtr AddGadgetItem(const TGadgetContent& content, int sel = 0);
    TItemPtr AddFirsTPMGadgetItem(const TGadgetContent& content, int sel = 0);
    // Selects item alone.
    int ActivateItem(TItem* item);
    TItemPtr getItem(int index) const;
    TItemPtr getSelectedItem() const;
    int getSelectedItemIndex() const;
    int CounTPMGadgetItems() const;
    int Update() override;
    int Draw() override;

    // Called by the skin after laying the items out: the slider's range
    // becomes the items' total height and the visible height.
    void SetLayout(float visibleHeight, float totalHeight);
    // Top of the items' area and its height (inside the frame).
    static constexpr float kInset = 3;

private:
    bool showEnd_ = false; // scroll to the end at the next layout
    TItemPtr AddItem(const TGadgetContent& content, int sel, bool atEnd);
    void MoveSelection(int step);
};
