#include "platform/Zlib.h"

#include <zlib.h>

std::optional<std::vector<uint8_t>> ZlibCompress(const uint8_t* data, size_t size, int level)
{
    uLongf bound = compressBound(uLong(size));
    std::vector<uint8_t> out(bound);
    if (compress2(out.data(), &bound, size ? data : reinterpret_cast<const Bytef*>(""), uLong(size), level) != Z_OK)
        return std::nullopt;
    out.resize(bound);
    return out;
}

std::optional<std::vector<uint8_t>> ZlibUncompress(const uint8_t* data, size_t size, size_t expectedSize,
                                                   size_t maxSize)
{
    if (expectedSize > maxSize || size == 0 || size > 0xFFFFFFFFu || expectedSize > 0xFFFFFFFFu)
        return std::nullopt;
    // deflate packs at most 1032 bytes into one byte of input (a 258-byte
    // match in two bits). A stored size beyond that is corrupt: refuse it
    // before allocating the output.
    if (expectedSize / 1032 > size + 64) return std::nullopt;
    std::vector<uint8_t> out(expectedSize);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = uInt(size);
    // One spare byte catches a stream that holds more than it claims.
    uint8_t spare;
    zs.next_out = expectedSize ? out.data() : &spare;
    zs.avail_out = expectedSize ? uInt(expectedSize) : 1;
    int rc = inflate(&zs, Z_FINISH);
    if (rc == Z_BUF_ERROR && zs.avail_out == 0 && expectedSize) {
        zs.next_out = &spare;
        zs.avail_out = 1;
        rc = inflate(&zs, Z_FINISH);
        if (rc == Z_STREAM_END) rc = Z_DATA_ERROR; // more data than the stored size
    }
    size_t produced = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || produced != expectedSize) return std::nullopt;
    return out;
}
