// SHA-256 digests (FIPS 180-4) of bytes fed in pieces. Used where two byte
// runs must be told apart by their digest alone, such as a body that is taken
// for one already read without reading it again.
#pragma once

#include "platform/BlockFeed.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TSha256 {
public:
    using TDigest = std::array<uint8_t, 32>;

    TSha256();
    void Add(const void* data, size_t size);
    // The digest of everything added so far; more may be added afterwards
    // (the digest then covers the longer run).
    TDigest Digest() const;

    static TDigest Of(const void* data, size_t size);
    // 64 lower-case hexadecimal digits.
    static std::string Hex(const TDigest& digest);

private:
    void block(const uint8_t* p);
    uint32_t state_[8];
    TBlockFeed feed_;
};
