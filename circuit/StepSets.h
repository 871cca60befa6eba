// The step's sets of indices (circuit/CircuitStep.h): fixed-capacity lists
// and sets taken out in ascending order, sized once when a plan is made, so
// that a step allocates nothing.
#pragma once

#include "platform/Assert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A list of indices that never grows past the capacity given to reset.
struct TIndexList {
    std::vector<uint32_t> v;
    size_t n = 0;
    void reset(size_t capacity)
    {
        v.assign(capacity, 0);
        n = 0;
    }
    void push(uint32_t x)
    {
        QV_ASSERT(n < v.size());
        v[n++] = x;
    }
    void clear() { n = 0; }
    bool empty() const { return n == 0; }
    size_t size() const { return n; }
    uint32_t* begin() { return v.data(); }
    uint32_t* end() { return v.data() + n; }
    const uint32_t* begin() const { return v.data(); }
    const uint32_t* end() const { return v.data() + n; }
    void swap(TIndexList& o)
    {
        v.swap(o.v);
        std::swap(n, o.n);
    }
};

// A set of indices below the size given to reset, taken out in ascending
// order at a cost that follows what it holds, not how far apart: one bit
// per index in words of 64, and the list of the words that hold bits, in the
// order they got them. An insert costs a few instructions; take walks the
// list, which is mostly in order already (devices queue their readers in
// the order they are evaluated): as it is when in order, else by a walk over
// the words between its lowest and highest if they lie close together, else
// sorted. Either way a take costs at most a few times log(words listed) per
// word that holds bits. It counts what it was given since reset, so that a
// caller can tell how many indices a run of takes and inserts queued without
// counting them itself.
struct TStepQueue {
    std::vector<uint64_t> words;
    std::vector<uint32_t> list;      // the words that hold bits, nWords of them
    size_t nWords = 0;
    uint64_t inserted = 0;           // indices inserted since reset (not those already held)
    uint64_t taken = 0;              // of them, taken out

    void reset(size_t size)
    {
        words.assign(size / 64 + 1, 0);
        list.assign(words.size(), 0);
        nWords = 0;
        inserted = taken = 0;
    }
    bool empty() const { return inserted == taken; }
    size_t size() const { return size_t(inserted - taken); }
    // Indices inserted since reset, an index held already not counted again.
    uint64_t insertedSinceReset() const { return inserted; }
    [[gnu::always_inline]] void insert(uint32_t x)
    {
        const size_t w = x >> 6;
        QV_ASSERT(w < words.size());
        const uint64_t bit = uint64_t(1) << (x & 63);
        uint64_t& word = words[w];
        if (word & bit) return;
        if (!word) list[nWords++] = uint32_t(w);
        word |= bit;
        ++inserted;
    }
    // Calls f(w, bits) for every word w that holds bits, in ascending order,
    // and empties the set (the words are zero again before f sees them); f
    // inserts into another queue, never into this one.
    template <class F>
    [[gnu::always_inline]] void take(F&& f)
    {
        if (inserted == taken) return;
        uint64_t* const w = words.data();
        uint32_t* const l = list.data();
        const size_t n = nWords;
        nWords = 0;
        taken = inserted;
        if (!std::is_sorted(l, l + n)) {
            const auto [lo, hi] = std::minmax_element(l, l + n);
            if (size_t(*hi - *lo) < 4 * n) {
                // Close together: every word between, in order.
                for (size_t k = *lo, end = size_t(*hi) + 1; k < end; ++k) {
                    if (const uint64_t bits = w[k]) {
                        w[k] = 0;
                        f(k, bits);
                    }
                }
                return;
            }
            std::sort(l, l + n);
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t k = l[i];
            const uint64_t bits = w[k];
            w[k] = 0;
            f(k, bits);
        }
    }
    void clear()
    {
        take([](size_t, uint64_t) {});
    }
};
