// A glyph source with fixed glyphs, so rendered texts do not depend on the
// FreeType version.
#pragma once

#include "gui/FastText.h"
#include "platform/Pixmap.h"

#include <algorithm>
#include <cstdint>
#include <map>

class TFakeGlyphs : public TGlyphSource {
public:
    int height = 10;
    std::map<uint32_t, int> chars;
    std::map<int, TGlyph> glyphs;

    // A glyph of w x h pixels of one coverage.
    void Add(uint32_t ch, int w, int h, int coverage, int xOff, int yOff, float advance)
    {
        const int index = int(glyphs.size()) + 1;
        chars[ch] = index;
        TGlyph gl;
        if (w > 0 && h > 0) {
            gl.pixmap = TPixmap::Create(w, h, PF_A8);
            std::fill(gl.pixmap->pixels.begin(), gl.pixmap->pixels.end(), uint8_t(coverage));
        }
        gl.xOffset = xOff;
        gl.yOffset = yOff;
        gl.advance = advance;
        glyphs[index] = gl;
    }
    int LineHeight() const override { return height; }
    int CharToGlyph(uint32_t cp) const override
    {
        auto it = chars.find(cp);
        return it == chars.end() ? -1 : it->second;
    }
    const TGlyph* LoadGlyph(int index) const override
    {
        auto it = glyphs.find(index);
        return it == glyphs.end() ? nullptr : &it->second;
    }
};
