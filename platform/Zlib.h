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

// A zlib stream inflated piece by piece: input is given as it is read, output
// taken in pieces of the caller's size.
class TZlibInflater {
public:
    TZlibInflater();
    ~TZlibInflater();
    TZlibInflater(const TZlibInflater&) = delete;
    TZlibInflater& operator=(const TZlibInflater&) = delete;

    // Whether Inflate needs more input (all given input is used up).
    bool NeedsInput() const;
    // Gives the next input bytes; they must stay valid until NeedsInput.
    void Feed(const uint8_t* data, size_t size);
    // Inflates into out (up to size bytes); returns the bytes written. Stops
    // at the stream's end, when the input is used up, or on an error.
    size_t Inflate(uint8_t* out, size_t size);
    // The stream's end was reached.
    bool Ended() const { return ended_; }
    // The data is corrupt (or the inflater could not be made).
    bool Failed() const { return failed_; }
    // Bytes inflated so far.
    uint64_t Produced() const;

private:
    struct TState;
    TState* state_;
    bool ended_ = false, failed_ = false;
};
