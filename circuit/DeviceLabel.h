// Texts the device kinds write next to their pictures (key names, clock
// periods, tone titles): black, through the text cache, at the zoom's scale.
#pragma once

#include "circuit/DrawMath.h"
#include "gui/FastText.h"
#include "platform/Graphics.h"

#include <string>

// Texts drawn through the text cache survive this many collection passes
// without a draw.
constexpr int kDeviceTextTtl = 2;

// Writes text in font with the point anchorX of its width (0 left edge,
// 0.5 centre, 1 right edge) at x and its bottom edge at bottom, scaled by
// (zoomX, zoomY). Leaves the font set, keeps the colour; "" draws nothing.
inline void DrawDeviceLabel(const std::string& text, const TImageFontPtr& font, float x, float bottom, float anchorX,
                            float zoomX, float zoomY)
{
    if (text.empty()) return;
    SetImageFont(font);
    SetTransform(0, zoomX, zoomY);
    int r0, g0, b0;
    GetColor(r0, g0, b0);
    SetColor(0, 0, 0);
    const float tw = float(TextWidth(text)), th = float(TextHeight(text));
    TFastText::drawStaticText(text, float(DrawTrunc(x - anchorX * tw * zoomX)), float(DrawTrunc(bottom - th * zoomY)),
                              kDeviceTextTtl);
    SetColor(r0, g0, b0);
}
