/*
 * Implements the scroll bar gadget: the geometry of its two step buttons, track and thumb, the
 * mapping between Status and thumb position, per-frame mouse handling, and the cell-block drawing
 * helpers the skin calls. Update clamps Status, then runs the first button, the thumb and the
 * second button in that order, each a hover/press state machine over its own slot of over and
 * clicked. Thumb and StatusAt are inverse mappings through the room T - L beside the thumb, so a
 * dragged thumb and a drawn thumb agree.
 */
#include "gui/Slider.h"

#include "gui/PolledInput.h"
#include "gui/Skin.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

TSliderPtr TSlider::Create(float x, float y, float w, float h, const TPMGadgetPtr& parent, int style)
{
    auto s = Make<TSlider>(x, y, w, h, parent);
    s->Style = style;
    Register(s);
    return s;
}

// ---- geometry and value ----------------------------------------------------------------

TGadgetRect TSlider::FirstButton() const
{
    const float s = Vertical() ? w : h;
    return {AX(), AY(), s, s};
}

TGadgetRect TSlider::SecondButton() const
{
    if (Vertical()) return {AX(), AY() + h - w, w, w};
    return {AX() + w - h, AY(), h, h};
}

TGadgetRect TSlider::Track() const
{
    if (Vertical()) return {AX(), AY() + w, w, h - 2 * w};
    return {AX() + h, AY(), w - 2 * h, h};
}

float TSlider::TrackLength() const { return Vertical() ? h - 2 * w : w - 2 * h; }

float TSlider::ThumbLength() const
{
    const float T = TrackLength();
    // A from of 0 or less leaves the thumb filling the track. Example: T = 100, view = 25, from =
    // 100 gives 25.
    if (from <= 0) return T;
    return std::clamp(T * view / from, 0.0f, std::max(0.0f, T));
}

TGadgetRect TSlider::Thumb() const
{
    const TGadgetRect t = Track();
    const float L = ThumbLength();
    // Status over 0 .. from - 1 is scaled onto the room T - L; with T = 100, L = 25, from = 100
    // and Status = 99 the thumb starts at 75, flush with the track end.
    const float start = from > 1 ? Status / (from - 1) * std::max(0.0f, TrackLength() - L) : 0;
    if (Vertical()) return {t.x, t.y + start, w, L};
    return {t.x + start, t.y, L, h};
}

float TSlider::StatusAt(float offset) const
{
    const float room = TrackLength() - ThumbLength();
    // Inverse of the start in Thumb: offset 75 with room 75 and from 100 gives 99. Without room
    // the result is 0, matching a thumb pinned at the start.
    if (from <= 1 || room <= 0) return 0;
    return offset * (from - 1) / room;
}

float TSlider::MaxStatus() const { return std::max(0.0f, from - 1); }

void TSlider::ClampStatus()
{
    if (!(Status >= 0)) Status = 0; // NaN too
    if (Status > MaxStatus()) Status = MaxStatus();
}

int TSlider::setActualMovement(float v)
{
    // The from != view test keeps the division defined; a result past MaxStatus is pulled back by
    // ClampStatus.
    Status = from != view ? v * from / (from - view) : 0;
    ClampStatus();
    return 0;
}

float TSlider::getActualMovement() const { return from != 0 ? (from - view) * Status / from : 0; }

// ---- input ----------------------------------------------------------------------------

void TSlider::UpdateStepButton(int part, const TGadgetRect& r, bool view)
{
    const TGuiFrameInput& in = GuiInput();
    const bool inside = PointInRect(float(in.mouseX), float(in.mouseY), r.x, r.y, r.w, r.h);
    // At most one branch runs per frame, so a press registers only after a hover frame has set ov.
    const bool up = !in.mouseDown[0];
    const float sign = part == 0 ? -1.0f : 1.0f;
    int& ov = over[size_t(part)];
    int& cl = clicked[size_t(part)];
    if (up && inside && !ov && !cl) {
        ov = 1;
    } else if (in.mouseHit[0] && inside && ov && !cl && view) {
        cl = 1;
    } else if (up && cl && inside) {
        // Releasing inside a pressed button adds one click step on top of the speed steps taken
        // each frame it was held; part 0 steps backwards. The parameter view shadows the member,
        // hence this->view.
        Status += sign * (Vertical() ? 1.0f : this->view * 0.5f);
        cl = 0;
    } else if (in.mouseDown[0] && cl) {
        Status += sign * speed;
    } else if (up && cl) {
        cl = 0;
    } else if (up && !inside && ov) {
        ov = 0;
    }
    ClampStatus();
}

void TSlider::UpdateThumb(bool view)
{
    const TGuiFrameInput& in = GuiInput();
    const float mx = float(in.mouseX), my = float(in.mouseY);
    const TGadgetRect t = Thumb(), tr = Track();
    const bool inside = PointInRect(mx, my, t.x, t.y, t.w, t.h);
    const bool up = !in.mouseDown[0];
    const float along = Vertical() ? my - tr.y : mx - tr.x; // mouse from the track start
    int& ov = over[1];
    int& cl = clicked[1];
    if (up && inside && !ov && !cl) {
        ov = 1;
    } else if (in.mouseHit[0] && inside && ov && !cl && view) {
        cl = 1;
        // Along the axis the grab offset is measured from the thumb start, so dragging keeps the
        // thumb under the same point; across the axis it is from the slider origin.
        if (Vertical()) gy = my - t.y, gx = mx - AX();
        else gx = mx - t.x, gy = my - AY();
    } else if (in.mouseHit[0] && view && PointInRect(mx, my, tr.x, tr.y, tr.w, tr.h) && !ov && !cl) {
        // A press on the track that is not on the hovered thumb centres the thumb on the mouse.
        Status = StatusAt(along - ThumbLength() / 2);
    } else if (in.mouseDown[0] && cl) {
        Status = StatusAt(along - (Vertical() ? gy : gx));
    } else if (up && cl) {
        cl = 0;
    } else if (up && !inside && ov) {
        ov = 0;
    }
    ClampStatus();
}

int TSlider::Update()
{
    ClampStatus();
    if (!hidev && !disablev) {
        const TGuiFrameInput& in = GuiInput();
        // Without a viewable mouse point presses are ignored, but releases are still tracked.
        const bool view = Viewable(float(in.mouseX), float(in.mouseY)) != 0;
        UpdateStepButton(0, FirstButton(), view);
        UpdateThumb(view);
        UpdateStepButton(2, SecondButton(), view);
    }
    return UpdateOwn();
}

int TSlider::Draw()
{
    if (hidev) return 0;
    if (TSkin* skin = SkinToDraw()) skin->DrawSlider(*this);
    return DrawOwn();
}

// ---- drawing helpers --------------------------------------------------------------------

namespace {
// The 3 x 3 block at base as one 15 x 15 picture, made once per picture
// version: glyphs, grips and track tiles take one draw instead of nine.
TImagePtr BlockPicture(const TImagePtr& image, int base, int perRow)
{
    using TKey = std::tuple<uint64_t, uint64_t, int, int>;
    static std::map<TKey, TImagePtr> cache;
    const TKey key{image->Id(), image->Version(), base, perRow};
    // A change of image version makes a new key, so an edited picture is rebuilt.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TPixmapPtr pix = TPixmap::Create(15, 15, PF_RGBA8888);
    // A failed pixmap returns null without caching, so the next call tries again.
    if (!pix) return nullptr;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int frame = base + r * perRow + c;
            // Missing or out-of-range frames are skipped, and cells smaller than 5 x 5 copy only
            // their own pixels.
            if (frame < 0 || frame >= image->FrameCount() || !image->frames[size_t(frame)]) continue;
            const TPixmap& cell = *image->frames[size_t(frame)];
            for (int y = 0; y < 5 && y < cell.height; ++y)
                for (int x = 0; x < 5 && x < cell.width; ++x) pix->WritePixel(c * 5 + x, r * 5 + y, cell.ReadPixel(x, y));
        }
    TImagePtr block = LoadImage(*pix, image->flags);
    if (cache.size() >= 64) cache.clear(); // a few skins' worth; never grows without bound
    cache[key] = block;
    return block;
}

// A 3 x 3-cell glyph centred on the w x h rectangle at (x, y).
void DrawGlyph(const TImagePtr& image, float x, float y, float w, float h, int base, int perRow)
{
    // Offset 7 centres the 15 px picture: for w = h = 20 at x = 0 it lands at 3.
    DrawImage(BlockPicture(image, base, perRow), x + w / 2 - 7, y + h / 2 - 7, 0);
}
} // namespace

int TSlider::DrawSliderButton(const TImagePtr& image, float x, float y, float size, int kind, int active)
{
    if (!image) return 0;
    const int base = kind * 3 + active * 72;
    // base + 24 + 1 is the middle cell of the block at base with 24 cells a row; kind 1, active 1
    // gives base 75, centre 100 and glyph block 87.
    DrawCellFrame(image, x, y, size, size, base, base + 24 + 1, 24);
    DrawGlyph(image, x, y, size, size, base + 12, 24);
    return 0;
}

int TSlider::DrawSliderBG(const TImagePtr& image, float x, float y, float w, float h, int orientation, int active)
{
    if (!image) return 0;
    const int base = orientation * 36 + active * 72;
    int cx = int(x), cy = int(y), cw = int(w), ch = int(h);
    ClipToViewport(cx, cy, cw, ch);
    if (cw <= 0 || ch <= 0) return 0;
    int vx, vy, vw, vh;
    GetViewport(vx, vy, vw, vh);
    // Tiles start at the clipped corner and the viewport cuts the last row and column; the
    // previous viewport is restored before the frame is drawn on top.
    SetViewport(cx, cy, cw, ch);
    const TImagePtr tile = BlockPicture(image, base + 6, 12);
    for (int ty = cy; ty < cy + ch; ty += 15)
        for (int tx = cx; tx < cx + cw; tx += 15) DrawImage(tile, float(tx), float(ty), 0);
    SetViewport(vx, vy, vw, vh);
    // With 12 cells a row, the frame block at base + 9 has its middle at base + 9 + 12 + 1.
    DrawCellFrame(image, float(cx), float(cy), float(cw), float(ch), base + 9, base + 12 + 10, 12);
    return 0;
}

int TSlider::DrawSliderBar(const TImagePtr& image, float x, float y, float w, float h, int orientation, int active)
{
    if (!image) return 0;
    const int base = orientation * 36 + active * 72;
    DrawCellFrame(image, x, y, w, h, base, base + 12 + 1, 12);
    DrawGlyph(image, x, y, w, h, base + 3, 12);
    return 0;
}
