#include "circuit/FastRandom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

TEST(FastRandom, DefaultSequenceOfGetInt)
{
    TFastRandom r;
    EXPECT_EQ(r.a_seed, 406563u);
    EXPECT_EQ(r.b_seed, 292487u);
    EXPECT_EQ(r.GetInt(), 854520884);
    EXPECT_EQ(r.a_seed, 493425249u);
    EXPECT_EQ(r.b_seed, 546174004u);
    EXPECT_EQ(r.GetInt(), 2051320013);
    EXPECT_EQ(r.GetInt(), 2084376866);
}

TEST(FastRandom, DefaultSequenceOfGetDouble)
{
    auto r = TFastRandom::Create(0);
    EXPECT_DOUBLE_EQ(r->GetDouble(), 0.3978989199276619);
    EXPECT_DOUBLE_EQ(r->GetDouble(), 0.9552189513037035);
    EXPECT_DOUBLE_EQ(r->GetDouble(), 0.9706127178136666);
}

TEST(FastRandom, CoinFlipsOfGetIntIn)
{
    TFastRandom r;
    std::vector<int> flips;
    for (int i = 0; i < 16; ++i) flips.push_back(r.GetIntIn(0, 1));
    EXPECT_EQ(flips, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1}));
}

TEST(FastRandom, Seeds)
{
    auto zero = TFastRandom::Create(0);
    auto def = TFastRandom::Create(406563);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zero->GetInt(), def->GetInt());
    TFastRandom r;
    r.GetInt();
    r.setSeed(77);
    EXPECT_EQ(r.getSeed(), 77);
    EXPECT_EQ(r.b_seed, 292487u); // always reset
    r.setSeed(-1);
    EXPECT_EQ(r.a_seed, 0xFFFFFFFFu);
    EXPECT_EQ(r.getSeed(), -1);
    int v = r.GetInt(); // wraps in 32 bits
    EXPECT_GE(v, 0);
}

TEST(FastRandom, RangesAndEqualEnds)
{
    TFastRandom r;
    EXPECT_EQ(r.GetIntIn(5, 5), 5);
    EXPECT_EQ(r.GetDoubleIn(2.5, 2.5), 2.5);
    EXPECT_EQ(r.GetFloatIn(1.5f, 1.5f), 1.5f);
    EXPECT_EQ(r.GetInt(), 854520884); // none of the above advanced the state

    bool seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        int v = r.GetIntIn(3, 1); // reversed ends
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        seen[v - 1] = true;
        int w = r.GetIntIn(-10, 10);
        ASSERT_GE(w, -10);
        ASSERT_LE(w, 10);
        r.GetIntIn(INT_MIN, INT_MAX); // no overflow, no division by zero
        r.GetIntIn(INT_MAX, INT_MIN);
        double d = r.GetDoubleIn(10.0, -10.0);
        ASSERT_GE(d, -10.0);
        ASSERT_LE(d, 10.001);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(FastRandom, UnitValuesMayExceedOneSlightly)
{
    // A state whose next words give u = 0x7FFFFFFF: a steps to 0 and b to
    // 65536, so (a << 16) + b - 65537 wraps to 0xFFFFFFFF.
    TFastRandom r;
    r.a_seed = 0;
    r.b_seed = (11536u << 16) | 3u;
    double d = r.GetDouble();
    EXPECT_DOUBLE_EQ(d, 2147483647.0 / 2147418111.0);
    EXPECT_GT(d, 1.0);
    r.a_seed = 0;
    r.b_seed = (11536u << 16) | 3u;
    EXPECT_FLOAT_EQ(r.GetFloat(), 2147483647.0f * 0x1.0002p-31f);
    r.a_seed = 0;
    r.b_seed = (11536u << 16) | 3u;
    EXPECT_GT(r.GetDoubleIn(0, 10), 10.0); // the ranged getters inherit it
    // The smallest: u = 0 when the words step to a = 0, b = 65537.
    r.a_seed = 0;
    r.b_seed = (11537u << 16) | 3u;
    EXPECT_EQ(r.GetDouble(), 0.0);
}

TEST(FastRandom, GetLongAndGetFloat)
{
    TFastRandom r;
    // After one step: a = 493425249, b = 546174004.
    EXPECT_EQ(r.GetLong(), int64_t((uint64_t(493425249) << 32) + 546174004));
    TFastRandom f;
    EXPECT_FLOAT_EQ(f.GetFloat(), 0.39789892f);
    // A first word with its top bit set: the sign bit of the result is cleared.
    TFastRandom h;
    h.a_seed = 0xFFFFFFFFu; // steps to 36969 * 65535 + 65535 = 0x90696F96
    h.b_seed = 0;
    uint32_t a = 36969u * 65535u + 65535u;
    ASSERT_GE(a, 0x80000000u);
    EXPECT_EQ(h.GetLong(), int64_t((uint64_t(a) << 32) & 0x7FFFFFFFFFFFFFFFull));
}

TEST(FastRandom, SharedGenerator)
{
    SetRandomSeed(0);
    EXPECT_EQ(sharedRandom().GetInt(), 854520884);
    SetRandomSeed(0);
    TFastRandom mirror;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(RandomInt(0, 1000), mirror.GetIntIn(0, 1000));
    EXPECT_EQ(RandomDouble(1, 2), mirror.GetDoubleIn(1, 2));
}

} // namespace
