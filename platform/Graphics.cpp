/*
 * Keeps the state half of TGraphics. Each setter cleans its input (non-finite floats become 0,
 * channels and alpha are clamped, unknown blends become alpha blending, negative sizes become 0),
 * so back ends can read state_ without checks. SetState replays a saved state through these same
 * setters. TileImage and DrawTextAsGlyphs are built only on the virtual DrawImage, so every back
 * end inherits them. A file-wide pointer picks the current target, and a shared do-nothing target
 * stands in while it is null.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
int Channel(int v) { return std::clamp(v, 0, 255); }

// The target used while no other is set: keeps state, draws nothing.
class TNullGraphics : public TGraphics {
public:
    TNullGraphics() : TGraphics(0, 0) {}
    void Cls() override {}
    void DrawImage(const TImage*, float, float, int) override {}
    void DrawImageRect(const TImage*, float, float, float, float, int) override {}
    void DrawRect(float, float, float, float) override {}
    void DrawLine(float, float, float, float) override {}
    void DrawText(const std::string&, float, float) override {}
    TPixmapPtr GrabPixmap(int, int, int, int) override { return nullptr; }
    void Flip() override {}
};

TNullGraphics& NullGraphics()
{
    // A function-local static is built on first use, so it exists before any target is set.
    static TNullGraphics g;
    return g;
}

TGraphics* g_current = nullptr;
} // namespace

TGraphics::TGraphics(int width, int height) { SetSize(width, height); }

void TGraphics::SetSize(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Resizing resets the viewport to the whole canvas and drops any earlier one.
    state_.viewportX = state_.viewportY = 0;
    state_.viewportW = width_;
    state_.viewportH = height_;
}

void TGraphics::SetColor(int r, int g, int b)
{
    state_.red = Channel(r);
    state_.green = Channel(g);
    state_.blue = Channel(b);
}

void TGraphics::GetColor(int& r, int& g, int& b) const
{
    r = state_.red;
    g = state_.green;
    b = state_.blue;
}

// A non-finite alpha becomes 0; other values are clamped, so 1.5 gives 1 and -0.2 gives 0.
void TGraphics::SetAlpha(float alpha) { state_.alpha = std::clamp(Finite(alpha, 0), 0.0f, 1.0f); }

void TGraphics::SetScale(float sx, float sy)
{
    state_.scaleX = Finite(sx, 0);
    state_.scaleY = Finite(sy, 0);
}

void TGraphics::GetScale(float& sx, float& sy) const
{
    sx = state_.scaleX;
    sy = state_.scaleY;
}

void TGraphics::SetRotation(float degrees) { state_.rotation = Finite(degrees, 0); }

void TGraphics::SetTransform(float degrees, float sx, float sy)
{
    SetRotation(degrees);
    SetScale(sx, sy);
}

// Relies on the blend values being consecutive from 1 to 5, so 0, 6 or any other number gives
// BLEND_ALPHA.
void TGraphics::SetBlend(int blend) { state_.blend = (blend >= BLEND_MASK && blend <= BLEND_SHADE) ? blend : BLEND_ALPHA; }

void TGraphics::SetOrigin(float x, float y)
{
    state_.originX = Finite(x, 0);
    state_.originY = Finite(y, 0);
}

void TGraphics::GetOrigin(float& x, float& y) const
{
    x = state_.originX;
    y = state_.originY;
}

void TGraphics::SetViewport(int x, int y, int w, int h)
{
    state_.viewportX = x;
    state_.viewportY = y;
    state_.viewportW = std::max(0, w);
    state_.viewportH = std::max(0, h);
}

void TGraphics::GetViewport(int& x, int& y, int& w, int& h) const
{
    x = state_.viewportX;
    y = state_.viewportY;
    w = state_.viewportW;
    h = state_.viewportH;
}

void TGraphics::SetClsColor(int r, int g, int b)
{
    state_.clsRed = Channel(r);
    state_.clsGreen = Channel(g);
    state_.clsBlue = Channel(b);
}

void TGraphics::SetImageFont(TImageFontPtr font) { state_.font = std::move(font); }

TImageFontPtr TGraphics::EffectiveFont() const { return state_.font ? state_.font : TImageFont::Default(); }

void TGraphics::SetState(const TDrawState& s)
{
    // Going through the setters gives a hand-built state the same clamping as separate calls.
    SetColor(s.red, s.green, s.blue);
    SetAlpha(s.alpha);
    SetScale(s.scaleX, s.scaleY);
    SetRotation(s.rotation);
    SetBlend(s.blend);
    SetOrigin(s.originX, s.originY);
    SetViewport(s.viewportX, s.viewportY, s.viewportW, s.viewportH);
    SetClsColor(s.clsRed, s.clsGreen, s.clsBlue);
    SetImageFont(s.font);
}

void TGraphics::ResetState()
{
    SetColor(255, 255, 255);
    SetAlpha(1);
    SetScale(1, 1);
    SetRotation(0);
    SetBlend(BLEND_ALPHA);
    SetImageFont(nullptr);
}

int TGraphics::TextWidth(const std::string& utf8) const { return EffectiveFont()->TextWidth(utf8); }

int TGraphics::TextInkWidth(const std::string& utf8) const { return EffectiveFont()->TextInkWidth(utf8); }

int TGraphics::TextHeight(const std::string& utf8) const { return EffectiveFont()->TextHeight(utf8); }

void TGraphics::TileImage(const TImage* image, float x, float y, int frame)
{
    if (!image || image->width < 1 || image->height < 1) return;
    const float sx = state_.scaleX, sy = state_.scaleY;
    const double tw = std::abs(double(image->width) * sx), th = std::abs(double(image->height) * sy);
    // A tile narrower than a thousandth of a pixel, or an empty viewport, draws nothing; this also
    // keeps the divisions below away from zero.
    if (tw < 1e-3 || th < 1e-3 || state_.viewportW < 1 || state_.viewportH < 1) return;
    // Canvas position of the copy at (x, y), then the first copies at or left
    // of / above the viewport.
    const double ax = state_.originX + x - image->handleX * sx - (sx < 0 ? tw : 0);
    const double ay = state_.originY + y - image->handleY * sy - (sy < 0 ? th : 0);
    // For a viewport spanning 0..100 with ax 30 and a tile of 40: kx0 = floor(-30/40) = -1 and nx
    // = ceil(70/40) + 1 = 3, which places copies at -10, 30 and 70.
    const double kx0 = std::floor((state_.viewportX - ax) / tw);
    const double ky0 = std::floor((state_.viewportY - ay) / th);
    const double nx = std::ceil((state_.viewportX + state_.viewportW - ax) / tw) - kx0;
    const double ny = std::ceil((state_.viewportY + state_.viewportH - ay) / th) - ky0;
    // Above the cap, nothing at all is drawn.
    if (nx * ny > 100000) return;
    const float savedRotation = state_.rotation;
    // The grid is laid out unrotated, so rotation is zeroed in state_ directly and restored
    // afterwards.
    state_.rotation = 0;
    for (double ky = 0; ky < ny; ++ky)
        for (double kx = 0; kx < nx; ++kx)
            DrawImage(image, float(x + (kx0 + kx) * tw), float(y + (ky0 + ky) * th), frame);
    state_.rotation = savedRotation;
}

void TGraphics::DrawTextAsGlyphs(const std::string& utf8, float x, float y)
{
    TImageFontPtr font = EffectiveFont();
    const double rad = state_.rotation * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    // Unturned text stops at the right edge of the viewport.
    const bool stopAtRight = state_.rotation == 0 && state_.scaleX > 0;
    const double right = double(state_.viewportX) + state_.viewportW - state_.originX;
    // The pen adds advances in integer font units and is scaled per glyph, so rounding does not
    // build up over a long text.
    int64_t pen = 0;
    for (uint32_t cp : Utf8ToCodepoints(utf8)) {
        const int index = font->CharToGlyph(cp);
        // Characters the font lacks, and glyphs that fail to load, are skipped without moving the
        // pen.
        if (index < 0) continue;
        const TGlyph* g = font->LoadGlyph(index);
        if (!g) continue;
        const double dx = double(pen + g->xOffset) * state_.scaleX;
        // Stops at the first glyph that starts at or beyond the edge; a glyph that starts inside
        // but runs over is still drawn.
        if (stopAtRight && x + dx >= right) break;
        if (TImagePtr img = font->GlyphImage(index)) {
            const double dy = double(g->yOffset) * state_.scaleY;
            // The offset is turned around (x, y) by the rotation, and DrawImage applies the full
            // state, so colour, alpha, blend and rotation also affect each glyph.
            DrawImage(img.get(), float(x + dx * c - dy * s), float(y + dx * s + dy * c), 0);
        }
        pen += int64_t(g->advance);
    }
}

void SetGraphics(TGraphics* graphics) { g_current = graphics; }

TGraphics& CurrentGraphics() { return g_current ? *g_current : NullGraphics(); }
