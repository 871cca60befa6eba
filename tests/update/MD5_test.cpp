// MD5 digests of bytes and files: the test suite of RFC 1321, files read in
// pieces of every size, and paths that are no readable regular file.
#include "update/MD5.h"

#include "platform/FileSystem.h"
#include "tests/support/Scratch.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(MD5, TheReferenceSuite)
{
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) EXPECT_EQ(MD5Hex(text), digest) << text;
}

TEST(MD5, AFileReadInPiecesOfAnySizeHasTheDigestOfItsBytes)
{
    // Lengths around the 64-byte block and the 56-byte padding limit.
    for (size_t length : {0u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 70001u}) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i) bytes.push_back(char((i * 131 + 7) & 0xff));
        const std::string path = ScratchFile("pieces.bin");
        writeFile(path, bytes);
        for (size_t chunk : {size_t(1), size_t(7), size_t(64), size_t(4) << 20})
            EXPECT_EQ(FileMD5(path, chunk), MD5Hex(bytes)) << length << " in pieces of " << chunk;
    }
    const std::string empty = ScratchFile("empty.bin");
    writeFile(empty, "");
    EXPECT_EQ(FileMD5(empty), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, NoDigestOfWhatIsNoReadableRegularFile)
{
    EXPECT_EQ(FileMD5(ScratchFile("missing.bin")), "");
    EXPECT_EQ(FileMD5(ScratchDir()), "");
    // A FIFO nobody writes to would block a reader: it is not opened for reading.
    const std::string fifo = ScratchFile("fifo");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(FileMD5(fifo), "");
    unlink(fifo.c_str());
}
