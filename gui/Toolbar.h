// The toolbar gadget: the items of the main window's toolbar, their states and
// pictures. The toolbar is no native control: the application lays it out,
// hit-tests, draws and drives it on its canvas (app/Toolbar.cpp); this class
// keeps what it needs for that and answers the geometry and look questions,
// so that they can be checked without a display.
//
// Items come from an icon strip of square cells: cell i becomes item i with
// icon i, and a blank cell becomes a separator (icon -2) that still counts as
// an item, so item, icon and cell numbers are always the same. The strip is
// set once; the per-item arrays (_itemState, _lightImage, _hideItem) always
// have one entry per item.
#pragma once

#include "platform/Image.h"
#include "platform/Pixmap.h"

#include <string>
#include <vector>

// One toolbar item.
struct SLToolbarItem {
    std::string text;                  // text key ("" for a separator)
    std::string tip;                   // tooltip text, shown as it stands
    int icon = -2;                     // cell of the icon strip; -2 marks a separator
    int flags = 0;                     // item flags, kept for the toolkit
    std::vector<std::string> dropDown; // empty: no drop-down part; else its first element is the event code
};

class SLToolbar {
public:
    // Item state bits.
    static constexpr int stateDisabled = 4, stateSelected = 0x10;
    // Geometry (canvas pixels).
    static constexpr int firstX = 5, itemTop = 5, itemPitch = 28, dropDownWidth = 12, separatorWidth = 10;
    static constexpr int hitTop = 3, hitSize = 28, dropHitWidth = 14;

    TImagePtr _iconstrip;        // the strip cut into its cells (null before SetIconStrip)
    int _overTab = 0;            // item under the mouse (-1 none)
    int _lastOverTab = -1;
    int _overState = -1;         // 1 hovered, 2 hovered with the left button held
    std::vector<int> _itemState;
    std::vector<TImagePtr> _lightImage;
    int _onMoveParent = 0;       // the main window is being dragged by the toolbar
    int _onMoveParentX = 0, _onMoveParentY = 0;
    int _onSelect = -1;          // item pressed and not yet released
    int _onKid = 0;              // the mouse is over the item's drop-down part
    std::vector<int> _hideItem;  // 1: the item does not fit
    std::vector<SLToolbarItem> items;

    // Builds the items from the strip (any format; cells as high as the
    // strip, the remaining columns ignored). Returns the number of items, or
    // 0 with a log line when the strip cannot be cut or the toolbar has its
    // items already (the strip is set once).
    int SetIconStrip(const TPixmap& strip);
    int CountItems() const { return int(items.size()); }

    // Per-item state word; an index outside the items is ignored (0).
    int SetListItemState(int index, int state);
    int ListItemState(int index) const;
    bool itemDisabled(int index) const { return (ListItemState(index) & stateDisabled) != 0; }
    bool itemSelected(int index) const { return (ListItemState(index) & stateSelected) != 0; }
    void setItemFlag(int index, int flag, bool on);

    // The item's brightened picture (every colour channel + 60), made on the
    // first call and kept; null for a separator or an index outside the items.
    TImagePtr getLightImage(int index);

    // Adds to every pixel's colour channels in place, each clamped to 255;
    // alpha stays. RGBA and RGB pixmaps; others are left alone. Returns 0.
    static int _lightPixmap(TPixmap& pixmap, int r, int g, int b);
    // 1 when every 4th pixel in both directions equals the pixel at (0, 0).
    static int pixmapIsEmpty(const TPixmap& pixmap);

    // ---- layout, hit test and look ------------------------------------------------

    // Lays the items out for a canvas clientWidth wide: fills _hideItem and
    // returns each item's x (its icon's left edge). An item whose right edge
    // x + 28 does not stay left of the width is hidden, and so is a separator
    // right before a hidden item.
    std::vector<int> layout(int clientWidth);
    bool hasDropDown(int index) const;
    // The event code of the item's drop-down part (its list's first element as
    // a number), 0 when it has none or it is not a positive number.
    int dropDownCode(int index) const;
    // The visible item whose button (kid 0) or drop-down part (kid 1) holds
    // the point, or -1. xs: the result of layout.
    int hitTest(const std::vector<int>& xs, int mx, int my, int& kid) const;

    // How an item is drawn: the background frame of the item picture (-1
    // none), the drop-down arrow's state (frame 5 + state; -1: the faint
    // arrow of a disabled item), and the icon.
    enum TIconLook { iconNormal = 0, iconLight = 1, iconDisabled = 2 };
    struct TLook {
        int frame = 0;
        int arrow = 0;
        int icon = iconNormal;
    };
    TLook itemLook(int index) const;

    // A copy of the toolbar strip (RGBA) in which the icons of the selected
    // items are faded: blended onto white, the alpha raised to at least a
    // ramp from 0 at the top to 200 at the bottom. Icon i is item i
    // (separators counted). Null for a strip that is not RGBA or has no cell.
    static TPixmapPtr _getToolbarIconStrip(const TPixmap& strip, const std::vector<int>& itemStates);
};

