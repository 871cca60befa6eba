// Pixmaps in memory with PNG loading and PNG/JPEG saving.
#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TPixelFormat { PF_A8 = 1, PF_RGB888 = 3, PF_RGBA8888 = 4 };

// Largest pixmap (in pixels) that Create makes and the PNG loader accepts.
constexpr int64_t kMaxPixmapPixels = int64_t(1) << 26;

class TPixmap {
public:
    // All pixels zero. Null for a size below 1 or above kMaxPixmapPixels.
    static std::shared_ptr<TPixmap> Create(int width, int height, TPixelFormat format);
    int width = 0, height = 0;
    TPixelFormat format = PF_RGBA8888;
    int BytesPerPixel() const { return int(format); }
    int Pitch() const { return width * BytesPerPixel(); }
    std::vector<uint8_t> pixels; // rows top to bottom, Pitch() bytes each

    uint8_t* Row(int y) { return pixels.data() + size_t(y) * size_t(Pitch()); }
    const uint8_t* Row(int y) const { return pixels.data() + size_t(y) * size_t(Pitch()); }
    // RGBA of a pixel whatever the format (A8: white with that alpha; RGB: alpha 255).
    // 0 outside the pixmap.
    uint32_t ReadPixel(int x, int y) const;          // 0xAARRGGBB
    // A8 keeps the alpha only, RGB888 drops it; outside the pixmap nothing happens.
    void WritePixel(int x, int y, uint32_t argb);
    std::shared_ptr<TPixmap> Convert(TPixelFormat to) const;
};
using TPixmapPtr = std::shared_ptr<TPixmap>;

// Any PNG (palette, grey, 16-bit...) becomes RGBA8888, or RGB888 when it has
// no alpha (no alpha channel and no tRNS chunk). Null for an unreadable,
// corrupt or truncated file; the reason goes to *error, or to the log when
// error is null. The stream is read from its current position.
TPixmapPtr LoadPixmapPNG(const std::string& path, std::string* error = nullptr);
TPixmapPtr LoadPixmapPNG(TStream& stream, std::string* error = nullptr);
// Writes through the atomic write. False on failure. A8 is stored as white
// with that alpha (grey + alpha), so it loads back as RGBA8888.
bool SavePixmapPNG(const TPixmap& pix, const std::string& path, std::string* error = nullptr);
bool SavePixmapPNG(const TPixmap& pix, TStream& stream, std::string* error = nullptr);
// quality 1..100. Alpha is dropped.
bool SavePixmapJPeg(const TPixmap& pix, const std::string& path, int quality = 90, std::string* error = nullptr);
bool SavePixmapJPeg(const TPixmap& pix, TStream& stream, int quality = 90, std::string* error = nullptr);
