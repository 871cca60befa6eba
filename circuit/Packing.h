// zlib packing of banks, byte strings and int arrays, as the board and IC
// files store them. Every unpacking checks the stored size against a cap and
// the zlib result against the stored size; corrupt input gives an empty
// optional and one log line, never a large allocation.
#pragma once

#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Largest unpacked body a board or IC file may claim.
constexpr size_t kMaxPackedBodySize = size_t(512) << 20;
// zlib cannot expand data by more than about 1032 times; a stored size beyond
// that for the packed bytes at hand is corrupt.
constexpr size_t kMaxZlibRatio = 1032;
// The largest size packedSize bytes of zlib data can honestly expand to, and
// never more than hardCap: a stored size beyond it is corrupt.
size_t PlausibleUnpackedSize(size_t packedSize, size_t hardCap);
// 3-byte length fields cannot describe more than this.
constexpr size_t kMaxPackedStringSize = (size_t(1) << 24) - 1;

// The 4-byte little-endian unpacked size, then the zlib stream (default level
// unless another is given).
std::optional<TBank> PackBank(const TBank& bank, int level = -1);
// The bytes of the size stored in the first 4 bytes, inflated from the rest.
std::optional<TBank> UnpackBank(const TBank& packed);
std::optional<TBank> UnpackBank(const uint8_t* data, size_t size);

// The length as 3 bytes little-endian, then the zlib stream at the given level.
// Refused (empty) for 16 MiB or more, which 3 bytes cannot hold.
std::optional<TBank> PackString(const TBank& bytes, int level);
std::optional<TBank> UnpackString(const TBank& packed);

// The element count as 3 bytes little-endian, then the zlib stream of the ints
// (4 bytes each, little-endian).
std::optional<TBank> PackIntArray(const std::vector<int32_t>& values, int level);
std::optional<std::vector<int32_t>> UnpackIntArray(const TBank& packed);
