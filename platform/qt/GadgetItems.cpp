// The rows of combo boxes and list boxes.
#include "platform/qt/GuiPrivate.h"

#include "platform/Localization.h"

#include <QComboBox>
#include <QListWidget>

#include <algorithm>

// ---- items ------------------------------------------------------------------

int TGadget::AddItem(const std::string& text, int flags, int icon, const std::string& tip, TGuiObjectPtr extra)
{
    // The result is CountItems()-1 after the insert, which is the new row when the gadget takes
    // rows.
    InsertItem(CountItems(), text, flags, icon, tip, std::move(extra));
    return CountItems() - 1;
}

void TGadget::InsertItem(int index, const std::string& text, int flags, int icon, const std::string& tip,
                         TGuiObjectPtr extra)
{
    QWidget* w = impl->widget;
    if (!w || (impl->cls != GADGET_COMBOBOX && impl->cls != GADGET_LISTBOX)) return;
    // An out-of-range index is pinned to the ends: with 3 rows, 10 appends at 3 and -2 inserts at
    // 0.
    index = std::clamp(index, 0, CountItems());
    // TProgrammatic stays in scope for the rest of the call, across every change made to the
    // widget.
    TProgrammatic guard(*this);
    // The widget row is inserted blank and applyItem is given only the index, so impl->items must
    // be updated first.
    impl->items.insert(impl->items.begin() + index,
                       TGadgetItem{text, tip, icon, std::move(extra), (flags & GADGETITEM_LITERAL) != 0});
    if (impl->cls == GADGET_COMBOBOX) static_cast<QComboBox*>(w)->insertItem(index, QString());
    else static_cast<QListWidget*>(w)->insertItem(index, QString());
    applyItem(*this, index);
    if (flags & GADGETITEM_DEFAULT) SelectItem(index);
    else if (impl->cls == GADGET_COMBOBOX && CountItems() == 1) static_cast<QComboBox*>(w)->setCurrentIndex(-1);
}

void TGadget::ModifyItem(int index, const std::string& text, int flags, int icon, const std::string& tip,
                         TGuiObjectPtr extra)
{
    if (index < 0 || index >= CountItems()) return;
    // The whole item is replaced, so a field the caller leaves out (icon, tip, extra) is not kept
    // from the old row.
    impl->items[size_t(index)] = TGadgetItem{text, tip, icon, std::move(extra), (flags & GADGETITEM_LITERAL) != 0};
    TProgrammatic guard(*this);
    applyItem(*this, index);
    if (flags & GADGETITEM_DEFAULT) SelectItem(index);
}

void TGadget::RemoveItem(int index)
{
    if (index < 0 || index >= CountItems()) return;
    TProgrammatic guard(*this);
    impl->items.erase(impl->items.begin() + index);
    // Rows exist only for combo and list boxes (InsertItem adds no others), so any other row here
    // belongs to a list box. takeItem hands the row over to the caller, hence the delete.
    if (impl->cls == GADGET_COMBOBOX) static_cast<QComboBox*>(impl->widget.data())->removeItem(index);
    else delete static_cast<QListWidget*>(impl->widget.data())->takeItem(index);
}

void TGadget::ClearItems()
{
    if (!impl->widget) return;
    TProgrammatic guard(*this);
    // The stored items are cleared for every class, and only combo and list box widgets are
    // emptied as well.
    impl->items.clear();
    if (impl->cls == GADGET_COMBOBOX) static_cast<QComboBox*>(impl->widget.data())->clear();
    else if (impl->cls == GADGET_LISTBOX) static_cast<QListWidget*>(impl->widget.data())->clear();
}

int TGadget::CountItems() const { return int(impl->items.size()); }

void TGadget::SelectItem(int index)
{
    QWidget* w = impl->widget;
    if (!w) return;
    // An index past the end deselects. A negative index also reaches the widget and clears the
    // choice.
    if (index >= CountItems()) index = -1;
    TProgrammatic guard(*this);
    if (impl->cls == GADGET_COMBOBOX) {
        static_cast<QComboBox*>(w)->setCurrentIndex(index);
    } else if (impl->cls == GADGET_LISTBOX) {
        auto* l = static_cast<QListWidget*>(w);
        if (index < 0) {
            // In a QListWidget the current row and the selection are separate, so both are
            // cleared.
            l->clearSelection();
            l->setCurrentRow(-1);
        } else {
            l->setCurrentRow(index);
        }
    }
}

int TGadget::SelectedItem() const
{
    QWidget* w = impl->widget;
    if (!w) return -1;
    if (impl->cls == GADGET_COMBOBOX) return static_cast<QComboBox*>(w)->currentIndex();
    if (impl->cls == GADGET_LISTBOX) {
        auto* l = static_cast<QListWidget*>(w);
        // A list box reports its first selected row rather than its current row, so a current but
        // unselected row gives -1.
        auto sel = l->selectedItems();
        return sel.isEmpty() ? -1 : l->row(sel.front());
    }
    return -1;
}

std::string TGadget::ItemText(int index) const
{
    return index >= 0 && index < CountItems() ? impl->items[size_t(index)].text : std::string();
}

std::string TGadget::ItemTip(int index) const
{
    return index >= 0 && index < CountItems() ? impl->items[size_t(index)].tip : std::string();
}

std::string TGadget::ItemShownText(int index) const
{
    if (index < 0 || index >= CountItems()) return std::string();
    const TGadgetItem& it = impl->items[size_t(index)];
    // Literal rows are shown as stored, and all others pass through LocalizeString each time they
    // are read.
    return it.literal ? it.text : LocalizeString(it.text);
}

int TGadget::ItemFlags(int index) const
{
    if (index < 0 || index >= CountItems()) return 0;
    // Only the literal flag is kept per row. GADGETITEM_DEFAULT acts once on insert or modify and
    // is never reported.
    return impl->items[size_t(index)].literal ? GADGETITEM_LITERAL : 0;
}

int TGadget::ItemIcon(int index) const
{
    // -1 stands for no icon as well as for an index out of range.
    return index >= 0 && index < CountItems() ? impl->items[size_t(index)].icon : -1;
}

TGuiObjectPtr TGadget::ItemExtra(int index) const
{
    return index >= 0 && index < CountItems() ? impl->items[size_t(index)].extra : nullptr;
}

void TGadget::SetIconStrip(const TIconStripPtr& strip)
{
    // The strip is stored even when null. The icon size changes only for a non-null strip on a
    // live widget, and every row is then reapplied.
    impl->strip = strip;
    if (strip && impl->widget) {
        QSize s(strip->IconSize(), strip->IconSize());
        if (impl->cls == GADGET_COMBOBOX) static_cast<QComboBox*>(impl->widget.data())->setIconSize(s);
        if (impl->cls == GADGET_LISTBOX) static_cast<QListWidget*>(impl->widget.data())->setIconSize(s);
    }
    TProgrammatic guard(*this);
    for (int i = 0; i < CountItems(); ++i) applyItem(*this, i);
}
