// The rendered-text cache: a text is rendered once per image font into an
// alpha-only image, which later draws of the same text in the same font
// reuse. Entries that are not drawn for a few collection passes are dropped.
//
// The cached image carries coverage only (white with alpha): texts take the
// current drawing colour, alpha and scale. Texts are UTF-8; "\n" breaks a
// line; characters the font has no glyph for (control characters such as
// "\r" included) take no space.
#pragma once

#include "platform/Image.h"
#include "platform/ImageFont.h"

#include <cstdint>
#include <string>

// What the renderer needs of a font. TFontGlyphs serves an image font; tests
// give fixed glyphs.
class TGlyphSource {
public:
    virtual ~TGlyphSource() = default;
    // The line height (the text height of " ").
    virtual int LineHeight() const = 0;
    // -1 when the font has no glyph for the character.
    virtual int CharToGlyph(uint32_t codePoint) const = 0;
    // Null for an index the font cannot load.
    virtual const TGlyph* LoadGlyph(int index) const = 0;
};

class TFontGlyphs : public TGlyphSource {
public:
    explicit TFontGlyphs(const TImageFont& font) : font_(font) {}
    int LineHeight() const override { return font_.TextHeight(" "); }
    int CharToGlyph(uint32_t codePoint) const override { return font_.CharToGlyph(codePoint); }
    const TGlyph* LoadGlyph(int index) const override { return font_.LoadGlyph(index); }

private:
    const TImageFont& font_;
};

// One cache entry.
struct TRenderedStaticText {
    TImagePtr img;       // the rendered text, handle (5, 5)
    int ttl = 0;         // collection passes left without a draw
    int DrawN = 0;       // 1 when drawn since the last pass
    TImageFontPtr FONT;  // the font it was rendered with
    std::string Text;
};

class TFastText {
public:
    static constexpr const char* nextLineChar = "\n";
    // Largest picture the renderer makes; a bigger text cannot be prerendered
    // (it draws nothing).
    static constexpr int kMaxSide = 8192;
    static constexpr int64_t kMaxPixels = int64_t(4) * 1024 * 1024;
    // Collection passes are at least this far apart.
    static constexpr int64_t kPassInterval = 100;

    // A one-line text longer than this many bytes is drawn as pieces of at
    // most kPieceChars characters and kPieceWidth pixels, each cached on its
    // own and placed where the whole text would put it; so a text too wide
    // for one picture is drawn all the same.
    static constexpr size_t kPieceBytes = 256;
    static constexpr size_t kPieceChars = 256;
    static constexpr int64_t kPieceWidth = 2048;

    // Draws the text in the current image font with its top-left corner at
    // (x, y), rendering it on the first call; ttl = collection passes it
    // survives without a draw. Nothing for "". Returns 0.
    static int drawStaticText(const std::string& text, float x, float y, int ttl);
    // One collection pass, unless the last one was 100 ms or less ago (by
    // MilliSecs). Returns 0.
    static int collectGarbage();
    // Removes every entry. Returns 0.
    static int Clear();
    // Entries over all texts and fonts.
    static int countPrerenderedTexts();

    // The cached image of the text in the current font, rendered and cached
    // on a miss. A text that cannot be rendered gives an empty 1 x 1 image,
    // is not cached and is tried again on the next call.
    static TImagePtr getImageForTextAndFont(const std::string& text, int ttl);
    // Renders without caching: handle (5, 5); null when it cannot be made.
    static TImagePtr renderTextToImage(const std::string& text, int extra);
    // The renderer, in the current font: an A8 pixmap of (widest line + 10) x
    // (lines x line height + (lines - 1) x extra + 10; a negative extra adds
    // nothing), the text 5 pixels in
    // from the left and top, line i at y = 5 + i x (height + extra). Glyph
    // pixels blend as new = g + (255 - g) x old / 255; pixels that fall
    // outside the pixmap are dropped. Null when the picture would exceed
    // kMaxSide or kMaxPixels.
    static TPixmapPtr renderTextToPixmap(const std::string& text, int extra);
    static TPixmapPtr renderTextToPixmap(const TGlyphSource& font, const std::string& text, int extra);
};

// drawStaticText with ttl 2.
int DrawStaticTextDefault(const std::string& text, float x, float y);
int CollectTextCache();
int CountTextCache();
