// The embedded artwork: every picture the program draws is linked in under
// "res/...", has the size and cell layout its drawing code cuts it into, and
// the font covers Latin-1. Sizes are read straight from the PNG header, pixel
// checks decode with libpng, so these tests stand apart from the pixmap layer.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/Stream.h"

namespace {

struct TArt {
    const char* name;  // under res/
    int width, height;
    int cellWidth, cellHeight;  // 0: one picture, not cut into cells
    int cells;                  // frames the drawing code expects
};

// Expected sizes and cell layouts, written out here on purpose: a change of any
// picture's layout must be a deliberate change of this table too.
const TArt kArt[] = {
    {"screenborder.png", 24, 24, 8, 8, 9},
    {"mode.png", 160, 20, 20, 20, 8},
    {"pof.png", 256, 256, 0, 0, 1},
    {"control.png", 480, 320, 0, 0, 1},
    {"tabber.png", 8, 21, 0, 0, 1},
    {"tab.png", 21, 21, 7, 7, 9},
    {"tabOn.png", 21, 21, 7, 7, 9},
    {"tabHover.png", 21, 21, 7, 7, 9},
    {"fs.png", 96, 96, 0, 0, 1},
    {"hint.png", 30, 30, 10, 10, 9},
    {"tb.png", 8, 36, 0, 0, 1},
    {"item.png", 252, 28, 28, 28, 9},
    {"notify.png", 400, 160, 0, 0, 1},
    {"msgkind.png", 282, 114, 94, 114, 3},
    {"menuicon.png", 672, 12, 12, 12, 56},
    {"tabclose.png", 30, 10, 10, 10, 3},
    {"starttool.png", 640, 420, 0, 0, 1},
    {"filetype.png", 32, 16, 16, 16, 2},
    {"luaedit.png", 120, 20, 20, 20, 6},
    // device pictures, style 0 (Classic), 1 (Modern), 2 (Simple)
    {"wire0.png", 15, 5, 5, 5, 3}, {"wire1.png", 15, 5, 5, 5, 3}, {"wire2.png", 15, 5, 5, 5, 3},
    {"mark0.png", 9, 9, 0, 0, 1}, {"mark1.png", 9, 9, 0, 0, 1}, {"mark2.png", 9, 9, 0, 0, 1},
    {"switch0.png", 560, 40, 40, 40, 14}, {"switch1.png", 560, 40, 40, 40, 14},
    {"switch2.png", 560, 40, 40, 40, 14},
    {"led0.png", 160, 40, 40, 40, 4}, {"led1.png", 160, 40, 40, 40, 4}, {"led2.png", 160, 40, 40, 40, 4},
    {"device0.png", 60, 60, 20, 20, 9}, {"device1.png", 60, 60, 20, 20, 9},
    {"device2.png", 60, 60, 20, 20, 9},
    {"connections0.png", 100, 20, 20, 20, 5}, {"connections1.png", 100, 20, 20, 20, 5},
    {"connections2.png", 100, 20, 20, 20, 5},
    {"digital0.png", 800, 160, 100, 160, 8}, {"digital1.png", 800, 160, 100, 160, 8},
    {"digital2.png", 800, 160, 100, 160, 8},
    {"diode0.png", 20, 20, 0, 0, 1}, {"diode1.png", 20, 20, 0, 0, 1}, {"diode2.png", 20, 20, 0, 0, 1},
    {"shift0.png", 84, 21, 21, 21, 4}, {"shift1.png", 84, 21, 21, 21, 4}, {"shift2.png", 84, 21, 21, 21, 4},
    {"speaker0.png", 80, 40, 40, 40, 2}, {"speaker1.png", 80, 40, 40, 40, 2},
    {"speaker2.png", 80, 40, 40, 40, 2},
    // built-in widget skin
    {"topwindow.png", 60, 40, 20, 20, 6},
    {"areawindow.png", 60, 40, 20, 20, 6},
    {"bottomwindow.png", 60, 40, 20, 20, 6},
    {"button.png", 15, 30, 5, 5, 18},
    {"buttonover.png", 15, 30, 5, 5, 18},
    {"buttonclicked.png", 15, 30, 5, 5, 18},
    {"buttondisable.png", 15, 30, 5, 5, 18},
    {"group0.png", 15, 30, 5, 5, 18},
    {"group0disable.png", 15, 30, 5, 5, 18},
    {"sliderbuttons.png", 120, 30, 5, 5, 144},
    {"sliderbuttonsover.png", 120, 30, 5, 5, 144},
    {"sliderbuttonsclicked.png", 120, 30, 5, 5, 144},
    {"sliderbuttonsdisable.png", 120, 30, 5, 5, 144},
    {"slider.png", 60, 60, 5, 5, 144},
    {"sliderover.png", 60, 60, 5, 5, 144},
    {"sliderclicked.png", 60, 60, 5, 5, 144},
    {"sliderdisable.png", 60, 60, 5, 5, 144},
    {"textarea.png", 15, 30, 5, 5, 18},
    {"textareaover.png", 15, 30, 5, 5, 18},
    {"textareaclicked.png", 15, 30, 5, 5, 18},
    {"textareadisable.png", 15, 30, 5, 5, 18},
    {"textcursor.png", 7, 21, 7, 7, 3},
    // toolbar, device categories, splash, logos, updater
    {"toolbar.png", 672, 24, 24, 24, 28},
    {"kats.png", 480, 24, 24, 24, 20},
    {"startscreenVV.png", 500, 300, 0, 0, 1},
    {"logo.png", 180, 180, 0, 0, 1},
    {"logo2.png", 64, 64, 0, 0, 1},
    {"update.png", 400, 120, 0, 0, 1},
    // desktop icons: program, board file, IC file
    {"icons/quorvex-16.png", 16, 16, 0, 0, 1}, {"icons/quorvex-24.png", 24, 24, 0, 0, 1},
    {"icons/quorvex-32.png", 32, 32, 0, 0, 1}, {"icons/quorvex-48.png", 48, 48, 0, 0, 1},
    {"icons/quorvex-64.png", 64, 64, 0, 0, 1}, {"icons/quorvex-128.png", 128, 128, 0, 0, 1},
    {"icons/quorvex-256.png", 256, 256, 0, 0, 1},
    {"icons/quorvex-board-16.png", 16, 16, 0, 0, 1}, {"icons/quorvex-board-24.png", 24, 24, 0, 0, 1},
    {"icons/quorvex-board-32.png", 32, 32, 0, 0, 1}, {"icons/quorvex-board-48.png", 48, 48, 0, 0, 1},
    {"icons/quorvex-board-64.png", 64, 64, 0, 0, 1}, {"icons/quorvex-board-128.png", 128, 128, 0, 0, 1},
    {"icons/quorvex-board-256.png", 256, 256, 0, 0, 1},
    {"icons/quorvex-ic-16.png", 16, 16, 0, 0, 1}, {"icons/quorvex-ic-24.png", 24, 24, 0, 0, 1},
    {"icons/quorvex-ic-32.png", 32, 32, 0, 0, 1}, {"icons/quorvex-ic-48.png", 48, 48, 0, 0, 1},
    {"icons/quorvex-ic-64.png", 64, 64, 0, 0, 1}, {"icons/quorvex-ic-128.png", 128, 128, 0, 0, 1},
    {"icons/quorvex-ic-256.png", 256, 256, 0, 0, 1},
};

TBank LoadEmbedded(const std::string& name) {
    RegisterEmbeddedResources();
    TBank bank;
    if (!LoadBank(std::string(incbinPrefix) + "res/" + name, bank)) bank.clear();
    return bank;
}

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t BigEndian16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

struct THeader {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};

// The IHDR chunk always comes first, right behind the 8-byte signature.
THeader ReadHeader(const TBank& png) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    THeader h;
    if (png.size() < 33 || std::memcmp(png.data(), kSignature, 8) != 0) return h;
    if (BigEndian32(&png[8]) != 13 || std::memcmp(&png[12], "IHDR", 4) != 0) return h;
    h.width = BigEndian32(&png[16]);
    h.height = BigEndian32(&png[20]);
    h.bitDepth = png[24];
    h.colourType = png[25];
    h.ok = true;
    return h;
}

// Straight RGBA pixels decoded with libpng's simplified reader.
struct TPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

bool Decode(const TBank& png, TPixels& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// The toolbar gadget's blank test: every 4th pixel in both directions equals
// the cell's pixel (0, 0), all four bytes.
bool CellIsBlank(const TPixels& p, int cx, int cy, int size) {
    const uint8_t* first = p.At(cx, cy);
    for (int y = 0; y < size; y += 4)
        for (int x = 0; x < size; x += 4)
            if (std::memcmp(p.At(cx + x, cy + y), first, 4) != 0) return false;
    return true;
}

TEST(EmbeddedArt, EveryPictureHasItsSizeAndCellLayout) {
    for (const TArt& art : kArt) {
        SCOPED_TRACE(art.name);
        TBank png = LoadEmbedded(art.name);
        ASSERT_FALSE(png.empty()) << "not embedded";
        THeader h = ReadHeader(png);
        ASSERT_TRUE(h.ok) << "not a PNG file";
        EXPECT_EQ(h.width, uint32_t(art.width));
        EXPECT_EQ(h.height, uint32_t(art.height));
        // 8-bit RGBA throughout, so every loader gets straight alpha.
        EXPECT_EQ(h.bitDepth, 8);
        EXPECT_EQ(h.colourType, 6);
        if (art.cellWidth > 0) {
            EXPECT_EQ(h.width % uint32_t(art.cellWidth), 0u);
            EXPECT_EQ(h.height % uint32_t(art.cellHeight), 0u);
            EXPECT_EQ(int(h.width / art.cellWidth * (h.height / art.cellHeight)), art.cells);
        }
    }
}

TEST(EmbeddedArt, ToolbarStripKeepsItsSeparatorsAndEveryIconIsSeen) {
    TPixels p;
    ASSERT_TRUE(Decode(LoadEmbedded("toolbar.png"), p));
    ASSERT_EQ(p.height, 24);
    const std::set<int> separators = {5, 8, 18, 25};
    std::vector<uint8_t> blankPixel;
    for (int i = 0; i < p.width / 24; ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        EXPECT_EQ(CellIsBlank(p, i * 24, 0, 24), separators.count(i) == 1);
        if (separators.count(i)) {
            // blank cells are uniform, not just blank at the sampled pixels
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    ASSERT_EQ(std::memcmp(p.At(i * 24 + x, y), p.At(i * 24, 0), 4), 0);
        }
    }
}

TEST(EmbeddedArt, ToolbarIsTallEnoughForItsItems) {
    // Items sit at y = 5 with a hit area from 3 to 31; the background's height is the toolbar's.
    THeader h = ReadHeader(LoadEmbedded("tb.png"));
    ASSERT_TRUE(h.ok);
    EXPECT_GE(h.height, 34u);
}

TEST(EmbeddedArt, TintedPicturesAreGrey) {
    // Drawn multiplied by a colour (or black): any hue of their own would shift
    // the colour the program asks for. Only visible pixels count.
    const char* tinted[] = {"wire0.png", "wire1.png", "wire2.png", "mark0.png", "mark1.png", "mark2.png",
                            "device0.png", "device1.png", "device2.png", "led0.png", "led1.png",
                            "led2.png", "connections0.png", "connections1.png", "connections2.png",
                            "diode0.png", "diode1.png", "diode2.png", "screenborder.png", "mode.png",
                            "tabber.png", "tab.png", "tabOn.png", "tabHover.png", "tb.png", "hint.png"};
    for (const char* name : tinted) {
        SCOPED_TRACE(name);
        TPixels p;
        ASSERT_TRUE(Decode(LoadEmbedded(name), p));
        int visible = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* c = p.At(x, y);
                if (c[3] == 0) continue;
                ++visible;
                ASSERT_TRUE(c[0] == c[1] && c[1] == c[2]) << "coloured pixel at " << x << "," << y;
            }
        EXPECT_GT(visible, 0);
    }
    // The lit segments of the displays (frames 1..7) are tinted too; the body is not.
    for (const char* name : {"digital0.png", "digital1.png", "digital2.png"}) {
        SCOPED_TRACE(name);
        TPixels p;
        ASSERT_TRUE(Decode(LoadEmbedded(name), p));
        for (int frame = 1; frame < 8; ++frame) {
            int visible = 0;
            for (int y = 0; y < 160; ++y)
                for (int x = frame * 100; x < frame * 100 + 100; ++x) {
                    const uint8_t* c = p.At(x, y);
                    if (c[3] == 0) continue;
                    ++visible;
                    ASSERT_TRUE(c[0] == c[1] && c[1] == c[2]) << "frame " << frame;
                }
            EXPECT_GT(visible, 0) << "frame " << frame << " is empty";
        }
    }
}

TEST(EmbeddedArt, MaskedDiodesHaveNoPureBlack) {
    // The diode is loaded masked: pure black pixels would turn transparent.
    for (const char* name : {"diode0.png", "diode1.png", "diode2.png"}) {
        SCOPED_TRACE(name);
        TPixels p;
        ASSERT_TRUE(Decode(LoadEmbedded(name), p));
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* c = p.At(x, y);
                ASSERT_FALSE(c[0] == 0 && c[1] == 0 && c[2] == 0) << "pure black at " << x << "," << y;
            }
    }
}

TEST(EmbeddedArt, EveryFrameOfTheStripsHasArt) {
    // A frame the drawing code shows must not be empty by mistake. Skipped:
    // nine-slices and the 5 x 5 skin grids (their cells are parts of frames, and
    // some parts are open on purpose), the menu icon strip (never shown), the
    // toolbar strip (its own test) and the toolbar item's plain frame 0.
    for (const TArt& art : kArt) {
        const std::string name = art.name;
        const bool nineSlice = art.cells == 9 && art.width == 3 * art.cellWidth &&
                               art.height == 3 * art.cellHeight;
        if (art.cellWidth == 0 || art.cellWidth == 5 || nineSlice || name == "menuicon.png" ||
            name == "toolbar.png")
            continue;
        SCOPED_TRACE(name);
        TPixels p;
        ASSERT_TRUE(Decode(LoadEmbedded(name), p));
        const int columns = p.width / art.cellWidth;
        for (int f = (name == "item.png" ? 1 : 0); f < art.cells; ++f) {
            const int x0 = (f % columns) * art.cellWidth, y0 = (f / columns) * art.cellHeight;
            bool any = false;
            for (int y = y0; y < y0 + art.cellHeight && !any; ++y)
                for (int x = x0; x < x0 + art.cellWidth && !any; ++x) any = p.At(x, y)[3] > 0;
            EXPECT_TRUE(any) << "frame " << f << " is empty";
        }
    }
}

// ---------------------------------------------------------------- font ---

struct TFontTables {
    bool ok = false;
    std::set<std::string> tags;
    uint32_t cmapOffset = 0, cmapLength = 0;
};

TFontTables ReadTableDirectory(const TBank& ttf) {
    TFontTables t;
    if (ttf.size() < 12) return t;
    const uint32_t version = BigEndian32(&ttf[0]);
    if (version != 0x00010000u && std::memcmp(&ttf[0], "true", 4) != 0) return t;
    const uint16_t numTables = BigEndian16(&ttf[4]);
    if (ttf.size() < 12u + 16u * numTables) return t;
    for (uint16_t i = 0; i < numTables; ++i) {
        const uint8_t* rec = &ttf[12 + 16 * i];
        std::string tag(reinterpret_cast<const char*>(rec), 4);
        const uint32_t offset = BigEndian32(rec + 8), length = BigEndian32(rec + 12);
        if (uint64_t(offset) + length > ttf.size()) return t;
        t.tags.insert(tag);
        if (tag == "cmap") {
            t.cmapOffset = offset;
            t.cmapLength = length;
        }
    }
    t.ok = true;
    return t;
}

// Looks a character up in the font's Unicode BMP map (cmap format 4).
bool FontHasGlyph(const TBank& ttf, const TFontTables& t, uint16_t ch) {
    const uint8_t* cmap = &ttf[t.cmapOffset];
    const uint16_t subtables = BigEndian16(cmap + 2);
    for (uint16_t i = 0; i < subtables; ++i) {
        const uint8_t* rec = cmap + 4 + 8 * i;
        const uint16_t platform = BigEndian16(rec), encoding = BigEndian16(rec + 2);
        const uint32_t off = BigEndian32(rec + 4);
        if (!((platform == 3 && encoding == 1) || platform == 0)) continue;
        if (off + 14 > t.cmapLength) continue;
        const uint8_t* sub = cmap + off;
        if (BigEndian16(sub) != 4) continue;
        const uint16_t segX2 = BigEndian16(sub + 6);
        const uint8_t* ends = sub + 14;
        const uint8_t* starts = ends + segX2 + 2;
        const uint8_t* deltas = starts + segX2;
        const uint8_t* ranges = deltas + segX2;
        for (uint16_t s = 0; s < segX2 / 2; ++s) {
            const uint16_t end = BigEndian16(ends + 2 * s), start = BigEndian16(starts + 2 * s);
            if (ch < start || ch > end) continue;
            const uint16_t delta = BigEndian16(deltas + 2 * s), range = BigEndian16(ranges + 2 * s);
            uint16_t glyph;
            if (range == 0) {
                glyph = uint16_t(ch + delta);
            } else {
                const uint8_t* g = ranges + 2 * s + range + 2 * (ch - start);
                glyph = BigEndian16(g);
                if (glyph != 0) glyph = uint16_t(glyph + delta);
            }
            return glyph != 0;
        }
    }
    return false;
}

TEST(EmbeddedArt, FontIsTrueTypeCoveringLatin1) {
    TBank ttf = LoadEmbedded("font.ttf");
    ASSERT_GT(ttf.size(), 12u) << "res/font.ttf is not embedded";
    TFontTables t = ReadTableDirectory(ttf);
    ASSERT_TRUE(t.ok) << "no TrueType signature or a broken table directory";
    for (const char* tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"})
        EXPECT_TRUE(t.tags.count(tag)) << "missing table " << tag;
    ASSERT_GT(t.cmapLength, 0u);
    for (uint16_t ch = 0x20; ch <= 0xff; ++ch) {
        if (ch >= 0x7f && ch < 0xa0) continue;  // control characters
        if (ch == 0xad) continue;                // soft hyphen has no visible glyph by design
        EXPECT_TRUE(FontHasGlyph(ttf, t, ch)) << "no glyph for U+" << std::hex << ch;
    }
}

TEST(EmbeddedArt, BuildNumberIsFourBytes) {
    EXPECT_EQ(LoadEmbedded("version.bin").size(), 4u);
}

}  // namespace
