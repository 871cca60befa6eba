// The front end the digests share (MD5, SHA-256): bytes fed in pieces of any
// size reach the compression function in whole 64-byte blocks; an incomplete
// block waits in the buffer for more.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct TBlockFeed {
    uint8_t buffer[64] = {};
    size_t buffered = 0;   // bytes waiting in buffer
    uint64_t length = 0;   // bytes fed so far

    // block(const uint8_t*) gets each whole block in order.
    template <class TBlock>
    void add(const void* data, size_t size, TBlock&& block)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        length += size;
        if (buffered > 0) {
            const size_t take = std::min(size, sizeof buffer - buffered);
            std::memcpy(buffer + buffered, p, take);
            buffered += take;
            p += take;
            size -= take;
            if (buffered < sizeof buffer) return;
            block(buffer);
            buffered = 0;
        }
        for (; size >= 64; p += 64, size -= 64) block(p);
        std::memcpy(buffer, p, size);
        buffered = size;
    }
};
