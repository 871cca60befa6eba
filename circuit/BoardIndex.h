// Where the things of one board lie: devices, nets (by their segments) and
// diodes, sorted into square areas of the grid, so that drawing walks only
// what may lie in the view and the pointer's lookups only what may lie under
// the pointer. Every area lists the things whose box (a tile of margin around
// the body, segment or diode tile) touches it; a question is answered with
// candidates, which the caller tests exactly as before, in the order of the
// board's lists (the place a thing took when it was indexed: lists only grow
// at their end, so that order stays the list order).
//
// Ownership: the index holds plain pointers and never follows one that its
// board no longer lists. The board keeps it right: the edits report what they
// placed, moved or took away (reindex, unindex) and a read, an undo, a redo
// or any other replacement of whole lists drops it (rebuilt at the next
// question); lists whose lengths differ from what was indexed also rebuild it,
// so things added by hand are never missed.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TDevice;
class TDiode;
class TWireComplex;

// A rectangle of tiles, both ends included.
struct TTileBox {
    int64_t left = 0, top = 0, right = -1, bottom = -1;
};

class TBoardIndex {
public:
    // One side of an area, in tiles.
    static constexpr int kAreaShift = 4;
    // A thing whose box spans more areas than this is kept apart and offered
    // for every question (a hostile file's endless segment, a huge body).
    static constexpr int64_t kMaxAreas = 1024;

    // Builds the index from the board's lists (list order gives the order).
    template <class D, class N, class P>
    void rebuild(const D& devices, const N& nets, const P& diodes)
    {
        clear();
        built_ = true;
        for (const auto& d : devices) place(d);
        for (const auto& w : nets) place(w);
        for (const auto& d : diodes) place(d);
    }
    // Forgets everything; the next question rebuilds.
    void drop() { built_ = false; }
    // Whether the index must be built again before it answers for lists of
    // these lengths.
    bool stale(size_t devices, size_t nets, size_t diodes) const
    {
        return !built_ || devices != devices_.count || nets != nets_.count || diodes != diodes_.count;
    }
    // A thing was appended to its list, or a thing already filed changed its
    // place, size or segments: it is filed where it lies now (a thing already
    // filed keeps its order).
    void place(const std::shared_ptr<TDevice>& device);
    void place(const std::shared_ptr<TWireComplex>& net);
    void place(const std::shared_ptr<TDiode>& diode);
    // The same for a thing already filed; one that is not drops the index.
    void reindex(TDevice* device);
    void reindex(TWireComplex* net);
    void reindex(TDiode* diode);
    // A thing left its list.
    void unindex(TDevice* device);
    void unindex(TWireComplex* net);
    void unindex(TDiode* diode);

    // The things whose boxes touch the tile box, each once, in list order.
    void devicesIn(const TTileBox& box, std::vector<TDevice*>& out) const;
    void netsIn(const TTileBox& box, std::vector<TWireComplex*>& out) const;
    void diodesIn(const TTileBox& box, std::vector<TDiode*>& out) const;
    // The board's own pointer to a filed thing (null when not filed or gone).
    std::shared_ptr<TDevice> owner(const TDevice* device) const;
    std::shared_ptr<TWireComplex> owner(const TWireComplex* net) const;
    std::shared_ptr<TDiode> owner(const TDiode* diode) const;
    // Whether walking the areas of the box costs more than walking the lists.
    bool coversMostOf(const TTileBox& box) const;
    // Counts up whenever a thing was filed again or taken out, and at every
    // rebuild: a drawing that keeps per-device results for a view knows them
    // stale.
    uint64_t generation() const { return generation_; }

    // Box of a thing as the index files it (a tile of margin on every side).
    static TTileBox boxOf(const TDevice& device);
    static TTileBox boxOf(const TDiode& diode);

private:
    struct TEntry {
        uint64_t order;
        void* thing;
    };
    struct TFiled {
        uint64_t order = 0;
        bool apart = false;                // in the kept-apart list, not in areas
        std::weak_ptr<void> owner;         // the board's pointer; never keeps the thing
        std::vector<uint64_t> areas;       // area keys it is listed in
    };
    // One kind of thing (devices, nets or diodes).
    struct TKind {
        std::unordered_map<uint64_t, std::vector<TEntry>> areas;
        std::unordered_map<const void*, TFiled> filed;
        std::vector<TEntry> apart;
        uint64_t nextOrder = 0;
        size_t count = 0;

        // Files a thing; owner is null for a thing already filed.
        void file(void* thing, std::weak_ptr<void> owner, const std::vector<TTileBox>& boxes);
        std::shared_ptr<void> ownerOf(const void* thing) const;
        void unfile(const void* thing);
        void collect(const TTileBox& box, std::vector<void*>& out) const;
        void clear();
    };

    void clear();
    const std::vector<TTileBox>& boxesOf(const TDevice& device);
    const std::vector<TTileBox>& boxesOf(const TWireComplex& net);
    const std::vector<TTileBox>& boxesOf(const TDiode& diode);
    template <class T>
    void fileAs(TKind& kind, T* thing, std::weak_ptr<void> owner);
    template <class T>
    static void collectAs(const TKind& kind, const TTileBox& box, std::vector<T*>& out);

    TKind devices_, nets_, diodes_;
    std::vector<TTileBox> scratchBoxes_;
    uint64_t generation_ = 0;
    bool built_ = false;
};
