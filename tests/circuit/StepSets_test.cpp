#include "circuit/StepSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

// Everything a queue gives back in one take, in the order given.
std::vector<uint32_t> TakeAll(TStepQueue& q)
{
    std::vector<uint32_t> out;
    size_t lastWord = 0;
    bool first = true;
    q.take([&](size_t w, uint64_t bits) {
        EXPECT_NE(bits, 0u) << "word " << w << " given without bits";
        EXPECT_TRUE(first || w > lastWord) << "word " << w << " after " << lastWord;
        first = false;
        lastWord = w;
        for (; bits; bits &= bits - 1) out.push_back(uint32_t(w * 64 + size_t(__builtin_ctzll(bits))));
    });
    return out;
}

TEST(StepQueue, GivesWhatWasQueuedInAscendingOrderOnceAndIsEmptyAfter)
{
    struct Case {
        const char* what;
        size_t size;
        std::vector<uint32_t> inserted;
    } cases[] = {
        {"nothing", 100, {}},
        {"one index", 100, {42}},
        {"the ends of a large set", 1000000, {999999, 0}},
        {"twice the same", 200, {7, 7, 130, 7}},
        {"far apart, backwards", 300000, {299000, 150000, 64, 63, 1}},
        {"one word full", 128, {}},
    };
    for (uint32_t i = 0; i < 64; ++i) cases[5].inserted.push_back(64 + i);
    for (const Case& c : cases) {
        TStepQueue q;
        q.reset(c.size);
        for (uint32_t x : c.inserted) q.insert(x);
        const std::set<uint32_t> want(c.inserted.begin(), c.inserted.end());
        EXPECT_EQ(q.size(), want.size()) << c.what;
        EXPECT_EQ(TakeAll(q), std::vector<uint32_t>(want.begin(), want.end())) << c.what;
        EXPECT_TRUE(q.empty()) << c.what;
        EXPECT_TRUE(TakeAll(q).empty()) << c.what;
    }
}

// Random sets of none to 79 words, spread
// over the whole queue or close together, inserted in order or not, taken
// again and again from the same queue, which counts what it was given.
TEST(StepQueue, RandomSetsOfFewAndManyWordsMatchASortedSet)
{
    std::mt19937 rnd(12345);
    const size_t size = 200000;
    TStepQueue a;
    a.reset(size);
    uint64_t given = 0;   // indices the rounds gave, each counted once a round
    for (int round = 0; round < 1200; ++round) {
        const size_t words = size_t(round % 80);
        // Words drawn from the whole queue, from a stretch of twice as many
        // words as drawn, or in ascending order.
        const int spread = round / 80 % 3;
        const uint32_t stretch = spread == 1 ? uint32_t(std::max<size_t>(1, 2 * words)) : uint32_t(size / 64);
        const uint32_t first = uint32_t(rnd() % (size / 64 - stretch + 1));
        uint32_t next = 0;
        std::set<uint32_t> want;
        for (size_t w = 0; w < words; ++w) {
            uint32_t word = first + uint32_t(rnd() % stretch);
            if (spread == 2) word = next = std::min<uint32_t>(uint32_t(size / 64 - 1), next + 1 + uint32_t(rnd() % 50));
            const uint32_t base = word * 64;
            for (int k = int(rnd() % 4); k >= 0; --k) {
                const uint32_t x = base + uint32_t(rnd() % 64);
                if (x >= size) continue;
                want.insert(x);
                a.insert(x);
            }
        }
        ASSERT_EQ(a.size(), want.size()) << "round " << round;
        given += want.size();
        ASSERT_EQ(a.insertedSinceReset(), given) << "round " << round;
        ASSERT_EQ(TakeAll(a), std::vector<uint32_t>(want.begin(), want.end())) << "round " << round;
        ASSERT_TRUE(a.empty());
    }
}

TEST(StepQueue, ClearEmptiesEveryWord)
{
    TStepQueue q;
    q.reset(10000);
    for (uint32_t x = 0; x < 10000; x += 37) q.insert(x);
    q.clear();
    EXPECT_TRUE(q.empty());
    q.insert(5);
    EXPECT_EQ(TakeAll(q), std::vector<uint32_t>{5});
}

} // namespace
