// Image fonts: TrueType fonts rendered with FreeType into coverage pixmaps,
// one per glyph. Sizes are pixel sizes (a 13 "point" font is 13 pixels from
// the top of its ascent to the bottom of its descent at most). Texts are
// UTF-8; characters the font lacks and control characters take no space.
#pragma once

#include "platform/Image.h"
#include "platform/TextCodec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum : int {
    FONT_BOLD = 1,
    FONT_ITALIC = 2,
    FONT_SMOOTH = 4, // anti-aliased; without it glyphs are 1-bit (coverage 0 or 255)
};

// Largest pixel size a font is loaded at.
constexpr int kMaxFontSize = 1024;

struct TGlyph {
    // 8-bit coverage (PF_A8); null for a glyph without a picture (space).
    TPixmapPtr pixmap;
    // Picture position relative to the pen: x from the pen, y from the top
    // of the line (ascender - bitmap top).
    int xOffset = 0, yOffset = 0;
    float advance = 0;
};

class TImageFont;
using TImageFontPtr = std::shared_ptr<TImageFont>;

class TImageFont {
public:
    // Loads path (disk or "incbin::") at a pixel size with FONT_* style bits.
    // Null when the file cannot be read, is no font, or size is outside
    // 1..kMaxFontSize; the reason goes to *error.
    static TImageFontPtr Load(const std::string& path, int size, int style, std::string* error = nullptr);
    // The built-in font used wherever no font is set: the program's embedded
    // TrueType font ("incbin::res/font.ttf") at 12 pixels, smooth. When that
    // cannot be loaded it is a font without glyphs (texts measure 0 wide and
    // draw nothing) and one log line says so.
    static TImageFontPtr Default();
    // Changes where the built-in font comes from (tests, other programs);
    // the next Default() loads it.
    static void SetDefaultSource(const std::string& path, int size);

    ~TImageFont();
    TImageFont(const TImageFont&) = delete;
    TImageFont& operator=(const TImageFont&) = delete;

    const std::string& Path() const { return path_; }
    int Size() const { return size_; }
    int Style() const { return style_; }
    // Identity for caches; never reused.
    uint64_t Id() const { return id_; }
    int Ascender() const { return ascender_; }   // pixels above the baseline
    int Descender() const { return descender_; } // pixels below (negative)
    // Line height: Ascender() - Descender().
    int Height() const { return ascender_ - descender_; }

    // Glyph index of a character, -1 when the font has none.
    int CharToGlyph(uint32_t codePoint) const;
    // The rendered glyph (cached); null for an invalid index.
    const TGlyph* LoadGlyph(int index) const;
    // The glyph as an image (white with its coverage as alpha, handle 0,0),
    // cached; null for a glyph without a picture.
    TImagePtr GlyphImage(int index) const;

    // Sum of the advances, each truncated to whole pixels, of the characters
    // that have a glyph. No kerning.
    int TextWidth(const std::string& utf8) const;
    // How far right of the pen's start drawing the text covers: at least
    // TextWidth, more when a glyph's picture reaches past its advance.
    int TextInkWidth(const std::string& utf8) const;
    // The line height, whatever the text.
    int TextHeight(const std::string& = std::string()) const { return Height(); }

private:
    TImageFont();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    int size_ = 0, style_ = 0;
    int ascender_ = 0, descender_ = 0;
    uint64_t id_ = 0;
};

