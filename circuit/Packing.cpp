/*
 * Stores byte banks, byte strings and int arrays as a little-endian length header followed by a
 * zlib stream. Banks use a 4-byte header, and strings and int arrays use a 3-byte one.
 * packWithHeader builds the header for banks and strings. PackIntArray writes its own header,
 * which counts ints instead of bytes. Each unpacker reads its header and passes the body to
 * inflateChecked. That function rejects an implausible stored size before inflating. Every failure
 * returns an empty optional after one DebugLog line.
 */
#include "circuit/Packing.h"

#include "platform/DebugLog.h"
#include "platform/Zlib.h"

#include <string>

namespace {

// Rejects the stored size before anything is allocated when the packed bytes could not expand that
// far. Only then does it ask ZlibUncompress for expected bytes, with hardCap as its limit. what
// names the caller in both log lines.
std::optional<TBank> inflateChecked(const uint8_t* data, size_t size, size_t expected, size_t hardCap,
                                    const char* what)
{
    if (expected > PlausibleUnpackedSize(size, hardCap)) {
        DebugLog(std::string(what) + ": stored size " + std::to_string(expected) + " is not plausible for " +
                 std::to_string(size) + " packed bytes");
        return std::nullopt;
    }
    auto out = ZlibUncompress(data, size, expected, hardCap);
    if (!out) {
        DebugLog(std::string(what) + ": packed data is corrupt");
        return std::nullopt;
    }
    return out;
}

// Callers check beforehand that size fits in headerBytes bytes. For example, size 70000 with 3
// header bytes is written low byte first as 0x70 0x11 0x01, followed by the zlib stream.
std::optional<TBank> packWithHeader(const uint8_t* data, size_t size, int level, int headerBytes)
{
    auto z = ZlibCompress(data, size, level);
    if (!z) {
        DebugLog("Packing failed");
        return std::nullopt;
    }
    TBank out;
    out.reserve(size_t(headerBytes) + z->size());
    for (int i = 0; i < headerBytes; ++i) out.push_back(uint8_t((uint64_t(size) >> (8 * i)) & 0xFF));
    out.insert(out.end(), z->begin(), z->end());
    return out;
}

// Reverses packWithHeader's header, so 0x70 0x11 0x01 reads back as 70000. The caller has already
// checked that headerBytes bytes exist.
size_t readHeader(const uint8_t* data, int headerBytes)
{
    size_t v = 0;
    for (int i = 0; i < headerBytes; ++i) v |= size_t(data[i]) << (8 * i);
    return v;
}

} // namespace

size_t PlausibleUnpackedSize(size_t packedSize, size_t hardCap)
{
    // Testing against hardCap / kMaxZlibRatio first keeps the multiplication from overflowing. For
    // example, 100 packed bytes allow at most 100 * 1032 + 64 = 103264 unpacked bytes, or hardCap
    // if that is smaller.
    const size_t ratioCap = packedSize > hardCap / kMaxZlibRatio ? hardCap : packedSize * kMaxZlibRatio + 64;
    return ratioCap < hardCap ? ratioCap : hardCap;
}

std::optional<TBank> PackBank(const TBank& bank, int level)
{
    // The 4-byte header cannot hold a larger size.
    if (bank.size() > 0xFFFFFFFFu) {
        DebugLog("PackBank: bank too large");
        return std::nullopt;
    }
    return packWithHeader(bank.data(), bank.size(), level, 4);
}

std::optional<TBank> UnpackBank(const uint8_t* data, size_t size)
{
    if (size < 4) {
        DebugLog("UnpackBank: packed data too short");
        return std::nullopt;
    }
    return inflateChecked(data + 4, size - 4, readHeader(data, 4), kMaxPackedBodySize, "UnpackBank");
}

std::optional<TBank> UnpackBank(const TBank& packed) { return UnpackBank(packed.data(), packed.size()); }

std::optional<TBank> PackString(const TBank& bytes, int level)
{
    if (bytes.size() > kMaxPackedStringSize) {
        DebugLog("PackString: " + std::to_string(bytes.size()) + " bytes do not fit a 3-byte length");
        return std::nullopt;
    }
    return packWithHeader(bytes.data(), bytes.size(), level, 3);
}

std::optional<TBank> UnpackString(const TBank& packed)
{
    if (packed.size() < 3) {
        DebugLog("UnpackString: packed data too short");
        return std::nullopt;
    }
    return inflateChecked(packed.data() + 3, packed.size() - 3, readHeader(packed.data(), 3), kMaxPackedStringSize,
                          "UnpackString");
}

std::optional<TBank> PackIntArray(const std::vector<int32_t>& values, int level)
{
    if (values.size() > kMaxPackedStringSize) {
        DebugLog("PackIntArray: " + std::to_string(values.size()) + " ints do not fit a 3-byte count");
        return std::nullopt;
    }
    TBank raw;
    raw.reserve(values.size() * 4);
    // Each int is written low byte first, so -1 becomes FF FF FF FF.
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) raw.push_back(uint8_t((uint32_t(v) >> (8 * i)) & 0xFF));
    auto z = ZlibCompress(raw.data(), raw.size(), level);
    if (!z) {
        DebugLog("Packing failed");
        return std::nullopt;
    }
    TBank out;
    // The header holds the element count, not the byte count, so UnpackIntArray multiplies it by
    // 4.
    for (int i = 0; i < 3; ++i) out.push_back(uint8_t((values.size() >> (8 * i)) & 0xFF));
    out.insert(out.end(), z->begin(), z->end());
    return out;
}

std::optional<std::vector<int32_t>> UnpackIntArray(const TBank& packed)
{
    if (packed.size() < 3) {
        DebugLog("UnpackIntArray: packed data too short");
        return std::nullopt;
    }
    size_t count = readHeader(packed.data(), 3);
    // count is at most 2^24 - 1, so count * 4 and its cap cannot overflow size_t.
    auto raw = inflateChecked(packed.data() + 3, packed.size() - 3, count * 4, kMaxPackedStringSize * 4,
                              "UnpackIntArray");
    if (!raw) return std::nullopt;
    std::vector<int32_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= uint32_t((*raw)[i * 4 + b]) << (8 * b);
        out[i] = int32_t(v);
    }
    return out;
}
