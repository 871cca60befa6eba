#include "platform/Zlib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::vector<uint8_t> sample(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = uint8_t(i % 7 == 0 ? x >> 24 : i % 13); // partly compressible
    }
    return v;
}

std::optional<std::vector<uint8_t>> unpack(const std::vector<uint8_t>& packed, size_t expected,
                                           size_t maxSize = kMaxUnpackedSize)
{
    return ZlibUncompress(packed.data(), packed.size(), expected, maxSize);
}

TEST(Zlib, RoundTripsAtEveryLevel)
{
    for (size_t n : {size_t(0), size_t(1), size_t(1000), size_t(1) << 20}) {
        for (int level : {-1, 0, 1, 9}) {
            std::vector<uint8_t> data = sample(n);
            auto packed = ZlibCompress(data.data(), data.size(), level);
            ASSERT_TRUE(packed) << n;
            auto back = unpack(*packed, n);
            ASSERT_TRUE(back) << n << " level " << level;
            EXPECT_EQ(*back, data);
        }
    }
    // Highly compressible data at the best ratio deflate reaches.
    std::vector<uint8_t> zeros(size_t(4) << 20, 0);
    auto packed = ZlibCompress(zeros.data(), zeros.size(), 9);
    ASSERT_TRUE(packed);
    auto back = unpack(*packed, zeros.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, zeros);
}

TEST(Zlib, RefusesCorruptTruncatedAndMismatchedInput)
{
    std::vector<uint8_t> data = sample(5000);
    std::vector<uint8_t> packed = *ZlibCompress(data.data(), data.size());

    // Truncated anywhere, including just before the checksum's last byte.
    for (size_t cut : {size_t(1), size_t(2), packed.size() / 2, packed.size() - 4, packed.size() - 1})
        EXPECT_FALSE(unpack(std::vector<uint8_t>(packed.begin(), packed.begin() + long(cut)), data.size())) << cut;
    EXPECT_FALSE(ZlibUncompress(nullptr, 0, 0));

    // Corrupt: a flipped bit in the header, the data or the checksum.
    for (size_t at : {size_t(0), size_t(1), packed.size() / 2, packed.size() - 1}) {
        std::vector<uint8_t> bad = packed;
        bad[at] ^= 0x10;
        auto r = unpack(bad, data.size());
        EXPECT_TRUE(!r || *r == data) << at; // never wrong data reported as good
        if (at != packed.size() / 2) {
            EXPECT_FALSE(r) << at;
        }
    }
    std::vector<uint8_t> garbage(200, 0xA5);
    EXPECT_FALSE(unpack(garbage, 1000));

    // The stored size must match exactly.
    EXPECT_FALSE(unpack(packed, data.size() - 1)); // longer than stated
    EXPECT_FALSE(unpack(packed, data.size() + 1)); // shorter than stated
    EXPECT_FALSE(unpack(packed, 0));
    auto one = *ZlibCompress(data.data(), 1);
    EXPECT_FALSE(unpack(one, 0));
    EXPECT_TRUE(unpack(one, 1));
}

TEST(Zlib, RefusesSizesOverTheCapWithoutAllocating)
{
    std::vector<uint8_t> data = sample(100);
    std::vector<uint8_t> packed = *ZlibCompress(data.data(), data.size());
    EXPECT_FALSE(unpack(packed, kMaxUnpackedSize + 1));
    EXPECT_FALSE(unpack(packed, 100, 99)); // a caller's own cap
    EXPECT_TRUE(unpack(packed, 100, 100));
    // Even with the cap lifted, a stored size that no zlib stream of this
    // length can produce is refused before any allocation (allocating it
    // would abort under the address sanitizer or throw std::bad_alloc).
    const size_t noCap = std::numeric_limits<size_t>::max();
    EXPECT_FALSE(unpack(packed, size_t(1) << 41, noCap));
    EXPECT_FALSE(unpack(packed, (size_t(1) << 32) + 100, noCap));
}

} // namespace
