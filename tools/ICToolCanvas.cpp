// The IC tool's preview canvas: scrolling, the hit test of the pin places and
// the body, the pop-up menu on a click, and the drawing of the preview into
// the tool's own back buffer.
#include "tools/ICTool.h"

#include "circuit/Device.h"
#include "gui/Pics.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/qt/Gui.h"
#include "platform/qt/RasterGraphics.h"
#include "tools/ICGeneration.h"

#include <cmath>

// Maps a grid point, counted in body units from the body's top-left corner, to a pin place. Only
// edge points strictly between the corners count, so corners and inner points give null. The place
// index is the offset from the corner minus one. Each edge passes a different one of the four
// leading flags. Example: W=4, H=3, point (0,2) lies on the left edge and asks for place 1.
TConPlace* TICTool::placeAt(int tx, int ty)
{
    const int W = getWidth(), H = getHeight();
    if (tx == 0 && ty > 0 && ty < H) return getConPlace(1, 0, 0, 0, ty - 1);
    if (tx == W && ty > 0 && ty < H) return getConPlace(0, 1, 0, 0, ty - 1);
    if (ty == 0 && tx > 0 && tx < W) return getConPlace(0, 0, 1, 0, tx - 1);
    if (ty == H && tx > 0 && tx < W) return getConPlace(0, 0, 0, 1, tx - 1);
    return nullptr;
}

// Runs once per frame and returns 0. It finds presses, sets up scrolling, hit-tests the mouse
// against the places and the body, and picks the hint, tooltip and pointer. It then opens the
// pop-up or the caption edit on a left press, pans on a middle drag, and copies the colour to the
// draft.
int TICTool::Update()
{
    const int W = getWidth(), H = getHeight();
    const int cw = canvas ? canvas->ClientWidth() : 0, ch = canvas ? canvas->ClientHeight() : 0;
    // One grid unit is 20 pixels times the canvas scale. The content adds one unit of margin on
    // each side, so W=4 at scale 1 is 6 units, or 120 pixels.
    const float unitX = 20.0f * canScaleX, unitY = 20.0f * canScaleY;
    const float contentW = float(W + 2) * unitX, contentH = float(H + 2) * unitY;
    // A press counts only in the frame the button goes down: it is down now and was not down last
    // frame. canAMD then keeps this frame's state for that test next frame.
    for (size_t i = 0; i < 3; ++i) canMH[i] = canMD[i] && !canAMD[i];
    canAMD = canMD;

    // If the content is wider than the canvas, the slider runs over the content width and the
    // offset is unit minus the slider value, so value 0 shows the left margin. Otherwise the body
    // is centred: cw=200 with an 80-pixel body gives an offset of 60.
    auto axis = [](const TGadgetPtr& slider, int visible, float content, float unit, float body, float& move) {
        if (slider && float(visible) < content) {
            slider->Enable();
            slider->SetSliderRange(visible, int(content));
            move = unit - float(slider->SliderValue());
        } else {
            if (slider) slider->Disable();
            move = (float(visible) - body) * 0.5f;
        }
    };
    axis(sliderX, cw, contentW, unitX, float(W) * unitX, canMoveX);
    axis(sliderY, ch, contentH, unitY, float(H) * unitY, canMoveY);

    // Rounds the mouse to the nearest grid point. With canMX=85, canMoveX=60 and unit 20,
    // (85-60)/20=1.25, plus 0.5 gives 1.75, which floors to 1.
    const int tx = int(std::floor((float(canMX) - canMoveX) / unitX + 0.5f));
    const int ty = int(std::floor((float(canMY) - canMoveY) / unitY + 0.5f));
    TBoardEnginePtr b = board();
    currentHint.clear();
    pointer = POINTER_DEFAULT;
    TConPlace* place = placeAt(tx, ty);
    // While the middle button is held, hovering does nothing and the view pans instead.
    const bool middle = canMD[2] != 0;
    if (place && canMouseIn && !middle) {
        const bool bound = place->boundOn(b.get()) != nullptr;
        markX = tx;
        markY = ty;
        // Redraw draws the hover mark green for a place already bound to a net and red for a free
        // one.
        markCol = bound ? 1 : 0;
        defX = tx;
        defY = ty;
        pointer = POINTER_HAND;
        currentHint = _getHintText(bound ? "{{ic_edithint}}" : "{{ic_definehint}}");
        tooltip = !bound ? "{{ic_nocon}}" : place->conTypeOutput ? "{{ic_output}}" : "{{ic_input}}";
        // The held, previous and press states are all wiped, so the press that opens the pop-up is
        // not seen again in later frames.
        if (canMH[0]) {
            pointer = POINTER_DEFAULT;
            if (canvas) canvas->SetPointer(POINTER_DEFAULT);
            canMD.fill(0);
            canAMD.fill(0);
            canMH.fill(0);
            showPopup(place);
        }
    } else if (canMouseIn && !middle && tx >= 1 && ty >= 1 && tx <= W - 1 && ty <= H - 1) {
        tooltip = "{{ic_caption}}";
        pointer = POINTER_IBEAM;
        currentHint = _getHintText("{{ic_editcaption}}");
        if (canMH[0]) editText(&icCaption);
    } else {
        currentHint = _getHintText("{{ic_noaction}}");
        // A left press away from the body and its places ends any text edit.
        if (canMH[0]) endEditText();
    }
    if (middle) {
        // The slider value is set so the content follows the mouse. With unit 20, move -40 and
        // delta +10, the value becomes 50 and the offset becomes -30: the content moves 10 pixels
        // right.
        auto drag = [](const TGadgetPtr& slider, float unit, float move, int delta) {
            if (slider && slider->Enabled()) slider->SetSliderValue(int(unit - move - float(delta)));
        };
        drag(sliderX, unitX, canMoveX, canMX - canAMX);
        drag(sliderY, unitY, canMoveY, canMY - canAMY);
        // The offset is read back from the slider, so any clamping the slider applies also limits
        // the pan.
        if (sliderX && sliderX->Enabled()) canMoveX = unitX - float(sliderX->SliderValue());
        if (sliderY && sliderY->Enabled()) canMoveY = unitY - float(sliderY->SliderValue());
        pointer = POINTER_SIZEALL;
    }
    // Keeps this frame's mouse position for the next frame's drag delta.
    canAMX = canMX;
    canAMY = canMY;
    myDraft->colR = colR;
    myDraft->colG = colG;
    myDraft->colB = colB;
    if (canvas) {
        if (canMouseIn) canvas->SetPointer(pointer);
        const std::string tip = LocalizeString(tooltip);
        // The tooltip is set only when its localised text changes, not every frame.
        if (tip != lastTooltip) {
            canvas->SetTooltip(tip);
            lastTooltip = tip;
        }
    }
    return 0;
}

// Draws the preview into the tool's own raster buffer and then copies it to the canvas. The buffer
// is made again whenever the canvas size changes. The global graphics target is switched to the
// buffer and put back at the end.
int TICTool::Redraw()
{
    TBoardEnginePtr b = board();
    if (!canvas || !b) return 0;
    // Both sizes are at least 1, so the buffer is never made with a zero size.
    const int cw = std::max(canvas->ClientWidth(), 1), ch = std::max(canvas->ClientHeight(), 1);
    if (!graphics_ || graphics_->Width() != cw || graphics_->Height() != ch)
        graphics_ = std::make_unique<TRasterGraphics>(cw, ch);
    TGraphics* previous = &CurrentGraphics();
    TRasterGraphics& g = *graphics_;
    SetGraphics(&g);
    g.ResetState();
    const float sx = canScaleX, sy = canScaleY;
    const float unitX = 20.0f * sx, unitY = 20.0f * sy;
    const int W = getWidth(), H = getHeight();

    // The board's background colour and grid dots; the preview keeps the
    // board's pre-rendered tiles (made for the board's zoom) alone.
    g.SetClsColor(b->backgroundR, b->backgroundG, b->backgroundB);
    g.Cls();
    if (b->bGridOn) {
        g.SetColor(0, 0, 0);
        g.SetAlpha(0.5f);
        // The first dot's offset is the view offset modulo one unit, so dots fall on grid points.
        // A negative remainder is moved up one unit: canMoveX=-30 with unit 20 gives -10, which
        // becomes 10.
        const float x0 = std::fmod(canMoveX, unitX), y0 = std::fmod(canMoveY, unitY);
        for (float y = y0 < 0 ? y0 + unitY : y0; y < float(ch); y += unitY)
            for (float x = x0 < 0 ? x0 + unitX : x0; x < float(cw); x += unitX) g.DrawRect(std::floor(x), std::floor(y), 1, 1);
        g.ResetState();
    }

    // The body with its pins.
    const int skin = b->viewSkin;
    // The device sits at grid point (W/2, H/2). Pin positions below are shifted by the same
    // amounts so they line up with it.
    myDevice->xPos = W / 2;
    myDevice->yPos = H / 2;
    g.SetColor(255, 255, 255);
    myDevice->Draw(canMoveX, canMoveY, sx, sy, 20, 20, skin);
    g.ResetState();

    // The caption being typed, with a blinking cursor.
    if (currentEditText) {
        // The sine argument grows 0.4 degrees per millisecond, so the alpha swings from 0 to 1 and
        // back every 900 ms.
        const float blink = 0.5f + 0.5f * float(std::sin(0.4 * double(MilliSecs()) * 3.14159265358979 / 180.0));
        g.SetAlpha(blink);
        g.SetColor(0, 0, 0);
        if (currentEditText == &icCaption) {
            // The cursor right after the title as the body centres it.
            const float centreX = canMoveX + float(W) * unitX * 0.5f, centreY = canMoveY + float(H) * unitY * 0.5f;
            // The title is measured with " _" appended and centred that way. The cursor then goes
            // at the width of the title plus a space, right after it.
            const float left = centreX - float(g.TextWidth(icCaption.cap + " _")) * 0.5f;
            g.DrawText("_", left + float(g.TextWidth(icCaption.cap + " ")), centreY - float(g.TextHeight("_")) * 0.5f);
        } else {
            // Looks for the pin place being edited and draws its caption, with the cursor, 4
            // pixels right of the pin's end.
            for (int s = 0; s < 4; ++s) {
                for (int i = 0; i < placesPerSide; ++i) {
                    TConPlace& p = side(s)[size_t(i)];
                    if (&p != currentEditText) continue;
                    int x = 0, y = 0;
                    ICPinPosition(W, H, s, i, 1, x, y);
                    const float px = canMoveX + float(x + W / 2) * unitX, py = canMoveY + float(y + H / 2) * unitY;
                    g.DrawText(p.cap + "_", px + 4, py - float(g.TextHeight("_")) * 0.5f);
                }
            }
        }
        g.ResetState();
    }

    // The hover mark, and the place waiting for a net.
    if (markCol >= 0) {
        TBoardEngine::SetOwnColor(markCol ? TBoardEngine::colorGreen : TBoardEngine::colorRed);
        g.SetScale(sx, sy);
        TPics::DrawImage(PicsMark, canMoveX + float(markX) * unitX, canMoveY + float(markY) * unitY);
        g.ResetState();
        // The mark is reset after drawing, so it shows only in frames where Update has just set it
        // again.
        markCol = -1;
    }
    // A place waiting for a net blinks: it shows in the second half of each second, blue for an
    // output and yellow for an input.
    if (b->currentMode == TBoardEngine::modeIC && MilliSecs() % 1000 > 500) {
        TBoardEngine::SetOwnColor(b->modeIC_typeOutput ? TBoardEngine::colorBlue : TBoardEngine::colorYellow);
        g.SetScale(sx, sy);
        TPics::DrawImage(PicsMark, canMoveX + float(conX) * unitX, canMoveY + float(conY) * unitY);
        g.ResetState();
    }

    // Hints in the bottom-left corner.
    if (!currentHint.empty()) {
        const int lineH = g.TextHeight("Ag") + 2;
        // Lines stack upward from the bottom. With n lines, the first line's top is n line heights
        // plus 4 pixels above the bottom.
        float y = float(ch) - float(lineH) * float(currentHint.size()) - 4;
        for (const auto& line : currentHint) {
            const int w = g.TextWidth(line);
            g.SetColor(0, 0, 0);
            g.SetAlpha(0.6f);
            g.DrawRect(2, y - 1, float(w + 6), float(lineH));
            g.SetAlpha(1);
            g.SetColor(255, 255, 255);
            g.DrawText(line, 5, y);
            y += float(lineH);
        }
        g.ResetState();
    }
    // Hints last for one redraw, and Update fills them again each frame.
    currentHint.clear();

    // If grabbing the buffer fails, nothing is shown this frame, but the previous graphics target
    // is still put back.
    if (TPixmapPtr shot = g.GrabPixmap(0, 0, cw, ch)) canvas->Flip(shot->pixels.data(), shot->width, shot->height, shot->Pitch());
    SetGraphics(previous);
    return 0;
}
