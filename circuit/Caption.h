// A caption: a free text label on a board, anchored to a grid cell, sized in
// whole cells. It renders itself once into a picture with its own glyph
// compositor (text colour and shadow baked in) and draws that picture scaled
// with the board; dropping renderedImage makes it render again.
#pragma once

#include "platform/Image.h"
#include "platform/ImageFont.h"

#include <memory>
#include <optional>
#include <string>

class TGlyphSource;
class TCaption;
using TCaptionPtr = std::shared_ptr<TCaption>;

class TCaption {
public:
    // Largest picture a caption renders into; a bigger caption draws nothing.
    static constexpr int kMaxSide = 8192;
    static constexpr int64_t kMaxPixels = int64_t(4) * 1024 * 1024;

    static TCaptionPtr Create();
    virtual ~TCaption() = default;

    std::string txt;            // lines separated by LF (UTF-8)
    int xPos = 0, yPos = 0;     // top-left grid cell
    int Size = 0;               // font size code: 0 small, 1 normal, 2 large
    int width = 0, Height = 0;  // size in cells, known after rendering
    int colR = 0, colG = 0, colB = 0;
    int bShadow = 0;
    int IsValid = 1;            // 0 after Destroy (holders test it)
    float align = 0;            // 0 left, 0.5 centre, 1 right
    TImagePtr renderedImage;    // null until rendered

    // IsValid = 0. Safe to call twice.
    virtual int Destroy() { IsValid = 0; return 1; }
    // Renders first when there is no picture, then draws it at rotation 0 and
    // scale (zoomX, zoomY) with its 5-pixel margin outside the top-left cell
    // corner. Nothing when there is no picture. Colour and alpha are the
    // caller's (the board draws captions in white).
    virtual int Draw(float originX, float originY, float zoomX, float zoomY, float tileWidth, float tileHeight);
    // Measures the caption (width, Height in cells) and renders renderedImage
    // in the caption's font. A caption too big for kMaxSide / kMaxPixels gets
    // no picture and one log line; it is not tried again until its text,
    // size, alignment, shadow or colour change. align is kept within 0..1.
    virtual int RenderPixmap(float tileWidth, float tileHeight);
    // The outline of the caption's cells, at scale 1 in the current colour.
    virtual int drawGhost(float originX, float originY, float zoomX, float zoomY, float tileWidth, float tileHeight);
    // Size 0: the 13-pixel font, 1: 16, 2: 24 (the registry's fonts, or the
    // built-in font when those are missing). Any other Size becomes 1 first.
    virtual TImageFontPtr _getImageFont();
    // A new caption with the same text, place, size, colour, shadow and
    // alignment; not rendered.
    virtual TCaptionPtr Copy();

    // The compositor behind RenderPixmap, with any glyph source: sets width
    // and Height and returns the straight-alpha RGBA picture, or null when it
    // would be too big (or a tile size is not a positive number).
    TPixmapPtr renderPixmapWith(const TGlyphSource& font, float tileWidth, float tileHeight);

private:
    // What the last failed rendering was made of.
    struct TFailed {
        std::string txt;
        int Size = 0, bShadow = 0, colR = 0, colG = 0, colB = 0;
        float align = 0, tileWidth = 0, tileHeight = 0;
        bool operator==(const TFailed&) const = default;
    };
    std::optional<TFailed> _failed;
    TFailed _renderKey(float tileWidth, float tileHeight) const;
};
