// Icon strips: rows of square icons cut from one picture, for list and combo rows.
#include "platform/qt/GuiPrivate.h"

#include "platform/Stream.h"

// ---- icon strips ------------------------------------------------------------

TIconStrip::~TIconStrip() = default;

// Cuts square icons, each as wide as the image is high, from left to right. Leftover width is
// dropped, so a 100×32 picture gives three icons and 4 unused columns.
static TIconStripPtr stripFromImage(const QImage& img)
{
    auto s = std::make_shared<TIconStrip>();
    s->impl = std::make_unique<TIconStrip::Impl>();
    int size = img.height();
    s->impl->size = size;
    // A zero-height image gives an empty strip of size 0 rather than null.
    if (size <= 0) return s;
    for (int x = 0; x + size <= img.width(); x += size) s->impl->icons.push_back(QPixmap::fromImage(img.copy(x, 0, size, size)));
    return s;
}

TIconStripPtr TIconStrip::Create(const uint8_t* rgba, int width, int height)
{
    if (!rgba || width <= 0 || height <= 0) return nullptr;
    // This QImage wraps the caller's buffer without copying it, with rows of width * 4 bytes;
    // copy() detaches it from rgba.
    QImage img(rgba, width, height, width * 4, QImage::Format_RGBA8888);
    return stripFromImage(img.copy());
}

TIconStripPtr TIconStrip::Load(const std::string& path)
{
    TBank bank;
    if (!LoadBank(path, bank)) return nullptr;
    QImage img;
    // Qt picks the decoder from the data itself; the result is converted to RGBA8888.
    if (!img.loadFromData(bank.data(), int(bank.size()))) return nullptr;
    return stripFromImage(img.convertToFormat(QImage::Format_RGBA8888));
}

int TIconStrip::Count() const { return int(impl->icons.size()); }
int TIconStrip::IconSize() const { return impl->size; }
