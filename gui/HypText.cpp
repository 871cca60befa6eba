/*
 * Renders a link's text through the uncached renderer and passes the coverage pixmap to finish.
 * Finish stamps the optional underline into it and makes it an image handled at the text's corner;
 * the sizes drop the 10 pixels of margin.
 */
#include "gui/HypText.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<THypText> THypText::Create(const std::string& txt, float x, float y, const std::string& action,
                                           TGuiObjectPtr context, int r, int g, int b, float a, int underlined,
                                           const std::string& tip)
{
    auto link = std::make_shared<THypText>();
    link->txt = txt;
    link->x = x;
    link->y = y;
    link->action = action;
    link->context = std::move(context);
    link->r = r;
    link->g = g;
    link->b = b;
    link->a = a;
    link->underlined = underlined;
    link->tip = tip;
    link->prerender(0);
    return link;
}

int THypText::drawUnderline(TPixmap& rendered, float phase)
{
    if (rendered.format != PF_A8) return 0;
    const int W = rendered.width, H = rendered.height;
    if (H < 8 || W <= 10) return 0;
    uint8_t* row = rendered.Row(H - 8);
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    for (int i = 5; i < W - 5; ++i) {
        // e runs from -1 at the first inner pixel to nearly 1 at the last, so c is 170 in the
        // middle and 0 at the ends: with W = 110, i = 5 gives c = 0 and i = 55 gives c = 170.
        const double e = double(2 * (i - W / 2)) / double(W - 10);
        const int c = int(170.0 * (1.0 - std::pow(e, 8)));
        // The angle is brought into 0..360 first, so that whole quarter turns
        // give exact sines.
        double angle = std::fmod(double(phase) + 450.0 - 90.0 * i, 360.0);
        if (angle < 0) angle += 360.0;
        // Each pixel moves the angle a quarter turn, so the wave repeats every 4 pixels: at phase
        // 0, pixels 5 to 8 get 0.5, 0, 0.5 and 1 times c.
        const double wave = 0.5 + 0.5 * std::sin(angle * kDegree);
        row[i] = uint8_t(std::clamp(int(wave * c), 0, 255));
    }
    return 0;
}

int THypText::finish(TPixmapPtr rendered, float newPhase)
{
    // The phase is stored even when nothing could be rendered; getWidth and getHeight then give 0.
    phase = newPhase;
    if (rendered && underlined) drawUnderline(*rendered, newPhase);
    TImagePtr img = rendered ? LoadImage(*rendered) : nullptr;
    SetImageHandle(img, 5, 5);
    _prerendered = img;
    return 0;
}

int THypText::prerender(float newPhase) { return finish(TFastText::renderTextToPixmap(txt, 0), newPhase); }

int THypText::prerender(const TGlyphSource& font, float newPhase)
{
    return finish(TFastText::renderTextToPixmap(font, txt, 0), newPhase);
}

int THypText::getWidth() const { return _prerendered ? std::max(_prerendered->width - 10, 0) : 0; }

int THypText::getHeight() const { return _prerendered ? std::max(_prerendered->height - 10, 0) : 0; }
