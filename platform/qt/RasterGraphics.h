// The drawing layer's real back end: software drawing into a back buffer in
// memory (no display needed). Flip copies the back buffer into the front
// buffer, which the canvas widget shows.
//
// Buffers hold 32-bit words 0xAARRGGBB with premultiplied alpha, rows top to
// bottom, Stride() bytes apart; the canvas is opaque after Cls.
//
// Images are drawn from tinted copies of their frames kept in a bounded
// cache (least recently used copies go first), so drawing the same picture
// in the same colour again costs no conversion.
#pragma once

#include "platform/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class TRasterGraphics : public TGraphics {
public:
    // Sizes below 1 become 1; sizes above kMaxImageSide are capped.
    TRasterGraphics(int width, int height);
    ~TRasterGraphics() override;

    // New buffers of the new size, cleared to black; the viewport becomes the
    // whole canvas.
    void Resize(int width, int height);

    void Cls() override;
    void DrawImage(const TImage* image, float x, float y, int frame = 0) override;
    void DrawImageRect(const TImage* image, float x, float y, float w, float h, int frame = 0) override;
    void DrawRect(float x, float y, float w, float h) override;
    void DrawLine(float x1, float y1, float x2, float y2) override;
    void DrawText(const std::string& utf8, float x, float y) override;
    TPixmapPtr GrabPixmap(int x, int y, int w, int h) override;
    void Flip() override;

    using TGraphics::DrawImage;
    using TGraphics::DrawImageRect;

    const uint32_t* BackBits() const;
    const uint32_t* FrontBits() const;
    int Stride() const; // bytes per row of either buffer
    // Called after every Flip (the canvas repaints itself).
    std::function<void()> onFlip;
    uint64_t FlipCount() const;

    // The tinted-copy cache: its byte limit (default 64 MB), entries and bytes.
    void SetImageCacheLimit(size_t bytes);
    size_t ImageCacheEntries() const;
    size_t ImageCacheBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
