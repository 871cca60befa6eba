/*
 * Checks the SHA-256 class against known digests for messages on both sides of the block and
 * padding boundaries, and checks that feeding the data in pieces of any size, or taking a digest
 * part way, gives the same result as hashing the whole at once.
 */
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hexOf(const std::string& bytes) { return TSha256::Hex(TSha256::Of(bytes.data(), bytes.size())); }

// Bytes 0, 1, ... 255, then repeating from 0.
std::string counting(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(i & 255);
    return s;
}

TEST(Sha256, KnownDigests)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {counting(768), "f3a25aa93aa2fbba28d79260535bbd6a5eb0fc1c24a8b0f04e12b484c1dfe363"},
    };
    for (const auto& c : cases) EXPECT_EQ(hexOf(c.message), c.digest) << c.message.size() << " bytes";
}

TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
    const std::string all = counting(768);
    const TSha256::TDigest whole = TSha256::Of(all.data(), all.size());
    // Piece sizes around 64, the block size, so pieces end before, on and after block edges.
    for (size_t piece : {size_t(1), size_t(7), size_t(63), size_t(64), size_t(65), size_t(200)}) {
        TSha256 h;
        for (size_t at = 0; at < all.size(); at += piece) h.Add(all.data() + at, std::min(piece, all.size() - at));
        EXPECT_EQ(h.Digest(), whole) << "pieces of " << piece;
    }
}

TEST(Sha256, ADigestTakenOnTheWayLeavesTheRunGoingOn)
{
    const std::string all = counting(300);
    TSha256 h;
    h.Add(all.data(), 100);
    // Digest must not finish the running state: adding more afterwards still gives the digest of
    // all 300 bytes.
    EXPECT_EQ(h.Digest(), TSha256::Of(all.data(), 100));
    h.Add(all.data() + 100, 200);
    EXPECT_EQ(h.Digest(), TSha256::Of(all.data(), 300));
}

} // namespace
