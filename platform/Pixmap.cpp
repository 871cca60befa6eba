/*
 * Creates pixmaps, converts pixels between formats, reads PNG and writes PNG and JPEG through
 * TStream. Each codec core fills a caller-owned context and installs callbacks that move bytes to
 * and from the stream and record libpng or libjpeg error text in that context. It then sets a jump
 * point: on a library error the callback jumps back there, the library state is freed and false is
 * returned. The public functions check their input, run the core and route the recorded message to
 * *error or the log. The path variants open a read stream, or write through AtomicWriteFile.
 */
#include "platform/Pixmap.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

// libpng and libjpeg report errors by longjmp. Every function below that calls
// setjmp keeps its C++ objects in a context struct owned by its caller, so a
// longjmp never skips a destructor; callbacks that libpng/libjpeg call only
// touch C++ objects through small noexcept helpers that finish before any jump.

// ---- TPixmap ------------------------------------------------------------------

std::shared_ptr<TPixmap> TPixmap::Create(int width, int height, TPixelFormat format)
{
    // The size product is taken in 64 bits, so 70000 x 70000 cannot overflow int before the limit
    // check. New pixels start at zero.
    if (width < 1 || height < 1 || int64_t(width) * int64_t(height) > kMaxPixmapPixels) return nullptr;
    if (format != PF_A8 && format != PF_RGB888 && format != PF_RGBA8888) return nullptr;
    auto pix = std::make_shared<TPixmap>();
    pix->width = width;
    pix->height = height;
    pix->format = format;
    pix->pixels.assign(size_t(pix->Pitch()) * size_t(height), 0);
    return pix;
}

// Returns 0xAARRGGBB, or 0 outside the pixmap. A8 reads as white with the stored coverage as
// alpha, so coverage 128 gives 0x80FFFFFF, and RGB888 reads as fully opaque.
uint32_t TPixmap::ReadPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = Row(y) + size_t(x) * size_t(BytesPerPixel());
    switch (format) {
    case PF_A8: return (uint32_t(p[0]) << 24) | 0xFFFFFFu;
    case PF_RGB888: return 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    case PF_RGBA8888: return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return 0;
}

// Writes outside the pixmap are ignored. A8 keeps only the alpha byte and RGB888 drops alpha.
// RGBA8888 stores alpha and then falls through to the colour bytes.
void TPixmap::WritePixel(int x, int y, uint32_t argb)
{
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = Row(y) + size_t(x) * size_t(BytesPerPixel());
    switch (format) {
    case PF_A8: p[0] = uint8_t(argb >> 24); break;
    case PF_RGBA8888: p[3] = uint8_t(argb >> 24); [[fallthrough]];
    case PF_RGB888:
        p[0] = uint8_t(argb >> 16);
        p[1] = uint8_t(argb >> 8);
        p[2] = uint8_t(argb);
        break;
    }
}

// Each pixel goes through its ARGB value, so RGBA8888 to A8 keeps only alpha, and A8 to RGB888
// gives plain white.
std::shared_ptr<TPixmap> TPixmap::Convert(TPixelFormat to) const
{
    auto out = Create(width, height, to);
    if (!out) return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out->WritePixel(x, y, ReadPixel(x, y));
    return out;
}

namespace {

// Checks everything the writers index by: a size Create would accept, a known format, and a buffer
// of exactly Pitch x height bytes.
bool validPixmap(const TPixmap& pix)
{
    return pix.width > 0 && pix.height > 0 && int64_t(pix.width) * pix.height <= kMaxPixmapPixels &&
           (pix.format == PF_A8 || pix.format == PF_RGB888 || pix.format == PF_RGBA8888) &&
           pix.pixels.size() == size_t(pix.Pitch()) * size_t(pix.height);
}

// Reports a failure: into *error when the caller asked for it, else the log.
void report(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    else
        DebugLog(message);
}

// Being noexcept keeps an allocation failure from unwinding through library frames; such a failure
// is swallowed.
void noteMessage(std::string& dst, const char* msg) noexcept
{
    try {
        dst = msg ? msg : "unknown error";
    } catch (...) {
    }
}

// Any exception from the stream becomes a read of 0 bytes, which every caller treats as a failure.
size_t safeRead(TStream* s, void* buf, size_t n) noexcept
{
    try {
        return s->ReadRaw(buf, n);
    } catch (...) {
        return 0;
    }
}

bool safeWrite(TStream* s, const void* buf, size_t n) noexcept
{
    try {
        s->WriteBytes(buf, n);
        return !s->WriteFailed();
    } catch (...) {
        return false;
    }
}

// ---- PNG reading ----------------------------------------------------------------

struct PngReadContext {
    TStream* stream = nullptr;
    std::string message;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Holds the result. rows gets one pointer into the pixmap per line, for png_read_image.
    TPixmapPtr pix;
    std::vector<png_bytep> rows;
};

struct PngWriteContext {
    TStream* stream = nullptr;
    std::string message;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> rowBuf;
};

// Records the message in the context registered as libpng's error pointer, then jumps to the
// setjmp in readPng or writePng. Ctx must match the struct given to png_create_*_struct.
template <typename Ctx> void pngError(png_structp png, png_const_charp msg)
{
    noteMessage(static_cast<Ctx*>(png_get_error_ptr(png))->message, msg);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep data, size_t len)
{
    auto* ctx = static_cast<PngReadContext*>(png_get_io_ptr(png));
    // A short read becomes a libpng error, so a truncated file fails through the same jump as any
    // other error.
    if (safeRead(ctx->stream, data, len) != len) png_error(png, "unexpected end of data");
}

// Allocation happens here, outside libpng, and any exception is caught before the caller raises
// png_error.
bool allocatePixmap(PngReadContext& ctx, int w, int h, TPixelFormat fmt) noexcept
{
    try {
        ctx.pix = TPixmap::Create(w, h, fmt);
        if (!ctx.pix) return false;
        ctx.rows.resize(size_t(h));
        for (int y = 0; y < h; ++y) ctx.rows[size_t(y)] = ctx.pix->Row(y);
        return true;
    } catch (...) {
        ctx.pix.reset();
        return false;
    }
}

bool readPng(PngReadContext& ctx)
{
    ctx.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, pngError<PngReadContext>, pngWarning);
    if (!ctx.png) {
        ctx.message = "out of memory";
        return false;
    }
    ctx.info = png_create_info_struct(ctx.png);
    if (!ctx.info) {
        png_destroy_read_struct(&ctx.png, nullptr, nullptr);
        ctx.message = "out of memory";
        return false;
    }
    // This is the error path for every libpng call below. It frees the structs and drops any
    // half-filled pixmap; ctx.message already holds the reason.
    if (setjmp(png_jmpbuf(ctx.png))) {
        png_destroy_read_struct(&ctx.png, &ctx.info, nullptr);
        ctx.pix.reset();
        return false;
    }
    png_set_read_fn(ctx.png, &ctx, pngRead);
    // The caller has already read and checked the 8 signature bytes.
    png_set_sig_bytes(ctx.png, 8);
    png_read_info(ctx.png, ctx.info);

    png_uint_32 w = png_get_image_width(ctx.png, ctx.info);
    png_uint_32 h = png_get_image_height(ctx.png, ctx.info);
    int colorType = png_get_color_type(ctx.png, ctx.info);
    int bitDepth = png_get_bit_depth(ctx.png, ctx.info);
    if (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX || int64_t(w) * int64_t(h) > kMaxPixmapPixels)
        png_error(ctx.png, "image too large");
    // This is decided from the original header, before the transforms, so a tRNS chunk on a
    // palette or RGB image also yields RGBA.
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(ctx.png, ctx.info, PNG_INFO_tRNS);

    // Palette -> RGB, grey below 8 bits -> 8 bits, tRNS -> alpha channel.
    png_set_expand(ctx.png);
    // 16-bit samples are scaled to 8 bits, so every image ends with 8-bit channels.
    if (bitDepth == 16) png_set_scale_16(ctx.png);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(ctx.png);
    png_set_interlace_handling(ctx.png);
    png_read_update_info(ctx.png, ctx.info);

    TPixelFormat fmt = alpha ? PF_RGBA8888 : PF_RGB888;
    // Uses the format's numeric value as both channel count and bytes per pixel, so an RGB image
    // must end up with rows of exactly w x 3 bytes. Any other result of the transforms is refused.
    if (png_get_channels(ctx.png, ctx.info) != int(fmt) || png_get_bit_depth(ctx.png, ctx.info) != 8 ||
        png_get_rowbytes(ctx.png, ctx.info) != size_t(w) * size_t(fmt))
        png_error(ctx.png, "unsupported pixel layout");
    if (!allocatePixmap(ctx, int(w), int(h), fmt)) png_error(ctx.png, "out of memory");
    // With interlace handling on, this single call returns full de-interlaced rows.
    png_read_image(ctx.png, ctx.rows.data());
    png_read_end(ctx.png, nullptr);
    png_destroy_read_struct(&ctx.png, &ctx.info, nullptr);
    return true;
}

// ---- PNG writing ----------------------------------------------------------------

void pngWrite(png_structp png, png_bytep data, size_t len)
{
    auto* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    if (!safeWrite(ctx->stream, data, len)) png_error(png, "write failed");
}

void pngFlush(png_structp) {}

bool writePng(PngWriteContext& ctx, const TPixmap& pix)
{
    ctx.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, pngError<PngWriteContext>, pngWarning);
    if (!ctx.png) {
        ctx.message = "out of memory";
        return false;
    }
    ctx.info = png_create_info_struct(ctx.png);
    if (!ctx.info) {
        png_destroy_write_struct(&ctx.png, nullptr);
        ctx.message = "out of memory";
        return false;
    }
    // Reached by any libpng error while writing; by then the stream may already hold part of a
    // file.
    if (setjmp(png_jmpbuf(ctx.png))) {
        png_destroy_write_struct(&ctx.png, &ctx.info);
        return false;
    }
    png_set_write_fn(ctx.png, &ctx, pngWrite, pngFlush);
    // A8 is written as grey plus alpha: grey fixed at 255 and the coverage as alpha, which matches
    // how ReadPixel shows A8.
    int colorType = pix.format == PF_A8       ? PNG_COLOR_TYPE_GRAY_ALPHA
                    : pix.format == PF_RGB888 ? PNG_COLOR_TYPE_RGB
                                              : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(ctx.png, ctx.info, png_uint_32(pix.width), png_uint_32(pix.height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(ctx.png, ctx.info);
    for (int y = 0; y < pix.height; ++y) {
        const uint8_t* src = pix.Row(y);
        if (pix.format == PF_A8) {
            for (int x = 0; x < pix.width; ++x) {
                // rowBuf must already hold width x 2 bytes. SavePixmapPNG sizes it only for A8,
                // because the other formats write their rows directly.
                ctx.rowBuf[size_t(x) * 2] = 255;
                ctx.rowBuf[size_t(x) * 2 + 1] = src[x];
            }
            png_write_row(ctx.png, ctx.rowBuf.data());
        } else {
            png_write_row(ctx.png, src);
        }
    }
    png_write_end(ctx.png, nullptr);
    png_destroy_write_struct(&ctx.png, &ctx.info);
    return true;
}

// ---- JPEG writing ---------------------------------------------------------------

struct JpegWriteContext {
    // cinfo's client_data points back to this struct, so the callbacks can reach the stream, the
    // buffers and the jump buffer.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_destination_mgr dest;
    std::jmp_buf jump;
    TStream* stream = nullptr;
    std::string message;
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> row;
};

JpegWriteContext* jpegContext(j_common_ptr cinfo)
{
    return static_cast<JpegWriteContext*>(cinfo->client_data);
}

// libjpeg's error_exit must not return. This formats the library's message into the context and
// jumps back to writeJpeg.
void jpegErrorExit(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    JpegWriteContext* ctx = jpegContext(cinfo);
    noteMessage(ctx->message, text);
    std::longjmp(ctx->jump, 1);
}

// Silences libjpeg's warning and trace output.
void jpegSilent(j_common_ptr) {}

void jpegInitDestination(j_compress_ptr cinfo)
{
    JpegWriteContext* ctx = jpegContext(reinterpret_cast<j_common_ptr>(cinfo));
    cinfo->dest->next_output_byte = ctx->buffer.data();
    cinfo->dest->free_in_buffer = ctx->buffer.size();
}

// Called when the buffer is full: writes all of it and gives libjpeg the same buffer again. A
// failed write raises JERR_FILE_WRITE, which ends in jpegErrorExit.
boolean jpegEmptyBuffer(j_compress_ptr cinfo)
{
    JpegWriteContext* ctx = jpegContext(reinterpret_cast<j_common_ptr>(cinfo));
    if (!safeWrite(ctx->stream, ctx->buffer.data(), ctx->buffer.size())) ERREXIT(cinfo, JERR_FILE_WRITE);
    cinfo->dest->next_output_byte = ctx->buffer.data();
    cinfo->dest->free_in_buffer = ctx->buffer.size();
    return TRUE;
}

void jpegTermDestination(j_compress_ptr cinfo)
{
    JpegWriteContext* ctx = jpegContext(reinterpret_cast<j_common_ptr>(cinfo));
    // Only the bytes filled since the last flush are written.
    size_t n = ctx->buffer.size() - cinfo->dest->free_in_buffer;
    if (n && !safeWrite(ctx->stream, ctx->buffer.data(), n)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

bool writeJpeg(JpegWriteContext& ctx, const TPixmap& pix, int quality)
{
    // The struct is zeroed before the jump point is set, so the error path sees initialised
    // fields.
    std::memset(&ctx.cinfo, 0, sizeof ctx.cinfo);
    ctx.cinfo.err = jpeg_std_error(&ctx.err);
    ctx.err.error_exit = jpegErrorExit;
    ctx.err.output_message = jpegSilent;
    // Every libjpeg error below comes back here through jpegErrorExit.
    if (setjmp(ctx.jump)) {
        jpeg_destroy_compress(&ctx.cinfo);
        return false;
    }
    jpeg_create_compress(&ctx.cinfo);
    ctx.cinfo.client_data = &ctx;
    ctx.dest.init_destination = jpegInitDestination;
    ctx.dest.empty_output_buffer = jpegEmptyBuffer;
    ctx.dest.term_destination = jpegTermDestination;
    ctx.cinfo.dest = &ctx.dest;
    ctx.cinfo.image_width = JDIMENSION(pix.width);
    ctx.cinfo.image_height = JDIMENSION(pix.height);
    // Always three RGB components: alpha is dropped, and an A8 pixmap comes out white through
    // ReadPixel.
    ctx.cinfo.input_components = 3;
    ctx.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&ctx.cinfo);
    jpeg_set_quality(&ctx.cinfo, quality, TRUE);
    jpeg_start_compress(&ctx.cinfo, TRUE);
    // next_scanline advances by one with each write, so each pass converts exactly the line
    // libjpeg expects next.
    while (ctx.cinfo.next_scanline < ctx.cinfo.image_height) {
        int y = int(ctx.cinfo.next_scanline);
        for (int x = 0; x < pix.width; ++x) {
            uint32_t c = pix.ReadPixel(x, y);
            ctx.row[size_t(x) * 3] = uint8_t(c >> 16);
            ctx.row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
            ctx.row[size_t(x) * 3 + 2] = uint8_t(c);
        }
        JSAMPROW r = ctx.row.data();
        jpeg_write_scanlines(&ctx.cinfo, &r, 1);
    }
    jpeg_finish_compress(&ctx.cinfo);
    jpeg_destroy_compress(&ctx.cinfo);
    return true;
}

} // namespace

// ---- public functions -----------------------------------------------------------

TPixmapPtr LoadPixmapPNG(TStream& stream, std::string* error)
{
    png_byte sig[8];
    // The signature is checked here so a non-PNG file gets its own message. The 8 bytes are
    // consumed, matching png_set_sig_bytes in readPng.
    if (safeRead(&stream, sig, 8) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        report(error, "Invalid PNG: not a PNG file");
        return nullptr;
    }
    PngReadContext ctx;
    ctx.stream = &stream;
    if (!readPng(ctx)) {
        report(error, "Invalid PNG: " + ctx.message);
        return nullptr;
    }
    return ctx.pix;
}

TPixmapPtr LoadPixmapPNG(const std::string& path, std::string* error)
{
    TStreamPtr s = ReadStream(path);
    if (!s) {
        report(error, "Can't open PNG file " + path);
        return nullptr;
    }
    std::string why;
    TPixmapPtr pix = LoadPixmapPNG(*s, &why);
    // The inner message goes into why instead of the log, so the path can be appended, as in
    // "Invalid PNG: image too large (a.png)".
    if (!pix) report(error, why + " (" + path + ")");
    return pix;
}

bool SavePixmapPNG(const TPixmap& pix, TStream& stream, std::string* error)
{
    if (!validPixmap(pix)) {
        report(error, "Can't save PNG: invalid pixmap");
        return false;
    }
    PngWriteContext ctx;
    ctx.stream = &stream;
    if (pix.format == PF_A8) ctx.rowBuf.resize(size_t(pix.width) * 2);
    if (!writePng(ctx, pix)) {
        report(error, "Can't save PNG: " + ctx.message);
        return false;
    }
    return true;
}

bool SavePixmapPNG(const TPixmap& pix, const std::string& path, std::string* error)
{
    std::string why;
    // why is set only by SavePixmapPNG, so when the failure comes from elsewhere the generic text
    // is used.
    bool ok = AtomicWriteFile(path, [&](TStream& s) { return SavePixmapPNG(pix, s, &why); });
    if (!ok) report(error, (why.empty() ? std::string("Can't save PNG") : why) + " (" + path + ")");
    return ok;
}

bool SavePixmapJPeg(const TPixmap& pix, TStream& stream, int quality, std::string* error)
{
    if (!validPixmap(pix)) {
        report(error, "Can't save JPEG: invalid pixmap");
        return false;
    }
    // The context lives on the heap. The buffer of 1 << 14 = 16384 bytes is the block that
    // jpegEmptyBuffer flushes.
    auto ctx = std::make_unique<JpegWriteContext>();
    ctx->stream = &stream;
    ctx->buffer.resize(1 << 14);
    ctx->row.resize(size_t(pix.width) * 3);
    // Quality is clamped to 1..100, so 0 becomes 1 and 150 becomes 100.
    if (!writeJpeg(*ctx, pix, quality < 1 ? 1 : quality > 100 ? 100 : quality)) {
        report(error, "Can't save JPEG: " + ctx->message);
        return false;
    }
    return true;
}

bool SavePixmapJPeg(const TPixmap& pix, const std::string& path, int quality, std::string* error)
{
    std::string why;
    bool ok = AtomicWriteFile(path, [&](TStream& s) { return SavePixmapJPeg(pix, s, quality, &why); });
    if (!ok) report(error, (why.empty() ? std::string("Can't save JPEG") : why) + " (" + path + ")");
    return ok;
}
