/*
 * Checks the hand-written blend loops in raster against QPainter. For SourceOver and Plus, at many
 * opacities and over both opaque and translucent backgrounds, every output word must equal the
 * painter's exactly. It also checks that Coverage sorts a block of pixels into clear, opaque or
 * mixed. The inputs are pseudo-random premultiplied ARGB32 images built from fixed seeds, so any
 * failure repeats on every run.
 */
#include "platform/qt/RasterBlit.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>

namespace {
// Random premultiplied words, with whole runs of clear and opaque pixels and
// the extremes of every channel.
QImage RandomPremultiplied(int w, int h, uint32_t seed, bool opaque)
{
    QImage q(w, h, QImage::Format_ARGB32_Premultiplied);
    // A linear congruential step. Only the top byte (>> 24) is used, because the low bits of such
    // a generator repeat with short periods.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(q.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t pick = next() >> 24;
            // About 60 in 256 pixels get alpha 255 and 50 in 256 get 0; the rest get a random
            // alpha. When opaque is set, alpha is always 255.
            uint32_t a = opaque || pick < 60 ? 255 : pick < 110 ? 0 : (next() >> 24);
            auto channel = [&] {
                const uint32_t r = next() >> 24;
                // Each channel stays at or below alpha, as premultiplied data needs. Of every 256
                // picks, 20 equal alpha, 20 are 0, and the rest scale r by a / 255: r = 200 with a
                // = 128 gives 100.
                return r < 20 ? a : r < 40 ? 0 : (r * a) / 255;
            };
            const uint32_t cr = channel(), cg = channel(), cb = channel();
            row[x] = a << 24 | cr << 16 | cg << 8 | cb;
        }
    }
    return q;
}

struct TCase {
    QPainter::CompositionMode mode;
    double opacity;
    bool opaqueBack;
};
} // namespace

// The loops must give exactly the painter's words, so pictures look the
// same whichever way a copy is drawn.
TEST(RasterBlit, GivesThePaintersWordsForEveryOpacity)
{
    const double opacities[] = {1, 0.999, 0.9, 0.75, 0.5, 0.3, 0.25, 0.1, 0.002, 0.001, 0};
    std::vector<TCase> cases;
    for (auto mode : {QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_Plus})
        for (double o : opacities)
            for (bool opaqueBack : {true, false}) cases.push_back({mode, o, opaqueBack});
    uint32_t seed = 1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " opacity " << c.opacity << " opaque "
                                        << c.opaqueBack);
        // Each case bumps the seed, so it gets new pixels. The 67 x 9 source is drawn at (5, 2)
        // inside the 80 x 12 background.
        const QImage src = RandomPremultiplied(67, 9, ++seed, false);
        const QImage back = RandomPremultiplied(80, 12, ++seed, c.opaqueBack);
        QImage byPainter = back.copy(), byLoop = back.copy();
        {
            QPainter p(&byPainter);
            p.setCompositionMode(c.mode);
            p.setOpacity(c.opacity);
            p.drawImage(QPoint(5, 2), src);
        }
        // The stride is counted in 32-bit words. dst starts at row 2, column 5, where the painter
        // drew.
        const int stride = int(byLoop.bytesPerLine() / 4);
        uint32_t* dst = reinterpret_cast<uint32_t*>(byLoop.bits()) + 2 * stride + 5;
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src.constBits());
        // ConstAlpha turns the opacity into the integer alpha that the loops take.
        const int alpha = raster::ConstAlpha(c.opacity);
        if (c.mode == QPainter::CompositionMode_Plus)
            raster::BlendPlus(dst, stride, s, int(src.bytesPerLine() / 4), src.width(), src.height(), alpha);
        else
            raster::BlendSourceOver(dst, stride, s, int(src.bytesPerLine() / 4), src.width(), src.height(), alpha);
        int wrong = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                const uint32_t want = reinterpret_cast<const uint32_t*>(byPainter.constScanLine(y))[x];
                const uint32_t got = reinterpret_cast<const uint32_t*>(byLoop.constScanLine(y))[x];
                // Every mismatch is counted, but only the first three are printed.
                if (want != got && ++wrong <= 3)
                    ADD_FAILURE() << x << "," << y << ": painter " << std::hex << want << " loop " << got;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(RasterBlit, CoverageTellsClearOpaqueAndMixed)
{
    uint32_t px[2][3] = {{0, 0, 0}, {0, 0, 0}};
    // The arguments are the pixels, the stride in words (3), the width and the height.
    EXPECT_EQ(raster::Coverage(&px[0][0], 3, 3, 2), raster::CoverageClear);
    px[1][2] = 0x01000000u;
    EXPECT_EQ(raster::Coverage(&px[0][0], 3, 3, 2), raster::CoverageMixed);
    EXPECT_EQ(raster::Coverage(&px[0][0], 3, 2, 2), raster::CoverageClear); // outside the width
    for (auto& row : px)
        for (uint32_t& p : row) p = 0xFF123456u;
    EXPECT_EQ(raster::Coverage(&px[0][0], 3, 3, 2), raster::CoverageOpaque);
    // An alpha of 0xFE is not full, so this one pixel makes an otherwise opaque block mixed.
    px[0][1] = 0xFE000000u;
    EXPECT_EQ(raster::Coverage(&px[0][0], 3, 3, 2), raster::CoverageMixed);
}
