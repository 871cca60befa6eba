/*
 * Checks the text codec layer: conversion between UTF-8 strings and Latin-1, UTF-8 or UTF-16LE
 * bytes, how broken input turns into replacement characters, byte-order-mark detection, line
 * splitting and joining, and whole files written and read back through the file and
 * embedded-resource paths. Most tests run a table of rows through one loop, so a new case is a new
 * row. The file test writes into a folder from ScratchDir and names each file after its encoding
 * and BOM flag, so the rows do not overwrite each other.
 */
#include "platform/Resources.h"
#include "platform/TextCodec.h"

#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

namespace {

// Expected outputs below are built by joining copies of this constant, one copy per replaced
// character.
const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

TEST(TextCodec, EveryCodecEncodesAndDecodesKnownBytes)
{
    struct Case {
        TTextEncoding enc;
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {TE_LATIN1, "Aé\xC3\xBF", "A\xE9\xFF"},
        {TE_LATIN1, std::string("a\0b", 3), std::string("a\0b", 3)},
        {TE_UTF8, "Aé€😀", "Aé€😀"},
        {TE_UTF16LE, "A", std::string("A\0", 2)},
        {TE_UTF16LE, "é€", std::string("\xE9\x00\xAC\x20", 4)},
        {TE_UTF16LE, "😀", std::string("\x3D\xD8\x00\xDE", 4)}, // U+1F600 as a surrogate pair
        {TE_UTF16LE, "\xEF\xBF\xBF", "\xFF\xFF"},
        {TE_UTF16LE, "", ""},
    };
    // Each row is checked in both directions, so a row must be an exact round trip; a text the
    // encoding cannot carry belongs in the lossy tests instead.
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeText(c.utf8, c.enc), c.bytes) << c.enc << " " << c.utf8;
        EXPECT_EQ(DecodeText(c.bytes, c.enc), c.utf8) << c.enc << " " << c.utf8;
    }
}

TEST(TextCodec, Latin1WritesQuestionMarkAboveFF)
{
    // Each character above U+00FF becomes a single '?', whether it takes two, three or four UTF-8
    // bytes; ÿ is the last character that survives.
    EXPECT_EQ(EncodeText("a€b😀ĀÿŸ", TE_LATIN1), "a?b??\xFF?");
    std::string all;
    // All 256 byte values, NUL included, must survive decoding and re-encoding, and decoding must
    // give exactly one code point per byte.
    for (int c = 0; c < 256; ++c) all.push_back(char(c));
    EXPECT_EQ(EncodeText(DecodeText(all, TE_LATIN1), TE_LATIN1), all);
    EXPECT_EQ(Utf8ToCodepoints(DecodeText(all, TE_LATIN1)).size(), 256u);
}

TEST(TextCodec, BrokenUtf8DecodesToReplacementCharacters)
{
    const std::string R = kReplacement;
    // The rows fix how many replacements appear: a valid lead byte cut short yields one
    // replacement for the whole fragment, while overlong forms, surrogates, values above U+10FFFF
    // and bytes that never start a sequence yield one per byte.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\x80", R},                           // stray continuation byte
        {"a\xC3", "a" + R},                    // cut short at the end
        {"\xE2\x82", R},                       // cut short: one replacement
        {"\xE2\x82z", R + "z"},
        {"\xC0\x80", R + R},                   // overlong NUL
        {"\xE0\x80\x80", R + R + R},           // overlong
        {"\xED\xA0\x80", R + R + R},           // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},   // above U+10FFFF
        {"\xFE\xFF", R + R},
        {"ok\xF0\x9F\x98\x80", "ok😀"},
    };
    // DecodeText with TE_UTF8 and SanitizeUtf8 must agree on every row, so both have to keep the
    // same replacement rules.
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeText(c.in, TE_UTF8), c.out);
        EXPECT_EQ(SanitizeUtf8(c.in), c.out);
    }
    // Encoding broken UTF-8 to UTF-16 writes U+FFFD, to Latin-1 "?".
    EXPECT_EQ(EncodeText("\xC3z", TE_UTF16LE), std::string("\xFD\xFFz\0", 4));
    EXPECT_EQ(EncodeText("\xC3z", TE_LATIN1), "?z");
}

TEST(TextCodec, BrokenUtf16DecodesToReplacementCharacters)
{
    const std::string R = kReplacement;
    // An unpaired surrogate of either kind, or a high surrogate with nothing after it, becomes one
    // replacement, and the character after a bad unit is kept.
    struct Case {
        std::string in, out;
    } cases[] = {
        {std::string("\x00\xD8" "A\0", 4), R + "A"},     // lone high surrogate
        {std::string("\x00\xDC" "A\0", 4), R + "A"},     // lone low surrogate
        {std::string("\x00\xDC\x00\xD8", 4), R + R},     // pair in the wrong order
        {std::string("\x00\xD8", 2), R},                 // high surrogate at the end
        {std::string("A\0B", 3), "A" + R},               // odd last byte
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeText(c.in, TE_UTF16LE), c.out);
    // Code points that UTF-8 could carry but are not characters.
    EXPECT_EQ(CodepointsToUtf8(U"a\xD800\x110000"), "a" + R + R);
}

TEST(TextCodec, DetectsByteOrderMarks)
{
    // A two-byte start of the UTF-8 mark, a single byte or an empty text is no mark: the fallback
    // comes back and the mark length is 0.
    struct Case {
        std::string bytes;
        TTextEncoding fallback, expected;
        size_t bom;
    } cases[] = {
        {"\xFF\xFE" "a\0", TE_LATIN1, TE_UTF16LE, 2},
        {"\xEF\xBB\xBF" "a", TE_LATIN1, TE_UTF8, 3},
        {"\xEF\xBB", TE_LATIN1, TE_LATIN1, 0},
        {"\xFF", TE_UTF8, TE_UTF8, 0},
        {"", TE_UTF16LE, TE_UTF16LE, 0},
        {"\xFE\xFF", TE_LATIN1, TE_LATIN1, 0}, // big-endian is not read
    };
    for (const Case& c : cases) {
        // bom starts at a value that no row expects, so the check proves DetectTextEncoding writes
        // 0 when there is no mark rather than leaving the variable alone.
        size_t bom = 99;
        EXPECT_EQ(DetectTextEncoding(c.bytes, c.fallback, &bom), c.expected);
        EXPECT_EQ(bom, c.bom);
    }
}

TEST(TextCodec, SplitsLinesAtCrLfAndLf)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb\n", {"a", "", "b"}},
        {"\n", {""}},
        {"a\rb\r\n", {"a\rb"}},   // a bare CR is not a line end
        {"a\r\r\n", {"a\r"}},
    };
    // An empty text has no lines, and a final line end adds no empty line; only CR LF or LF ends a
    // line.
    for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
    // JoinLines ends every line with CR LF, the last one too, which is the form the split rows
    // above read back into the same lines.
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(TextCodec, FilesRoundTripInEveryEncodingWithAndWithoutBom)
{
    std::string dir = ScratchDir();
    const std::string text = "[Sprache]\r\nname=Grüße € 😀\r\n";
    struct Case {
        TTextEncoding enc;
        bool bom;
        TTextEncoding readFallback;
        std::string expected;
    } cases[] = {
        {TE_UTF16LE, true, TE_LATIN1, text},
        {TE_UTF8, true, TE_LATIN1, text},
        {TE_UTF8, false, TE_UTF8, text},
        {TE_LATIN1, false, TE_LATIN1, "[Sprache]\r\nname=Grüße ? ?\r\n"},
        {TE_UTF16LE, false, TE_UTF16LE, text},
    };
    for (const Case& c : cases) {
        // The encoding number and a 'b' for a BOM go into the name, so each row writes its own
        // file.
        std::string path = dir + "/t" + std::to_string(c.enc) + (c.bom ? "b" : "") + ".txt";
        ASSERT_TRUE(WriteTextFile(path, text, c.enc, c.bom));
        std::string raw = FileText(path);
        std::string mark = ByteOrderMark(c.enc);
        // The raw bytes must start with ByteOrderMark exactly when a BOM was asked for; an
        // encoding whose mark is empty counts as written without one.
        EXPECT_EQ(!mark.empty() && raw.compare(0, mark.size(), mark) == 0, c.bom) << path;
        std::string back;
        TTextEncoding detected;
        // Files without a BOM are read with their own encoding as fallback, so detected must equal
        // the written encoding in every row; only the Latin-1 row loses the euro sign and the
        // emoji to '?'.
        ASSERT_TRUE(ReadTextFile(path, back, c.readFallback, &detected));
        EXPECT_EQ(back, c.expected) << path;
        EXPECT_EQ(detected, c.enc);
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadTextLines(path, lines, c.readFallback));
        EXPECT_EQ(lines, SplitLines(c.expected));
    }
    // The exact bytes of a UTF-16LE file with BOM and CR LF.
    ASSERT_TRUE(WriteTextLines(dir + "/l.lng", {"a=b", "ü"}, TE_UTF16LE, true));
    // Each character takes two little-endian bytes and each line ends in CR LF after a two-byte
    // mark: 2 + 6 + 4 + 2 + 4 = 18 bytes.
    EXPECT_EQ(FileText(dir + "/l.lng"), std::string("\xFF\xFE" "a\0=\0b\0\r\0\n\0\xFC\0\r\0\n\0", 18));
    std::string none;
    EXPECT_FALSE(ReadTextFile(dir + "/missing.txt", none, TE_UTF8));
    EXPECT_FALSE(WriteTextFile(dir + "/no/such/folder.txt", "x", TE_UTF8, false));
}

TEST(TextCodec, ReadsEmbeddedTextFromTheCurrentPosition)
{
    // The mark sits at offset 4, after the skipped bytes, so ReadText must look for it where the
    // stream stands, not at the stream's start.
    static const char data[] = "skip\xFF\xFEh\0i\0";
    // sizeof data - 1 leaves out the NUL the literal adds at its end; the NULs written inside the
    // literal stay part of the data.
    RegisterEmbeddedFile("test/text.lng", reinterpret_cast<const uint8_t*>(data), sizeof data - 1);
    TStreamPtr s = ReadStream("incbin::test/text.lng");
    ASSERT_TRUE(s);
    s->Seek(4);
    TTextEncoding detected = TE_LATIN1;
    EXPECT_EQ(ReadText(*s, TE_LATIN1, &detected), "hi");
    EXPECT_EQ(detected, TE_UTF16LE);
    std::string all;
    ASSERT_TRUE(ReadTextFile("incbin::test/text.lng", all, TE_LATIN1));
    // Read as a whole file, the bytes start with 'skip' and have no mark at offset 0, so the
    // Latin-1 fallback decodes every byte, mark bytes included.
    EXPECT_EQ(all, DecodeText(std::string(data, sizeof data - 1), TE_LATIN1));
}

} // namespace

TEST(TextCodec, SplitAtKeepsEmptyParts)
{
    using V = std::vector<std::string>;
    // Unlike SplitLines, an empty text gives one empty part, and every separator, even a trailing
    // one or two in a row, adds a part.
    EXPECT_EQ(SplitAt("", ','), V{""});
    EXPECT_EQ(SplitAt("a", ','), V{"a"});
    EXPECT_EQ(SplitAt("a,,b,", ','), (V{"a", "", "b", ""}));
    EXPECT_EQ(SplitAt("two  blanks", ' '), (V{"two", "", "blanks"}));
}
