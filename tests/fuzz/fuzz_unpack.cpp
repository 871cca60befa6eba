// The checked unpacking of board and IC files: whatever the packed bytes, the
// unpackers read and write inside their buffers, and what they give back has
// the size the data claims.
#include "FuzzSupport.h"

#include "circuit/Packing.h"

namespace {

uint32_t storedSize(const uint8_t* data, size_t size, size_t bytes)
{
    uint32_t n = 0;
    for (size_t i = 0; i < bytes && i < size; ++i) n |= uint32_t(data[i]) << (8 * i);
    return n;
}

} // namespace

// The first byte picks the unpacker; the rest is its input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t which = data[0] % 3;
    ++data;
    --size;
    // An exact copy on the heap, so that a read past its end is caught.
    const TBank packed(data, data + size);
    switch (which) {
    case 0:
        if (auto out = UnpackBank(packed.data(), packed.size()); out && out->size() != storedSize(data, size, 4))
            FuzzFail("UnpackBank gave another size than stored");
        break;
    case 1:
        if (auto out = UnpackString(packed); out && out->size() != storedSize(data, size, 3))
            FuzzFail("UnpackString gave another size than stored");
        break;
    default:
        if (auto out = UnpackIntArray(packed); out && out->size() != storedSize(data, size, 3))
            FuzzFail("UnpackIntArray gave another count than stored");
        break;
    }
    FuzzResetAfterInput();
    return 0;
}
