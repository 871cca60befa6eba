/*
 * Owns the raster back buffer that a canvas is drawn into, and hands finished frames to the
 * gadget. Prepare makes the buffer or resizes it. Flip repacks its pixels into rgba_, which is
 * reused from frame to frame. Release clears the current graphics target when that target is this
 * buffer, and both the destructor and Drop call it before the buffer goes.
 */
#include "platform/qt/CanvasBuffer.h"

#include "platform/Graphics.h"
#include "platform/qt/Gui.h"
#include "platform/qt/RasterGraphics.h"

TCanvasBuffer::TCanvasBuffer() = default;

TCanvasBuffer::~TCanvasBuffer() { Release(); }

TRasterGraphics& TCanvasBuffer::Prepare(int w, int h)
{
    if (!graphics_) graphics_ = std::make_unique<TRasterGraphics>(w, h);
    else if (graphics_->Width() != w || graphics_->Height() != h) graphics_->Resize(w, h);
    return *graphics_;
}

void TCanvasBuffer::Flip(const TGadgetPtr& canvas)
{
    if (!graphics_ || !canvas || canvas->Freed()) return;
    // The back buffer holds 0xAARRGGBB words; the canvas takes R, G, B, A bytes.
    const TRasterGraphics& g = *graphics_;
    const int w = g.Width(), h = g.Height();
    rgba_.resize(size_t(w) * size_t(h) * 4);
    const auto* base = reinterpret_cast<const uint8_t*>(g.BackBits());
    for (int y = 0; y < h; ++y) {
        // Stride is in bytes, so each row is found from the byte base before it is read as 32-bit
        // words.
        const auto* row = reinterpret_cast<const uint32_t*>(base + size_t(y) * size_t(g.Stride()));
        uint8_t* o = rgba_.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // For example, the word 0x80FF4020 becomes the bytes FF 40 20 FF, since alpha is
            // always written as 255.
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            o[3] = 255;
            o += 4;
        }
    }
    canvas->Flip(rgba_.data(), w, h, w * 4);
}

void TCanvasBuffer::Release()
{
    if (graphics_ && &CurrentGraphics() == graphics_.get()) SetGraphics(nullptr);
}

void TCanvasBuffer::Drop()
{
    Release();
    graphics_.reset();
}
