// How the skin draws each widget: which picture and cells for which state,
// how the cells are stretched, where the text goes.
//
// Text fields and text areas draw their caret in the second half of each
// blink period and shade their selection (and the area its error line).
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
#include "gui/PolledInput.h"
#include "gui/Slider.h"
#include "gui/TextArea.h"
#include "gui/TextField.h"
#include "gui/Window.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <array>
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

// ---- text widgets ------------------------------------------------------------------------

namespace {
// The caret picture: its three cells stacked at x over the band y .. y + h.
void DrawCaret(const TImagePtr& cursor, float x, float y, float h)
{
    SetColor(255, 255, 255);
    SetAlpha(1);
    DrawScaled(cursor, x, std::trunc(y + h / 2) - 0.5f, 1, 1, (h - 12) / 7);
    SetScale(1, 1);
    DrawImage(cursor, x, std::trunc(y + 3) - 0.5f, 0);
    DrawImage(cursor, x, std::trunc(y + h - 3) - 0.5f, 2);
}

// The caret blinks: shown in the second half of each period of 1000 / FPS ms.
bool CaretShown(int64_t& ms, float fps)
{
    const int64_t now = MilliSecs(), since = now - ms;
    const bool shown = fps > 0 && since >= int64_t(500 / fps);
    if (fps > 0 && since >= int64_t(1000 / fps)) ms = now;
    return shown;
}

// A shaded rectangle in colour c (multiplied with what is below).
void Shade(const TColorPtr& c, float x, float y, float w, float h)
{
    if (!c) return;
    SetColor(c->r, c->g, c->b);
    SetBlend(BLEND_SHADE);
    DrawRect(x, y, w, h);
    SetBlend(BLEND_ALPHA);
}

// The frame of a text field or area (w x h at its place) in the picture of its
// state (plain, over, clicked, disabled), then the text colour of its state
// (disabled, clicked, over, active, inactive).
void DrawTextBox(const TPMGadget& g, int over, int clicked, float w, float h, const std::array<TImagePtr, 4>& pics,
                 const std::array<TColorPtr, 5>& colors)
{
    SetAlpha(g.a);
    DrawCellFrame(StatePicture(g, over, clicked, pics[0], pics[1], pics[2], pics[3]), g.AX(), g.AY(), w, h,
                  9 * (g.act ? 1 : 0), 4, 3);
    UseColor(g.disablev ? colors[0] : clicked ? colors[1] : over ? colors[2] : g.act ? colors[3] : colors[4]);
}

// Clips the viewport to the rectangle; false when nothing of it is visible.
bool ClipTo(float x, float y, float w, float h)
{
    int cx = int(x), cy = int(y), cw = int(w), ch = int(h);
    ClipToViewport(cx, cy, cw, ch);
    if (cw <= 0 || ch <= 0) return false;
    SetViewport(cx, cy, cw, ch);
    return true;
}
} // namespace

int TSkin::DrawTextField(TTextField& f)
{
    f.Mask();
    TGraphicsStateSaver saver(CurrentGraphics());
    const float x = f.AX(), y = f.AY(), w = f.w, h = f.h;
    DrawTextBox(f, f.over, f.clicked, w, h,
                {TextFieldImg, TextFieldOverImg, TextFieldClickedImg, TextFieldDisableImg},
                {FontTextFieldDisable, FontTextFieldClicked, FontTextFieldOver, FontTextFieldAct, FontTextFieldDeact});
    SetImageFont(Font);
    if (!ClipTo(x + 2, y + 2, w - 4, h - 4)) return 0;
    DrawTextItem(f.content, x + 3 - f.Move, y, w - 8, h, -1, -1);
    int p1 = f.pos1, p2 = f.pos2;
    if (p1 == -1 && p2 >= 0) p1 = p2;
    if (p2 == p1) p2 = -1;
    if (p2 >= 0 && p2 < p1) std::swap(p1, p2);
    TTextLinePtr line = f.Line();
    if (p1 >= 0 && p2 == -1 && f.clicked && f.editable) {
        if (GuiInput().keyboard && CaretShown(f.ms, f.FPS))
            DrawCaret(TextCursorImg, std::trunc(line->GetRealPos(x + 4, y, w - 8, h, p1) - f.Move) + 0.5f, y, h);
    } else if (p1 >= 0 && p2 >= 0 && f.clicked) {
        const float x1 = line->GetRealPos(x + 4, y, w - 8, h, p1), x2 = line->GetRealPos(x + 4, y, w - 8, h, p2);
        Shade(TextMarked, x1 - f.Move - 1, y + 3, x2 - x1, h - 6);
    }
    return 0;
}

int TSkin::DrawTextArea(TTextArea& t)
{
    TGraphicsStateSaver saver(CurrentGraphics());
    TContentPtr content = t.Content();
    const float x = t.AX(), y = t.AY(), w = t.w, h = t.h;
    const float W = w - t.ShownSliderWidth(), H = h - t.ShownSliderHeight();
    DrawTextBox(t, t.over, t.clicked, W, H, {TextAreaImg, TextAreaOverImg, TextAreaClickedImg, TextAreaDisableImg},
                {FontTextAreaDisable, FontTextAreaClicked, FontTextAreaOver, FontTextAreaAct, FontTextAreaDeact});
    SetImageFont(t.DefaultText.font ? t.DefaultText.font : Font);
    if (!ClipTo(x + 2, y + 2, W - 4, H - 4)) return 0;
    DrawTextItem(t.content, x + 3 - t.MoveX, y + 3 - t.MoveY, w - 8, h, y, H);

    const int rows = content->LineCount();
    auto at = [&](int column, int row) {
        return content->GetRealPos(x + 4 - t.MoveX, y - t.MoveY, w - 8, -1, column, row).value_or(TTextPoint{x, y});
    };
    auto L = [&](int row) { return content->LineList[size_t(std::clamp(row, 0, rows - 1))]->h; };
    if (t.errorLine >= 0 && t.errorLine < rows) {
        const TTextPoint p = at(0, t.errorLine);
        SetColor(255, 255, 210);
        SetBlend(BLEND_SHADE);
        DrawRect(p.x, p.y, W, L(t.errorLine) + 6);
        SetBlend(BLEND_ALPHA);
    }
    const bool focused = t.clicked || (t.sl0 && !t.sl0->hidev && (t.sl0->clicked[0] || t.sl0->clicked[1] || t.sl0->clicked[2])) ||
                         (t.sl1 && !t.sl1->hidev && (t.sl1->clicked[0] || t.sl1->clicked[1] || t.sl1->clicked[2]));
    TTextPos a = t.pos1, b = t.pos2;
    const bool valid1 = a.column >= 0 && a.row >= 0, valid2 = b.column >= 0 && b.row >= 0;
    if (valid1 && valid2 && a != b && focused) {
        a = content->ClampPos(a);
        b = content->ClampPos(b);
        if (b.row < a.row || (b.row == a.row && b.column < a.column)) std::swap(a, b);
        // One band a selected row, only for the rows in view; row tops are
        // summed once on the way down.
        const float left = x + 4 - t.MoveX, bandW = w - 8;
        float top = y - t.MoveY;
        for (int row = 0; row <= b.row && top <= y + H; ++row) {
            const TTextLine& line = *content->LineList[size_t(row)];
            if (row >= a.row && top + line.h >= y) {
                const int from = row == a.row ? a.column : 0, to = row == b.row ? b.column : line.Volume;
                const float lx = content->ColumnX(left, bandW, from, row);
                const float rx = content->ColumnX(left, bandW, to, row);
                const float extra = row > a.row && row < b.row ? 1 : 0;
                Shade(TextMarked, lx - 1, top + 3, rx - lx + extra, line.h);
            }
            top += line.h;
        }
    } else if (valid1 && focused && t.editable && GuiInput().keyboard && CaretShown(t.ms, t.FPS)) {
        const TTextPoint p = at(a.column, a.row);
        DrawCaret(TextCursorImg, std::trunc(p.x) + 0.5f, p.y, L(a.row) + 6);
    }
    return 0;
}
