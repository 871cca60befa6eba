/*
 * Computes MD5 digests with TMD5 objects that are fed in pieces. Add hands the bytes to the
 * TBlockFeed, which passes each complete block to block. HexDigest pads the message, appends its
 * length and writes out the four state words as hex. MD5Hex and FileMD5 each wrap one object, the
 * first for a string and the second for a file read chunk by chunk.
 */
#include "update/MD5.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Every n here comes from shifts, which holds only 4 to 23, so neither shift count reaches 32.
uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr int shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

} // namespace

TMD5::TMD5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void TMD5::block(const uint8_t* p)
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 |
               uint32_t(p[4 * i + 3]) << 24;
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each quarter of the 64 steps has its own mixing function and its own order of message
        // words; for example, step 17 reads m[(5*17+1)%16] = m[6].
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + rotl(a + f + sines[i] + m[g], shifts[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void TMD5::Add(const void* data, size_t size)
{
    feed_.add(data, size, [this](const uint8_t* p) { block(p); });
}

std::string TMD5::HexDigest()
{
    // The bit count is taken before any padding is added. Example: "abc" gives 24 bits; the 0x80
    // byte makes 4 buffered, 52 zeros reach 56, and the 8 length bytes complete one block.
    const uint64_t bits = feed_.length * 8;
    const uint8_t pad = 0x80;
    Add(&pad, 1);
    // If the 0x80 lands at 56 or later in a block, the zeros run past that block's end and stop at
    // 56 in the next one.
    const uint8_t zero = 0;
    while (feed_.buffered != 56) Add(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (8 * i));
    Add(len, 8);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint32_t word : state_)
        for (int i = 0; i < 4; ++i) {
            const uint8_t byte = uint8_t(word >> (8 * i));
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        }
    return out;
}

std::string MD5Hex(const std::string& bytes)
{
    TMD5 md5;
    md5.Add(bytes.data(), bytes.size());
    return md5.HexDigest();
}

std::string FileMD5(const std::string& path, size_t chunk)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO, and fstat checks the opened descriptor
    // rather than the path, so what is read is what was checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return "";
    }
    // A chunk of 0 becomes a 1-byte buffer.
    std::vector<uint8_t> buffer(std::max<size_t>(chunk, 1));
    TMD5 md5;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried; any other read error gives "" rather than a
        // digest of part of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return "";
        }
        if (n == 0) break;
        md5.Add(buffer.data(), size_t(n));
    }
    ::close(fd);
    return md5.HexDigest();
}
