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

// A set of indices below the size given to reset, taken out in
// ascending order: one bit per index, and the range of words in use.
struct TBitSet {
    std::vector<uint64_t> words;
    size_t lo = 0, hi = 0;   // words [lo, hi) may hold bits
    size_t count = 0;
    void reset(size_t size)
    {
        words.assign(size / 64 + 1, 0);
        lo = words.size();
        hi = 0;
        count = 0;
    }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    [[gnu::always_inline]] void insert(uint32_t x)
    {
        const size_t w = x >> 6;
        QV_ASSERT(w < words.size());
        const uint64_t bit = uint64_t(1) << (x & 63);
        if (words[w] & bit) return;
        words[w] |= bit;
        ++count;
        lo = std::min(lo, w);
        hi = std::max(hi, w + 1);
    }
    void clear()
    {
        for (size_t w = lo; w < hi; ++w) words[w] = 0;
        lo = words.size();
        hi = 0;
        count = 0;
    }
    // Empty again, once the caller has zeroed the words [lo, hi).
    void forget()
    {
        QV_ASSERT(std::all_of(words.begin() + long(std::min(lo, hi)), words.begin() + long(hi),
                              [](uint64_t w) { return w == 0; }));
        lo = words.size();
        hi = 0;
        count = 0;
    }
    void swap(TBitSet& o)
    {
        words.swap(o.words);
        std::swap(lo, o.lo);
        std::swap(hi, o.hi);
        std::swap(count, o.count);
    }
};

