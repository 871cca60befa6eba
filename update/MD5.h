// MD5 digests (RFC 1321) of bytes and of files, written as 32 lower-case
// hexadecimal digits. The updater names every file of an installation by its
// digest; the digest is a fingerprint for "is this the file the server
// lists", not a protection against a hostile server.
#pragma once

#include "platform/BlockFeed.h"

#include <cstddef>
#include <cstdint>
#include <string>

// An MD5 computation fed in pieces of any size.
class TMD5 {
public:
    TMD5();
    void Add(const void* data, size_t size);
    // The digest of everything added; the object is spent afterwards.
    std::string HexDigest();

private:
    void block(const uint8_t* p);
    uint32_t state_[4];
    TBlockFeed feed_;
};

// The digest of the bytes.
std::string MD5Hex(const std::string& bytes);

// The digest of the file's bytes, read in pieces of chunk bytes (at least 1).
// "" when the path is no regular file or cannot be opened or read; a FIFO or
// device is never opened for reading, so a planted one cannot block.
std::string FileMD5(const std::string& path, size_t chunk = 4u << 20);
