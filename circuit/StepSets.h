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
// per index in words of 64, one summary bit per word that holds bits, and
// while at most fewWords words hold bits, a list of those words. take walks
// the listed words (sorted) or, past that many, the summary bits between the
// lowest and the highest in use; either way only words that hold bits are
// read.
struct TStepQueue {
    static constexpr size_t fewWords = 32;
    std::vector<uint64_t> words;
    std::vector<uint64_t> summary;   // bit w % 64 of summary[w / 64]: words[w] may hold bits
    std::vector<uint32_t> few;       // the first fewWords words that got bits, in the order they got them
    size_t nWords = 0;               // words that hold bits
    size_t count = 0;                // indices held
    size_t sumLo = 0, sumHi = 0;     // summary [sumLo, sumHi) may hold bits

    void reset(size_t size)
    {
        words.assign(size / 64 + 1, 0);
        summary.assign(words.size() / 64 + 1, 0);
        few.assign(fewWords, 0);
        nWords = 0;
        count = 0;
        sumLo = summary.size();
        sumHi = 0;
    }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    [[gnu::always_inline]] void insert(uint32_t x)
    {
        const size_t w = x >> 6;
        QV_ASSERT(w < words.size());
        const uint64_t bit = uint64_t(1) << (x & 63);
        uint64_t& word = words[w];
        if (word & bit) return;
        if (!word) addWord(w);
        word |= bit;
        ++count;
    }
    // Calls f(w, bits) for every word w that holds bits, in ascending order,
    // and empties the set (the words are zero again before f sees them); f
    // inserts into another queue, never into this one.
    template <class F>
    [[gnu::always_inline]] void take(F&& f)
    {
        if (count == 0) return;
        uint64_t* const w = words.data();
        uint64_t* const s = summary.data();
        if (nWords <= fewWords) {
            uint32_t* const list = few.data();
            const size_t n = nWords;
            // Insertion sort: the words come mostly in order.
            for (size_t i = 1; i < n; ++i) {
                const uint32_t x = list[i];
                size_t j = i;
                for (; j > 0 && list[j - 1] > x; --j) list[j] = list[j - 1];
                list[j] = x;
            }
            for (size_t i = 0; i < n; ++i) s[list[i] >> 6] = 0;
            forget();
            for (size_t i = 0; i < n; ++i) {
                const uint32_t k = list[i];
                const uint64_t bits = w[k];
                w[k] = 0;
                f(k, bits);
            }
            return;
        }
        const size_t lo = sumLo, hi = sumHi;
        forget();
        for (size_t j = lo; j < hi; ++j) {
            uint64_t sum = s[j];
            s[j] = 0;
            while (sum) {
                const size_t k = j * 64 + size_t(__builtin_ctzll(sum));
                sum &= sum - 1;
                const uint64_t bits = w[k];
                w[k] = 0;
                f(k, bits);
            }
        }
    }
    void clear()
    {
        take([](size_t, uint64_t) {});
    }

private:
    void addWord(size_t w)
    {
        if (nWords < fewWords) few[nWords] = uint32_t(w);
        ++nWords;
        const size_t j = w >> 6;
        summary[j] |= uint64_t(1) << (w & 63);
        sumLo = std::min(sumLo, j);
        sumHi = std::max(sumHi, j + 1);
    }
    void forget()
    {
        nWords = 0;
        count = 0;
        sumLo = summary.size();
        sumHi = 0;
    }
};
