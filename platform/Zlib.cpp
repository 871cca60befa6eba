/*
 * Packs and unpacks zlib streams, either in one call or piece by piece. ZlibUncompress checks the
 * sizes before it allocates anything. It succeeds only when the stream ends at exactly the
 * expected length, and a spare byte tells an exact fit from extra data. TZlibInflater keeps one
 * z_stream behind a pointer: Feed points it at input, Inflate fills the caller's buffer, and
 * Ended, Failed and Produced report on it.
 */
#include "platform/Zlib.h"

#include <zlib.h>

std::optional<std::vector<uint8_t>> ZlibCompress(const uint8_t* data, size_t size, int level)
{
    uLongf bound = compressBound(uLong(size));
    std::vector<uint8_t> out(bound);
    // An empty input still passes zlib a non-null pointer. On return bound holds the packed
    // length, and the vector is cut to it.
    if (compress2(out.data(), &bound, size ? data : reinterpret_cast<const Bytef*>(""), uLong(size), level) != Z_OK)
        return std::nullopt;
    out.resize(bound);
    return out;
}

std::optional<std::vector<uint8_t>> ZlibUncompress(const uint8_t* data, size_t size, size_t expectedSize,
                                                   size_t maxSize)
{
    // The casts below to uInt narrow to 32 bits, so larger inputs or outputs are refused rather
    // than truncated.
    if (expectedSize > maxSize || size == 0 || size > 0xFFFFFFFFu || expectedSize > 0xFFFFFFFFu)
        return std::nullopt;
    // deflate packs at most 1032 bytes into one byte of input (a 258-byte
    // match in two bits). A stored size beyond that is corrupt: refuse it
    // before allocating the output.
    if (expectedSize / 1032 > size + 64) return std::nullopt;
    // For example, 100 input bytes allow expectedSize/1032 up to 164, which is at most 170279
    // bytes.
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
    // The output filled before the stream ended, so one more byte of room shows whether further
    // data follows.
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

struct TZlibInflater::TState {
    z_stream zs{};
};

TZlibInflater::TZlibInflater() : state_(new TState)
{
    if (inflateInit(&state_->zs) != Z_OK) failed_ = true;
}

TZlibInflater::~TZlibInflater()
{
    // inflateEnd runs when inflateInit succeeded, and also whenever zlib still holds a state.
    if (!failed_ || state_->zs.state) inflateEnd(&state_->zs);
    delete state_;
}

bool TZlibInflater::NeedsInput() const { return state_->zs.avail_in == 0; }

void TZlibInflater::Feed(const uint8_t* data, size_t size)
{
    state_->zs.next_in = const_cast<Bytef*>(data);
    state_->zs.avail_in = uInt(size);
}

size_t TZlibInflater::Inflate(uint8_t* out, size_t size)
{
    if (ended_ || failed_ || size == 0) return 0;
    z_stream& zs = state_->zs;
    zs.next_out = out;
    zs.avail_out = uInt(size);
    // Z_BUF_ERROR means no progress was possible (the input is used up or out is full), so it
    // leaves the inflater usable.
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) ended_ = true;
    else if (rc != Z_OK && rc != Z_BUF_ERROR) failed_ = true;
    return size - zs.avail_out;
}

uint64_t TZlibInflater::Produced() const { return state_->zs.total_out; }
