/*
 * Keeps a spatial index of a board's devices, nets and diodes by tile position, so a query for one
 * rectangle only looks at the things near it. Each kind has its own TKind, which files a thing
 * under every square area its boxes touch, keyed by area coordinates. A thing whose boxes span
 * more than kMaxAreas areas goes into one "apart" list that every query reads. A thing gets an
 * order number on its first filing and keeps it when filed again, and collect returns hits sorted
 * by that number with no duplicates. TBoardIndex does nothing until built_ is set and bumps
 * generation_ on every change; owners are kept as weak pointers, so the index never keeps a thing
 * alive.
 */
#include "circuit/BoardIndex.h"

#include "circuit/Device.h"
#include "circuit/Diode.h"
#include "circuit/WireComplex.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The shift floors for negative tiles as well, so tile -1 lands in area -1, not in area 0 with
// tiles 0 and up.
int64_t areaOf(int64_t tile) { return tile >> TBoardIndex::kAreaShift; }

// Area x goes in the high 32 bits and area y in the low 32, each cut to 32 bits; collect gets them
// back by sign-extending each half.
uint64_t areaKey(int64_t ax, int64_t ay) { return (uint64_t(uint32_t(int32_t(ax))) << 32) | uint32_t(int32_t(ay)); }

// An inverted box covers no areas. Example with a shift of 4: tiles 0..31 across and 0..15 down
// give (1 - 0 + 1) * (0 - 0 + 1) = 2 areas.
int64_t areaSpan(const TTileBox& box)
{
    if (box.right < box.left || box.bottom < box.top) return 0;
    return (areaOf(box.right) - areaOf(box.left) + 1) * (areaOf(box.bottom) - areaOf(box.top) + 1);
}

// The corners may come in either order; the box is then grown by one tile on each side.
TTileBox around(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return {std::min(x0, x1) - 1, std::min(y0, y1) - 1, std::max(x0, x1) + 1, std::max(y0, y1) + 1};
}

} // namespace

TTileBox TBoardIndex::boxOf(const TDevice& device)
{
    // Half the larger side each way covers the body at every turn, its edge
    // lines, the pixel rectangle of the pointer test and the drawing's box.
    const TDraft* type = device.draft.get();
    const int64_t w = type ? std::llabs(int64_t(type->getWidth(&device))) : 0;
    const int64_t h = type ? std::llabs(int64_t(type->getHeight(&device))) : 0;
    // Example: a 5 by 3 device at (10, 10) gets half = 5 / 2 + 1 = 3, so 7..13 each way, and
    // around() widens that to 6..14.
    const int64_t half = std::max(w, h) / 2 + 1;
    return around(int64_t(device.xPos) - half, int64_t(device.yPos) - half, int64_t(device.xPos) + half,
                  int64_t(device.yPos) + half);
}

TTileBox TBoardIndex::boxOf(const TDiode& diode) { return around(diode.x, diode.y, diode.x, diode.y); }

// ---- one kind of thing -------------------------------------------------------------

void TBoardIndex::TKind::file(void* thing, std::weak_ptr<void> owner, const std::vector<TTileBox>& boxes)
{
    // Filing a known thing again keeps its first order number and its stored owner, so the owner
    // passed in is ignored; the old entries are removed before the new ones go in.
    auto found = filed.find(thing);
    TFiled record;
    if (found != filed.end()) {
        record.order = found->second.order;
        record.owner = std::move(found->second.owner);
        unfile(thing);
    } else {
        record.order = nextOrder++;
        record.owner = std::move(owner);
    }
    // unfile has just lowered count for a known thing, so filing it again leaves count unchanged.
    ++count;
    int64_t span = 0;
    for (const TTileBox& b : boxes) span += areaSpan(b);
    // The limit is on the sum over all boxes, so a long net made of many short segments can still
    // end up in the apart list.
    if (span > kMaxAreas) {
        record.apart = true;
        apart.push_back({record.order, thing});
    } else {
        for (const TTileBox& b : boxes)
            for (int64_t ay = areaOf(b.top); ay <= areaOf(b.bottom); ++ay)
                for (int64_t ax = areaOf(b.left); ax <= areaOf(b.right); ++ax) {
                    const uint64_t key = areaKey(ax, ay);
                    std::vector<TEntry>& list = areas[key];
                    // A net's segments next to each other share areas: listed once.
                    if (!list.empty() && list.back().thing == thing) continue;
                    list.push_back({record.order, thing});
                    record.areas.push_back(key);
                }
    }
    filed.emplace(thing, std::move(record));
}

// Returns null for a thing that is not filed, and also for one whose owner is gone.
std::shared_ptr<void> TBoardIndex::TKind::ownerOf(const void* thing) const
{
    auto found = filed.find(thing);
    return found == filed.end() ? nullptr : found->second.owner.lock();
}

void TBoardIndex::TKind::unfile(const void* thing)
{
    auto found = filed.find(thing);
    if (found == filed.end()) return;
    const TFiled& record = found->second;
    // Every entry of the thing is removed from the apart list and from each area it was filed
    // under. An area left empty is erased, so areas.size() stays the number of areas that hold
    // something.
    auto drop = [thing](std::vector<TEntry>& list) {
        std::erase_if(list, [thing](const TEntry& e) { return e.thing == thing; });
    };
    if (record.apart) drop(apart);
    for (uint64_t key : record.areas) {
        auto area = areas.find(key);
        if (area == areas.end()) continue;
        drop(area->second);
        if (area->second.empty()) areas.erase(area);
    }
    filed.erase(found);
    --count;
}

void TBoardIndex::TKind::collect(const TTileBox& box, std::vector<void*>& out) const
{
    // Things in the apart list are hits for every box, whether they touch it or not.
    std::vector<TEntry> hits(apart);
    const int64_t span = areaSpan(box);
    if (span > 0) {
        const int64_t ax0 = areaOf(box.left), ax1 = areaOf(box.right);
        const int64_t ay0 = areaOf(box.top), ay1 = areaOf(box.bottom);
        auto take = [&](const std::vector<TEntry>& list) { hits.insert(hits.end(), list.begin(), list.end()); };
        // When the box spans more areas than are filled, walking the map is cheaper. Example: a
        // box of 1000 areas with 30 filled areas takes 30 steps instead of 1000 lookups.
        if (span > int64_t(areas.size())) {
            for (const auto& [key, list] : areas) {
                const int64_t ax = int32_t(uint32_t(key >> 32)), ay = int32_t(uint32_t(key));
                if (ax0 <= ax && ax <= ax1 && ay0 <= ay && ay <= ay1) take(list);
            }
        } else {
            for (int64_t ay = ay0; ay <= ay1; ++ay)
                for (int64_t ax = ax0; ax <= ax1; ++ax) {
                    auto area = areas.find(areaKey(ax, ay));
                    if (area != areas.end()) take(area->second);
                }
        }
    }
    // A thing that sits in several areas has the same order number in each of them, so after the
    // sort its copies are neighbours and the loop below keeps one. The output comes back in order
    // of first filing.
    std::sort(hits.begin(), hits.end(), [](const TEntry& a, const TEntry& b) { return a.order < b.order; });
    out.clear();
    for (size_t i = 0; i < hits.size(); ++i)
        if (i == 0 || hits[i].thing != hits[i - 1].thing) out.push_back(hits[i].thing);
}

void TBoardIndex::TKind::clear()
{
    areas.clear();
    filed.clear();
    apart.clear();
    // Order numbers start again from 0 after a clear.
    nextOrder = 0;
    count = 0;
}

// ---- the board's index -------------------------------------------------------------

void TBoardIndex::clear()
{
    devices_.clear();
    nets_.clear();
    diodes_.clear();
    // Every change to the index raises generation_, a clear as well.
    ++generation_;
}

// Each boxesOf returns the one shared scratch vector, and the next call overwrites it, so the
// result has to be used before boxesOf is called again.
const std::vector<TTileBox>& TBoardIndex::boxesOf(const TDevice& device)
{
    scratchBoxes_.assign(1, boxOf(device));
    return scratchBoxes_;
}

const std::vector<TTileBox>& TBoardIndex::boxesOf(const TWireComplex& net)
{
    scratchBoxes_.clear();
    // Each non-null segment gets its own box, grown by one tile on each side.
    for (const TLinePtr& l : net.lineList)
        if (l) scratchBoxes_.push_back(around(l->sx, l->sy, l->ex, l->ey));
    return scratchBoxes_;
}

const std::vector<TTileBox>& TBoardIndex::boxesOf(const TDiode& diode)
{
    scratchBoxes_.assign(1, boxOf(diode));
    return scratchBoxes_;
}

template <class T>
void TBoardIndex::fileAs(TKind& kind, T* thing, std::weak_ptr<void> owner)
{
    if (!built_ || !thing) return;
    // place passes the owning pointer, while reindex passes none and so only works for something
    // that is already filed.
    if (owner.expired() && !kind.filed.count(thing)) {
        // Not known and no pointer to keep: only a rebuild can file it.
        drop();
        return;
    }
    // A thing without a type is filed as a 3 by 3 tile box around its position, since boxOf then
    // gives half = 1.
    kind.file(thing, std::move(owner), boxesOf(*thing));
    ++generation_;
}

void TBoardIndex::place(const std::shared_ptr<TDevice>& device) { fileAs(devices_, device.get(), device); }
void TBoardIndex::place(const std::shared_ptr<TWireComplex>& net) { fileAs(nets_, net.get(), net); }
void TBoardIndex::place(const std::shared_ptr<TDiode>& diode) { fileAs(diodes_, diode.get(), diode); }
void TBoardIndex::reindex(TDevice* device) { fileAs(devices_, device, {}); }
void TBoardIndex::reindex(TWireComplex* net) { fileAs(nets_, net, {}); }
void TBoardIndex::reindex(TDiode* diode) { fileAs(diodes_, diode, {}); }

// The cast holds because each kind is only filed through the place and reindex overloads for its
// own type.
std::shared_ptr<TDevice> TBoardIndex::owner(const TDevice* device) const
{
    return std::static_pointer_cast<TDevice>(devices_.ownerOf(device));
}

std::shared_ptr<TWireComplex> TBoardIndex::owner(const TWireComplex* net) const
{
    return std::static_pointer_cast<TWireComplex>(nets_.ownerOf(net));
}

std::shared_ptr<TDiode> TBoardIndex::owner(const TDiode* diode) const
{
    return std::static_pointer_cast<TDiode>(diodes_.ownerOf(diode));
}

void TBoardIndex::unindex(TDevice* device)
{
    // Before the index is built, unindex leaves it and generation_ untouched.
    if (!built_) return;
    devices_.unfile(device);
    ++generation_;
}

void TBoardIndex::unindex(TWireComplex* net)
{
    if (!built_) return;
    nets_.unfile(net);
    ++generation_;
}

void TBoardIndex::unindex(TDiode* diode)
{
    if (!built_) return;
    diodes_.unfile(diode);
    ++generation_;
}

template <class T>
void TBoardIndex::collectAs(const TKind& kind, const TTileBox& box, std::vector<T*>& out)
{
    std::vector<void*> found;
    kind.collect(box, found);
    out.clear();
    out.reserve(found.size());
    // Each kind only holds pointers of its own type, so the cast back is exact.
    for (void* p : found) out.push_back(static_cast<T*>(p));
}

void TBoardIndex::devicesIn(const TTileBox& box, std::vector<TDevice*>& out) const { collectAs(devices_, box, out); }
void TBoardIndex::netsIn(const TTileBox& box, std::vector<TWireComplex*>& out) const { collectAs(nets_, box, out); }
void TBoardIndex::diodesIn(const TTileBox& box, std::vector<TDiode*>& out) const { collectAs(diodes_, box, out); }

// Uses the same test as collect: the box spans at least as many areas as all three kinds have
// filled together.
bool TBoardIndex::coversMostOf(const TTileBox& box) const
{
    const size_t filled = devices_.areas.size() + nets_.areas.size() + diodes_.areas.size();
    return areaSpan(box) >= int64_t(filled);
}
