/*
 * Draws a caption by rendering its text into a straight-alpha RGBA picture and drawing that
 * picture scaled with the board. RenderPixmap picks the font and calls renderPixmapWith. That
 * function splits the text into LF-separated lines measured by glyph advances, sizes the caption
 * in whole tiles, and stamps an optional black shadow and then the coloured text. Draw renders on
 * demand when renderedImage is null. _failed records the inputs of the last failed rendering, so a
 * caption that is too large is not retried or logged again until something in that key changes.
 */
#include "circuit/Caption.h"

#include "circuit/DrawMath.h"
#include "gui/FastText.h"
#include "gui/Pics.h"
#include "platform/DebugLog.h"
#include "platform/Graphics.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <vector>

TCaptionPtr TCaption::Create() { return std::make_shared<TCaption>(); }

// width, Height and renderedImage keep their defaults, so the copy measures and renders itself on
// its first Draw.
TCaptionPtr TCaption::Copy()
{
    auto c = Create();
    c->txt = txt;
    c->xPos = xPos;
    c->yPos = yPos;
    c->Size = Size;
    c->colR = colR;
    c->colG = colG;
    c->colB = colB;
    c->bShadow = bShadow;
    c->align = align;
    return c;
}

TImageFontPtr TCaption::_getImageFont()
{
    // An out-of-range Size is written back as 1, not only used as 1 for this call.
    if (Size < 0 || Size > 2) Size = 1;
    const TImageFontPtr& font = Size == 0 ? PicsFont13 : Size == 1 ? PicsFont16 : PicsFont24;
    return font ? font : TImageFont::Default();
}

namespace {
struct TLineGlyphs {
    std::u32string codes;
    int64_t width = 0;
};

// Each LF gives a new line, so "a\n" yields two lines with the second one empty. A line's width
// sums the advances of the glyphs found; characters without a glyph add nothing.
std::vector<TLineGlyphs> SplitCaption(const TGlyphSource& font, const std::string& text)
{
    std::vector<TLineGlyphs> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        TLineGlyphs line;
        line.codes = Utf8ToCodepoints(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        for (uint32_t cp : line.codes) {
            const int index = font.CharToGlyph(cp);
            if (index < 0) continue;
            if (const TGlyph* g = font.LoadGlyph(index)) line.width += int64_t(g->advance);
        }
        lines.push_back(std::move(line));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// Calls stamp(glyph, left, top) for every glyph of the lines, each line
// starting at its own x; characters without a glyph take no space.
template <class F>
void WalkGlyphs(const TGlyphSource& font, const std::vector<TLineGlyphs>& lines, const std::vector<int64_t>& startX,
                int64_t lineH, F&& stamp)
{
    // The +5 on both axes is the margin that renderPixmapWith adds around the cells and that Draw
    // subtracts again.
    int64_t y = 0;
    for (size_t i = 0; i < lines.size(); ++i, y += lineH) {
        int64_t x = startX[i];
        for (uint32_t cp : lines[i].codes) {
            const int index = font.CharToGlyph(cp);
            if (index < 0) continue;
            const TGlyph* g = font.LoadGlyph(index);
            if (!g) continue;
            // Only A8 pixmaps are stamped. A glyph with another format or no pixmap still advances
            // x.
            if (g->pixmap && g->pixmap->format == PF_A8 && PixmapIsValid(*g->pixmap))
                stamp(*g->pixmap, x + g->xOffset + 5, y + g->yOffset + 5);
            x += int64_t(g->advance);
        }
    }
}

int ClampByte(int v) { return std::clamp(v, 0, 255); }
} // namespace

TPixmapPtr TCaption::renderPixmapWith(const TGlyphSource& font, float tw, float th)
{
    // Written as negated comparisons so that NaN, for which every comparison is false, is rejected
    // too.
    if (!(tw > 0) || !(th > 0) || !std::isfinite(tw) || !std::isfinite(th)) return nullptr;
    if (!(align >= 0)) align = 0;   // NaN too
    if (align > 1) align = 1;

    const std::vector<TLineGlyphs> lines = SplitCaption(font, txt);
    const int64_t lineH = std::max(font.LineHeight(), 0);
    int64_t maxW = 0;
    double cells = 1;
    for (const TLineGlyphs& l : lines) {
        maxW = std::max(maxW, l.width);
        // The width in tiles is at least 1. For example, a 70-pixel line with tw 32 needs
        // ceil(2.19) = 3 cells.
        cells = std::max(cells, std::ceil(double(l.width) / tw));
    }
    // For example, two lines of height 16 with th 32 need ceil(32 / 32) = 1 row.
    const double rows = std::ceil(double(lines.size()) * double(lineH) / th);
    // Clamping before the int conversion keeps a huge text from overflowing width or Height.
    constexpr double kMaxCells = 1 << 24;
    width = int(std::min(cells, kMaxCells));
    Height = int(std::min(rows, kMaxCells));

    // There are 5 pixels of margin on each side. For example, 3 cells of 32 give a 106-pixel-wide
    // picture.
    const double pw = double(width) * tw + 10, ph = double(Height) * th + 10;
    // These limits also keep the int conversions in Create within range.
    if (pw > kMaxSide || ph > kMaxSide || pw * ph > double(kMaxPixels)) return nullptr;
    TPixmapPtr pix = TPixmap::Create(int(pw), int(ph), PF_RGBA8888);
    if (!pix) return nullptr;
    const int W = pix->width, H = pix->height;

    // The block of lines sits in the free space of its cells by the
    // alignment; each line within the block likewise.
    const int64_t blockX = int64_t(align * (double(width) * tw - double(maxW)));
    std::vector<int64_t> startX;
    for (const TLineGlyphs& l : lines) startX.push_back(int64_t(align * double(maxW - l.width)) + blockX);

    if (bShadow) {
        // Four stamps of black, each offset by one pixel. Each stamp adds a ninth of the glyph's
        // coverage to alpha, so full coverage adds 28 per stamp, up to 112.
        static constexpr int kStamps[4][2] = {{2, 1}, {1, 2}, {0, 1}, {1, 0}};
        WalkGlyphs(font, lines, startX, lineH, [&](const TPixmap& glyph, int64_t left, int64_t top) {
            for (const auto& off : kStamps)
                for (int row = 0; row < glyph.height; ++row) {
                    const int64_t ty = top + off[1] + row;
                    if (ty < 0 || ty >= H) continue;
                    const uint8_t* src = glyph.Row(row);
                    uint8_t* dst = pix->Row(int(ty));
                    for (int col = 0; col < glyph.width; ++col) {
                        const int64_t tx = left + off[0] + col;
                        if (tx < 0 || tx >= W) continue;
                        uint8_t* p = dst + tx * 4;
                        p[0] = p[1] = p[2] = 0;
                        p[3] = uint8_t(std::min(p[3] + src[col] / 9, 255));
                    }
                }
        });
    }

    // The colour fields are plain ints, so they are clamped to byte range before being used as
    // channels.
    const int r = ClampByte(colR), g = ClampByte(colG), b = ClampByte(colB);
    WalkGlyphs(font, lines, startX, lineH, [&](const TPixmap& glyph, int64_t left, int64_t top) {
        for (int row = 0; row < glyph.height; ++row) {
            const int64_t ty = top + row;
            if (ty < 0 || ty >= H) continue;
            const uint8_t* src = glyph.Row(row);
            uint8_t* dst = pix->Row(int(ty));
            for (int col = 0; col < glyph.width; ++col) {
                const int64_t tx = left + col;
                const int c = src[col];
                if (tx < 0 || tx >= W || c == 0) continue;
                uint8_t* p = dst + tx * 4;
                // The text over what is there (the shadow), stored as these
                // bytes in a picture of straight alpha.
                const double a = c / 255.0, k = p[3] * (1 - a) / 255.0;
                p[3] = uint8_t(std::min(int((a + k) * 255), 255));
                p[0] = uint8_t(std::min(int(r * a + p[0] * k), 255));
                p[1] = uint8_t(std::min(int(g * a + p[1] * k), 255));
                p[2] = uint8_t(std::min(int(b * a + p[2] * k), 255));
            }
        }
    });
    return pix;
}

// The tile sizes are part of the key because the same text can fit at one tile size and not at
// another.
TCaption::TFailed TCaption::_renderKey(float tileWidth, float tileHeight) const
{
    return TFailed{txt, Size, bShadow, colR, colG, colB, align, tileWidth, tileHeight};
}

int TCaption::RenderPixmap(float tileWidth, float tileHeight)
{
    // The old picture is dropped first, so a failure leaves renderedImage null and Draw then draws
    // nothing.
    renderedImage = nullptr;
    const TImageFontPtr font = _getImageFont();
    if (!(align >= 0)) align = 0;
    if (align > 1) align = 1;
    const TFailed key = _renderKey(tileWidth, tileHeight);
    // The same inputs as the last failure return at once, without rendering or logging again.
    if (_failed && *_failed == key) return 0;

    TPixmapPtr pix = font ? renderPixmapWith(TFontGlyphs(*font), tileWidth, tileHeight) : nullptr;
    // A null result from LoadImage is handled like a picture that is too large.
    if (pix) renderedImage = LoadImage(*pix, IMG_DEFAULT);
    if (!renderedImage) {
        _failed = key;
        DebugLog("Caption at " + std::to_string(xPos) + ", " + std::to_string(yPos) + " (" +
                 std::to_string(txt.size()) + " bytes of text) is too big to be drawn");
        return 0;
    }
    _failed.reset();
    return 1;
}

int TCaption::Draw(float originX, float originY, float zoomX, float zoomY, float tileWidth, float tileHeight)
{
    if (!renderedImage) RenderPixmap(tileWidth, tileHeight);
    if (!renderedImage) return 0;
    SetTransform(0, zoomX, zoomY);
    // The -5 * zoom shift undoes the margin, so the text starts at the top-left corner of its
    // cell.
    DrawImage(renderedImage, originX - 5 * zoomX + zoomX * float(xPos) * tileWidth,
              originY - 5 * zoomY + zoomY * float(yPos) * tileHeight, 0);
    return 1;
}

int TCaption::drawGhost(float originX, float originY, float zoomX, float zoomY, float tileWidth, float tileHeight)
{
    // The outline uses width and Height from the last measurement, so before any render they are 0
    // and it collapses to a point.
    SetScale(1, 1);
    const float x0 = originX + float(xPos) * tileWidth * zoomX, y0 = originY + float(yPos) * tileHeight * zoomY;
    const float x1 = originX + float(xPos + width) * tileWidth * zoomX;
    const float y1 = originY + float(yPos + Height) * tileHeight * zoomY;
    DrawLine(x0, y0, x1, y0);
    DrawLine(x1, y0, x1, y1);
    DrawLine(x1, y1, x0, y1);
    DrawLine(x0, y1, x0, y0);
    return 1;
}
