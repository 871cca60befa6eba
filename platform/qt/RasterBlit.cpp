/*
 * Composites 32-bit pixels that keep alpha in the top byte, using an overall factor from 0 to 255
 * (constAlpha) that ConstAlpha derives from an opacity. Provides source-over and saturating
 * additive blends, plus a scan that sorts a rectangle into clear, opaque or mixed. The scalar
 * helpers multiply all four channels at once by spreading them into 16-bit lanes of a 64-bit word.
 * With SSE2 the loops take four pixels per step, and scalar code finishes the rest. Strides count
 * pixels, not bytes.
 */
#include "platform/qt/RasterBlit.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {
namespace {
// Masks the low byte of each 16-bit lane; kHalf puts 128 in each lane for rounding.
constexpr uint64_t kLanes = 0x00ff00ff00ff00ffull;
constexpr uint64_t kHalf = 0x0080008000800080ull;

// The four channels of a word in 16-bit lanes: B, R, G, A from the bottom.
inline uint64_t Spread(uint32_t x) { return (uint64_t(x) | uint64_t(x) << 24) & kLanes; }
// Inverse of Spread: lanes at bits 32 and 48 are shifted down into bytes 1 and 3.
inline uint32_t Pack(uint64_t t) { return uint32_t(t) | uint32_t(t >> 24); }
// Each lane divided by 255, rounded.
inline uint64_t Div255(uint64_t t) { return ((t + ((t >> 8) & kLanes) + kHalf) >> 8) & kLanes; }

// Every channel times a / 255.
inline uint32_t ByteMul(uint32_t x, uint32_t a) { return Pack(Div255(Spread(x) * a)); }
// Every channel (x * a + y * b) / 255, with a + b = 255.
inline uint32_t Mix(uint32_t x, uint32_t a, uint32_t y, uint32_t b) { return Pack(Div255(Spread(x) * a + Spread(y) * b)); }

// Lane sums reach at most 510, so bit 8 flags an overflow. For 200 + 100 = 0x12C, OR-ing in 0xff
// and masking gives 0xFF.
inline uint32_t AddSaturated(uint32_t x, uint32_t y)
{
    uint64_t t = Spread(x) + Spread(y);
    const uint64_t over = (t >> 8) & 0x0001000100010001ull;
    return Pack((t | over * 0xff) & kLanes);
}

#if defined(__SSE2__)
// ByteMul on four words: every 16-bit lane of a holds the factor of its word.
inline __m128i ByteMul4(__m128i x, __m128i a)
{
    // B and R go through the low-byte lanes and G and A through the high-byte lanes. Each product
    // is at most 65025, and adding its high byte and 128 still fits in 16 bits.
    const __m128i lanes = _mm_set1_epi32(0x00ff00ff), half = _mm_set1_epi16(0x80);
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(x, lanes), a);
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(x, 8), a);
    rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
    ag = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half), 8);
    return _mm_or_si128(rb, _mm_slli_epi16(ag, 8));
}

// 255 - alpha of every word, in both 16-bit lanes of the word.
inline __m128i InverseAlpha4(__m128i s)
{
    // Placed in both halves of each word, so ByteMul4 scales all four channels.
    const __m128i ia = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
    return _mm_or_si128(ia, _mm_slli_epi32(ia, 16));
}

// Source over for a row; returns how many words it did (a multiple of 4).
inline int SourceOverRow4(uint32_t* dst, const uint32_t* src, int w, int constAlpha)
{
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(255);
    const __m128i factor = _mm_set1_epi16(int16_t(constAlpha));
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        // Four fully clear source pixels leave dst as it is.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
        if (constAlpha >= 255) {
            // Four opaque pixels at full strength are copied.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), opaque)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
                continue;
            }
        } else {
            s = ByteMul4(s, factor);
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        // Adds the source unscaled (the premultiplied form of source-over): s + d × (255 − sa) /
        // 255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_add_epi32(s, ByteMul4(d, InverseAlpha4(s))));
    }
    return x;
}
#endif
} // namespace

int ConstAlpha(double opacity)
{
    // Also catches NaN. For 0.5, scaled is 128 and the result is 128 × 255 >> 8 = 127.
    if (!(opacity > 0)) return 0;
    if (opacity >= 1) return 255;
    const int scaled = int(opacity * 256);
    return scaled >= 256 ? 255 : (scaled * 255) >> 8;
}

void BlendSourceOver(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h, int constAlpha)
{
    if (constAlpha <= 0) return;
    for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
#if defined(__SSE2__)
        const int done = SourceOverRow4(dst, src, w, constAlpha);
#else
        const int done = 0;
#endif
        if (constAlpha >= 255) {
            for (int x = done; x < w; ++x) {
                const uint32_t s = src[x];
                // Alpha 255 replaces dst, a zero pixel is skipped, and anything else blends.
                if (s >= 0xFF000000u)
                    dst[x] = s;
                else if (s)
                    dst[x] = s + ByteMul(dst[x], 255 - (s >> 24));
            }
        } else {
            for (int x = done; x < w; ++x) {
                const uint32_t s = src[x];
                if (!s) continue;
                // The source is scaled first, so its own alpha, reduced here, weights dst.
                const uint32_t f = ByteMul(s, uint32_t(constAlpha));
                dst[x] = f + ByteMul(dst[x], 255 - (f >> 24));
            }
        }
    }
}

void BlendPlus(uint32_t* dst, int dstStride, const uint32_t* src, int srcStride, int w, int h, int constAlpha)
{
    if (constAlpha <= 0) return;
    for (int y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
        if (constAlpha >= 255) {
            int x = 0;
#if defined(__SSE2__)
            for (; x + 4 <= w; x += 4) {
                const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
                // Saturating byte add, the same as AddSaturated on each word.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_adds_epu8(d, s));
            }
#endif
            for (; x < w; ++x) dst[x] = AddSaturated(dst[x], src[x]);
        } else {
            // A partial strength mixes the saturated sum with the old dst. At 128, each counts for
            // about half.
            const uint32_t keep = uint32_t(255 - constAlpha);
            for (int x = 0; x < w; ++x)
                dst[x] = Mix(AddSaturated(dst[x], src[x]), uint32_t(constAlpha), dst[x], keep);
        }
    }
}

TCoverage Coverage(const uint32_t* pixels, int stride, int w, int h)
{
    bool clear = true, opaque = true;
    // Stops after the row in which both flags have gone false. An empty rectangle reports clear.
    for (int y = 0; y < h && (clear || opaque); ++y, pixels += stride)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[x];
            clear = clear && p == 0;
            opaque = opaque && p >= 0xFF000000u;
        }
    if (clear) return CoverageClear;
    if (opaque) return CoverageOpaque;
    return CoverageMixed;
}

} // namespace raster
