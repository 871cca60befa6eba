/*
 * Draws into an in-memory premultiplied 0xAARRGGBB back buffer through a QPainter and publishes it
 * to a front buffer on Flip. Each image draw goes through Prepare, which sets the clip and the
 * composition mode, and then takes one of two paths. Placements at whole pixels fetch or build a
 * tinted, scaled or quarter-turned copy through Transformed and Copy, and Blit writes it through
 * raw words or the painter. Other placements draw the plain tinted copy under a painter transform.
 * Impl mirrors the painter's last mode, opacity, hints, transform and clip so that repeated
 * settings cost nothing, and Start must reset those mirrors whenever the painter is remade. Copies
 * live in a map ordered by an LRU list and fronted by a direct-mapped slot array, and they are
 * trimmed by byte count and entry count.
 */
#include "platform/qt/RasterGraphics.h"

#include "platform/qt/RasterBlit.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>

namespace {
// Frame copies as the blend needs them.
enum TVariant : int { VariantNormal = 0, VariantOpaque = 1, VariantMasked = 2 };

// Coordinates beyond this are treated as garbage and not drawn.
constexpr double kMaxCoordinate = 1e7;

// Largest side of a scaled or turned copy kept in the cache; bigger draws
// are transformed while drawing.
constexpr int kMaxTransformedSide = 4096;

// Copies of up to this many pixels are blended by our own loops.
constexpr int64_t kMaxBlitPixels = 24 * 24;

// Keying on id, version and the frame's pixmap pointer makes an edited image or a replaced frame
// miss the cache; stale copies then age out through the LRU list.
struct TCacheKey {
    uint64_t id, version;
    const void* pixmap;
    uint32_t rgb;
    int variant;
    // Scaled and turned copies: their size and how they were turned
    // (quarter turns | mirror x << 2 | mirror y << 3 | smooth << 4); 0 for the
    // plain tinted copy.
    int width = 0, height = 0, turn = 0;
    // Both TCacheKeyHash and RecentSlot read only these fields, so equal keys always land in the
    // same bucket and the same slot.
    bool operator==(const TCacheKey& o) const
    {
        return id == o.id && version == o.version && pixmap == o.pixmap && rgb == o.rgb && variant == o.variant &&
               width == o.width && height == o.height && turn == o.turn;
    }
};

// Mixes one field group at a time into h with the usual shift-and-xor combine step.
struct TCacheKeyHash {
    size_t operator()(const TCacheKey& k) const
    {
        uint64_t h = k.id * 0x9E3779B97F4A7C15ull;
        h ^= (k.version + 0x632BE59BD9B4E019ull) + (h << 6) + (h >> 2);
        h ^= uint64_t(reinterpret_cast<uintptr_t>(k.pixmap)) + (h << 6) + (h >> 2);
        // The variant takes the low two bits under the tint; for example rgb 0xFF0000 with variant
        // 1 gives 0x3FC0001.
        h ^= (uint64_t(k.rgb) << 2 | uint64_t(k.variant)) + (h << 6) + (h >> 2);
        // The width sits in the top half, the height from bit 8, and the turn (0..31) in the low
        // five bits.
        h ^= (uint64_t(uint32_t(k.width)) << 32 | uint64_t(uint32_t(k.height)) << 8 | uint64_t(k.turn)) + (h << 6) +
             (h >> 2);
        return size_t(h);
    }
};

// Checked before any frames[] index: Copy and Transformed index without checking, and they are
// reached only after this passes.
bool FrameExists(const TImage* image, int frame)
{
    return image && frame >= 0 && frame < image->FrameCount() && image->frames[size_t(frame)];
}

// The frame tinted by (r, g, b) as premultiplied 0xAARRGGBB words.
QImage MakeCopy(const TPixmap& pix, int r, int g, int b, int variant)
{
    // An invalid pixmap or a failed allocation yields a null image, which Copy turns into nullptr.
    if (!PixmapIsValid(pix)) return QImage();
    QImage q(pix.width, pix.height, QImage::Format_ARGB32_Premultiplied);
    if (q.isNull()) return q;
    // Lookup tables: channel value -> tinted value, alpha -> alpha for the blend.
    uint8_t tr[256], tg[256], tb[256], ta[256];
    // Integer tint scaling: for r = 128, v = 200 gives 25600 / 255 = 100. ta forces 255 for the
    // opaque variant, thresholds at 128 for the masked one and keeps v otherwise.
    for (int v = 0; v < 256; ++v) {
        tr[v] = uint8_t(v * r / 255);
        tg[v] = uint8_t(v * g / 255);
        tb[v] = uint8_t(v * b / 255);
        ta[v] = uint8_t(variant == VariantOpaque ? 255 : variant == VariantMasked ? (v >= 128 ? 255 : 0) : v);
    }
    const int bpp = pix.BytesPerPixel();
    for (int y = 0; y < pix.height; ++y) {
        const uint8_t* src = pix.Row(y);
        uint32_t* dst = reinterpret_cast<uint32_t*>(q.scanLine(y));
        for (int x = 0; x < pix.width; ++x, src += bpp) {
            uint32_t cr, cg, cb, a;
            // An alpha-only frame is the full tint colour, with the byte as its coverage.
            if (pix.format == PF_A8) {
                cr = tr[255], cg = tg[255], cb = tb[255], a = ta[src[0]];
            } else {
                cr = tr[src[0]], cg = tg[src[1]], cb = tb[src[2]];
                // Formats without an alpha byte count as 255 before the variant's alpha table
                // applies.
                a = ta[pix.format == PF_RGBA8888 ? src[3] : 255];
            }
            // Premultiplies with rounding; for example cr 200 at a 128 gives (25600 + 127) / 255 =
            // 100. Opaque pixels skip the multiply.
            if (a == 255)
                dst[x] = 0xFF000000u | cr << 16 | cg << 8 | cb;
            else
                dst[x] = a << 24 | ((cr * a + 127) / 255) << 16 | ((cg * a + 127) / 255) << 8 | ((cb * a + 127) / 255);
        }
    }
    return q;
}

// Rejects NaN, infinities and magnitudes of 1e7 or more.
bool Sane(double v) { return std::isfinite(v) && std::abs(v) < kMaxCoordinate; }
} // namespace

struct TRasterGraphics::Impl {
    // back is what every draw touches; front changes only in Flip.
    QImage back, front;
    // Paints on back, so it has to be destroyed before back is replaced, as Start does.
    std::unique_ptr<QPainter> painter;
    // The clip last given to the painter.
    int clipX = 0, clipY = 0, clipW = -1, clipH = -1;
    uint64_t flips = 0;

    // Blit writes through this pointer beside the painter; Start refreshes it whenever back is
    // reallocated.
    uint32_t* bits = nullptr; // the back buffer's words
    int stride = 0;           // in words

    struct TEntry {
        QImage image;
        std::list<TCacheKey>::iterator lruPos;
        // Worked out once in Insert, so Blit can skip clear copies and memcpy opaque ones.
        raster::TCoverage coverage = raster::CoverageMixed;
    };
    // Node-based, so entry addresses survive rehashing; recent slots and callers hold TEntry
    // pointers.
    std::unordered_map<TCacheKey, TEntry, TCacheKeyHash> cache;
    std::list<TCacheKey> lru; // most recently used first
    size_t cacheBytes = 0;
    size_t cacheLimit = size_t(64) * 1024 * 1024;
    // Caps the entry count even when many tiny copies stay under the byte limit.
    static constexpr size_t kMaxEntries = 20000;

    // Recently found entries by a cheap hash of their key, tried before the
    // map. An entry can only sit in its own key's slot, which is emptied
    // when the entry leaves the cache.
    struct TRecent {
        TCacheKey key{};
        TEntry* entry = nullptr;
    };
    static constexpr size_t kRecentSlots = 1024;
    std::array<TRecent, kRecentSlots> recent{};

    // Multiplies, then keeps the top ten bits of h, which index the 1024 slots.
    static size_t RecentSlot(const TCacheKey& k)
    {
        uint64_t h = (k.id + uint64_t(reinterpret_cast<uintptr_t>(k.pixmap) >> 4)) * 0x9E3779B97F4A7C15ull;
        h += (uint64_t(k.rgb) << 4 | uint64_t(k.variant) << 2) ^ uint64_t(k.width) << 32 ^ uint64_t(k.height) << 44 ^
             uint64_t(k.turn) << 56 ^ k.version;
        h *= 0xD6E8FEB86659FD93ull;
        return size_t(h >> 54) & (kRecentSlots - 1);
    }

    // Stops at one entry, so the newest entry at the front is never evicted, even when it alone
    // passes the limit. An evicted entry's slot is cleared before the erase, so no slot keeps a
    // dangling pointer.
    void Evict()
    {
        while (lru.size() > 1 && (cacheBytes > cacheLimit || lru.size() > kMaxEntries)) {
            auto it = cache.find(lru.back());
            cacheBytes -= size_t(it->second.image.sizeInBytes());
            TRecent& slot = recent[RecentSlot(it->first)];
            if (slot.entry == &it->second) slot = TRecent{};
            cache.erase(it);
            lru.pop_back();
        }
    }

    // A slot hit needs the key to match, because unrelated keys share slots. On a miss the map
    // result overwrites the slot.
    const TEntry* Find(const TCacheKey& key)
    {
        TRecent& slot = recent[RecentSlot(key)];
        TEntry* e = slot.entry;
        if (!e || !(slot.key == key)) {
            auto it = cache.find(key);
            if (it == cache.end()) return nullptr;
            e = &it->second;
            slot.key = key;
            slot.entry = e;
        }
        // splice moves the node without invalidating lruPos or other iterators.
        if (e->lruPos != lru.begin()) lru.splice(lru.begin(), lru, e->lruPos);
        return e;
    }

    // Callers reach this only after Find missed, so the key is new to both the map and the list.
    const TEntry* Insert(const TCacheKey& key, QImage q)
    {
        lru.push_front(key);
        cacheBytes += size_t(q.sizeInBytes());
        TEntry& e = cache[key];
        e.coverage = raster::Coverage(reinterpret_cast<const uint32_t*>(q.constBits()), int(q.bytesPerLine() / 4),
                                      q.width(), q.height());
        e.image = std::move(q);
        e.lruPos = lru.begin();
        Evict();
        // Looked up again after Evict rather than holding a reference across it.
        auto again = cache.find(key);
        return again == cache.end() ? nullptr : &again->second;
    }

    // The frame tinted for the blend.
    const TEntry* Copy(const TImage* image, int frame, int r, int g, int b, int variant)
    {
        const TPixmap* pix = image->frames[size_t(frame)].get();
        // Packs the tint as 0xRRGGBB, which takes channels in 0..255.
        const TCacheKey key{image->Id(), image->Version(), pix, uint32_t(r << 16 | g << 8 | b), variant};
        if (const TEntry* e = Find(key)) return e;
        QImage q = MakeCopy(*pix, r, g, b, variant);
        if (q.isNull()) return nullptr;
        return Insert(key, std::move(q));
    }

    // The tinted frame scaled to width x height, mirrored and turned by
    // quarter turns, ready to be drawn without a transform.
    const TEntry* Transformed(const TImage* image, int frame, int r, int g, int b, int variant, int width,
                              int height, bool mirrorX, bool mirrorY, int quarters, bool smooth)
    {
        const TPixmap* pix = image->frames[size_t(frame)].get();
        // A request that leaves the frame as it is shares the plain copy, whose key has a width,
        // height and turn of 0.
        if (!mirrorX && !mirrorY && !quarters && width == pix->width && height == pix->height)
            return Copy(image, frame, r, g, b, variant);
        // For example, one quarter turn, mirrored in x and smooth gives 1 | 4 | 16 = 21.
        const int turn = quarters | (mirrorX ? 4 : 0) | (mirrorY ? 8 : 0) | (smooth ? 16 : 0);
        const TCacheKey key{image->Id(), image->Version(), pix, uint32_t(r << 16 | g << 8 | b), variant,
                            width, height, turn};
        if (const TEntry* e = Find(key)) return e;
        const TEntry* base = Copy(image, frame, r, g, b, variant);
        if (!base) return nullptr;
        QImage q = base->image; // shared, so eviction of the base cannot pull it away
        // The order is scale, then mirror, then rotate, so a copy with an odd number of quarter
        // turns comes out height by width.
        if (q.width() != width || q.height() != height)
            q = q.scaled(width, height, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        if (mirrorX || mirrorY) q = q.mirrored(mirrorX, mirrorY);
        if (quarters) q = q.transformed(QTransform().rotate(90.0 * quarters));
        if (q.isNull()) return nullptr;
        // Scaling or turning may yield another format; Blit reads the words as premultiplied
        // 0xAARRGGBB.
        if (q.format() != QImage::Format_ARGB32_Premultiplied) q = q.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return Insert(key, std::move(q));
    }

    // What the painter was last given, so unchanged settings cost nothing.
    int mode = -1, hints = -1;
    qreal opacity = -1;
    // False whenever the painter may hold a transform other than identity.
    bool identity = false;

    void Mode(QPainter::CompositionMode m)
    {
        if (int(m) != mode) painter->setCompositionMode(m), mode = int(m);
    }
    void Opacity(qreal o)
    {
        if (o != opacity) painter->setOpacity(o), opacity = o;
    }
    void Hints(bool smooth, bool antialias)
    {
        // The two hints are packed into two bits so that one comparison covers both.
        const int h = (smooth ? 1 : 0) | (antialias ? 2 : 0);
        if (h == hints) return;
        painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter->setRenderHint(QPainter::Antialiasing, antialias);
        hints = h;
    }
    void Identity()
    {
        if (!identity) painter->resetTransform(), identity = true;
    }
    // Always applied: transforms are not compared.
    void Transform(const QTransform& t)
    {
        painter->setTransform(t);
        identity = false;
    }

    // Gives the painter the viewport as its clip and the blend; false when
    // the viewport is empty.
    bool Prepare(const TDrawState& s, int canvasW, int canvasH)
    {
        if (s.viewportW < 1 || s.viewportH < 1) return false;
        if (s.viewportX != clipX || s.viewportY != clipY || s.viewportW != clipW || s.viewportH != clipH) {
            clipX = s.viewportX;
            clipY = s.viewportY;
            clipW = s.viewportW;
            clipH = s.viewportH;
            Identity();
            // Sums are taken in 64 bits so that a large x plus w cannot overflow.
            if (clipX <= 0 && clipY <= 0 && int64_t(clipX) + clipW >= canvasW && int64_t(clipY) + clipH >= canvasH)
                painter->setClipping(false);
            else
                painter->setClipRect(QRect(clipX, clipY, clipW, clipH));
        }
        switch (s.blend) {
        case BLEND_LIGHT: Mode(QPainter::CompositionMode_Plus), Opacity(s.alpha); break;
        case BLEND_SHADE: Mode(QPainter::CompositionMode_Multiply), Opacity(s.alpha); break;
        // Solid and mask copies already carry the alpha their variant forces, so they draw at full
        // opacity.
        case BLEND_SOLID:
        case BLEND_MASK: Mode(QPainter::CompositionMode_SourceOver), Opacity(1); break;
        default: Mode(QPainter::CompositionMode_SourceOver), Opacity(s.alpha); break;
        }
        return true;
    }

    // A cached copy at whole pixels: blended by our own loops in the modes they
    // know, clipped to the viewport and the canvas; by the painter otherwise.
    void Blit(const TEntry& e, int px, int py, const TDrawState& s, int canvasW, int canvasH)
    {
        // A fully transparent copy would change nothing.
        if (e.coverage == raster::CoverageClear) return;
        const QImage& q = e.image;
        const int blend = s.blend;
        // Large copies gain nothing from skipping the painter's setup, and
        // its loops are wider than ours.
        if (blend == BLEND_SHADE || int64_t(q.width()) * q.height() > kMaxBlitPixels) {
            Identity();
            painter->drawImage(QPoint(px, py), q);
            return;
        }
        // Intersects the copy, the viewport and the canvas in 64 bits. For example, px = -5 with a
        // 20-wide copy in a 0..100 viewport gives x0 = 0, x1 = 15, cw = 15, and the source starts
        // 5 words in.
        const int64_t x0 = std::max<int64_t>({px, s.viewportX, 0});
        const int64_t y0 = std::max<int64_t>({py, s.viewportY, 0});
        const int64_t x1 = std::min<int64_t>({int64_t(px) + q.width(), int64_t(s.viewportX) + s.viewportW, canvasW});
        const int64_t y1 =
            std::min<int64_t>({int64_t(py) + q.height(), int64_t(s.viewportY) + s.viewportH, canvasH});
        if (x1 <= x0 || y1 <= y0) return;
        const int cw = int(x1 - x0), ch = int(y1 - y0);
        const int srcStride = int(q.bytesPerLine() / 4);
        const uint32_t* src = reinterpret_cast<const uint32_t*>(q.constBits()) + (y0 - py) * srcStride + (x0 - px);
        uint32_t* dst = bits + y0 * stride + x0;
        // Solid and mask draw at full strength whatever s.alpha holds.
        const int alpha = blend == BLEND_SOLID || blend == BLEND_MASK ? 255 : raster::ConstAlpha(s.alpha);
        if (blend == BLEND_LIGHT) {
            raster::BlendPlus(dst, stride, src, srcStride, cw, ch, alpha);
        } else if (e.coverage == raster::CoverageOpaque && alpha == 255) {
            for (int row = 0; row < ch; ++row, dst += stride, src += srcStride)
                std::memcpy(dst, src, size_t(cw) * sizeof(uint32_t));
        } else {
            raster::BlendSourceOver(dst, stride, src, srcStride, cw, ch, alpha);
        }
    }

    // The painter ends before back is replaced, and every mirrored setting is forgotten because
    // the new painter starts fresh. The copy cache is kept.
    void Start(int w, int h)
    {
        painter.reset();
        mode = hints = -1;
        opacity = -1;
        identity = false;
        back = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        // Opaque black, so the canvas starts as the opaque buffer the blit loops expect.
        back.fill(0xFF000000u);
        front = back.copy();
        bits = reinterpret_cast<uint32_t*>(back.bits());
        stride = int(back.bytesPerLine() / 4);
        painter = std::make_unique<QPainter>(&back);
        clipW = clipH = -1;
    }
};

// The base starts at 1x1; Resize then sets the clamped size.
TRasterGraphics::TRasterGraphics(int width, int height) : TGraphics(1, 1), impl_(std::make_unique<Impl>())
{
    Resize(width, height);
}

TRasterGraphics::~TRasterGraphics()
{
    // Ends painting on back before Impl, and with it back, is destroyed.
    if (impl_->painter) impl_->painter->end();
}

void TRasterGraphics::Resize(int width, int height)
{
    width = std::clamp(width, 1, kMaxImageSide);
    height = std::clamp(height, 1, kMaxImageSide);
    impl_->Start(width, height);
    SetSize(width, height);
}

namespace {
// Picks the copy whose alpha suits the blend: forced opaque for solid, thresholded for mask.
int VariantFor(int blend)
{
    if (blend == BLEND_SOLID) return VariantOpaque;
    if (blend == BLEND_MASK) return VariantMasked;
    return VariantNormal;
}

// Transform placing the point (0, 0) of a shape at the drawing position,
// scaled and rotated around it.
QTransform Placement(const TDrawState& s, float x, float y)
{
    QTransform t;
    t.translate(double(s.originX) + x, double(s.originY) + y);
    if (s.rotation != 0) t.rotate(s.rotation);
    t.scale(s.scaleX, s.scaleY);
    return t;
}

// Compares the mapped bounding box strictly, so a shape that only touches a viewport edge is not
// drawn.
bool Visible(const QTransform& t, const QRectF& shape, const TDrawState& s)
{
    const QRectF box = t.mapRect(shape);
    if (!Sane(box.left()) || !Sane(box.top()) || !Sane(box.right()) || !Sane(box.bottom())) return false;
    return box.right() > s.viewportX && box.bottom() > s.viewportY && box.left() < double(s.viewportX) + s.viewportW &&
           box.top() < double(s.viewportY) + s.viewportH;
}
} // namespace

// Source mode replaces the viewport's pixels, alpha included, with the opaque clear colour; the
// next Prepare switches the mode back.
void TRasterGraphics::Cls()
{
    QPainter& p = *impl_->painter;
    if (!impl_->Prepare(state_, Width(), Height())) return;
    impl_->Identity();
    impl_->Mode(QPainter::CompositionMode_Source);
    impl_->Opacity(1);
    p.fillRect(QRect(state_.viewportX, state_.viewportY, state_.viewportW, state_.viewportH),
               QColor(state_.clsRed, state_.clsGreen, state_.clsBlue));
}

void TRasterGraphics::DrawImage(const TImage* image, float x, float y, int frame)
{
    if (!image) return;
    DrawImageRect(image, x, y, float(image->width), float(image->height), frame);
}

void TRasterGraphics::DrawImageRect(const TImage* image, float x, float y, float w, float h, int frame)
{
    if (!FrameExists(image, frame) || image->width < 1 || image->height < 1) return;
    // !(w > 0) also rejects NaN, which a plain comparison would let through.
    if (!(w > 0) || !(h > 0) || !Sane(w) || !Sane(h) || state_.scaleX == 0 || state_.scaleY == 0) return;
    if (!impl_->Prepare(state_, Width(), Height())) return;
    const bool smooth = (image->flags & IMG_FILTERED) != 0;
    const int variant = VariantFor(state_.blend);
    // The handle is scaled to the drawn size; for example handle 8 of a 16-wide image drawn 32
    // wide gives hx = -16.
    const double hx = -double(image->handleX) * w / image->width, hy = -double(image->handleY) * h / image->height;

    // Not turned: the box of the picture on the canvas, worked out as the
    // painter's transform would place it.
    if (state_.rotation == 0) {
        const double sx = state_.scaleX, sy = state_.scaleY;
        double left = double(state_.originX) + x + hx * sx, top = double(state_.originY) + y + hy * sy;
        double bw = sx * w, bh = sy * h;
        // A negative scale flips the box around the placement point; for example sx = -1, w = 10
        // and left 50 give the box 40..50.
        if (bw < 0) bw = -bw, left -= bw;
        if (bh < 0) bh = -bh, top -= bh;
        const double right = left + bw, bottom = top + bh;
        if (!Sane(left) || !Sane(top) || !Sane(right) || !Sane(bottom)) return;
        if (!(right > state_.viewportX && bottom > state_.viewportY && left < double(state_.viewportX) + state_.viewportW &&
              top < double(state_.viewportY) + state_.viewportH))
            return;
        const double sw = double(w) * state_.scaleX, sh = double(h) * state_.scaleY;
        // Sizes round half up; for example 10.4 becomes 10 and 0.4 becomes 0, which is refused
        // below.
        const int iw = int(std::floor(std::abs(sw) + 0.5)), ih = int(std::floor(std::abs(sh) + 0.5));
        if (iw < 1 || ih < 1) return; // less than half a pixel
        // Larger copies fall through: the quarter-turn test below sees zero turns, fails the size
        // test again and reaches the painter.
        if (iw <= kMaxTransformedSide && ih <= kMaxTransformedSide) {
            const Impl::TEntry* e = impl_->Transformed(image, frame, state_.red, state_.green, state_.blue, variant, iw,
                                                       ih, sw < 0, sh < 0, 0, smooth);
            if (e) impl_->Blit(*e, int(std::floor(left + 0.5)), int(std::floor(top + 0.5)), state_, Width(),
                                   Height());
            return;
        }
    }

    QPainter& p = *impl_->painter;
    QTransform t = Placement(state_, x, y);
    t.translate(hx, hy);
    const QRectF target(0, 0, w, h);
    if (!Visible(t, target, state_)) return;

    // Scaled by any amount and turned by quarter turns only: draw a cached
    // copy made in that shape at whole pixels, the fast way.
    const double turns = double(state_.rotation) / 90.0;
    // Rotations within 1e-6 of a multiple of 90 degrees count as quarter turns.
    if (std::abs(turns - std::round(turns)) < 1e-6) {
        // Normalises negatives; for example -90 degrees gives -1 % 4 = -1, then (-1 + 4) % 4 = 3.
        const int quarters = int(((int64_t(std::round(turns)) % 4) + 4) % 4);
        const double sw = double(w) * state_.scaleX, sh = double(h) * state_.scaleY;
        const int iw = int(std::floor(std::abs(sw) + 0.5)), ih = int(std::floor(std::abs(sh) + 0.5));
        if (iw < 1 || ih < 1) return; // less than half a pixel
        if (iw <= kMaxTransformedSide && ih <= kMaxTransformedSide) {
            const Impl::TEntry* e = impl_->Transformed(image, frame, state_.red, state_.green, state_.blue, variant,
                                                       iw, ih, sw < 0, sh < 0, quarters, smooth);
            if (!e) return;
            // The mapped box's top-left is where the turned copy's first pixel lands.
            const QRectF box = t.mapRect(target);
            impl_->Blit(*e, int(std::floor(box.left() + 0.5)), int(std::floor(box.top() + 0.5)), state_,
                        Width(), Height());
            return;
        }
    }

    // Any other rotation draws the plain copy under the full transform; antialiasing is on only
    // when it is both rotated and smoothed.
    const Impl::TEntry* e = impl_->Copy(image, frame, state_.red, state_.green, state_.blue, variant);
    if (!e || e->coverage == raster::CoverageClear) return;
    const QImage* q = &e->image;
    impl_->Hints(smooth, smooth && state_.rotation != 0);
    impl_->Transform(t);
    // At the copy's own size a point draw suffices; otherwise the painter scales into the target
    // rect.
    if (w == q->width() && h == q->height())
        p.drawImage(QPointF(0, 0), *q);
    else
        p.drawImage(target, *q, QRectF(0, 0, q->width(), q->height()));
}

void TRasterGraphics::DrawRect(float x, float y, float w, float h)
{
    if (!(w > 0) || !(h > 0) || !Sane(w) || !Sane(h) || state_.scaleX == 0 || state_.scaleY == 0) return;
    QPainter& p = *impl_->painter;
    if (!impl_->Prepare(state_, Width(), Height())) return;
    const QTransform t = Placement(state_, x, y);
    const QRectF shape(0, 0, w, h);
    if (!Visible(t, shape, state_)) return;
    impl_->Hints(false, false);
    impl_->Transform(t);
    // Mode and opacity come from Prepare, so light and shade blends apply to rectangles too.
    p.fillRect(shape, QColor(state_.red, state_.green, state_.blue));
}

// Both ends are mapped up front and drawn at identity with a cosmetic width-0 pen, so the line
// stays one pixel wide at any scale.
void TRasterGraphics::DrawLine(float x1, float y1, float x2, float y2)
{
    QPainter& p = *impl_->painter;
    if (!impl_->Prepare(state_, Width(), Height())) return;
    // The second point is the first plus the scaled and rotated difference.
    const QTransform t = Placement(state_, x1, y1);
    const QPointF a = t.map(QPointF(0, 0));
    const QPointF b = t.map(QPointF(double(x2) - x1, double(y2) - y1));
    if (!Sane(a.x()) || !Sane(a.y()) || !Sane(b.x()) || !Sane(b.y())) return;
    impl_->Hints(false, false);
    impl_->Identity();
    p.setPen(QPen(QColor(state_.red, state_.green, state_.blue), 0));
    p.drawLine(a, b);
}

void TRasterGraphics::DrawText(const std::string& utf8, float x, float y) { DrawTextAsGlyphs(utf8, x, y); }

TPixmapPtr TRasterGraphics::GrabPixmap(int x, int y, int w, int h)
{
    // Clips the requested rect to the canvas in 64 bits; nothing inside gives nullptr.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, Width()), y1 = std::min<int64_t>(int64_t(y) + h, Height());
    if (x1 <= x0 || y1 <= y0) return nullptr;
    // Converting to RGBA8888 undoes the premultiplication and reorders the bytes as R, G, B, A.
    const QImage part = impl_->back.copy(QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)))
                            .convertToFormat(QImage::Format_RGBA8888);
    if (part.isNull()) return nullptr;
    TPixmapPtr pix = TPixmap::Create(part.width(), part.height(), PF_RGBA8888);
    if (!pix) return nullptr;
    // Copies Pitch() bytes of each row.
    for (int row = 0; row < part.height(); ++row) std::memcpy(pix->Row(row), part.constScanLine(row), size_t(pix->Pitch()));
    return pix;
}

void TRasterGraphics::Flip()
{
    // Both buffers come from the same Start, so their sizes match and one copy moves the whole
    // frame.
    std::memcpy(impl_->front.bits(), impl_->back.constBits(), size_t(impl_->back.sizeInBytes()));
    ++impl_->flips;
    // The count is raised before the callback, so onFlip already sees the new value.
    if (onFlip) onFlip();
}

const uint32_t* TRasterGraphics::BackBits() const { return reinterpret_cast<const uint32_t*>(impl_->back.constBits()); }
const uint32_t* TRasterGraphics::FrontBits() const { return reinterpret_cast<const uint32_t*>(impl_->front.constBits()); }
// In bytes, unlike Impl::stride, which counts words.
int TRasterGraphics::Stride() const { return int(impl_->back.bytesPerLine()); }
uint64_t TRasterGraphics::FlipCount() const { return impl_->flips; }

void TRasterGraphics::SetImageCacheLimit(size_t bytes)
{
    impl_->cacheLimit = bytes;
    // A lower limit takes effect at once rather than at the next insert.
    impl_->Evict();
}

size_t TRasterGraphics::ImageCacheEntries() const { return impl_->cache.size(); }
size_t TRasterGraphics::ImageCacheBytes() const { return impl_->cacheBytes; }
