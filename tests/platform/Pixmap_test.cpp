/*
 * Tests the pixmap type and its PNG and JPEG codecs, checking results through ReadPixel values in
 * 0xAARRGGBB form. PNG inputs of every colour type and bit depth are written with libpng directly
 * by encodePng from a PngSpec, then loaded from memory through loadFromBytes, so the loader is
 * checked against files it did not write itself. JPEG output is checked the other way round, by
 * decoding it with libjpeg in decodeJpeg. Further tests cut, corrupt or enlarge valid files and
 * make saving fail, checking that each failure is reported with a reason and leaves existing files
 * alone.
 */
#include "platform/DebugLog.h"
#include "platform/Pixmap.h"

#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

// ---- helpers that write PNG files of any kind with libpng directly -----------------

struct PngSpec {
    int width, height, colorType, bitDepth;
    // Each row must already hold width samples packed at bitDepth, since encodePng hands these
    // buffers to libpng unchanged.
    std::vector<std::vector<uint8_t>> rows; // packed as libpng expects (16-bit: big-endian)
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;      // tRNS for palette images
    // Used only when hasKey is set; for grey images only gray counts, for RGB images red, green
    // and blue.
    png_color_16 key{};                     // tRNS for grey/RGB images
    bool hasKey = false;
    bool interlaced = false;
};

// The palette defaults to empty, and encodePng writes a PLTE chunk only when it is non-empty, so
// grey and RGB specs simply leave it out.
PngSpec makeSpec(int w, int h, int colorType, int bitDepth, std::vector<std::vector<uint8_t>> rows,
                 std::vector<png_color> palette = {})
{
    PngSpec s;
    s.width = w;
    s.height = h;
    s.colorType = colorType;
    s.bitDepth = bitDepth;
    s.rows = std::move(rows);
    s.palette = std::move(palette);
    return s;
}

// libpng write callback: png_set_write_fn in encodePng registers the output string as the io
// pointer, so each piece libpng emits is appended to it.
void appendData(png_structp png, png_bytep data, size_t len)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), len);
}

// libpng reports errors by longjmp back to the setjmp below, which frees the write structures,
// records a non-fatal test failure and returns an empty string. PLTE and tRNS are set on the info
// struct before png_write_info so they are written ahead of the image data.
std::string encodePng(PngSpec& spec)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rowPtrs;
    for (auto& r : spec.rows) rowPtrs.push_back(r.data());
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "test PNG could not be written";
        return "";
    }
    png_set_write_fn(png, &out, appendData, nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
    if (spec.hasKey) png_set_tRNS(png, info, nullptr, 0, &spec.key);
    png_write_info(png, info);
    png_write_image(png, rowPtrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Always passes its own error text to the loader, so failures here are reported there and never
// take the log path tested at the end of CorruptPngIsRefusedWithoutCrashing; the text is copied
// out only when the caller asks for it.
TPixmapPtr loadFromBytes(const std::string& bytes, std::string* error = nullptr)
{
    TBankStream s(BankOf(bytes));
    std::string why;
    TPixmapPtr p = LoadPixmapPNG(s, &why);
    if (error) *error = why;
    return p;
}

// Pixels as 0xAARRGGBB, row by row.
std::vector<uint32_t> pixelsOf(const TPixmap& p)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) v.push_back(p.ReadPixel(x, y));
    return v;
}

// Gives every pixel a distinct colour: alpha x*37+y, red x*30, green y*50, blue (x+y)*20. At the
// default 7x5 every channel stays below 256; pixel (2,1), for example, is 0x4B3C323C (alpha 75,
// red 60, green 50, blue 60).
TPixmapPtr testPattern(TPixelFormat format, int w = 7, int h = 5)
{
    TPixmapPtr p = TPixmap::Create(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p->WritePixel(x, y, uint32_t(x * 37 + y) << 24 | uint32_t(x * 30) << 16 | uint32_t(y * 50) << 8 |
                                    uint32_t((x + y) * 20));
    return p;
}

// ---- pixmaps ------------------------------------------------------------------------

TEST(Pixmap, PixelsInEveryFormat)
{
    auto rgba = TPixmap::Create(2, 2, PF_RGBA8888);
    rgba->WritePixel(1, 0, 0x80112233);
    EXPECT_EQ(rgba->ReadPixel(1, 0), 0x80112233u);
    EXPECT_EQ(rgba->ReadPixel(0, 0), 0u);
    // The second pixel of row 0 occupies bytes 4 to 7, stored as R, G, B, A in memory even though
    // ReadPixel returns 0xAARRGGBB.
    EXPECT_EQ(std::vector<uint8_t>(rgba->Row(0) + 4, rgba->Row(0) + 8), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x80}));
    auto rgb = rgba->Convert(PF_RGB888);
    // RGB888 has no alpha, so the converted pixel reads back fully opaque, and its rows are 2
    // pixels of 3 bytes, hence a pitch of 6.
    EXPECT_EQ(rgb->ReadPixel(1, 0), 0xFF112233u);
    EXPECT_EQ(rgb->Pitch(), 6);
    auto a8 = rgba->Convert(PF_A8);
    // A8 keeps only the alpha byte, one per pixel, and reads back as white with that alpha.
    EXPECT_EQ(a8->ReadPixel(1, 0), 0x80FFFFFFu);
    EXPECT_EQ(a8->pixels, (std::vector<uint8_t>{0, 0x80, 0, 0}));
    // Outside the pixmap: nothing written, 0 read.
    rgba->WritePixel(2, 0, 0xFFFFFFFF);
    rgba->WritePixel(-1, 1, 0xFFFFFFFF);
    EXPECT_EQ(rgba->ReadPixel(-1, 0), 0u);
    EXPECT_EQ(rgba->ReadPixel(0, 2), 0u);
    EXPECT_EQ(pixelsOf(*rgba), (std::vector<uint32_t>{0, 0x80112233, 0, 0}));

    EXPECT_FALSE(TPixmap::Create(0, 5, PF_RGB888));
    EXPECT_FALSE(TPixmap::Create(5, -1, PF_RGB888));
    // 65536 x 65536 is 2^32 pixels, which Create refuses even at one byte per pixel.
    EXPECT_FALSE(TPixmap::Create(1 << 16, 1 << 16, PF_A8)); // above the size cap
}

TEST(Pixmap, PngRoundTripInEveryFormat)
{
    std::string dir = ScratchDir();
    struct Case {
        TPixelFormat saved, loaded;
    } cases[] = {{PF_RGBA8888, PF_RGBA8888}, {PF_RGB888, PF_RGB888}, {PF_A8, PF_RGBA8888}};
    for (const Case& c : cases) {
        TPixmapPtr p = testPattern(c.saved);
        std::string path = dir + "/img" + std::to_string(int(c.saved)) + ".png";
        std::string error;
        ASSERT_TRUE(SavePixmapPNG(*p, path, &error)) << error;
        TPixmapPtr back = LoadPixmapPNG(path, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->format, c.loaded);
        EXPECT_EQ(back->width, 7);
        EXPECT_EQ(back->height, 5);
        EXPECT_EQ(pixelsOf(*back), pixelsOf(*p)) << int(c.saved);
    }
    // Exactly the three images are in the folder, so saving leaves no extra files behind.
    EXPECT_EQ(ListDir(dir).size(), 3u);
}

TEST(Pixmap, PngOfEveryKindIsNormalised)
{
    struct Case {
        const char* name;
        PngSpec spec;
        TPixelFormat format;
        std::vector<uint32_t> pixels;
    };
    std::vector<Case> cases;
    {
        // The 2-bit row 0b00011011 holds the palette indices 0, 1, 2 and 3, one per pixel.
        PngSpec s = makeSpec(4, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0b00011011}}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}});
        s.paletteAlpha = {0, 128}; // entries 2 and 3 stay opaque
        // tRNS gives entry 0 alpha 0 and entry 1 alpha 128, so the first pixel becomes 0x00FF0000
        // and the second 0x8000FF00; any transparency makes the result RGBA8888.
        cases.push_back({"palette 2-bit with tRNS", s, PF_RGBA8888, {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0xFF090909}});
    }
    {
        PngSpec s = makeSpec(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}}, {{10, 20, 30}, {40, 50, 60}});
        // Without tRNS a palette image loads as RGB888; the indices 1 and 0 give (40,50,60) =
        // 0xFF28323C and then (10,20,30).
        cases.push_back({"palette 8-bit", s, PF_RGB888, {0xFF28323C, 0xFF0A141E}});
    }
    cases.push_back({"grey 1-bit", makeSpec(3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0b10100000}}), PF_RGB888,
                     {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}});
    // 4-bit grey is scaled to 8 bits by repeating the nibble: 5 becomes 0x55 and 15 becomes 0xFF.
    cases.push_back({"grey 4-bit", makeSpec(2, 1, PNG_COLOR_TYPE_GRAY, 4, {{0x5F}}), PF_RGB888,
                     {0xFF555555, 0xFFFFFFFF}});
    // Each 16-bit sample reduces to its high byte, so 0x8080 gives 0x80.
    cases.push_back({"grey 16-bit", makeSpec(3, 1, PNG_COLOR_TYPE_GRAY, 16, {{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}}),
                     PF_RGB888, {0xFFFFFFFF, 0xFF000000, 0xFF808080}});
    {
        PngSpec s = makeSpec(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 200}});
        s.hasKey = true;
        s.key.gray = 7;
        // The key matches the first pixel's grey value 7, so only that pixel turns fully
        // transparent.
        cases.push_back({"grey with tRNS", s, PF_RGBA8888, {0x00070707, 0xFFC8C8C8}});
    }
    cases.push_back({"grey + alpha", makeSpec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{100, 50}}), PF_RGBA8888,
                     {0x32646464}});
    cases.push_back({"grey + alpha 16-bit", makeSpec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {{0x64, 0x64, 0xFF, 0xFF}}),
                     PF_RGBA8888, {0xFF646464}});
    {
        PngSpec s = makeSpec(2, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x12, 0x34, 0x34, 0x56, 0x56, 0xAB, 0xAB, 0xCD, 0xCD, 0xEF, 0xEF}});
        s.hasKey = true;
        s.key.red = 0x1212;
        s.key.green = 0x3434;
        s.key.blue = 0x5656;
        // The 16-bit key is compared at full depth, so only the first pixel, whose samples equal
        // it exactly, becomes transparent.
        cases.push_back({"RGB 16-bit with tRNS", s, PF_RGBA8888, {0x00123456, 0xFFABCDEF}});
    }
    cases.push_back({"RGBA 16-bit",
                     makeSpec(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44}}),
                     PF_RGBA8888, {0x44112233}});
    {
        PngSpec s = makeSpec(3, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, {});
        std::vector<uint32_t> px;
        for (int y = 0; y < 3; ++y) {
            s.rows.emplace_back();
            for (int x = 0; x < 3; ++x) {
                uint8_t v[4] = {uint8_t(x * 80), uint8_t(y * 80), 7, uint8_t(255 - x - y)};
                s.rows.back().insert(s.rows.back().end(), v, v + 4);
                px.push_back(uint32_t(v[3]) << 24 | uint32_t(v[0]) << 16 | uint32_t(v[1]) << 8 | v[2]);
            }
        }
        // Adam7 interlacing spreads the 3x3 pixels over several passes that the loader must put
        // back together; px holds the expected 0xAARRGGBB values built from the same bytes.
        s.interlaced = true;
        cases.push_back({"RGBA interlaced", s, PF_RGBA8888, px});
    }
    for (Case& c : cases) {
        std::string error;
        // If encodePng failed it returned an empty string, whose load then fails the assertion
        // with the case name.
        TPixmapPtr p = loadFromBytes(encodePng(c.spec), &error);
        ASSERT_TRUE(p) << c.name << ": " << error;
        EXPECT_EQ(p->format, c.format) << c.name;
        EXPECT_EQ(p->width, c.spec.width) << c.name;
        EXPECT_EQ(p->height, c.spec.height) << c.name;
        EXPECT_EQ(pixelsOf(*p), c.pixels) << c.name;
    }
}

// Encodes a 4x3 test pattern with the project's own PNG writer into memory, as a valid file for
// the truncation and corruption tests.
std::string smallPng()
{
    TPixmapPtr p = testPattern(PF_RGBA8888, 4, 3);
    TBankStream s;
    EXPECT_TRUE(SavePixmapPNG(*p, s));
    return std::string(s.Bank().begin(), s.Bank().end());
}

TEST(Pixmap, TruncatedPngIsRefused)
{
    std::string png = smallPng();
    ASSERT_TRUE(loadFromBytes(png));
    // Every prefix from 0 bytes up to one byte short of the whole file must fail with a reason,
    // including a cut just before the final chunk.
    for (size_t n = 0; n < png.size(); ++n) {
        std::string error;
        EXPECT_FALSE(loadFromBytes(png.substr(0, n), &error)) << "cut at " << n;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Pixmap, CorruptPngIsRefusedWithoutCrashing)
{
    std::string png = smallPng();
    // Every single changed byte: the signature and the chunk checksums catch
    // it, or (in an ancillary field) it may still load, but never crash.
    int refused = 0;
    for (size_t at = 0; at < png.size(); ++at) {
        // Each byte is changed in three ways: lowest bit, highest bit and all bits.
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::string bad = png;
            bad[at] = char(uint8_t(bad[at]) ^ flip);
            if (!loadFromBytes(bad)) ++refused;
        }
    }
    // At least 90% of the 3*size damaged files must be refused; integer arithmetic truncates the
    // threshold.
    EXPECT_GE(refused, int(png.size() * 3 * 9 / 10));

    // A valid header claiming a huge image is refused before allocating it.
    PngSpec s = makeSpec(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}});
    std::string huge = encodePng(s);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) huge[at + size_t(k)] = char(v >> (24 - 8 * k));
    };
    // A PNG starts with an 8-byte signature, then the IHDR chunk's length and type, so width and
    // height are the big-endian words at offsets 16 and 20.
    put32(16, 60000); // IHDR width
    put32(20, 60000); // IHDR height
    // The chunk CRC covers the 4-byte type at offset 12 and the 13 data bytes, 17 in all, and sits
    // at offset 29; recomputing it lets the file pass the checksum check so the size limit is what
    // refuses it.
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17));
    put32(29, crc);
    std::string error;
    EXPECT_FALSE(loadFromBytes(huge, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;

    std::string notPng;
    EXPECT_FALSE(loadFromBytes("GIF89a....", &notPng));
    // The error text for a file that cannot be opened names the path.
    EXPECT_FALSE(LoadPixmapPNG(ScratchDir() + "/missing.png", &error));
    EXPECT_NE(error.find("missing.png"), std::string::npos);

    // Without an error text to fill, the reason goes to the log.
    TLog log;
    // With no error text passed, the reason goes to the current log, so a TLog is installed and
    // removed again before the check; stdout is captured so anything printed stays out of the test
    // output.
    SetCurrentLog(&log);
    ::testing::internal::CaptureStdout();
    // The first 40 bytes cut the file inside its chunks.
    TBankStream s2(BankOf(png.substr(0, 40)));
    EXPECT_FALSE(LoadPixmapPNG(s2));
    ::testing::internal::GetCapturedStdout();
    SetCurrentLog(nullptr);
    EXPECT_NE(log.debugData.find(": Invalid PNG: "), std::string::npos) << log.debugData;
}

// ---- JPEG -------------------------------------------------------------------------------

struct JpegErr {
    // mgr must stay the first member: jpegFail casts the error manager pointer held by libjpeg
    // back to the whole JpegErr to reach jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to the setjmp in
// decodeJpeg.
void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErr*>(cinfo->err)->jump, 1); }

// Decodes a JPEG into RGB for the checks below; null when it is not one.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Any libjpeg error jumps back to the setjmp, which destroys the decompressor and returns false.
// Setting out_color_space to JCS_RGB after reading the header gives three bytes per pixel even for
// a greyscale file, and each scanline is read straight into its place in out.rgb.
bool decodeJpeg(const std::string& bytes, Decoded& out)
{
    static jpeg_decompress_struct cinfo;
    static JpegErr err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.rgb.data() + size_t(cinfo.output_scanline) * size_t(out.width) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

TEST(Pixmap, JpegIsWrittenWithSizeColoursAndQuality)
{
    std::string dir = ScratchDir();
    // Left half red, right half blue, RGBA with alpha that JPEG drops.
    TPixmapPtr p = TPixmap::Create(32, 16, PF_RGBA8888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) p->WritePixel(x, y, x < 16 ? 0x40FF0000 : 0xFF0000FF);
    std::string error;
    ASSERT_TRUE(SavePixmapJPeg(*p, dir + "/out.jpg", 90, &error)) << error;
    Decoded d;
    ASSERT_TRUE(decodeJpeg(FileText(dir + "/out.jpg"), d));
    EXPECT_EQ(d.width, 32);
    EXPECT_EQ(d.height, 16);
    // JPEG is lossy, so each channel may be off by up to 24.
    auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
    // The sampled points lie well inside each half, away from the colour edge at x = 16 where
    // compression blurs; the red point expects full red, so alpha is dropped without darkening the
    // colour.
    for (auto [x, y, r, g, b] : {std::array<int, 5>{4, 4, 255, 0, 0}, {27, 10, 0, 0, 255}}) {
        const uint8_t* px = &d.rgb[(size_t(y) * 32 + size_t(x)) * 3];
        EXPECT_TRUE(near(px[0], r) && near(px[1], g) && near(px[2], b))
            << x << "," << y << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
    }

    // Quality matters: a noisy picture is much smaller at low quality.
    TPixmapPtr noise = testPattern(PF_RGB888, 64, 64);
    uint32_t seed = 1;
    // A fixed-seed pseudo-random sequence overwrites every byte with the top byte of each step, so
    // the picture is noise and the sizes are reproducible.
    for (uint8_t& b : noise->pixels) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    TBankStream low, high;
    ASSERT_TRUE(SavePixmapJPeg(*noise, low, 10));
    ASSERT_TRUE(SavePixmapJPeg(*noise, high, 95));
    // Low quality must give less than half the bytes of high quality.
    EXPECT_LT(low.Size() * 2, high.Size());
    // Out-of-range qualities are clamped, other formats are accepted.
    TBankStream clamped;
    // Quality 500 must still give a valid file, and an A8 pixmap is encoded, decoding to the same
    // 7-pixel width.
    EXPECT_TRUE(SavePixmapJPeg(*testPattern(PF_A8), clamped, 500));
    EXPECT_TRUE(decodeJpeg(std::string(clamped.Bank().begin(), clamped.Bank().end()), d));
    EXPECT_EQ(d.width, 7);
}

TEST(Pixmap, FailedSavesKeepTheOldFileAndReport)
{
    std::string dir = ScratchDir();
    std::string path = dir + "/keep.png";
    {
        TStreamPtr s = WriteStream(path);
        s->WriteString("old");
    }
    // A pixmap with a size but no pixel data cannot be encoded, so both savers must fail.
    TPixmap broken;
    broken.width = 10;
    broken.height = 10; // no pixel data
    std::string error;
    EXPECT_FALSE(SavePixmapPNG(broken, path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(SavePixmapJPeg(broken, path, 90, &error));
    // The file written earlier still holds "old" and no other file is in the folder, so failed
    // saves neither touch the target nor leave temporary files.
    EXPECT_EQ(FileText(path), "old");
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"keep.png"});
    error.clear();
    // A path in a folder that does not exist fails, and the error names the file.
    EXPECT_FALSE(SavePixmapPNG(*testPattern(PF_RGB888), dir + "/no/such/dir.png", &error));
    EXPECT_NE(error.find("dir.png"), std::string::npos) << error;

    // A stream that stops taking data half way: the encoder's error path.
    struct FullStream : TBankStream {
        size_t WriteRaw(const void* buf, size_t n) override
        {
            if (Size() + int64_t(n) > 60) return 0;
            return TBankStream::WriteRaw(buf, n);
        }
    };
    FullStream full1, full2;
    EXPECT_FALSE(SavePixmapPNG(*testPattern(PF_RGBA8888, 40, 40), full1, &error));
    EXPECT_FALSE(SavePixmapJPeg(*testPattern(PF_RGBA8888, 40, 40), full2, 90, &error));
}

} // namespace
