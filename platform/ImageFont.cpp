/*
 * Turns a font file into measured glyphs and glyph images through FreeType. Load reads the whole
 * file into memory, opens a face at one pixel size and derives the ascender and descender. Later
 * calls map code points to glyph indices, render glyphs into A8 pixmaps and wrap them in images,
 * each step cached in Impl on first use. When the built-in source fails, Default hands out a font
 * without a face, for which every character is skipped and texts measure 0.
 */
#include "platform/ImageFont.h"

#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace {
// Glyph pictures larger than this are dropped (the glyph still advances).
constexpr int kMaxGlyphSide = 4096;

std::atomic<uint64_t> g_nextFontId{1};

FT_Library Library()
{
    // Initialised at most once. After a failed attempt, tried stays set, so later Loads fail
    // without retrying.
    static FT_Library lib = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&lib) != 0) {
            lib = nullptr;
            DebugLog("FreeType could not be initialised; texts will not be drawn");
        }
    }
    return lib;
}

std::string g_defaultPath = "incbin::res/font.ttf";
int g_defaultSize = 12;
TImageFontPtr g_defaultFont;
} // namespace

struct TImageFont::Impl {
    // Must live as long as the face, which reads from this memory. ~Impl frees the face in its
    // body, before the members are destroyed.
    std::shared_ptr<TBank> data; // FreeType reads the face from this memory
    FT_Face face = nullptr;
    std::unordered_map<uint32_t, int> charMap;
    std::unordered_map<int, TGlyph> glyphs;
    std::unordered_map<int, TImagePtr> images;

    ~Impl()
    {
        if (face) FT_Done_Face(face);
    }
};

TImageFont::TImageFont() : impl_(std::make_unique<Impl>()), id_(g_nextFontId++) {}

TImageFont::~TImageFont() = default;

TImageFontPtr TImageFont::Load(const std::string& path, int size, int style, std::string* error)
{
    auto fail = [&](const std::string& why) -> TImageFontPtr {
        if (error) *error = why;
        return nullptr;
    };
    if (size < 1 || size > kMaxFontSize) return fail("font size " + std::to_string(size) + " is out of range");
    FT_Library lib = Library();
    if (!lib) return fail("FreeType is not available");
    auto data = std::make_shared<TBank>();
    if (!LoadBank(path, *data) || data->empty()) return fail("cannot read font '" + path + "'");

    // On any later failure the half-built font is released and its Impl closes whatever face it
    // opened.
    TImageFontPtr font(new TImageFont());
    font->impl_->data = data;
    if (FT_New_Memory_Face(lib, data->data(), FT_Long(data->size()), 0, &font->impl_->face) != 0) {
        font->impl_->face = nullptr;
        return fail("'" + path + "' is not a font FreeType can read");
    }
    FT_Face face = font->impl_->face;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) return fail("'" + path + "' has no size " + std::to_string(size));
    font->path_ = path;
    font->size_ = size;
    font->style_ = style;
    // Metrics are 26.6 fixed point: an ascender of 704 gives 11 pixels and a descender of -192
    // gives -3.
    font->ascender_ = int(std::ceil(face->size->metrics.ascender / 64.0));
    font->descender_ = int(std::floor(face->size->metrics.descender / 64.0));
    if (font->descender_ > 0) font->descender_ = -font->descender_;
    if (font->ascender_ - font->descender_ < 1) font->ascender_ = size;
    return font;
}

TImageFontPtr TImageFont::Default()
{
    if (g_defaultFont) return g_defaultFont;
    std::string error;
    // The result, including the faceless fallback, stays cached until SetDefaultSource resets it,
    // so a failing source is tried and logged once per reset.
    g_defaultFont = Load(g_defaultPath, g_defaultSize, FONT_SMOOTH, &error);
    if (!g_defaultFont) {
        DebugLog("The built-in font could not be loaded (" + error + "); texts without a font stay empty");
        TImageFontPtr empty(new TImageFont());
        empty->path_ = g_defaultPath;
        empty->size_ = g_defaultSize;
        empty->style_ = FONT_SMOOTH;
        empty->ascender_ = g_defaultSize;
        empty->descender_ = 0;
        g_defaultFont = empty;
    }
    return g_defaultFont;
}

void TImageFont::SetDefaultSource(const std::string& path, int size)
{
    g_defaultPath = path;
    g_defaultSize = size;
    g_defaultFont.reset();
}

int TImageFont::CharToGlyph(uint32_t cp) const
{
    // Code points below 32 and from 0x7F to 0x9F never get a glyph. Misses are cached as -1 too,
    // so FreeType is asked once per code point.
    if (!impl_->face || cp < 32 || (cp >= 0x7F && cp < 0xA0)) return -1;
    auto it = impl_->charMap.find(cp);
    if (it != impl_->charMap.end()) return it->second;
    FT_UInt index = FT_Get_Char_Index(impl_->face, FT_ULong(cp));
    int result = index == 0 ? -1 : int(index);
    impl_->charMap.emplace(cp, result);
    return result;
}

const TGlyph* TImageFont::LoadGlyph(int index) const
{
    FT_Face face = impl_->face;
    if (!face || index < 0 || index >= face->num_glyphs) return nullptr;
    auto it = impl_->glyphs.find(index);
    if (it != impl_->glyphs.end()) return &it->second;

    // The entry is created before loading, so a glyph that fails at any step stays cached with
    // what was filled so far and is not retried.
    TGlyph& glyph = impl_->glyphs[index];
    const bool smooth = (style_ & FONT_SMOOTH) != 0;
    if (FT_Load_Glyph(face, FT_UInt(index), smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO) != 0)
        return &glyph; // a glyph FreeType cannot load draws nothing and takes no space
    FT_GlyphSlot slot = face->glyph;
    float extraAdvance = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (style_ & FONT_BOLD) {
            // The strength is in 1/64 pixel and grows with the size. Size 12 gives 32, which is
            // also the floor, and adds one pixel of advance; size 48 gives 128 and adds two.
            FT_Pos strength = FT_Pos(size_) * 64 / 24;
            if (strength < 32) strength = 32;
            FT_Outline_Embolden(&slot->outline, strength);
            extraAdvance = std::ceil(float(strength) / 64.0f); // whole pixels, like hinted advances
        }
        if (style_ & FONT_ITALIC) {
            FT_Matrix shear = {0x10000, 0x3800, 0, 0x10000}; // about 12 degrees
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    glyph.advance = float(slot->advance.x) / 64.0f + extraAdvance;
    if (FT_Render_Glyph(slot, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return &glyph;

    const FT_Bitmap& bm = slot->bitmap;
    const int w = int(bm.width), h = int(bm.rows);
    glyph.xOffset = slot->bitmap_left;
    // Measured from the top of the line: with ascender 11 and bitmap_top 9, the picture starts 2
    // pixels down.
    glyph.yOffset = ascender_ - slot->bitmap_top;
    if (w < 1 || h < 1 || w > kMaxGlyphSide || h > kMaxGlyphSide || bm.pitch <= 0 || !bm.buffer) return &glyph;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return &glyph;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO ? bm.pitch < (w + 7) / 8 : bm.pitch < w) return &glyph;

    TPixmapPtr pix = TPixmap::Create(w, h, PF_A8);
    if (!pix) return &glyph;
    // Scales gray levels to 0..255. With 16 levels (grays 15) a source 7 becomes 119; 256 levels
    // are copied as they are.
    const int grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bm.buffer + size_t(y) * size_t(bm.pitch);
        uint8_t* dst = pix->Row(y);
        for (int x = 0; x < w; ++x) {
            // Mono rows pack 8 pixels per byte, highest bit first: pixel 10 is bit 0x20 of byte 1.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                dst[x] = grays == 255 ? src[x] : uint8_t(std::min(255, src[x] * 255 / grays));
        }
    }
    glyph.pixmap = std::move(pix);
    return &glyph;
}

TImagePtr TImageFont::GlyphImage(int index) const
{
    auto it = impl_->images.find(index);
    if (it != impl_->images.end()) return it->second;
    const TGlyph* g = LoadGlyph(index);
    TImagePtr img;
    // Uses IMG_FILTERED whatever the default flags are. A glyph without a picture caches a null
    // image.
    if (g && g->pixmap) img = LoadImage(*g->pixmap, IMG_FILTERED);
    impl_->images.emplace(index, img);
    return img;
}

int TImageFont::TextInkWidth(const std::string& utf8) const
{
    // Each advance is truncated to whole pixels. right tracks the furthest ink edge, so a glyph
    // whose picture reaches past the pen widens the result, and the final max with pen keeps
    // trailing spaces counted.
    int64_t pen = 0, right = 0;
    for (uint32_t cp : Utf8ToCodepoints(utf8)) {
        const int index = CharToGlyph(cp);
        if (index < 0) continue;
        const TGlyph* g = LoadGlyph(index);
        if (!g) continue;
        if (g->pixmap) right = std::max(right, pen + g->xOffset + int64_t(g->pixmap->width));
        pen += int64_t(g->advance);
    }
    right = std::max(right, pen);
    return right > INT_MAX ? INT_MAX : int(right);
}

int TImageFont::TextWidth(const std::string& utf8) const
{
    // Sums truncated advances only, ignoring ink overhang: two glyphs advancing 7.6 each measure
    // 14. The sum is clamped to INT_MAX.
    int64_t width = 0;
    for (uint32_t cp : Utf8ToCodepoints(utf8)) {
        int index = CharToGlyph(cp);
        if (index < 0) continue;
        if (const TGlyph* g = LoadGlyph(index)) width += int64_t(g->advance);
    }
    return width > INT_MAX ? INT_MAX : int(width);
}

