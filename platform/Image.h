// Images of the drawing layer: one or more frames (cells) of equal size cut
// from a picture, a handle (the point placed at the drawing position) and
// flags. Images hold plain pixmaps, so they are made, inspected and drawn by
// recording fakes without any display; the raster back end turns frames into
// its own pixel form on demand and keeps those copies in its cache.
#pragma once

#include "platform/Pixmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Image flags. -1 (IMG_DEFAULT) means the layer's default flags.
enum : int {
    IMG_DEFAULT = -1,
    IMG_MASKED = 1,    // pictures without alpha: pixels of the mask colour (black) are transparent
    IMG_FILTERED = 2,  // smooth scaling and rotation
    IMG_MIPMAPPED = 4, // accepted and kept; the raster back end does not need mip maps
};

// Largest image the layer makes: a side of at most kMaxImageSide pixels and
// at most kMaxImagePixels pixels over all frames. Bigger requests fail.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(64) * 1024 * 1024;

class TImage {
public:
    TImage();
    TImage(const TImage& other);
    TImage& operator=(const TImage& other);
    virtual ~TImage() = default;

    int width = 0, height = 0;          // size of one frame
    float handleX = 0, handleY = 0;     // placed at the drawing position
    int flags = 0;                      // IMG_* bits, never -1
    // One RGBA8888 pixmap per frame, width x height. An entry may be null:
    // that frame draws nothing.
    std::vector<TPixmapPtr> frames;

    int FrameCount() const { return int(frames.size()); }
    // Identity for caches; a copy gets a new one, and it is never reused.
    uint64_t Id() const { return id_; }
    // Bumped by Changed(): back ends drop their copies of older versions.
    uint64_t Version() const { return version_; }
    // Call after writing into a frame pixmap.
    void Changed() { ++version_; }

private:
    uint64_t id_;
    uint64_t version_ = 0;
};
using TImagePtr = std::shared_ptr<TImage>;

int GetDefaultImageFlags();
// -1 is ignored.
void SetDefaultImageFlags(int flags);
// Resolves -1 to the default flags.
int ResolveImageFlags(int flags);

// A new image with transparent frames; null when w, h or frames is below 1
// or the size exceeds the caps.
TImagePtr CreateImage(int width, int height, int frames = 1, int flags = IMG_DEFAULT);
// An image of one frame from a copy of the picture (A8: white with that
// alpha; RGB888: opaque, or mask-coloured pixels transparent with IMG_MASKED).
// Null for an empty or malformed pixmap.
TImagePtr LoadImage(const TPixmap& picture, int flags = IMG_DEFAULT);
// Frames of cellWidth x cellHeight cut from the picture left to right, then
// top to bottom; frames first .. first + count - 1 of that order are kept.
// Null when the picture holds fewer cells or an argument is out of range.
TImagePtr LoadAnimImage(const TPixmap& picture, int cellWidth, int cellHeight, int first, int count,
                        int flags = IMG_DEFAULT);
// The same from a PNG file ("incbin::" paths included) or stream. Null when
// it cannot be read or decoded, or does not hold the cells; the reason goes
// to *error.
TImagePtr LoadImage(const std::string& path, int flags = IMG_DEFAULT, std::string* error = nullptr);
TImagePtr LoadImage(TStream& stream, int flags = IMG_DEFAULT, std::string* error = nullptr);
TImagePtr LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int first, int count,
                        int flags = IMG_DEFAULT, std::string* error = nullptr);

// Null images are ignored by every helper here.
void SetImageHandle(const TImagePtr& image, float x, float y);
void MidHandleImage(const TImagePtr& image); // handle at the frame centre
int ImageWidth(const TImagePtr& image);      // 0 for null
int ImageHeight(const TImagePtr& image);
int ImageFrames(const TImagePtr& image);
// The frame's pixmap for reading or writing (null when there is none);
// UnlockImage tells the back ends that the pixels changed.
TPixmapPtr LockImage(const TImagePtr& image, int frame = 0);
void UnlockImage(const TImagePtr& image, int frame = 0);

// True when the pixmap's size, format and buffer agree.
bool PixmapIsValid(const TPixmap& pix);
