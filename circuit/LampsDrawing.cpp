// How lamps, displays and speakers look on the board.
#include "circuit/CreationInfo.h"
#include "circuit/DeviceLabel.h"
#include "circuit/Lamps.h"

#include "gui/Pics.h"
#include "platform/Graphics.h"

#include <algorithm>

namespace {
// Colours read from creation info may hold any number; the drawing colour
// takes 0..255 (so the products below never overflow).
void ClampColor(int& r, int& g, int& b)
{
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
}
} // namespace

void TLed::Draw(float x, float y, float zoomX, float zoomY, float, float, TDevice* device)
{
    SetTransform(0, zoomX, zoomY);
    TGraphicsStateSaver keep(CurrentGraphics());
    int cr, cg, cb;
    GetColor(cr, cg, cb);
    // The current colour lightens or darkens the lamp by at most a half.
    const double kr = 0.5 + 0.5 * cr / 255.0, kg = 0.5 + 0.5 * cg / 255.0, kb = 0.5 + 0.5 * cb / 255.0;
    int lr, lg, lb;
    lampColor(device, lr, lg, lb);
    ClampColor(lr, lg, lb);
    const int lit = device && device->data > 0 ? 1 : 0;
    SetColor(int(lr * kr), int(lg * kg), int(lb * kb));
    TPics::DrawImage(PicsLed, x, y, lit);
    SetColor(int(255 * kr), int(255 * kg), int(255 * kb));
    SetBlend(BLEND_LIGHT);
    TPics::DrawImage(PicsLed, x, y, 2 + lit);
}

void TLed::DrawGhost(float x, float y, float zoomX, float zoomY, float, float)
{
    SetTransform(0, zoomX, zoomY);
    TGraphicsStateSaver keep(CurrentGraphics());
    int cr, cg, cb;
    GetColor(cr, cg, cb);
    int lr = r, lg = g, lb = b;
    if (useExternalCreationInfo()) {
        lr = CreationInfoInt(lastCreationInfo, 0);
        lg = CreationInfoInt(lastCreationInfo, 1);
        lb = CreationInfoInt(lastCreationInfo, 2);
    }
    ClampColor(lr, lg, lb);
    SetColor(lr * cr / 255, lg * cg / 255, lb * cb / 255);
    TPics::DrawImage(PicsLed, x, y, 0);
}

void TDigital::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    SetTransform(0, zoomX, zoomY);
    const float px = x + 0.5f * tileW * zoomX;
    TPics::DrawImage(PicsDigital, px, y, 0);
    if (device) {
        TGraphicsStateSaver keep(CurrentGraphics());
        int cr, cg, cb;
        GetColor(cr, cg, cb);
        int sr, sg, sb;
        segmentColor(device, sr, sg, sb);
        ClampColor(sr, sg, sb);
        SetColor(sr * cr / 255, sg * cg / 255, sb * cb / 255);
        for (int bit = 6; bit >= 0; --bit)
            if (device->data >> bit & 1) TPics::DrawImage(PicsDigital, px, y, bit + 1);
    }
    drawConnections(x, y, zoomX, zoomY, tileW, tileH, device);
}

void TSoundEmitter::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    SetTransform(0, zoomX, zoomY);
    const TSoundContainer* c = containerOf(device);
    TPics::DrawImage(PicsSpeaker, x, y, c && c->on ? 1 : 0);
    // A manual tone shows its frequency; the preview the one its panel starts with.
    std::string text = title(device);
    if (hz < 0 && !device) text = std::to_string(CreationInfoInt(lastCreationInfo, 0));
    DrawDeviceLabel(text, PicsFont13, x + tileW * zoomX, y + tileH * zoomY + 3.0f * zoomY, 1.0f, zoomX, zoomY);
}
