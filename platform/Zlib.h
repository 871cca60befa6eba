// zlib packing with checked results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Largest unpacked size any reader accepts (a stored size above this is
// refused as corrupt rather than allocated).
constexpr size_t kMaxUnpackedSize = size_t(1) << 30;

// zlib compress2 at the given level (-1 = default). Empty optional on failure.
std::optional<std::vector<uint8_t>> ZlibCompress(const uint8_t* data, size_t size, int level = -1);
// Inflates a zlib stream that must yield exactly expectedSize bytes.
// Fails (empty optional) for a corrupt or truncated stream, a stream that
// yields more or fewer bytes than expected, or expectedSize above maxSize.
std::optional<std::vector<uint8_t>> ZlibUncompress(const uint8_t* data, size_t size, size_t expectedSize,
                                                   size_t maxSize = kMaxUnpackedSize);
