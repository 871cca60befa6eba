/*
 * Tests the packed formats: a bank packs as a four-byte little-endian unpacked size followed by a
 * zlib stream, and strings and int arrays pack with a three-byte count in front. Each must
 * round-trip, refuse counts too large for three bytes, and refuse truncated, mismatched or
 * corrupted input with a logged line rather than return wrong data.
 */
#include "circuit/Packing.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

TBank bytesOf(const std::string& s) { return TBank(s.begin(), s.end()); }

TEST(Packing, BankRoundTripAndHeader)
{
    TBank body = bytesOf(std::string(5000, 'x') + "tail");
    auto packed = PackBank(body);
    ASSERT_TRUE(packed);
    // 4-byte little-endian unpacked size, then a zlib stream.
    EXPECT_EQ((*packed)[0], 5004 & 0xFF);
    // The size 5004 is 19 * 256 + 140, so byte 0 holds 140, byte 1 holds 19 and the two high bytes
    // stay zero.
    EXPECT_EQ((*packed)[1], 5004 >> 8);
    EXPECT_EQ((*packed)[2], 0);
    EXPECT_EQ((*packed)[3], 0);
    EXPECT_EQ((*packed)[4], 0x78); // zlib header
    auto back = UnpackBank(*packed);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, body);

    // An empty bank must still pack and unpack to an empty bank, not to a failure.
    auto empty = PackBank({});
    ASSERT_TRUE(empty);
    auto emptyBack = UnpackBank(*empty);
    ASSERT_TRUE(emptyBack);
    EXPECT_TRUE(emptyBack->empty());
}

TEST(Packing, StringAndIntArrayRoundTrip)
{
    TBank s = bytesOf("hello hello hello \x01\xff");
    auto ps = PackString(s, 9);
    ASSERT_TRUE(ps);
    // This string is 20 bytes, which fits in byte 0 of the three-byte count.
    EXPECT_EQ((*ps)[0], s.size());
    EXPECT_EQ((*ps)[1], 0);
    EXPECT_EQ((*ps)[2], 0);
    auto sb = UnpackString(*ps);
    ASSERT_TRUE(sb);
    EXPECT_EQ(*sb, s);

    // Zero, -1 and the largest and smallest int32 check that signs and all 32 bits survive; the
    // count in byte 0 is the number of ints, not bytes.
    std::vector<int32_t> ints = {0, 1, -1, 0x7FFFFFFF, int32_t(0x80000000), 123456};
    auto pi = PackIntArray(ints, 1);
    ASSERT_TRUE(pi);
    EXPECT_EQ((*pi)[0], 6);
    auto ib = UnpackIntArray(*pi);
    ASSERT_TRUE(ib);
    EXPECT_EQ(*ib, ints);
}

TEST(Packing, ThreeByteLengthLimit)
{
    TCapturedLog log;
    TBank big(kMaxPackedStringSize + 1, 0);
    EXPECT_FALSE(PackString(big, 1));
    EXPECT_TRUE(log.contains("do not fit a 3-byte length"));
    EXPECT_FALSE(PackIntArray(std::vector<int32_t>(kMaxPackedStringSize + 1), 1));
}

// Every corrupt input is refused with a log line and no large allocation.
TEST(Packing, RefusesCorruptInput)
{
    TBank body = bytesOf(std::string(3000, 'a') + "bcdefg");
    TBank good = *PackBank(body);

    struct Case {
        const char* name;
        TBank data;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"size only", TBank(good.begin(), good.begin() + 4)});
    cases.push_back({"cut stream", TBank(good.begin(), good.end() - 3)});
    {
        TBank c = good;
        c[0] ^= 1; // stored size one off
        cases.push_back({"size mismatch", c});
    }
    {
        TBank c = good;
        // Setting the top byte makes the stored size at least 0xFF000000.
        c[3] = 0xFF; // claims about 4 GiB
        cases.push_back({"huge size", c});
    }
    {
        TBank c = good;
        // Byte 8 lies inside the zlib stream, past the four-byte size and the two-byte zlib
        // header.
        c[8] ^= 0x55;
        cases.push_back({"flipped stream byte", c});
    }
    {
        TBank c = good;
        c.back() ^= 0xFF; // adler32 checksum
        cases.push_back({"bad checksum", c});
    }
    {
        TBank c = {0, 0, 0, 0};
        c.insert(c.end(), 20, 0xAB);
        cases.push_back({"garbage", c});
    }
    for (const Case& c : cases) {
        TCapturedLog log;
        EXPECT_FALSE(UnpackBank(c.data)) << c.name;
        EXPECT_TRUE(log.contains("UnpackBank")) << c.name;
    }

    // A stream that holds more than its stored size says.
    TBank longer = good;
    // The stored size 3006 has low byte 190, so taking one gives 3005 without a borrow, and the
    // stream inflates to one byte more than stated.
    longer[0] = uint8_t(longer[0] - 1);
    EXPECT_FALSE(UnpackBank(longer));

    // The same checks for strings and int arrays.
    TBank ps = *PackString(body, 6);
    for (size_t cut = 0; cut < ps.size(); ++cut) EXPECT_FALSE(UnpackString(TBank(ps.begin(), ps.begin() + cut)));
    TBank pi = *PackIntArray({1, 2, 3}, 6);
    TBank pi2 = pi;
    // The count says four ints while the stream holds three.
    pi2[0] = 4; // one int more than stored
    EXPECT_FALSE(UnpackIntArray(pi2));
    for (size_t cut = 0; cut < pi.size(); ++cut) EXPECT_FALSE(UnpackIntArray(TBank(pi.begin(), pi.begin() + cut)));
}

TEST(Packing, FlippingAnyByteNeverGivesWrongData)
{
    TBank body = bytesOf("The board body in question: 0123456789 abcdefghij 0123456789");
    TBank good = *PackBank(body);
    for (size_t i = 0; i < good.size(); ++i)
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            TBank c = good;
            c[i] ^= flip;
            TCapturedLog log;
            auto r = UnpackBank(c);
            // Either refused or (never, thanks to adler32) silently different.
            if (r) {
                EXPECT_EQ(*r, body) << "byte " << i;
            }
        }
}

} // namespace
