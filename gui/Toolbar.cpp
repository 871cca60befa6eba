/*
 * Builds a toolbar from one horizontal strip of square icons: SetIconStrip cuts it into one item
 * per cell, turns blank cells into separators (icon -2) and sizes the per-item state,
 * highlight-image and hidden vectors to the item count. layout gives every item an x and marks
 * items past the client width as hidden; hitTest uses those x values and marks to find the item,
 * and whether its drop-down arrow, under the mouse. itemLook picks frame, arrow and icon indices
 * from an item's state and the hover fields.
 */
#include "gui/Toolbar.h"

#include "platform/DebugLog.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Both edges count as inside, so the box spans w + 1 pixels across.
bool inBox(int x, int y, int left, int top, int w, int h)
{
    return left <= x && x <= left + w && top <= y && y <= top + h;
}
} // namespace

// Samples every fourth pixel each way against the top-left one; a cell of one colour at those
// samples, or of zero size, counts as empty.
int SLToolbar::pixmapIsEmpty(const TPixmap& pixmap)
{
    if (pixmap.width < 1 || pixmap.height < 1) return 1;
    const uint32_t c = pixmap.ReadPixel(0, 0);
    for (int y = 0; y < pixmap.height; y += 4)
        for (int x = 0; x < pixmap.width; x += 4)
            if (pixmap.ReadPixel(x, y) != c) return 0;
    return 1;
}

int SLToolbar::_lightPixmap(TPixmap& pixmap, int r, int g, int b)
{
    if (pixmap.format != PF_RGBA8888 && pixmap.format != PF_RGB888) return 0;
    const int bpp = pixmap.BytesPerPixel();
    const int add[3] = {r, g, b};
    for (int y = 0; y < pixmap.height; ++y) {
        uint8_t* p = pixmap.Row(y);
        for (int x = 0; x < pixmap.width; ++x, p += bpp)
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(int(p[c]) + add[c], 0, 255));
    }
    return 0;
}

int SLToolbar::SetIconStrip(const TPixmap& strip)
{
    // A strip is taken only once, and only while the toolbar has no items.
    if (!items.empty() || _iconstrip) {
        DebugLog("The toolbar has its items already; a second icon strip is ignored");
        return 0;
    }
    const int s = strip.height;
    // Cells are square with the strip's height as side: a 100x20 strip gives 5 icons, and leftover
    // columns are ignored.
    const int count = s > 0 ? strip.width / s : 0;
    if (count < 1 || !PixmapIsValid(strip)) {
        DebugLog("The toolbar icon strip holds no icon");
        return 0;
    }
    TPixmapPtr rgba = strip.format == PF_RGBA8888 ? std::make_shared<TPixmap>(strip) : strip.Convert(PF_RGBA8888);
    if (!rgba) return 0;
    _iconstrip = LoadAnimImage(*rgba, s, s, 0, count);
    if (!_iconstrip) {
        DebugLog("The toolbar icon strip cannot be cut into icons");
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        SLToolbarItem item;
        const TPixmapPtr& cell = _iconstrip->frames[size_t(i)];
        item.icon = (!cell || pixmapIsEmpty(*cell)) ? -2 : i;
        item.flags = 2;
        items.push_back(item);
    }
    _itemState.assign(size_t(count), 0);
    _lightImage.assign(size_t(count), nullptr);
    _hideItem.assign(size_t(count), 0);
    return count;
}

int SLToolbar::SetListItemState(int index, int state)
{
    if (index < 0 || index >= int(_itemState.size())) return 0;
    _itemState[size_t(index)] = state;
    return 0;
}

int SLToolbar::ListItemState(int index) const
{
    if (index < 0 || index >= int(_itemState.size())) return 0;
    return _itemState[size_t(index)];
}

void SLToolbar::setItemFlag(int index, int flag, bool on)
{
    const int state = ListItemState(index);
    SetListItemState(index, on ? (state | flag) : (state & ~flag));
}

TImagePtr SLToolbar::getLightImage(int index)
{
    // Highlight images are made on first request from a brightened copy of the item's cell and
    // cached per item.
    if (index < 0 || index >= int(_lightImage.size()) || index >= CountItems()) return nullptr;
    if (_lightImage[size_t(index)]) return _lightImage[size_t(index)];
    const int icon = items[size_t(index)].icon;
    if (icon < 0 || !_iconstrip || icon >= _iconstrip->FrameCount()) return nullptr;
    TPixmapPtr cell = LockImage(_iconstrip, icon);
    if (!cell) return nullptr;
    TPixmap copy = *cell;
    _lightPixmap(copy, 60, 60, 60);
    _lightImage[size_t(index)] = LoadImage(copy);
    return _lightImage[size_t(index)];
}

bool SLToolbar::hasDropDown(int index) const
{
    return index >= 0 && index < CountItems() && !items[size_t(index)].dropDown.empty();
}

int SLToolbar::dropDownCode(int index) const
{
    if (!hasDropDown(index)) return 0;
    const std::string& first = items[size_t(index)].dropDown.front();
    char* end = nullptr;
    const long v = std::strtol(first.c_str(), &end, 10);
    // The first drop-down entry counts as a code only when it is a whole decimal number in 1 ..
    // 2^30; anything else gives 0.
    if (first.empty() || *end != '\0' || v <= 0 || v > 1 << 30) return 0;
    return int(v);
}

std::vector<int> SLToolbar::layout(int clientWidth)
{
    const int n = CountItems();
    std::vector<int> xs(size_t(n), 0);
    _hideItem.assign(size_t(n), 0);
    int x = firstX;
    for (int i = 0; i < n; ++i) {
        xs[size_t(i)] = x;
        if (items[size_t(i)].icon == -2) {
            x += separatorWidth;
            continue;
        }
        // An item is hidden once it would reach the client width, e.g. x 180 with pitch 24 against
        // width 200; a separator just before it is hidden with it.
        if (x + itemPitch >= clientWidth) {
            _hideItem[size_t(i)] = 1;
            if (i > 0 && items[size_t(i - 1)].icon == -2) _hideItem[size_t(i - 1)] = 1;
        }
        x += itemPitch + (hasDropDown(i) ? dropDownWidth : 0);
    }
    return xs;
}

int SLToolbar::hitTest(const std::vector<int>& xs, int mx, int my, int& kid) const
{
    // kid tells which part was hit: 0 the icon, 1 the drop-down arrow; -1 is returned when nothing
    // is hit.
    kid = 0;
    for (int i = 0; i < CountItems() && i < int(xs.size()); ++i) {
        if (items[size_t(i)].icon == -2 || (i < int(_hideItem.size()) && _hideItem[size_t(i)])) continue;
        const int x = xs[size_t(i)];
        if (inBox(mx, my, x - 2, hitTop, hitSize, hitSize)) return i;
        // The arrow area starts 26 pixels right of the item's x and is tried only after the icon
        // box misses.
        if (hasDropDown(i) && inBox(mx, my, x + 26, hitTop, dropHitWidth, hitSize)) {
            kid = 1;
            return i;
        }
    }
    return -1;
}

SLToolbar::TLook SLToolbar::itemLook(int index) const
{
    TLook look;
    const bool over = index == _overTab;
    // Branch order sets precedence: disabled beats selected, and hover styling without selection
    // applies only when no item is being selected.
    if (itemDisabled(index)) {
        look.frame = -1;
        look.arrow = -1;
        look.icon = iconDisabled;
    } else if (itemSelected(index) && over) {
        look.frame = _onKid ? 2 : 3;
        look.arrow = _onKid ? 3 : 2;
        look.icon = iconLight;
    } else if (itemSelected(index)) {
        look.frame = 2;
        look.arrow = 0;
    } else if (over && _onSelect == index) {
        look.frame = _onKid ? 1 : 2;
        look.arrow = _onKid ? 2 : 1;
    } else if (over && _onSelect == -1) {
        look.frame = std::clamp(_overState, 0, 3);
        look.arrow = std::clamp(_overState, 0, 3);
        look.icon = iconLight;
    }
    return look;
}

TPixmapPtr SLToolbar::_getToolbarIconStrip(const TPixmap& strip, const std::vector<int>& itemStates)
{
    // Needs RGBA and at least one square cell; otherwise no strip is returned.
    if (strip.format != PF_RGBA8888 || strip.height < 1 || strip.width < strip.height) return nullptr;
    auto out = std::make_shared<TPixmap>(strip);
    const int s = strip.height;
    const int count = strip.width / s;
    for (int icon = 0; icon < count && icon < int(itemStates.size()); ++icon) {
        if (!(itemStates[size_t(icon)] & stateSelected)) continue;
        for (int y = 0; y < s; ++y) {
            // Moves to the icon's column: icon times side pixels, 4 bytes each.
            uint8_t* p = out->Row(y) + size_t(icon) * size_t(s) * 4;
            for (int x = 0; x < s; ++x, p += 4) {
                const int a = p[3];
                // Blends the colour toward white by alpha: alpha 0 gives 255, alpha 255 keeps it;
                // alpha 128 on 100 gives 127 + 50 = 177.
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(255 - a + p[c] * a / 255);
                // Alpha is raised to a vertical ramp rising from 0 at the top, e.g. 100 halfway
                // down, so transparent parts show white fading in downward.
                p[3] = uint8_t(std::max(y * 200 / s, a));
            }
        }
    }
    return out;
}
