/*
 * Tests the stream classes: TBankStream in memory, file streams from ReadStream and WriteStream,
 * and read-only streams over files registered under "incbin::". Numbers are written little-endian,
 * text is stored as Latin-1 and converted to and from UTF-8, lines end in CRLF on write and split
 * at LF or NUL on read, and any read that runs out of data throws TReadError, except ReadLine,
 * which returns an empty string.
 */
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/Stream.h"

#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

std::string bytesOf(const TBankStream& s) { return std::string(s.Bank().begin(), s.Bank().end()); }

TEST(Stream, PrimitivesAreLittleEndianWithKnownBytes)
{
    TBankStream s;
    s.WriteByte(0xAB);
    s.WriteShort(-2);
    s.WriteInt(0x12345678);
    s.WriteUInt(0xFFFFFFFEu);
    s.WriteLong(int64_t(0x0102030405060708));
    s.WriteFloat(1.5f);
    s.WriteDouble(-2.0);
    // Each value is stored lowest byte first: -2 as a 16-bit value gives FE FF and 0x12345678
    // gives 78 56 34 12. The length is passed explicitly because the literal holds NUL bytes.
    EXPECT_EQ(bytesOf(s), std::string("\xAB"
                                      "\xFE\xFF"
                                      "\x78\x56\x34\x12"
                                      "\xFE\xFF\xFF\xFF"
                                      "\x08\x07\x06\x05\x04\x03\x02\x01"
                                      "\x00\x00\xC0\x3F"
                                      "\x00\x00\x00\x00\x00\x00\x00\xC0",
                                      1 + 2 + 4 + 4 + 8 + 4 + 8));
    ASSERT_TRUE(s.Seek(0));
    EXPECT_EQ(s.ReadByte(), 0xAB);
    EXPECT_EQ(s.ReadShort(), -2);
    EXPECT_EQ(s.ReadInt(), 0x12345678);
    EXPECT_EQ(s.ReadUInt(), 0xFFFFFFFEu);
    EXPECT_EQ(s.ReadLong(), int64_t(0x0102030405060708));
    EXPECT_EQ(s.ReadFloat(), 1.5f);
    EXPECT_EQ(s.ReadDouble(), -2.0);
    EXPECT_TRUE(s.Eof());
}

TEST(Stream, ExtremeValuesRoundTrip)
{
    TBankStream s;
    s.WriteInt(std::numeric_limits<int32_t>::min());
    s.WriteLong(std::numeric_limits<int64_t>::min());
    s.WriteShort(std::numeric_limits<int16_t>::min());
    s.WriteDouble(std::numeric_limits<double>::denorm_min());
    s.WriteFloat(-0.0f);
    s.Seek(0);
    EXPECT_EQ(s.ReadInt(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.ReadLong(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(s.ReadShort(), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(s.ReadDouble(), std::numeric_limits<double>::denorm_min());
    float z = s.ReadFloat();
    // -0.0 compares equal to 0.0, so signbit checks that the sign survived.
    EXPECT_TRUE(z == 0.0f && std::signbit(z));
}

TEST(Stream, ReadLineSplitsAtLfAndNulAndDropsCr)
{
    static const char raw[] = "ab\r\ncd\nef\0gh\r\r\ni\rj\n\nlast";
    TBankStream s(BankOf(std::string(raw, sizeof raw - 1)));
    // "gh\r\r\n" drops both CRs, "i\rj" shows a lone CR is dropped rather than ending the line,
    // and "last" ends without any terminator.
    const char* expected[] = {"ab", "cd", "ef", "gh", "ij", "", "last"};
    for (const char* e : expected) EXPECT_EQ(s.ReadLine(), e);
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.ReadLine(), ""); // at the end: nothing, and no TReadError
}

// A stream that cannot seek (lines are then read byte by byte).
struct UnseekableStream : TBankStream {
    using TBankStream::TBankStream;
    // Seek always fails, which makes ReadLine fall back to reading one byte at a time.
    bool Seek(int64_t) override { return false; }
};

TEST(Stream, LongLinesAndBinaryDataAfterALine)
{
    // Lines around the read-ahead block size, CRs everywhere, and binary
    // data right after a line that must be read from the right position.
    std::string longLine(1500, 'x');
    // A CR every 97 characters, starting at the first; all are dropped from the expected line.
    for (size_t i = 0; i < longLine.size(); i += 97) longLine[i] = '\r';
    std::string expectedLong;
    for (char c : longLine)
        if (c != '\r') expectedLong.push_back(c);
    // The first two lines take 512 bytes each with their terminators; after "bin" the NUL ends the
    // line and the next four bytes are 42 as a little-endian int, so ReadLine must leave the
    // position just past the NUL, not at the end of what it read ahead.
    std::string data = std::string(511, 'a') + "\n" + std::string(510, 'b') + "\r\n" + longLine + "\r\n" +
                       std::string("bin\0\x2A\0\0\0", 8) + "tail";
    const std::vector<std::string> lines = {std::string(511, 'a'), std::string(510, 'b'), expectedLong, "bin"};

    std::string path = ScratchDir() + "/lines.txt";
    ASSERT_TRUE(AtomicWriteFile(path, BankOf(data)));
    std::vector<TStreamPtr> streams;
    streams.push_back(std::make_unique<TBankStream>(BankOf(data)));
    streams.push_back(ReadStream(path));
    streams.push_back(std::make_unique<UnseekableStream>(BankOf(data)));
    for (size_t k = 0; k < streams.size(); ++k) {
        TStream& s = *streams[k];
        for (const std::string& l : lines) EXPECT_EQ(s.ReadLine(), l) << "stream " << k;
        EXPECT_EQ(s.ReadInt(), 42) << "stream " << k;
        EXPECT_EQ(s.ReadLine(), "tail") << "stream " << k;
        EXPECT_TRUE(s.Eof());
        EXPECT_EQ(s.ReadLine(), "");
    }
}

TEST(Stream, WriteLineEndsWithCrLfAndKeepsOneLine)
{
    TBankStream s;
    s.WriteLine("a\r\nb");
    s.WriteLine(std::string("c\0d", 3));
    s.WriteLine("");
    // CR, LF and NUL inside a line each become a space, so "a\r\nb" turns into "a  b" with two
    // spaces, and every line gets a CRLF.
    EXPECT_EQ(bytesOf(s), "a  b\r\nc d\r\n\r\n");
    s.Seek(0);
    EXPECT_EQ(s.ReadLine(), "a  b");
    EXPECT_EQ(s.ReadLine(), "c d");
    EXPECT_EQ(s.ReadLine(), "");
    EXPECT_TRUE(s.Eof());
}

TEST(Stream, LinesAndStringsAreLatin1OnDisk)
{
    TBankStream s;
    s.WriteLine("Grüße €");         // € is above U+00FF
    s.WriteString("ÿ\xC0\x80");     // an overlong NUL is broken UTF-8
    // ü and ß become single Latin-1 bytes, € becomes ?, and each byte of the overlong sequence
    // becomes its own ?.
    EXPECT_EQ(bytesOf(s), "Gr\xFC\xDF" "e ?\r\n\xFF??");
    s.Seek(0);
    EXPECT_EQ(s.ReadLine(), "Grüße ?");
    // ReadString(3) reads three bytes and converts them back to UTF-8.
    EXPECT_EQ(s.ReadString(3), "ÿ??");
    // Raw lines keep the bytes.
    TBankStream r(BankOf("\xE9\r\n"));
    EXPECT_EQ(r.ReadRawLine(), "\xE9");
}

TEST(Stream, Latin1ConversionBothWays)
{
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(char(c));
    // Every byte except 0 must survive the round trip.
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
    struct Case {
        const char* utf8;
        const char* latin1;
    } cases[] = {
        {"abc", "abc"},
        {"\xC3\xA9", "\xE9"},          // é
        {"\xE2\x82\xAC", "?"},         // € above U+00FF
        {"\xF0\x9F\x98\x80", "?"},     // U+1F600
        {"\xC1\x81", "??"},            // overlong "A"
        {"\xC3", "?"},                 // cut short
        {"\xC3(", "?("},               // bad continuation
        {"\xED\xA0\x80", "???"},       // a surrogate
    };
    // A valid sequence outside Latin-1 gives one ?, while an invalid one gives a ? per bad byte; a
    // byte that breaks a sequence, like the "(" above, is kept.
    for (const Case& c : cases) EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
}

TEST(Stream, ReadPastTheEndRaisesReadError)
{
    const std::function<void(TStream&)> reads[] = {
        [](TStream& s) { s.ReadByte(); },   [](TStream& s) { s.ReadShort(); },
        [](TStream& s) { s.ReadInt(); },    [](TStream& s) { s.ReadUInt(); },
        [](TStream& s) { s.ReadLong(); },   [](TStream& s) { s.ReadFloat(); },
        [](TStream& s) { s.ReadDouble(); }, [](TStream& s) { s.ReadString(2); },
        [](TStream& s) { s.ReadBank(2); },
    };
    // Each read starts on a stream whose only byte is already consumed.
    for (size_t i = 0; i < std::size(reads); ++i) {
        TBankStream s(BankOf("\x01"));
        s.ReadByte();
        EXPECT_THROW(reads[i](s), TReadError) << "read " << i;
    }
    TBankStream s(BankOf("\x01\x02\x03"));
    // Three bytes are not enough for an int; a partial read also throws.
    EXPECT_THROW(s.ReadInt(), TReadError);
}

TEST(Stream, ReadBankOfAHugeClaimedLengthFailsWithoutAllocatingIt)
{
    // Allocating the claimed size would abort under the address sanitizer or
    // throw std::bad_alloc; the stream must stop at the data it has.
    TBankStream s(BankOf("0123456789"));
    EXPECT_THROW(s.ReadBank(std::numeric_limits<size_t>::max() / 2), TReadError);
    s.Seek(0);
    EXPECT_THROW(s.ReadString(size_t(1) << 40), TReadError);
    s.Seek(3);
    // After the failed huge reads the stream is still usable.
    TBank b = s.ReadBank(7);
    EXPECT_EQ(std::string(b.begin(), b.end()), "3456789");
}

TEST(Stream, EmptyTransfersAreHarmless)
{
    TBankStream s(BankOf("x"));
    // A null buffer with length 0 is allowed and transfers nothing, changing neither the size nor
    // the write-failed flag.
    EXPECT_EQ(s.WriteRaw(nullptr, 0), 0u);
    EXPECT_EQ(s.ReadRaw(nullptr, 0), 0u);
    TMemoryStream m(reinterpret_cast<const uint8_t*>("y"), 1);
    EXPECT_EQ(m.ReadRaw(nullptr, 0), 0u);
    EXPECT_EQ(s.Size(), 1);
    EXPECT_FALSE(s.WriteFailed());
}

TEST(Stream, SeekAndPositions)
{
    TBankStream s(BankOf("abcd"));
    // Seek accepts 0 through the size; seeking to the size puts the stream at its end.
    EXPECT_FALSE(s.Seek(5));
    EXPECT_FALSE(s.Seek(-1));
    EXPECT_TRUE(s.Seek(4));
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.Remaining(), 0);
    s.Seek(1);
    s.WriteByte('X'); // overwrites in place
    s.Seek(5 - 1);
    // 0x4645 is written as 45 46, "EF", starting at position 4, the end, so the bank grows to 6
    // bytes.
    s.WriteShort(0x4645); // grows the bank
    EXPECT_EQ(bytesOf(s), "aXcdEF");
    EXPECT_EQ(s.Pos(), 6);
}

TEST(Stream, FileStreamRoundTrip)
{
    std::string path = ScratchDir() + "/data.bin";
    {
        TStreamPtr w = WriteStream(path);
        ASSERT_TRUE(w);
        w->WriteInt(-5);
        w->WriteLine("line");
        w->WriteDouble(0.25);
        // Close writes everything out before the file is opened again for reading.
        w->Close();
        EXPECT_FALSE(w->WriteFailed());
    }
    TStreamPtr r = ReadStream(path);
    ASSERT_TRUE(r);
    // "line" takes 6 bytes with its CRLF.
    EXPECT_EQ(r->Size(), 4 + 6 + 8);
    EXPECT_EQ(r->ReadInt(), -5);
    EXPECT_EQ(r->ReadLine(), "line");
    EXPECT_EQ(r->ReadDouble(), 0.25);
    EXPECT_TRUE(r->Eof());
    EXPECT_THROW(r->ReadByte(), TReadError);
    EXPECT_EQ(r->ReadLine(), "");
    // A read-only stream refuses writes and says so.
    r->WriteByte(1);
    EXPECT_TRUE(r->WriteFailed());

    EXPECT_FALSE(ReadStream(path + ".missing"));
    EXPECT_FALSE(ReadStream(ExtractDir(path))); // a folder is not a file
}

TEST(Stream, IncbinOpensRegisteredFilesCaseSensitively)
{
    static const uint8_t data[] = {'h', 'i', '\r', '\n', 7, 0, 0, 0};
    RegisterEmbeddedFile("test/Hello.bin", data, sizeof data);
    TStreamPtr s = ReadStream("incbin::test/Hello.bin");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Size(), 8);
    EXPECT_EQ(s->ReadLine(), "hi");
    EXPECT_EQ(s->ReadInt(), 7);
    EXPECT_THROW(s->ReadByte(), TReadError);
    s->WriteByte(1);
    EXPECT_TRUE(s->WriteFailed());

    // Names are matched case-sensitively, and embedded files cannot be opened for writing.
    EXPECT_FALSE(ReadStream("incbin::test/hello.bin"));
    EXPECT_FALSE(ReadStream("incbin::test/missing.bin"));
    EXPECT_FALSE(WriteStream("incbin::test/Hello.bin"));
    TBank b;
    ASSERT_TRUE(LoadBank("incbin::test/Hello.bin", b));
    EXPECT_EQ(b, TBank(data, data + sizeof data));
}

TEST(Stream, BuildEmbedsTheVersionNumber)
{
    RegisterEmbeddedResources();
    RegisterEmbeddedResources(); // a second call is harmless
    TStreamPtr s = ReadStream("incbin::res/version.bin");
    ASSERT_TRUE(s);
    // The version resource is one 4-byte int, and it must be positive.
    EXPECT_EQ(s->Size(), 4);
    EXPECT_GT(s->ReadInt(), 0);
    EXPECT_TRUE(s->Eof());
}

} // namespace
