// The 2D drawing layer: a drawing target (TGraphics) with its drawing state
// (colour, alpha, scale, rotation, blend, origin, viewport, image font, clear
// colour) and the drawing calls the program makes. The raster back end
// (qt/RasterGraphics.h) draws into a back buffer; the recorder
// (GraphicsRecorder.h) keeps a list of what was drawn in which state.
//
// Coordinates: a drawing position (x, y) lands at origin + (x, y). Images are
// placed by their handle and then scaled and rotated around it (rotation in
// degrees, clockwise on screen, applied after the scale). Rectangles and
// lines are scaled and rotated around their first corner. The viewport is a
// clip rectangle in canvas pixels; the origin does not move it.
//
// Every image draw is multiplied by the current colour and alpha.
//
// Drawing code leaves the state as it found it or resets it (ResetState);
// TGraphicsStateSaver saves and restores the whole state around a block.
#pragma once

#include "platform/Image.h"
#include "platform/ImageFont.h"

#include <string>

enum TBlend : int {
    BLEND_MASK = 1,  // pixels with alpha of at least 128 are drawn opaque, the rest not at all
    BLEND_SOLID = 2, // drawn opaque, alpha ignored
    BLEND_ALPHA = 3, // source over destination, scaled by the current alpha
    BLEND_LIGHT = 4, // added to the destination (scaled by alpha)
    BLEND_SHADE = 5, // destination multiplied by the source (faded by alpha)
};

struct TDrawState {
    int red = 255, green = 255, blue = 255;
    float alpha = 1;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;
    int blend = BLEND_ALPHA;
    float originX = 0, originY = 0;
    int viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
    TImageFontPtr font; // null: the built-in font
    int clsRed = 0, clsGreen = 0, clsBlue = 0;
};

class TGraphics {
public:
    // The viewport starts as the whole canvas.
    TGraphics(int width, int height);
    virtual ~TGraphics() = default;
    TGraphics(const TGraphics&) = delete;
    TGraphics& operator=(const TGraphics&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // State. Values are stored as given (colour channels clamped to 0..255,
    // alpha to 0..1, an unknown blend becomes BLEND_ALPHA); zero and negative
    // scales are allowed (zero draws nothing, negative mirrors).
    void SetColor(int r, int g, int b);
    void GetColor(int& r, int& g, int& b) const;
    void SetAlpha(float alpha);
    float GetAlpha() const { return state_.alpha; }
    void SetScale(float sx, float sy);
    void GetScale(float& sx, float& sy) const;
    void SetRotation(float degrees);
    float GetRotation() const { return state_.rotation; }
    void SetTransform(float degrees, float sx, float sy);
    void SetBlend(int blend);
    int GetBlend() const { return state_.blend; }
    void SetOrigin(float x, float y);
    void GetOrigin(float& x, float& y) const;
    // Negative sizes become 0 (nothing is drawn).
    void SetViewport(int x, int y, int w, int h);
    void GetViewport(int& x, int& y, int& w, int& h) const;
    void SetClsColor(int r, int g, int b);
    void SetImageFont(TImageFontPtr font);
    // As set: null means the built-in font.
    TImageFontPtr GetImageFont() const { return state_.font; }
    // The font texts are drawn and measured with: the set one or the built-in.
    TImageFontPtr EffectiveFont() const;

    const TDrawState& GetState() const { return state_; }
    void SetState(const TDrawState& state);
    // White, alpha 1, scale 1, rotation 0, alpha blending, built-in font.
    // Origin, viewport and clear colour are kept.
    void ResetState();

    // Drawing. A null image or frame draws nothing.
    // Fills the viewport with the clear colour.
    virtual void Cls() = 0;
    virtual void DrawImage(const TImage* image, float x, float y, int frame = 0) = 0;
    // The frame stretched to w x h (then scaled and rotated); nothing when w
    // or h is not above 0.
    virtual void DrawImageRect(const TImage* image, float x, float y, float w, float h, int frame = 0) = 0;
    virtual void DrawRect(float x, float y, float w, float h) = 0;
    virtual void DrawLine(float x1, float y1, float x2, float y2) = 0;
    // One line of text with its top-left corner at (x, y) in the current font.
    virtual void DrawText(const std::string& utf8, float x, float y) = 0;
    // Copy of a part of the back buffer as RGBA8888, clipped to the canvas;
    // null when nothing of it lies on the canvas.
    virtual TPixmapPtr GrabPixmap(int x, int y, int w, int h) = 0;
    // Shows the back buffer.
    virtual void Flip() = 0;

    void DrawImage(const TImagePtr& image, float x, float y, int frame = 0) { DrawImage(image.get(), x, y, frame); }
    void DrawImageRect(const TImagePtr& image, float x, float y, float w, float h, int frame = 0)
    {
        DrawImageRect(image.get(), x, y, w, h, frame);
    }
    // Copies of the frame repeated over the whole viewport, one of them at
    // (x, y), at the current scale (rotation ignored). At most 100,000 copies.
    void TileImage(const TImage* image, float x, float y, int frame = 0);
    int TextWidth(const std::string& utf8) const;
    // The width the drawn text covers (TImageFont::TextInkWidth).
    int TextInkWidth(const std::string& utf8) const;
    int TextHeight(const std::string& utf8 = std::string()) const;

protected:
    // For back ends: draws the text glyph by glyph through DrawImage.
    void DrawTextAsGlyphs(const std::string& utf8, float x, float y);
    void SetSize(int width, int height);

    TDrawState state_;

private:
    int width_ = 0, height_ = 0;
};

// Saves the whole drawing state and restores it when it goes out of scope.
class TGraphicsStateSaver {
public:
    explicit TGraphicsStateSaver(TGraphics& g) : g_(g), saved_(g.GetState()) {}
    ~TGraphicsStateSaver() { g_.SetState(saved_); }
    TGraphicsStateSaver(const TGraphicsStateSaver&) = delete;
    TGraphicsStateSaver& operator=(const TGraphicsStateSaver&) = delete;

private:
    TGraphics& g_;
    TDrawState saved_;
};

// The current drawing target, used by the free functions below. Never null:
// without a target set (or after SetGraphics(nullptr)) it is a target of
// 0 x 0 pixels that keeps its state and draws nothing. The caller owns the
// target and clears it before destroying it.
void SetGraphics(TGraphics* graphics);
TGraphics& CurrentGraphics();

// The current target's calls, for drawing code that reads like the rest of
// the program.
inline void SetColor(int r, int g, int b) { CurrentGraphics().SetColor(r, g, b); }
inline void GetColor(int& r, int& g, int& b) { CurrentGraphics().GetColor(r, g, b); }
inline void SetAlpha(float a) { CurrentGraphics().SetAlpha(a); }
inline float GetAlpha() { return CurrentGraphics().GetAlpha(); }
inline void SetScale(float sx, float sy) { CurrentGraphics().SetScale(sx, sy); }
inline void GetScale(float& sx, float& sy) { CurrentGraphics().GetScale(sx, sy); }
inline void SetRotation(float degrees) { CurrentGraphics().SetRotation(degrees); }
inline float GetRotation() { return CurrentGraphics().GetRotation(); }
inline void SetTransform(float degrees, float sx, float sy) { CurrentGraphics().SetTransform(degrees, sx, sy); }
inline void SetBlend(int blend) { CurrentGraphics().SetBlend(blend); }
inline int GetBlend() { return CurrentGraphics().GetBlend(); }
inline void SetOrigin(float x, float y) { CurrentGraphics().SetOrigin(x, y); }
inline void GetOrigin(float& x, float& y) { CurrentGraphics().GetOrigin(x, y); }
inline void SetViewport(int x, int y, int w, int h) { CurrentGraphics().SetViewport(x, y, w, h); }
inline void GetViewport(int& x, int& y, int& w, int& h) { CurrentGraphics().GetViewport(x, y, w, h); }
inline void SetClsColor(int r, int g, int b) { CurrentGraphics().SetClsColor(r, g, b); }
inline void SetImageFont(TImageFontPtr font) { CurrentGraphics().SetImageFont(std::move(font)); }
inline TImageFontPtr GetImageFont() { return CurrentGraphics().GetImageFont(); }
inline void Cls() { CurrentGraphics().Cls(); }
inline void DrawImage(const TImagePtr& img, float x, float y, int frame = 0) { CurrentGraphics().DrawImage(img, x, y, frame); }
inline void DrawImageRect(const TImagePtr& img, float x, float y, float w, float h, int frame = 0)
{
    CurrentGraphics().DrawImageRect(img, x, y, w, h, frame);
}
inline void TileImage(const TImagePtr& img, float x, float y, int frame = 0) { CurrentGraphics().TileImage(img.get(), x, y, frame); }
inline void DrawRect(float x, float y, float w, float h) { CurrentGraphics().DrawRect(x, y, w, h); }
inline void DrawLine(float x1, float y1, float x2, float y2) { CurrentGraphics().DrawLine(x1, y1, x2, y2); }
inline void DrawText(const std::string& utf8, float x, float y) { CurrentGraphics().DrawText(utf8, x, y); }
inline int TextWidth(const std::string& utf8) { return CurrentGraphics().TextWidth(utf8); }
inline int TextHeight(const std::string& utf8 = std::string()) { return CurrentGraphics().TextHeight(utf8); }
inline TPixmapPtr GrabPixmap(int x, int y, int w, int h) { return CurrentGraphics().GrabPixmap(x, y, w, h); }
inline void Flip() { CurrentGraphics().Flip(); }
inline int GraphicsWidth() { return CurrentGraphics().Width(); }
inline int GraphicsHeight() { return CurrentGraphics().Height(); }
inline void ResetDrawState() { CurrentGraphics().ResetState(); }
