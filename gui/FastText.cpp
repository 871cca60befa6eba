/*
 * Draws text through a cache of prerendered images. Each text is rendered once per font into an
 * alpha-only pixmap, split into lines at "\n" with a 5-pixel margin, turned into an image and kept
 * in g_cache by text and font id. drawStaticText fetches or builds these images and cuts long
 * single-line texts into pieces that are cached separately. Every fetch marks its entry as drawn
 * and resets its ttl. collectGarbage runs at most once per kPassInterval and counts down the ttl
 * of entries not drawn since the last pass, dropping them below 1.
 */
#include "gui/FastText.h"

#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
// text -> font id -> entry. Fonts are keyed by their id, which is never
// reused, so a freed font's entries can never be taken for another font's.
using TFontEntries = std::unordered_map<uint64_t, TRenderedStaticText>;
std::unordered_map<std::string, TFontEntries> g_cache;
int64_t g_lastPass = 0;

// Texts already reported as impossible to render, so that one drawn every
// frame is reported once, not sixty times a second.
std::unordered_set<std::string> g_reported;
constexpr size_t kMaxReported = 256;

void ReportCannotRender(const std::string& text)
{
    if (g_reported.count(text)) return;
    // When the set is full it is emptied at once, so a text can be reported again after 256
    // others.
    if (g_reported.size() >= kMaxReported) g_reported.clear();
    g_reported.insert(text);
    // The logged text is cut at 200 bytes.
    const std::string shown = text.size() > 200 ? text.substr(0, 200) + "..." : text;
    std::fprintf(stderr, "Can't prerender image for text '%s'!\n", shown.c_str());
}

std::vector<std::string> splitAtLineFeeds(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        // A trailing "\n" yields a final empty line, and "" yields one empty line.
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The pen advance over the line, the way the renderer moves it.
int64_t LineWidth(const TGlyphSource& font, const std::u32string& line)
{
    int64_t pen = 0;
    for (uint32_t cp : line) {
        const int index = font.CharToGlyph(cp);
        // A character without a glyph takes no space here, as in renderTextToPixmap, so the
        // measured width matches the drawn width.
        if (index < 0) continue;
        if (const TGlyph* g = font.LoadGlyph(index)) pen += int64_t(g->advance);
    }
    return pen;
}

// Blends the glyph's coverage into dst with its top-left corner at (x0, y0),
// dropping whatever falls outside dst.
void BlendGlyph(TPixmap& dst, const TPixmap& glyph, int64_t x0, int64_t y0)
{
    for (int l = 0; l < glyph.height; ++l) {
        const int64_t y = y0 + l;
        if (y < 0 || y >= dst.height) continue;
        uint8_t* row = dst.Row(int(y));
        for (int k = 0; k < glyph.width; ++k) {
            const int64_t x = x0 + k;
            if (x < 0 || x >= dst.width) continue;
            // An A8 glyph holds coverage directly; for other formats the top byte of the 32-bit
            // pixel is used.
            const int g = glyph.format == PF_A8 ? glyph.Row(l)[k] : int(glyph.ReadPixel(k, l) >> 24);
            const int old = row[x];
            // The glyph is laid over what is already there: coverage 128 over 128 gives 128 + 127
            // * 128 / 255 = 191.
            row[x] = uint8_t(g + (255 - g) * old / 255);
        }
    }
}
} // namespace

TPixmapPtr TFastText::renderTextToPixmap(const TGlyphSource& font, const std::string& text, int extra)
{
    const std::vector<std::string> lines = splitAtLineFeeds(text);
    std::vector<std::u32string> codes;
    codes.reserve(lines.size());
    int64_t maxW = 0;
    for (const std::string& line : lines) {
        codes.push_back(Utf8ToCodepoints(line));
        maxW = std::max(maxW, LineWidth(font, codes.back()));
    }
    // A negative line height is treated as 0.
    const int64_t H = std::max(font.LineHeight(), 0);
    const int64_t n = int64_t(lines.size());
    const int64_t w = maxW + 10;
    // A 5-pixel margin on each side adds 10 to both sides. For example, three lines of height 16
    // with extra 2 give 3 * 16 + 2 * 2 + 10 = 62.
    const int64_t h = n * H + (n - 1) * std::max(extra, 0) + 10;
    // A text too large to render gives null; getImageForTextAndFont reports it.
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) return nullptr;
    TPixmapPtr pix = TPixmap::Create(int(w), int(h), PF_A8);
    if (!pix) return nullptr;

    for (int64_t i = 0; i < n; ++i) {
        const int64_t Y = i * (H + extra);
        int64_t pen = 0;
        for (uint32_t cp : codes[size_t(i)]) {
            const int index = font.CharToGlyph(cp);
            if (index < 0) continue;
            const TGlyph* g = font.LoadGlyph(index);
            if (!g) continue;
            // Glyphs are offset by 5 to sit inside the margin.
            if (g->pixmap) BlendGlyph(*pix, *g->pixmap, pen + g->xOffset + 5, Y + g->yOffset + 5);
            pen += int64_t(g->advance);
        }
    }
    return pix;
}

TPixmapPtr TFastText::renderTextToPixmap(const std::string& text, int extra)
{
    return renderTextToPixmap(TFontGlyphs(*CurrentGraphics().EffectiveFont()), text, extra);
}

TImagePtr TFastText::renderTextToImage(const std::string& text, int extra)
{
    TPixmapPtr pix = renderTextToPixmap(text, extra);
    TImagePtr img = pix ? LoadImage(*pix, IMG_DEFAULT) : nullptr;
    // The handle at (5, 5) makes drawing at (x, y) put the text's origin, not the margin corner,
    // at that point.
    SetImageHandle(img, 5, 5);
    return img;
}

TImagePtr TFastText::getImageForTextAndFont(const std::string& text, int ttl)
{
    TImageFontPtr font = CurrentGraphics().EffectiveFont();
    auto outer = g_cache.find(text);
    if (outer != g_cache.end()) {
        auto inner = outer->second.find(font->Id());
        if (inner != outer->second.end()) {
            // A hit marks the entry as drawn and renews its ttl, so collectGarbage's count
            // restarts.
            inner->second.DrawN = 1;
            inner->second.ttl = ttl;
            return inner->second.img;
        }
    }

    TImagePtr img = renderTextToImage(text, 0);
    if (!img) {
        ReportCannotRender(text);
        // A placeholder is returned on failure; it is not cached, and g_reported keeps the message
        // to one per text.
        return CreateImage(1, 1, 1, IMG_DEFAULT);
    }
    TRenderedStaticText entry;
    entry.img = img;
    entry.ttl = ttl;
    entry.DrawN = 1;
    entry.FONT = font;
    entry.Text = text;
    const uint64_t id = font->Id();
    (outer != g_cache.end() ? outer->second : g_cache[text]).emplace(id, std::move(entry));
    return img;
}

int TFastText::drawStaticText(const std::string& text, float x, float y, int ttl)
{
    if (text.empty()) return 0;
    // Short texts and texts with line breaks are drawn as one cached image; only long single-line
    // texts are cut into pieces.
    if (text.size() <= kPieceBytes || text.find('\n') != std::string::npos) {
        DrawImage(getImageForTextAndFont(text, ttl), x, y, 0);
        return 0;
    }
    // The renderer moves its pen by whole pixels a glyph, so a piece drawn at
    // the pen position of its first character lands where the whole text
    // would have put it.
    const TFontGlyphs glyphs(*CurrentGraphics().EffectiveFont());
    const std::u32string codes = Utf8ToCodepoints(text);
    size_t start = 0;
    int64_t pen = 0, pieceW = 0;
    auto flush = [&](size_t end) {
        if (end > start)
            DrawImage(getImageForTextAndFont(CodepointsToUtf8(codes.substr(start, end - start)), ttl),
                      x + float(pen), y, 0);
        // The pen moves by the width of the piece just drawn, so the next piece starts where it
        // would in the whole text.
        pen += pieceW;
        pieceW = 0;
        start = end;
    };
    for (size_t i = 0; i < codes.size(); ++i) {
        int64_t advance = 0;
        const int index = glyphs.CharToGlyph(codes[i]);
        if (index >= 0)
            if (const TGlyph* g = glyphs.LoadGlyph(index)) advance = int64_t(g->advance);
        // A piece ends before character i once it holds kPieceChars characters, or when i would
        // push it past kPieceWidth. The i > start test lets a single glyph wider than kPieceWidth
        // form a piece of its own instead of an empty one.
        if (i - start == kPieceChars || (i > start && pieceW + advance > kPieceWidth)) flush(i);
        pieceW += advance;
    }
    flush(codes.size());
    return 0;
}

int TFastText::collectGarbage()
{
    const int64_t now = MilliSecs();
    // Calls within kPassInterval of the last pass do nothing.
    if (now - g_lastPass <= kPassInterval) return 0;
    for (auto outer = g_cache.begin(); outer != g_cache.end();) {
        TFontEntries& entries = outer->second;
        for (auto it = entries.begin(); it != entries.end();) {
            TRenderedStaticText& e = it->second;
            bool drop = false;
            // ttl drops only on passes with no draw since the previous pass. With ttl 2, an entry
            // is kept at the first such pass (ttl 1) and dropped at the second (ttl 0).
            if (e.DrawN == 0) drop = --e.ttl < 1;
            e.DrawN = 0;
            it = drop ? entries.erase(it) : std::next(it);
        }
        // A text's map is removed when its last font entry goes.
        outer = entries.empty() ? g_cache.erase(outer) : std::next(outer);
    }
    g_lastPass = now;
    return 0;
}

int TFastText::Clear()
{
    g_cache.clear();
    return 0;
}

int TFastText::countPrerenderedTexts()
{
    size_t n = 0;
    // One text cached in two fonts counts twice.
    for (const auto& [text, entries] : g_cache) n += entries.size();
    return int(n);
}

int DrawStaticTextDefault(const std::string& text, float x, float y)
{
    // Default drawing uses a ttl of 2.
    return TFastText::drawStaticText(text, x, y, 2);
}

int CollectTextCache() { return TFastText::collectGarbage(); }

int CountTextCache() { return TFastText::countPrerenderedTexts(); }
