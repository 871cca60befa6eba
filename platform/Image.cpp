/*
 * Builds TImage objects from pixmaps. Each loader checks the size against the caps, resolves the
 * flags, then cuts each frame into its own RGBA8888 pixmap. Each image gets a process-wide id at
 * construction and on copy, plus a version that UnlockImage bumps, so caches keyed on id and
 * version see both new images and edited pixels. The free helpers return 0 or null for null
 * images.
 */
#include "platform/Image.h"

#include <algorithm>
#include <atomic>

namespace {
// Starts at 1 and only grows, so an id is never 0 and never handed out twice.
std::atomic<uint64_t> g_nextImageId{1};
int g_defaultFlags = IMG_FILTERED;

// The product is taken in 64 bits. 4096 x 4096 with 4 frames is exactly kMaxImagePixels and
// passes, while 16384 x 16384 with one frame fits the side cap but fails the total.
bool SizeFits(int w, int h, int frames)
{
    if (w < 1 || h < 1 || frames < 1) return false;
    if (w > kMaxImageSide || h > kMaxImageSide) return false;
    return int64_t(w) * int64_t(h) * int64_t(frames) <= kMaxImagePixels;
}

// Copies a cell of the picture into a new RGBA8888 pixmap.
TPixmapPtr CutCell(const TPixmap& pic, int x0, int y0, int w, int h, int flags)
{
    TPixmapPtr out = TPixmap::Create(w, h, PF_RGBA8888);
    if (!out) return nullptr;
    // Only pictures without alpha are masked. A pixel whose colour bits are all zero becomes fully
    // transparent 0.
    const bool maskBlack = (flags & IMG_MASKED) && pic.format == PF_RGB888;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t argb = pic.ReadPixel(x0 + x, y0 + y);
            if (maskBlack && (argb & 0xFFFFFFu) == 0) argb = 0;
            out->WritePixel(x, y, argb);
        }
    return out;
}
} // namespace

TImage::TImage() : id_(g_nextImageId++) {}

// Copying the frame vector shares the same pixmaps with the original. Only the id is new, and the
// version starts at 0.
TImage::TImage(const TImage& other)
    : width(other.width), height(other.height), handleX(other.handleX), handleY(other.handleY),
      flags(other.flags), frames(other.frames), id_(g_nextImageId++)
{
}

TImage& TImage::operator=(const TImage& other)
{
    if (this == &other) return *this;
    width = other.width;
    height = other.height;
    handleX = other.handleX;
    handleY = other.handleY;
    flags = other.flags;
    frames = other.frames;
    // A fresh id and a reset version keep back-end copies made for the old contents from being
    // reused.
    id_ = g_nextImageId++;
    version_ = 0;
    return *this;
}

int GetDefaultImageFlags() { return g_defaultFlags; }

void SetDefaultImageFlags(int flags)
{
    if (flags >= 0) g_defaultFlags = flags;
}

int ResolveImageFlags(int flags) { return flags < 0 ? g_defaultFlags : flags; }

bool PixmapIsValid(const TPixmap& pix)
{
    if (pix.width < 1 || pix.height < 1) return false;
    if (pix.format != PF_A8 && pix.format != PF_RGB888 && pix.format != PF_RGBA8888) return false;
    return pix.pixels.size() >= size_t(pix.Pitch()) * size_t(pix.height);
}

TImagePtr CreateImage(int width, int height, int frames, int flags)
{
    if (!SizeFits(width, height, frames)) return nullptr;
    auto img = std::make_shared<TImage>();
    img->width = width;
    img->height = height;
    img->flags = ResolveImageFlags(flags);
    for (int i = 0; i < frames; ++i) img->frames.push_back(TPixmap::Create(width, height, PF_RGBA8888));
    return img;
}

TImagePtr LoadImage(const TPixmap& picture, int flags)
{
    return LoadAnimImage(picture, picture.width, picture.height, 0, 1, flags);
}

TImagePtr LoadAnimImage(const TPixmap& picture, int cellWidth, int cellHeight, int first, int count, int flags)
{
    if (!PixmapIsValid(picture) || first < 0 || count < 1) return nullptr;
    if (cellWidth < 1 || cellHeight < 1 || cellWidth > picture.width || cellHeight > picture.height) return nullptr;
    // Integer division drops partial cells at the right and bottom. A 100 x 40 picture with 32 x
    // 32 cells holds 3 cells, so first 1, count 2 passes and first 2, count 2 returns null.
    const int across = picture.width / cellWidth;
    const int down = picture.height / cellHeight;
    if (int64_t(first) + count > int64_t(across) * down) return nullptr;
    if (!SizeFits(cellWidth, cellHeight, count)) return nullptr;
    auto img = std::make_shared<TImage>();
    img->width = cellWidth;
    img->height = cellHeight;
    img->flags = ResolveImageFlags(flags);
    for (int i = first; i < first + count; ++i) {
        // Cell i lies at column i % across and row i / across. On a picture 3 cells across, cell 4
        // of 32-pixel cells starts at (32, 32).
        TPixmapPtr cell = CutCell(picture, (i % across) * cellWidth, (i / across) * cellHeight, cellWidth,
                                  cellHeight, img->flags);
        if (!cell) return nullptr;
        img->frames.push_back(std::move(cell));
    }
    return img;
}

TImagePtr LoadImage(const std::string& path, int flags, std::string* error)
{
    TPixmapPtr pic = LoadPixmapPNG(path, error);
    TImagePtr img = pic ? LoadImage(*pic, flags) : nullptr;
    // A read or decode failure keeps the message LoadPixmapPNG wrote. This one covers a decoded
    // picture that the image checks refuse.
    if (pic && !img && error) *error = "picture '" + path + "' is too large or malformed";
    return img;
}

TImagePtr LoadImage(TStream& stream, int flags, std::string* error)
{
    TPixmapPtr pic = LoadPixmapPNG(stream, error);
    TImagePtr img = pic ? LoadImage(*pic, flags) : nullptr;
    if (pic && !img && error) *error = "picture is too large or malformed";
    return img;
}

TImagePtr LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int first, int count, int flags,
                        std::string* error)
{
    TPixmapPtr pic = LoadPixmapPNG(path, error);
    TImagePtr img = pic ? LoadAnimImage(*pic, cellWidth, cellHeight, first, count, flags) : nullptr;
    if (pic && !img && error) *error = "picture '" + path + "' does not hold the requested cells";
    return img;
}

void SetImageHandle(const TImagePtr& image, float x, float y)
{
    if (!image) return;
    image->handleX = x;
    image->handleY = y;
}

void MidHandleImage(const TImagePtr& image)
{
    // Float division puts the handle of a 31-pixel-wide frame at 15.5.
    if (image) SetImageHandle(image, image->width / 2.0f, image->height / 2.0f);
}

int ImageWidth(const TImagePtr& image) { return image ? image->width : 0; }
int ImageHeight(const TImagePtr& image) { return image ? image->height : 0; }
int ImageFrames(const TImagePtr& image) { return image ? image->FrameCount() : 0; }

TPixmapPtr LockImage(const TImagePtr& image, int frame)
{
    if (!image || frame < 0 || frame >= image->FrameCount()) return nullptr;
    return image->frames[size_t(frame)];
}

void UnlockImage(const TImagePtr& image, int)
{
    // Bumps the version of the whole image; the frame argument is not used.
    if (image) image->Changed();
}
