// Small helpers shared by the drawing-layer tests.
#pragma once

#include "platform/Image.h"
#include "platform/qt/RasterGraphics.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <unistd.h>

// TestFontAvailable reports whether this font can be read, so tests that need it can skip on
// systems without it.
inline const char* kTestFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline bool TestFontAvailable() { return access(kTestFontPath, R_OK) == 0; }

// A w x h RGBA pixmap filled with one colour.
inline TPixmapPtr SolidPixmap(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    TPixmapPtr pix = TPixmap::Create(w, h, PF_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are reached through Row, so any padding at a row's end is left alone; each
            // pixel is four bytes in R, G, B, A order.
            uint8_t* p = pix->Row(y) + x * 4;
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    return pix;
}

inline void PutPixel(TPixmap& pix, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    // Steps BytesPerPixel per pixel, so both formats work; alpha is written only for RGBA, so a
    // three-byte pixel never spills into its neighbour.
    uint8_t* p = pix.Row(y) + x * pix.BytesPerPixel();
    p[0] = r, p[1] = g, p[2] = b;
    if (pix.format == PF_RGBA8888) p[3] = a;
}

inline TImagePtr SolidImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255, int flags = 0)
{
    return LoadImage(*SolidPixmap(w, h, r, g, b, a), flags);
}

struct TRgb {
    int r, g, b;
    bool operator==(const TRgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const TRgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The canvas pixel (the canvas is opaque, so premultiplied = plain).
inline TRgb Pixel(const TRasterGraphics& g, int x, int y)
{
    // Stride is in bytes and each canvas pixel is one 32-bit word, so Stride / 4 is the words per
    // row; red, green and blue sit at bits 16, 8 and 0.
    const uint32_t v = g.BackBits()[size_t(y) * size_t(g.Stride() / 4) + size_t(x)];
    return TRgb{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
}

inline bool Near(const TRgb& a, const TRgb& b, int tol = 1)
{
    // Each channel may differ by up to tol, 1 by default.
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
