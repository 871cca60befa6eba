// How the skin draws each widget: which picture and cells for which state,
// how the cells are stretched, where the text goes.
//
// Widget pictures: window pictures are 3 x 2 cells of 20 x 20 (left, middle,
// right; the inactive row, then the active row), so a window's first cell is
// 3 x act. Button, group, text-area and list-box pictures are 3 x 6 cells of
// 5 x 5, two nine-slices (inactive, active), so the base cell is 9 x act; the
// centre of buttons, text areas and list boxes is always cell 4, a group's
// is base + 4. Texts take the state's colour from the skin; each operation
// restores the drawing state it found.
#include "gui/Skin.h"

#include "gui/Button.h"
#include "gui/GadgetGroup.h"
#include "gui/Label.h"
#include "gui/ListBox.h"
#include "gui/Slider.h"
#include "gui/Window.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>

namespace {
// Sets the colour (and its alpha) when the skin has one.
void UseColor(const TColorPtr& c)
{
    if (c) c->Set();
}

// Draws a frame at the scale given, nothing when the scale leaves no size.
void DrawScaled(const TImagePtr& image, float x, float y, int frame, float sx, float sy)
{
    if (!(sx > 0) || !(sy > 0)) return;
    SetScale(sx, sy);
    DrawImage(image, x, y, frame);
}

// The state pictures of buttons: disabled, then plain, clicked, over.
const TImagePtr& StatePicture(const TPMGadget& g, int over, int clicked, const TImagePtr& normal,
                              const TImagePtr& overImg, const TImagePtr& clickedImg, const TImagePtr& disabled)
{
    if (g.disablev) return disabled;
    if (!over && !clicked) return normal;
    return clicked ? clickedImg : overImg;
}
} // namespace

void DrawCellFrame(const TImagePtr& image, float x, float y, float w, float h, int base, int centre, int perRow,
                   bool centreFirst)
{
    if (!image) return;
    const float sx = (w - 10) / 5, sy = (h - 10) / 5;
    auto cell = [&](int r, int c) { return base + r * perRow + c; };
    auto drawCentre = [&] { DrawScaled(image, x + 5, y + 5, centre, sx, sy); };
    if (centreFirst) drawCentre();
    DrawScaled(image, x + 5, y, cell(0, 1), sx, 1);
    DrawScaled(image, x + 5, y + h - 5, cell(2, 1), sx, 1);
    DrawScaled(image, x, y + 5, cell(1, 0), 1, sy);
    DrawScaled(image, x + w - 5, y + 5, cell(1, 2), 1, sy);
    if (!centreFirst) drawCentre();
    SetScale(1, 1);
    DrawImage(image, x, y, cell(0, 0));
    DrawImage(image, x + w - 5, y, cell(0, 2));
    DrawImage(image, x, y + h - 5, cell(2, 0));
    DrawImage(image, x + w - 5, y + h - 5, cell(2, 2));
}

int TSkin::DrawWindow(TWindow& win)
{
    TGraphicsStateSaver saver(CurrentGraphics());
    SetTransform(0, 1, 1);
    SetColor(255, 255, 255);
    SetAlpha(win.a);
    const float x = win.AX(), y = win.AY(), w = win.w, h = win.h;
    const int f = 3 * (win.act ? 1 : 0);
    const float midX = (w - 40) / 20, midY = (h - 40) / 20;

    const TImagePtr& top = win.moveable && win.titlebar ? TopWindowMoveableTitlebarImg
                           : win.titlebar               ? TopWindowTitlebarImg
                           : win.moveable               ? TopWindowMoveableImg
                                                        : TopWindowImg;
    DrawImage(top, x, y, f);
    DrawImage(top, x + w - 20, y, f + 2);
    DrawScaled(top, x + 20, y, f + 1, midX, 1);

    DrawScaled(AreaWindowImg, x, y + 20, f, 1, midY);
    DrawScaled(AreaWindowImg, x + w - 20, y + 20, f + 2, 1, midY);
    DrawScaled(AreaWindowImg, x + 20, y + 20, f + 1, midX, midY);

    const TImagePtr& bottom = win.scaleable && win.statusbar ? BottomWindowScaleAbleStatusbarImg
                              : win.scaleable                ? BottomWindowScaleAbleImg
                              : win.statusbar                ? BottomWindowStatusbarImg
                                                             : BottomWindowImg;
    DrawScaled(bottom, x + 20, y + h - 20, f + 1, midX, 1);
    SetScale(1, 1);
    DrawImage(bottom, x, y + h - 20, f);
    DrawImage(bottom, x + w - 20, y + h - 20, f + 2);

    if (win.titlebar) {
        UseColor(win.act ? FontWindowAct : FontWindowDeact);
        SetImageFont(FontF);
        DrawTextItem(win.content, x + 4, y, w - 8, 20, -1, -1);
    }
    return 0;
}

int TSkin::DrawButton(TButton& b)
{
    TGraphicsStateSaver saver(CurrentGraphics());
    SetAlpha(b.a);
    const float x = b.AX(), y = b.AY();
    const TImagePtr& pic =
        StatePicture(b, b.over, b.clicked, ButtonImg, ButtonOverImg, ButtonClickedImg, ButtonDisableImg);
    DrawCellFrame(pic, x, y, b.w, b.h, 9 * (b.act ? 1 : 0), 4, 3);
    UseColor(b.disablev  ? FontButtonDisable
             : b.clicked ? FontButtonClicked
             : b.over    ? FontButtonOver
             : b.act     ? FontButtonAct
                         : FontButtonDeact);
    SetImageFont(Font);
    DrawTextItem(b.content, x, y + (b.clicked ? 1 : 0), b.w, b.h, y, b.h);
    return 0;
}

int TSkin::DrawGadgetGroup(TPMGadgetGroup& g)
{
    const TImagePtr* pic = nullptr;
    if (g.Style == 0) pic = g.disablev ? &GadgetGroup0DisableImg : &GadgetGroup0Img;
    else if (g.Style == 1) pic = g.disablev ? &GadgetGroup1DisableImg : &GadgetGroup1Img;
    if (!pic) return 0;
    TGraphicsStateSaver saver(CurrentGraphics());
    SetAlpha(g.a);
    const int base = 9 * (g.act ? 1 : 0);
    DrawCellFrame(*pic, g.AX(), g.AY(), g.w, g.h, base, base + 4, 3, true);
    return 0;
}

int TSkin::DrawLabel(TLabel& l)
{
    const float x = l.AX(), y = l.AY();
    int cx = int(x), cy = int(y), cw = int(l.w), ch = int(l.h);
    ClipToViewport(cx, cy, cw, ch);
    if (cw <= 0 || ch <= 0) return 0;
    TGraphicsStateSaver saver(CurrentGraphics());
    SetViewport(cx, cy, cw, ch);
    UseColor(FontLabel);
    SetImageFont(Font);
    DrawTextItem(l.content, x, y, l.w, l.h, float(cy), float(ch));
    return 0;
}

int TSkin::DrawSlider(TSlider& s)
{
    const float total = std::max(s.from, s.view);
    s.Status = std::clamp(s.Status, 0.0f, std::max(0.0f, total - 1));
    TGraphicsStateSaver saver(CurrentGraphics());
    SetAlpha(s.a);
    const int act = s.act ? 1 : 0;
    const TImagePtr& bar = s.clicked[1] ? SliderClickedImg
                           : s.over[1]  ? SliderOverImg
                           : s.disablev ? SliderDisableImg
                                        : SliderImg;
    const TImagePtr& track = s.disablev ? SliderDisableImg : SliderImg;
    auto button = [&](size_t i) -> const TImagePtr& {
        return s.clicked[i] ? SliderButtonsClickedImg
               : s.over[i]  ? SliderButtonsOverImg
               : s.disablev ? SliderButtonsDisableImg
                            : SliderButtonsImg;
    };
    const float x = s.AX(), y = s.AY(), w = s.w, h = s.h;
    const float share = total > 0 ? s.view / total : 1; // thumb length / track length
    const float pos = total > 1 ? (1 - share) * s.Status / (total - 1) : 0;
    if (!s.Vertical()) {
        const float T = w - 2 * h;
        TSlider::DrawSliderBG(track, std::trunc(x + h), std::trunc(y), std::trunc(T), std::trunc(h), 0, act);
        TSlider::DrawSliderBG(track, std::trunc(x), std::trunc(y), std::trunc(h), std::trunc(h), 0, act);
        TSlider::DrawSliderBG(track, std::trunc(x + w - h), std::trunc(y), std::trunc(h), std::trunc(h), 0, act);
        TSlider::DrawSliderBar(bar, x + h + pos * T, y, share * T, h, 0, act);
        TSlider::DrawSliderButton(button(0), x, y, h, 0, act);
        TSlider::DrawSliderButton(button(2), x + w - h, y, h, 1, act);
    } else {
        const float T = h - 2 * w;
        TSlider::DrawSliderBG(track, std::trunc(x), std::trunc(y + w), std::trunc(w), std::trunc(T), 1, act);
        TSlider::DrawSliderBG(track, std::trunc(x), std::trunc(y), std::trunc(w), std::trunc(w), 0, act);
        TSlider::DrawSliderBG(track, std::trunc(x), std::trunc(y + h - w), std::trunc(w), std::trunc(w), 0, act);
        TSlider::DrawSliderBar(bar, x, y + w + pos * T, w, share * T, 1, act);
        TSlider::DrawSliderButton(button(0), x, y, w, 2, act);
        TSlider::DrawSliderButton(button(2), x, y + h - w, w, 3, act);
    }
    return 0;
}

int TSkin::DrawListBox(TListBox& l)
{
    TGraphicsStateSaver saver(CurrentGraphics());
    const float sliderW = l.Slider ? l.Slider->w : 0;
    const float x = l.AX(), y = l.AY(), W = l.w - sliderW, h = l.h;
    SetAlpha(l.a);
    DrawCellFrame(l.disablev ? TextAreaDisableImg : TextAreaImg, x, y, W, h, 9 * (l.act ? 1 : 0), 4, 3);
    // The text colour of the list's state; stripes and selections return to it.
    const TColorPtr& text = l.disablev ? FontTextAreaDisable : l.act ? FontTextAreaAct : FontTextAreaDeact;
    UseColor(text);
    SetImageFont(Font);
    int cx = int(x + 2), cy = int(y + 2), cw = int(W - 4), ch = int(h - 4);
    ClipToViewport(cx, cy, cw, ch);
    const bool visible = cw > 0 && ch > 0;
    if (visible) SetViewport(cx, cy, cw, ch);
    float Y = 0;
    for (size_t i = 0; i < l.Itemlist.size(); ++i) {
        TItem& item = *l.Itemlist[i];
        const float top = y + TListBox::kInset - l.ymove + Y;
        float H = item.h;
        if (!item.Content.IsEmpty()) {
            // A text outside the clip only needs its height.
            const bool text = !item.Content.text.empty();
            const float textH = text ? float(TextHeight()) : 0;
            const bool shown = visible && top < cy + ch && top + (text ? textH : item.h) >= cy;
            if (shown || (visible && !text)) H = DrawTextItem(item.Content, x + 3, top, l.w - 8 - sliderW, 0, y, h);
            else if (text) H = textH;
            item.h = H;
        }
        auto shade = [&](int r, int g, int b) {
            if (!visible) return;
            SetColor(r, g, b);
            SetBlend(BLEND_SHADE);
            DrawRect(x + 3, top, W - 6, H);
            SetBlend(BLEND_ALPHA);
            UseColor(text);
        };
        if (l.marked && i % 2 == 1) shade(230, 240, 255);
        if (item.sel && TextMarked) shade(TextMarked->r, TextMarked->g, TextMarked->b);
        Y += H + 1;
    }
    l.SetLayout(h - 2 * TListBox::kInset, Y);
    return 0;
}
