// How counters and shift registers look on the board (flip-flops keep the
// default look).
#include "circuit/Device.h"
#include "circuit/FlipFlops.h"

#include "gui/Pics.h"
#include "platform/Graphics.h"

namespace {
// Where the counter's control block lies, relative to the body's top-left
// corner, and its size, in tiles, by rotation (n = bits): the rows of "+",
// "-" and "S", "R" with the gap under them, slightly overlapping the body's
// edge.
struct TControlBlock {
    float left, top, w, h;
};
TControlBlock ControlBlock(int rot, int n)
{
    switch (rot & 3) {
    case 1: return {float(n) + 0.9f, 0, 3.15f, 4};
    case 2: return {0, float(n) + 0.9f, 4, 3.15f};
    case 3: return {-0.05f, 0, 3.15f, 4};
    default: return {0, -0.05f, 4, 3.15f};
    }
}
} // namespace

void TCounter::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    const int w = getWidth(device), h = getHeight(device);
    const float left = float(-(w / 2)), top = float(-(h / 2));
    _drawArea(left, top, float(w), float(h), x, y, zoomX, zoomY, tileW, tileH);
    const TControlBlock c = ControlBlock(device ? device->rot : 0, ports);
    _drawArea(left + c.left, top + c.top, c.w, c.h, x, y, zoomX, zoomY, tileW, tileH);
    drawConnections(x, y, zoomX, zoomY, tileW, tileH, device);
}

void TShiftRegister::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    TDraft::Draw(x, y, zoomX, zoomY, tileW, tileH, device);
    SetTransform(0, zoomX, zoomY);
    TGraphicsStateSaver keep(CurrentGraphics());
    SetColor(255, 255, 255);
    const int n = stacks;
    const std::string* state = device ? &device->stateInfo.str() : nullptr;
    const bool known = state && state->size() == size_t(2 * n + 1);
    auto digit = [&](size_t i) { return known && (*state)[i] == '1' ? 1 : 0; };
    // Cell i sits in body column i + 1; the pictures' handles are their
    // top-left corners.
    const float first = -0.5f * float(n - 1) - 0.5f + (n % 2 ? 0.5f : 0.0f);
    const float upperY = y - 2 * tileH * zoomY, lowerY = y + tileH * zoomY;
    for (int i = 0; i < n; ++i) {
        const float cx = x + (float(i) + first) * tileW * zoomX;
        TPics::DrawImage(PicsShift, cx, upperY, digit(size_t(2 * i + 1)));
        TPics::DrawImage(PicsShift, cx, lowerY, 2 + digit(size_t(2 * i + 2)));
    }
}
