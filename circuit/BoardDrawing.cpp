// Drawing a whole board: the order of the layers, culling, the pre-rendered
// grid tiles, marks and the view border. Single items draw themselves
// (DeviceDrawing.cpp, Caption.cpp).
#include "circuit/BoardEngine.h"
#include "circuit/DrawMath.h"

#include "gui/Pics.h"
#include "platform/Assert.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Size of one board tile in board units before zoom: at zoom 1 a tile spans 20 pixels. Every pass
// here uses it as tileWidth and tileHeight, and so do the grid step and the culling tests.
constexpr float kTile = 20.0f;

// Every thing of a list, as the draw passes walk them.
template <class L, class T>
void allOf(const L& list, std::vector<T*>& out)
{
    // The output vector is emptied first because the draw passes reuse the same member vectors
    // every frame. The raw pointers stay valid only while the list still holds its shared
    // pointers.
    out.clear();
    for (const auto& p : list) out.push_back(p.get());
}

// White, opaque, unscaled, unturned, alpha blending: what drawing pre-made
// pictures as they are needs.
void PlainState()
{
    SetTransform(0, 1, 1);
    SetColor(255, 255, 255);
    SetAlpha(1);
    SetBlend(BLEND_ALPHA);
}
} // namespace

// An unknown code leaves the current colour unchanged, so a mark with such a code takes the colour
// of the mark drawn before it.
void TBoardEngine::SetOwnColor(int code)
{
    switch (code) {
    case colorGreen: SetColor(0, 255, 0); break;
    case colorRed: SetColor(255, 0, 0); break;
    case colorYellow: SetColor(200, 200, 0); break;
    case colorBlack: SetColor(0, 0, 0); break;
    case colorBlue: SetColor(0, 0, 255); break;
    case colorWhite: SetColor(255, 255, 255); break;
    case colorGrey: SetColor(120, 120, 120); break;
    default: break;
    }
}

// Keeps at most one mark per tile: marking the same tile again only replaces its colour. The
// search is linear over all marks made since the last Draw.
void TBoardEngine::markPos(int x, int y, int colour)
{
    for (size_t i = 0; i < mark_x.size(); ++i)
        if (mark_x[i] == x && mark_y[i] == y) {
            mark_color[i] = colour;
            return;
        }
    mark_x.push_back(x);
    mark_y.push_back(y);
    mark_color.push_back(colour);
}

void TBoardEngine::markWire(const TWireComplexPtr& net, int colour)
{
    // A null net is dropped before either push, so mark_wire and mark_wirecolor keep the same
    // length. The same net may be pushed twice and is then drawn twice.
    if (!net) return;
    mark_wire.push_back(net);
    mark_wirecolor.push_back(colour);
}

void TBoardEngine::Draw(float originX, float originY, float zoomX, float zoomY, float viewWidth, float viewHeight,
                        int showMouse)
{
    // Layers are drawn from the bottom up: background, diodes, wires, devices, captions, the
    // mode's overlay, tile marks, marked nets, then the border on top.
    const int vw = DrawTrunc(viewWidth), vh = DrawTrunc(viewHeight);
    DrawBackground(originX, originY, zoomX, zoomY, viewWidth, viewHeight);
    drawDiodes(originX, originY, zoomX, zoomY, kTile, kTile, vw, vh);
    DrawWires(originX, originY, zoomX, zoomY, kTile, kTile, vw, vh);
    DrawDevices(originX, originY, zoomX, zoomY, kTile, kTile, vw, vh);
    // A HIDE flag set since the last drawing may lie outside the view: every
    // thing's flag is cleared, as the passes clear those they walked.
    if (_hideFlagsSeen != hideFlagsSet) {
        for (const TDiodePtr& d : diodeList) d->HIDE = 0;
        for (const TWireComplexPtr& w : wireComplexList) w->HIDE = 0;
        for (const TDevicePtr& d : deviceList) d->HIDE = 0;
        _hideFlagsSeen = hideFlagsSet;
    }
    DrawCaptions(originX, originY, zoomX, zoomY, kTile, kTile, vw, vh);
    ShowMouse = showMouse;

    // A mode with no case here draws no overlay.
    switch (currentMode) {
    case modeDefault: drawDefaultMode(originX, originY, zoomX, zoomY, viewWidth, viewHeight); break;
    case modeDevice: drawDeviceMode(originX, originY, zoomX, zoomY, viewWidth, viewHeight); break;
    case modeWire: drawWireMode(originX, originY, zoomX, zoomY, viewWidth, viewHeight); break;
    case modeCaption: drawCaptionMode(originX, originY, zoomX, zoomY, viewWidth, viewHeight); break;
    case modeInvert: drawInvertMode(originX, originY, zoomX, zoomY, viewWidth, viewHeight); break;
    case modeRemove: drawRemoveMode(originX, originY, zoomX, zoomY, viewWidth, viewHeight); break;
    case modeIC: drawICMode(originX, originY, zoomX, zoomY, viewWidth, viewHeight); break;
    case modeMove: drawMoveMode(originX, originY, zoomX, zoomY, viewWidth, viewHeight); break;
    case modeDiode: drawDiodeMode(originX, originY, zoomX, zoomY, viewWidth, viewHeight); break;
    default: break;
    }

    // Tile marks, half transparent.
    SetTransform(0, zoomX, zoomY);
    SetBlend(BLEND_ALPHA);
    SetAlpha(0.5f);
    for (size_t i = 0; i < mark_x.size(); ++i) {
        SetOwnColor(mark_color[i]);
        // A mark's screen place is origin plus tile times kTile times zoom. For example, tile 3 at
        // zoom 2 with originX 10 gives 10 + 3*20*2 = 130.
        TPics::DrawImage(PicsMark, originX + float(mark_x[i]) * kTile * zoomX,
                         originY + float(mark_y[i]) * kTile * zoomY, 0);
    }
    // Marks last for one drawing only. A caller that wants a mark to stay must call markPos again
    // before each Draw.
    mark_x.clear();
    mark_y.clear();
    mark_color.clear();

    // Marked nets in their mark colour.
    SetAlpha(1);
    for (size_t i = 0; i < mark_wire.size(); ++i) {
        TWireComplex* net = mark_wire[i].get();
        // A net removed after it was marked is skipped. Its colour is still indexed by i, so the
        // two lists stay paired.
        if (!net || net->notValid) continue;
        SetOwnColor(mark_wirecolor[i]);
        net->Draw(originX, originY, zoomX, zoomY, kTile, kTile, 1, 0, 0, 0);
    }
    // Marked nets are cleared here for the same reason as the tile marks.
    mark_wire.clear();
    mark_wirecolor.clear();

    drawBorder(originX, originY, zoomX, zoomY, viewWidth, viewHeight);
    // Leaves the graphics state reset after the border, whatever the passes and mode overlays set.
    ResetDrawState();
}

// ---- background -----------------------------------------------------------------------

void TBoardEngine::DrawBackground(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                                  float viewHeight)
{
    SetClsColor(backgroundR, backgroundG, backgroundB);
    // The clear fills the whole view, so any area the tiles leave uncovered shows the background
    // colour.
    Cls();
    // This call is cheap when the zoom has not changed; it rebuilds the tiles only on a new zoom
    // or after setNetColor has set the scale to -1.
    prerenderBG(zoomX, zoomY);
    PlainState();
    const float W = prerenderedWidth, H = prerenderedHeight;
    // A width or height below 1, written negated so that NaN fails too, means prerenderBG made no
    // tiles, for example at too small a zoom.
    if (!(W >= 1) || !(H >= 1) || !std::isfinite(originX) || !std::isfinite(originY)) return;
    auto tile = [&](TImagePtr& img) {
        if (!img) return;
        // The loop starts one tile before fmod(origin, W) so the left edge is covered for either
        // sign of the origin. With W 400 and originX -130, tiles fall at -530, -130, 270 and so
        // on; with originX 130 they fall at -270, 130 and so on.
        for (double y = std::fmod(double(originY), double(H)) - H; y < double(viewHeight); y += H)
            for (double x = std::fmod(double(originX), double(W)) - W; x < double(viewWidth); x += W)
                DrawImage(img, float(DrawTrunc(x)), float(DrawTrunc(y)), 0);
    };
    // The net lines go down before the grid dots, so the dots lie on top. Either image may be off
    // on its own.
    if (bNetOn) tile(prerenderedNetImg);
    if (bGridOn) tile(prerenderedGridImg);
}

void TBoardEngine::prerenderBG(float zoomX, float zoomY)
{
    if (zoomX == prerenderedScaleX && zoomY == prerenderedScaleY) return;
    prerenderedScaleX = zoomX;
    prerenderedScaleY = zoomY;
    // The images are dropped and the size zeroed before any early return. A failed rebuild then
    // leaves nothing to tile, and DrawBackground sees that in its size check.
    prerenderedGridImg = nullptr;
    prerenderedNetImg = nullptr;
    prerenderedWidth = prerenderedHeight = 0;

    const double stepX = double(zoomX) * kTile, stepY = double(zoomY) * kTile;
    // Below one pixel per grid step there is no grid to show (and no sane tile).
    if (!(stepX >= 1) || !(stepY >= 1) || !std::isfinite(stepX) || !std::isfinite(stepY)) return;
    // Each tile is the largest whole number of grid steps that fits in 400 pixels, so tiles join
    // without a seam. With stepX 30, W is 400 - 10 = 390, which is 13 steps. When the step is
    // above 400 (zoom over 20), W is 0 and no grid is made.
    const double W = 400.0 - std::fmod(400.0, stepX), H = 400.0 - std::fmod(400.0, stepY);
    const int iw = int(W), ih = int(H);
    if (iw < 1 || ih < 1) return;

    TPixmapPtr dots = TPixmap::Create(iw, ih, PF_RGBA8888);
    TPixmapPtr lines = TPixmap::Create(iw, ih, PF_RGBA8888);
    if (!dots || !lines) return;
    const uint32_t a = uint32_t(std::min(140.0 * zoomX, 200.0));
    const uint32_t b = uint32_t(std::min(200.0 * zoomX, 255.0));
    const uint32_t dot = a << 24;
    // Each net colour part is clamped to 0..255 so that it cannot spill into the neighbouring
    // byte.
    const uint32_t line = b << 24 | uint32_t(std::clamp(netR, 0, 255)) << 16 | uint32_t(std::clamp(netG, 0, 255)) << 8 |
                          uint32_t(std::clamp(netB, 0, 255));
    // Each row at a grid step gets a dot at every column step and a full-width line. int()
    // truncates fractional steps to pixels.
    for (double y = 0; y < ih; y += stepY) {
        for (double x = 0; x < iw; x += stepX) dots->WritePixel(int(x), int(y), dot);
        for (int x = 0; x < iw; ++x) lines->WritePixel(x, int(y), line);
    }
    // The vertical lines are drawn in a second loop over the column steps.
    for (double x = 0; x < iw; x += stepX)
        for (int y = 0; y < ih; ++y) lines->WritePixel(int(x), y, line);

    prerenderedGridImg = LoadImage(*dots, IMG_DEFAULT);
    prerenderedNetImg = LoadImage(*lines, IMG_DEFAULT);
    // The width is kept as the unrounded W, which is a whole number of steps, so DrawBackground's
    // tile stride matches the grid spacing. With stepX 30.5, W is 396.5 while the pixmap is 396
    // pixels wide.
    prerenderedWidth = float(W);
    prerenderedHeight = float(H);
}

// ---- items ----------------------------------------------------------------------------

const TBoardIndex& TBoardEngine::boardIndex()
{
    // The index is asked with the three current list sizes and rebuilt only when it reports itself
    // stale; otherwise it is returned as built.
    if (_index.stale(deviceList.size(), wireComplexList.size(), diodeList.size()))
        _index.rebuild(deviceList, wireComplexList, diodeList);
    return _index;
}

// Turns the view rectangle into a range of tiles. With zoom 1, originX -100 and viewWidth 800 the
// step is 20, left is 5 and right is 45, and the one-tile margin makes the box 4..46. A zero,
// negative or NaN zoom returns false.
bool TBoardEngine::viewTiles(float originX, float originY, float zoomX, float zoomY, int viewWidth, int viewHeight,
                             TTileBox& box)
{
    const double stepX = double(zoomX) * kTile, stepY = double(zoomY) * kTile;
    if (!(stepX > 0) || !(stepY > 0)) return false;
    const double left = std::floor(-double(originX) / stepX), right = std::ceil((viewWidth - double(originX)) / stepX);
    const double top = std::floor(-double(originY) / stepY), bottom = std::ceil((viewHeight - double(originY)) / stepY);
    // Beyond what a tile number holds the view is not mapped (drawn by walking the lists).
    constexpr double kFar = 4e9;
    for (double v : {left, right, top, bottom})
        if (!(std::fabs(v) < kFar)) return false;
    box = {int64_t(left) - 1, int64_t(top) - 1, int64_t(right) + 1, int64_t(bottom) + 1};
    return true;
}

bool TBoardEngine::_viewIndexed(float originX, float originY, float zoomX, float zoomY, int viewWidth, int viewHeight,
                                TTileBox& box)
{
    // The index is used only when the box is valid and coversMostOf does not report true for it.
    // Otherwise the pass walks the whole list.
    return viewTiles(originX, originY, zoomX, zoomY, viewWidth, viewHeight, box) &&
           !boardIndex().coversMostOf(box);
}

void TBoardEngine::drawDiodes(float originX, float originY, float zoomX, float zoomY, float tileWidth,
                              float tileHeight, int viewWidth, int viewHeight)
{
    // Diodes draw black and opaque on top of the background.
    SetBlend(BLEND_ALPHA);
    SetColor(0, 0, 0);
    SetAlpha(1);
    TTileBox box;
    if (_viewIndexed(originX, originY, zoomX, zoomY, viewWidth, viewHeight, box))
        _index.diodesIn(box, _drawDiodes);
    else
        allOf(diodeList, _drawDiodes);
    for (TDiode* d : _drawDiodes) {
        QV_ASSERT(d && !d->notValid);
        // HIDE is cleared for every diode walked, drawn or not, so a hide lasts one drawing.
        // Diodes not walked are cleared in Draw when hideFlagsSet has changed.
        if (!d->HIDE && drawIt(*d, originX, originY, zoomX, zoomY, viewWidth, viewHeight))
            d->Draw(originX, originY, zoomX, zoomY, tileWidth, tileHeight, 0, energyR, energyG, energyB);
        d->HIDE = 0;
    }
}

void TBoardEngine::DrawWires(float originX, float originY, float zoomX, float zoomY, float tileWidth,
                             float tileHeight, int viewWidth, int viewHeight)
{
    // Wires follow the same pattern as diodes: pick the items by index or list, cull, draw, then
    // clear HIDE on each one walked.
    SetBlend(BLEND_ALPHA);
    SetColor(0, 0, 0);
    SetAlpha(1);
    TTileBox box;
    if (_viewIndexed(originX, originY, zoomX, zoomY, viewWidth, viewHeight, box))
        _index.netsIn(box, _drawNets);
    else
        allOf(wireComplexList, _drawNets);
    for (TWireComplex* w : _drawNets) {
        QV_ASSERT(w && !w->notValid);
        if (!w->HIDE && drawIt(*w, originX, originY, zoomX, zoomY, viewWidth, viewHeight))
            w->Draw(originX, originY, zoomX, zoomY, tileWidth, tileHeight, 0, energyR, energyG, energyB);
        w->HIDE = 0;
    }
}

void TBoardEngine::DrawDevices(float originX, float originY, float zoomX, float zoomY, float tileWidth,
                               float tileHeight, int viewWidth, int viewHeight)
{
    SetBlend(BLEND_ALPHA);
    // Every device's place in the view from -1 to 1 (stereo position of its
    // sound), visible or not; a view without size leaves it as it was. Set
    // again only when the view or the board's things changed.
    const TPanView view{originX, originY, zoomX, zoomY, tileWidth, tileHeight, viewWidth, viewHeight,
                        boardIndex().generation(), deviceList.size()};
    // The pan values are recomputed only when the view, the index generation or the device count
    // differs from the last drawing.
    if (!(view == _panView)) {
        _panView = view;
        for (const TDevicePtr& d : deviceList) {
            QV_ASSERT(d && !d->notValid);
            if (viewWidth > 0)
                d->currentPan =
                    (2.0f * (originX + float(d->xPos) * tileWidth * zoomX) - float(viewWidth)) / float(viewWidth);
            if (viewHeight > 0)
                d->currentPanY =
                    (2.0f * (originY + float(d->yPos) * tileHeight * zoomY) - float(viewHeight)) / float(viewHeight);
            // A pan that is not finite, for example from an overflowing zoom, is set to 0.
            if (!std::isfinite(d->currentPan)) d->currentPan = 0;
            if (!std::isfinite(d->currentPanY)) d->currentPanY = 0;
        }
    }

    // Visibility once for the three passes.
    TTileBox box;
    if (_viewIndexed(originX, originY, zoomX, zoomY, viewWidth, viewHeight, box))
        _index.devicesIn(box, _drawDevices);
    else
        allOf(deviceList, _drawDevices);
    const std::vector<TDevice*>& near = _drawDevices;
    std::vector<char>& shown = _drawShown;
    // Visibility is computed once so all three passes draw the same devices.
    shown.resize(near.size());
    for (size_t i = 0; i < near.size(); ++i) {
        const TDevice& d = *near[i];
        shown[i] = !d.HIDE && drawIt(d, originX, originY, zoomX, zoomY, viewWidth, viewHeight);
    }

    // Each device draws from white and opaque, whatever the one before it left.
    SetColor(255, 255, 255);
    SetAlpha(1);
    for (size_t i = 0; i < near.size(); ++i) {
        if (!shown[i]) continue;
        TGraphicsStateSaver keep(CurrentGraphics());
        near[i]->Draw(originX, originY, zoomX, zoomY, tileWidth, tileHeight, viewSkin);
    }

    SetAlpha(1);
    // Connection marks are turned on only in wire and device modes.
    const int mark = currentMode == modeWire || currentMode == modeDevice ? 1 : 0;
    for (size_t i = 0; i < near.size(); ++i)
        if (shown[i])
            near[i]->drawWireConnections(originX, originY, zoomX, zoomY, tileWidth, tileHeight, 0, mark, energyR,
                                         energyG, energyB);

    SetAlpha(1);
    SetColor(255, 255, 255);
    for (size_t i = 0; i < near.size(); ++i) {
        TDevice& d = *near[i];
        // A shown device already has HIDE at 0, so clearing it for the devices not shown resets
        // every device walked.
        if (shown[i]) {
            d.drawInvertedInputs(originX, originY, zoomX, zoomY, tileWidth, tileHeight);
            d.drawInvertedOutputs(originX, originY, zoomX, zoomY, tileWidth, tileHeight);
        } else {
            d.HIDE = 0;
        }
    }
}

void TBoardEngine::DrawCaptions(float originX, float originY, float zoomX, float zoomY, float tileWidth,
                                float tileHeight, int viewWidth, int viewHeight)
{
    // Captions carry their colour in their picture.
    SetBlend(BLEND_ALPHA);
    SetColor(255, 255, 255);
    SetAlpha(1);
    // Captions have no index and no HIDE check: each one is culled and drawn on every frame.
    for (const TCaptionPtr& c : captionList) {
        QV_ASSERT(c);
        if (drawIt(*c, originX, originY, zoomX, zoomY, viewWidth, viewHeight))
            c->Draw(originX, originY, zoomX, zoomY, tileWidth, tileHeight);
    }
}

// ---- culling --------------------------------------------------------------------------

int TBoardEngine::_drawIt(int x, int y, int w, int h, float originX, float originY, float zoomX, float zoomY,
                          float tileWidth, float tileHeight, int viewWidth, int viewHeight)
{
    // x and y are the centre of the item in tiles, and w and h its size in tiles. The item counts
    // as visible when its box overlaps the view. For example, tile 10 at zoom 1 with width 3 spans
    // 170..230 pixels. Doubles keep large coordinates from overflowing.
    const double cx = double(originX) + double(tileWidth) * zoomX * x;
    const double cy = double(originY) + double(tileHeight) * zoomY * y;
    const double halfW = 0.5 * tileWidth * zoomX * w, halfH = 0.5 * tileHeight * zoomY * h;
    return cx + halfW > 0 && cy + halfH > 0 && cx - halfW < viewWidth && cy - halfH < viewHeight ? 1 : 0;
}

int TBoardEngine::drawIt(const TDevice& d, float originX, float originY, float zoomX, float zoomY, int viewWidth,
                         int viewHeight)
{
    const TDraft* type = d.draft.get();
    if (!type) return 0;
    // The device is tested as a box one tile larger than its type's size, centred on its position.
    // A type of null is never drawn.
    return _drawIt(d.xPos, d.yPos, type->getWidth(&d) + 1, type->getHeight(&d) + 1, originX, originY, zoomX, zoomY,
                   kTile, kTile, viewWidth, viewHeight);
}

int TBoardEngine::drawIt(const TWireComplex& net, float originX, float originY, float zoomX, float zoomY,
                         int viewWidth, int viewHeight)
{
    // A net is visible as soon as one of its segments is. Null segments are skipped. A line from
    // 0,0 to 4,0 is tested with centre 2 and width 5.
    for (const TLinePtr& l : net.lineList) {
        if (!l) continue;
        // Centre and size in 64 bits: coordinates of a file may be anywhere.
        const int64_t cx = (int64_t(l->sx) + l->ex) / 2, cy = (int64_t(l->sy) + l->ey) / 2;
        const int64_t w = std::llabs(int64_t(l->ex) - l->sx) + 1, h = std::llabs(int64_t(l->ey) - l->sy) + 1;
        // A segment too long for an int is counted as visible rather than culled.
        if (w > INT32_MAX || h > INT32_MAX) return 1;
        if (_drawIt(int(cx), int(cy), int(w), int(h), originX, originY, zoomX, zoomY, kTile, kTile, viewWidth,
                    viewHeight))
            return 1;
    }
    return 0;
}

int TBoardEngine::drawIt(const TDiode& diode, float originX, float originY, float zoomX, float zoomY, int viewWidth,
                         int viewHeight)
{
    // A diode is tested as a 2 by 2 tile box around its position.
    return _drawIt(diode.x, diode.y, 2, 2, originX, originY, zoomX, zoomY, kTile, kTile, viewWidth, viewHeight);
}

int TBoardEngine::drawIt(const TCaption& c, float originX, float originY, float zoomX, float zoomY, int viewWidth,
                         int viewHeight)
{
    if (c.width == 0 && c.Height == 0) return 1;   // not measured yet
    // A caption is tested around its middle: xPos 3 with width 4 gives centre 5 and a test width
    // of 5.
    return _drawIt(DrawTrunc(c.xPos + 0.5 * c.width), DrawTrunc(c.yPos + 0.5 * c.Height), c.width + 1, c.Height + 1,
                   originX, originY, zoomX, zoomY, kTile, kTile, viewWidth, viewHeight);
}

// ---- border ---------------------------------------------------------------------------

void TBoardEngine::drawBorder(float, float, float, float, float viewWidth, float viewHeight)
{
    // The border is drawn unscaled, in pixels, over the view area only.
    if (!bBorderOn) return;
    SetTransform(0, 1, 1);
    SetColor(0, 0, 0);
    SetAlpha(1);
    int vx, vy, vw, vh;
    GetViewport(vx, vy, vw, vh);
    float ox, oy;
    GetOrigin(ox, oy);
    // The viewport is narrowed to the view at the current origin and restored afterwards, so the
    // caller's viewport is left as it was.
    SetViewport(DrawTrunc(ox), DrawTrunc(oy), DrawTrunc(viewWidth), DrawTrunc(viewHeight));
    if (PicsScreenBorder) PicsScreenBorder->Draw(0, 0, viewWidth, viewHeight);
    SetViewport(vx, vy, vw, vh);
}
