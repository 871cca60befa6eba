// How one device type, placed device, net and diode draw themselves. The
// board decides the order, the culling and the colours (BoardDrawing.cpp).
#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/Diode.h"
#include "circuit/DrawMath.h"
#include "circuit/Draft.h"
#include "circuit/Vector.h"
#include "circuit/WireComplex.h"

#include "gui/FastText.h"
#include "gui/Pics.h"
#include "platform/Graphics.h"
#include "platform/TextHelpers.h"

#include <algorithm>

namespace {
// Texts drawn through the text cache survive this many collection passes
// without a draw.
constexpr int kTextTtl = 2;

// Light text on dark bodies: 255 where the type's channel is below 127.
void SetContrastColor(const TDraft& t)
{
    // A type coloured (200, 50, 127) gets text (0, 255, 0), because 127 is not below the
    // threshold.
    SetColor(t.colR < 127 ? 255 : 0, t.colG < 127 ? 255 : 0, t.colB < 127 ? 255 : 0);
}

// What of a device's title or pin caption is laid out: no glyph is narrower
// than a pixel, so no more characters than the body is pixels wide (tiles
// times tileW, both before zoom) can show across it; the rest of a longer
// text is not measured or drawn at all.
std::string fittingText(const std::string& text, int widthTiles, float tileW)
{
    // Both factors are floored at 1, so a zero-width body still admits one character; 3 tiles of
    // 16 pixels give a limit of 48 for Utf8Prefix.
    const float pixels = float(std::max(widthTiles, 1)) * std::max(tileW, 1.0f);
    return std::string(Utf8Prefix(text, size_t(pixels)));
}
} // namespace

// ---- device types -------------------------------------------------------------------

void TDraft::DrawS(int skin, float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    // A non-zero skin picks DrawSkin, which in TDraft itself falls back to Draw.
    if (skin)
        DrawSkin(x, y, zoomX, zoomY, tileW, tileH, device);
    else
        Draw(x, y, zoomX, zoomY, tileW, tileH, device);
}

void TDraft::DrawGhostS(int skin, float x, float y, float zoomX, float zoomY, float tileW, float tileH)
{
    // Same choice for the ghost, whose TDraft versions end in Draw with no device.
    if (skin)
        DrawGhostSkin(x, y, zoomX, zoomY, tileW, tileH);
    else
        DrawGhost(x, y, zoomX, zoomY, tileW, tileH);
}

void TDraft::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    const int w = getWidth(device), h = getHeight(device);
    // The body spans from -(w/2) to w - w/2 tiles around the device's tile: w = 3 gives -1 to 2,
    // and w = 4 gives -2 to 2.
    _drawArea(float(-(w / 2)), float(-(h / 2)), float(w), float(h), x, y, zoomX, zoomY, tileW, tileH);
    // Pins and captions are drawn after the body and the title last, so text lies on top.
    drawConnections(x, y, zoomX, zoomY, tileW, tileH, device);
    _drawTitle(x, y, zoomX, zoomY, tileW, tileH, device);
}

void TDraft::DrawSkin(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    Draw(x, y, zoomX, zoomY, tileW, tileH, device);
}

void TDraft::DrawGhost(float x, float y, float zoomX, float zoomY, float tileW, float tileH)
{
    // With no device, sizes and pin positions come from the type alone, and drawConnections shows
    // the type's built-in inversion flags.
    Draw(x, y, zoomX, zoomY, tileW, tileH, nullptr);
}

void TDraft::DrawGhostSkin(float x, float y, float zoomX, float zoomY, float tileW, float tileH)
{
    DrawGhost(x, y, zoomX, zoomY, tileW, tileH);
}

void TDraft::_drawArea(float left, float top, float w, float h, float x, float y, float zoomX, float zoomY,
                       float tileW, float tileH)
{
    SetTransform(0, zoomX, zoomY);
    // The state is saved after the transform is set, so leaving the function keeps that transform
    // and drops the tint below.
    TGraphicsStateSaver keep(CurrentGraphics());
    int r0, g0, b0;
    GetColor(r0, g0, b0);
    // Tints the type's colour by the current colour: with colR 200 and r0 128, the body gets
    // 200*128/255 = 100, and white leaves the type colour as it is.
    SetColor(colR * r0 / 255, colG * g0 / 255, colB * b0 / 255);
    // Sizes are whole pixels before zoom; the transform scales them. Nothing is drawn when
    // PicsDevice is null.
    if (PicsDevice)
        PicsDevice->Draw(x + left * tileW * zoomX, y + top * tileH * zoomY, float(DrawTrunc(double(w) * tileW)),
                         float(DrawTrunc(double(h) * tileH)));
}

void TDraft::DrawWireConnection(float x, float y, float zoomX, float zoomY)
{
    SetTransform(0, zoomX, zoomY);
    // The dot's position is truncated to whole pixels.
    TPics::DrawImage(PicsMark, float(DrawTrunc(x)), float(DrawTrunc(y)), 0);
}

void TDraft::drawConnections(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    SetTransform(0, zoomX, zoomY);
    SetColor(0, 0, 0);
    // For a placed device both lists stay empty, so flag returns 0 and no bubble is drawn here;
    // TDevice::drawInvertedInputs/Outputs draw those from the device's own flags.
    const bool placed = device && !device->notValid;
    std::vector<int> invIn, invOut;
    if (!placed) {
        // A preview shows the inversions the placed device will get: its own
        // flags (a picked device's), or without a device the type's built-in ones.
        invIn = device ? std::vector<int>(device->invertedInputs.begin(), device->invertedInputs.end())
                       : getInvertedInputsArr();
        invOut = device ? std::vector<int>(device->invertedOutputs.begin(), device->invertedOutputs.end())
                        : getInvertedOutputsArr();
    }
    // An index past the end of a list counts as not inverted.
    auto flag = [](const std::vector<int>& v, int i) { return size_t(i) < v.size() && v[size_t(i)] != 0 ? 1 : 0; };
    const int nIn = countInputs(), nOut = countOutputs();
    for (int i = 0; i < nIn; ++i)
        _drawConnection(getInputCap(i), getInputXPos(i, device), getInputYPos(i, device), x, y, zoomX, zoomY, tileW,
                        tileH, device, flag(invIn, i), 1);
    for (int i = 0; i < nOut; ++i)
        _drawConnection(getOutputCap(i), getOutputXPos(i, device), getOutputYPos(i, device), x, y, zoomX, zoomY,
                        tileW, tileH, device, flag(invOut, i), 1);
}

void TDraft::_drawConnection(const std::string& fullCaption, int dx, int dy, float x, float y, float zoomX, float zoomY,
                             float tileW, float tileH, TDevice* device, int inverted, int drawPin)
{
    const int w = getWidth(device), h = getHeight(device);
    // Which body edge the pin lies on decides its symbol and where its
    // caption goes: cell, text anchor (fractions of the text size), offset.
    int cell = 0;
    float anchorX = 0, anchorY = 0, offX = 0, offY = 0;
    // The edges are tested in this order, so a corner pin on the right and bottom edges takes the
    // right-edge cell. A pin on no edge keeps cell 0, anchor 0 and no offset. For w = 3 the right
    // edge is dx 2 and the left edge is -1.
    if (dx == w / 2 + w % 2)
        cell = 0, anchorX = 1, anchorY = 0.5f, offX = -5;
    else if (dx == -(w / 2))
        cell = 2, anchorX = 0, anchorY = 0.5f, offX = 5;
    else if (dy == h / 2 + h % 2)
        cell = 1, anchorX = 0.5f, anchorY = 1, offY = -5;
    else if (dy == -(h / 2))
        cell = 3, anchorX = 0.5f, anchorY = 0, offY = 5;

    SetTransform(0, zoomX, zoomY);
    const float px = x + float(dx) * tileW * zoomX, py = y + float(dy) * tileH * zoomY;
    if (drawPin) TPics::DrawImage(PicsConnections, px, py, cell);
    if (!fullCaption.empty()) {
        SetImageFont(PicsFont16);
        // The saver confines the contrast colour to the caption, so the bubble drawn afterwards
        // uses the caller's colour (black from drawConnections).
        TGraphicsStateSaver keep(CurrentGraphics());
        SetContrastColor(*this);
        const std::string caption = fittingText(fullCaption, w, tileW);
        const float tw = float(TextWidth(caption)), th = float(TextHeight(caption));
        // For a right-edge pin (anchorX 1, offX -5), the text ends 5 zoomed pixels left of the
        // pin: tx = px - 5*zoomX - tw*zoomX.
        const int tx = DrawTrunc(offX * zoomX + px - anchorX * tw * zoomX);
        const int ty = DrawTrunc(offY * zoomY + py - anchorY * th * zoomY);
        TFastText::drawStaticText(caption, float(tx), float(ty), kTextTtl);
    }
    // Cell 4 is the inversion bubble, drawn last so it covers the pin symbol and the caption.
    if (inverted) TPics::DrawImage(PicsConnections, px, py, 4);
}

void TDraft::_drawTitle(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    const int w = getWidth(device), h = getHeight(device);
    // Unlike the captions, the title sets font and colour without a saver, so both stay set after
    // it returns.
    SetImageFont(PicsFont24);
    SetContrastColor(*this);
    SetTransform(0, zoomX, zoomY);
    const std::string name = fittingText(GetName(), w, tileW);
    if (name.empty()) return;
    const float tw = float(TextWidth(name)), th = float(TextHeight(name));
    // An odd width or height moves the centre half a tile: with w = 3 the body spans -1 to 2, so
    // its middle is at 0.5.
    const int tx = DrawTrunc(x - 0.5f * tw * zoomX + float(w % 2) * 0.5f * tileW * zoomX);
    const int ty = DrawTrunc(y - 0.5f * th * zoomY + float(h % 2) * 0.5f * tileH * zoomY);
    TFastText::drawStaticText(name, float(tx), float(ty), kTextTtl);
}

// ---- placed devices -----------------------------------------------------------------

void TDevice::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, int skin)
{
    // Turns the device's tile into the screen position that the type draws around.
    if (TDraft* type = draft.get())
        type->DrawS(skin, x + float(xPos) * tileW * zoomX, y + float(yPos) * tileH * zoomY, zoomX, zoomY, tileW,
                    tileH, this);
    // hover is cleared on every draw, including when there is no type.
    hover = 0;
}

void TDevice::drawWireConnections(float x, float y, float zoomX, float zoomY, float tileW, float tileH, int,
                                  int mark, int r, int g, int b)
{
    TDraft* type = draft.get();
    if (!type) return;
    // Connected pins get a dot in (r, g, b) or black. The mark dot is drawn whether or not the pin
    // has a net.
    auto pin = [&](TWireComplex* net, int px, int py, int markColor) {
        const float sx = x + float(xPos + px) * tileW * zoomX, sy = y + float(yPos + py) * tileH * zoomY;
        if (net) {
            if (net->GetState != 0)
                SetColor(r, g, b);
            else
                SetColor(0, 0, 0);
            type->DrawWireConnection(sx, sy, zoomX, zoomY);
        }
        if (mark) {
            TBoardEngine::SetOwnColor(markColor);
            SetAlpha(0.75f);
            type->DrawWireConnection(sx, sy, zoomX, zoomY);
            SetAlpha(1.0f);
        }
    };
    // Const views give plain elements instead of TPinRef.
    const auto& ins = std::as_const(inputs);
    const auto& outs = std::as_const(outputs);
    const int nIn = type->countInputs(), nOut = type->countOutputs();
    for (int i = 0; i < nIn; ++i)
        pin(size_t(i) < ins.size() ? ins[size_t(i)] : nullptr, type->getInputXPos(i, this), type->getInputYPos(i, this),
            TBoardEngine::colorYellow);
    for (int i = 0; i < nOut; ++i)
        pin(size_t(i) < outs.size() ? outs[size_t(i)] : nullptr, type->getOutputXPos(i, this),
            type->getOutputYPos(i, this), TBoardEngine::colorBlue);
}

void TDevice::drawInvertedInputs(float x, float y, float zoomX, float zoomY, float tileW, float tileH)
{
    TDraft* type = draft.get();
    if (!type) return;
    SetTransform(0, zoomX, zoomY);
    const auto& inv = std::as_const(invertedInputs);
    // Flags beyond the type's input count are ignored, and inputs without a flag get no bubble.
    const int n = std::min(type->countInputs(), int(inv.size()));
    for (int i = 0; i < n; ++i)
        if (inv[size_t(i)])
            TPics::DrawImage(PicsConnections, x + float(xPos + type->getInputXPos(i, this)) * tileW * zoomX,
                             y + float(yPos + type->getInputYPos(i, this)) * tileH * zoomY, 4);
}

void TDevice::drawInvertedOutputs(float x, float y, float zoomX, float zoomY, float tileW, float tileH)
{
    TDraft* type = draft.get();
    if (!type) return;
    SetTransform(0, zoomX, zoomY);
    const auto& inv = std::as_const(invertedOutputs);
    const int n = std::min(type->countOutputs(), int(inv.size()));
    for (int i = 0; i < n; ++i)
        if (inv[size_t(i)])
            TPics::DrawImage(PicsConnections, x + float(xPos + type->getOutputXPos(i, this)) * tileW * zoomX,
                             y + float(yPos + type->getOutputYPos(i, this)) * tileH * zoomY, 4);
}

// ---- nets ----------------------------------------------------------------------------

void TWireComplex::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, int colourSet, int r,
                        int g, int b)
{
    // Knots are recomputed only when flagged and only here at draw time, and the flag is cleared
    // first.
    if (updateKnots) {
        updateKnots = 0;
        recalcKnots();
    }
    int r0, g0, b0;
    GetColor(r0, g0, b0);
    // A net at non-zero is drawn in (r, g, b) at twice the thickness (thick 2) of a net at 0
    // (thick 1).
    const int on = GetState != 0 ? 1 : 0;
    // With colourSet non-zero, the caller's current colour is used instead.
    if (!colourSet) {
        if (on)
            SetColor(r, g, b);
        else
            SetColor(0, 0, 0);
    }
    const float thick = float(on + 1);
    const float ux = tileW * zoomX, uy = tileH * zoomY;
    for (const TLine& l : drawLineList)
        DrawWire(x + float(l.sx) * ux, y + float(l.sy) * uy, x + float(l.ex) * ux, y + float(l.ey) * uy,
                 zoomX * thick, zoomY * thick);
    SetTransform(0, zoomX, zoomY);
    // Only knots whose Count is at least 3 get a dot.
    for (const TKnot& k : knotList)
        if (k.Count >= 3)
            TPics::DrawImage(PicsMark, float(DrawTrunc(x + zoomX * tileW * float(k.xPos))),
                             float(DrawTrunc(y + zoomY * tileH * float(k.yPos))), 0);
    // Restores the colour the caller had before the net was drawn.
    SetColor(r0, g0, b0);
}

void TWireComplex::DrawWire(float x1, float y1, float x2, float y2, float sx, float sy)
{
    SetScale(sx, sy);
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double length = _Get2DLength(dx, dy);
    // Returns when the wire has zero length or the length is not a number; the scale set above
    // stays in place.
    if (!(length > 0)) return;
    const float angle = float(_Get2DAngle(dx, dy));
    // Loading the image first means ImageWidth gives its real width.
    TPics::forceImageLoad(PicsWire);
    const float W = float(ImageWidth(PicsWire));
    SetRotation(angle);
    SetScale(sx, sy);
    TPics::DrawImage(PicsWire, x1, y1, 0);
    if (W > 0) {
        // The middle cell is stretched to cover the length minus one scaled cap width, centred on
        // the midpoint: length 100, sx 1 and W 8 give a scale of (100 - 8)/8 = 11.5.
        SetScale(float((length - double(sx) * W) / W), sy);
        TPics::DrawImage(PicsWire, float((double(x1) + x2) / 2), float((double(y1) + y2) / 2), 1);
    }
    SetScale(sx, sy);
    SetRotation(angle);
    // The end cap (cell 2) goes at the far end, under the same angle as the start cap (cell 0).
    TPics::DrawImage(PicsWire, x2, y2, 2);
}

// ---- diodes --------------------------------------------------------------------------

void TDiode::Draw(float x0, float y0, float zoomX, float zoomY, float tileW, float tileH, int colourSet, int r, int g,
                  int b)
{
    // align counts quarter turns, so align 1 rotates the diode image 90 degrees.
    SetTransform(float(align) * 90.0f, zoomX, zoomY);
    if (!colourSet) {
        // With no fromWire the diode is drawn black.
        if (fromWire && fromWire->GetState != 0)
            SetColor(r, g, b);
        else
            SetColor(0, 0, 0);
    }
    // The position is truncated to whole pixels.
    TPics::DrawImage(PicsDiode, float(DrawTrunc(x0 + float(x) * zoomX * tileW)),
                     float(DrawTrunc(y0 + float(y) * zoomY * tileH)), 0);
}
