/*
 * Converts between the program's UTF-8 strings and the bytes of files in Latin-1, UTF-8 or
 * UTF-16LE, with an optional byte order mark. One strict UTF-8 decoder serves sanitizing, counting
 * code points and UTF-16 encoding, so invalid input becomes U+FFFD the same way on each of these
 * paths. Reading gathers the whole stream, detects and strips the mark, then decodes. Writing puts
 * the mark in front of the encoded text and sends whole files through the atomic write.
 */
#include "platform/TextCodec.h"

#include "platform/FileSystem.h"

namespace {

// Decodes one UTF-8 sequence at s[i]. Returns the code point and sets len to
// the bytes it used; a broken sequence gives U+FFFD and the length of its
// longest valid beginning (at least 1), so decoding resumes right after it.
char32_t decodeUtf8At(const std::string& s, size_t i, size_t& len)
{
    const size_t n = s.size();
    const unsigned char c = static_cast<unsigned char>(s[i]);
    len = 1;
    if (c < 0x80) return c;
    int need;
    // lo and hi narrow only the second byte, for lead bytes whose shortest or largest forms need
    // it; later bytes always take 0x80-0xBF.
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    char32_t cp;
    // C0 and C1 could only start overlong two-byte forms and F5-FF lie above U+10FFFF, so they
    // fall to the last branch as broken.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;       // overlong
        if (c == 0xED) hi = 0x9F;       // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;       // overlong
        if (c == 0xF4) hi = 0x8F;       // above U+10FFFF
    } else {
        return kReplacementChar;
    }
    // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC. len grows
    // with each accepted byte, so E2 82 41 returns U+FFFD with len 2 and the 41 is decoded next.
    for (int k = 1; k <= need; ++k) {
        // A sequence cut off by the end of the string is broken; len keeps the bytes accepted so
        // far.
        if (i + size_t(k) >= n) return kReplacementChar;
        unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (cc < l || cc > h) return kReplacementChar;
        cp = (cp << 6) | (cc & 0x3F);
        len = size_t(k) + 1;
    }
    return cp;
}

bool validScalar(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

} // namespace

void AppendUtf8(std::string& out, char32_t cp)
{
    // Surrogates and values above U+10FFFF are written as U+FFFD, so each branch below emits a
    // well-formed sequence.
    if (!validScalar(cp)) cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::u32string Utf8ToCodepoints(const std::string& utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0, len = 0; i < utf8.size(); i += len) out.push_back(decodeUtf8At(utf8, i, len));
    return out;
}

std::string CodepointsToUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) AppendUtf8(out, cp);
    return out;
}

std::string SanitizeUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0, len = 0; i < bytes.size(); i += len) {
        char32_t cp = decodeUtf8At(bytes, i, len);
        // Valid sequences are copied as their original bytes; only a broken one is replaced, by a
        // single U+FFFD.
        if (cp == kReplacementChar)
            AppendUtf8(out, cp);
        else
            out.append(bytes, i, len);
    }
    return out;
}

std::string DecodeText(const std::string& bytes, TTextEncoding encoding)
{
    switch (encoding) {
    case TE_LATIN1: return Latin1ToUtf8(bytes);
    case TE_UTF8: return SanitizeUtf8(bytes);
    case TE_UTF16LE: {
        std::string out;
        out.reserve(bytes.size());
        // A trailing odd byte is left out of the units and reported as U+FFFD after the loop.
        const size_t units = bytes.size() / 2;
        auto unit = [&](size_t k) {
            return char32_t(static_cast<unsigned char>(bytes[2 * k])) |
                   char32_t(static_cast<unsigned char>(bytes[2 * k + 1])) << 8;
        };
        for (size_t k = 0; k < units; ++k) {
            char32_t u = unit(k);
            // A high surrogate followed by a low one forms one code point, and both units are
            // used: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
                ++k;
            } else {
                AppendUtf8(out, u); // a lone surrogate becomes U+FFFD
            }
        }
        if (bytes.size() % 2) AppendUtf8(out, kReplacementChar);
        return out;
    }
    }
    return std::string();
}

std::string EncodeText(const std::string& utf8, TTextEncoding encoding)
{
    switch (encoding) {
    case TE_LATIN1: return Utf8ToLatin1(utf8);
    case TE_UTF8: return SanitizeUtf8(utf8);
    case TE_UTF16LE: {
        std::string out;
        out.reserve(utf8.size() * 2);
        auto put = [&](char32_t u) {
            out.push_back(char(u & 0xFF));
            out.push_back(char(u >> 8));
        };
        for (size_t i = 0, len = 0; i < utf8.size(); i += len) {
            // Broken UTF-8 arrives as U+FFFD and is written as one unit.
            char32_t cp = decodeUtf8At(utf8, i, len);
            // Code points above U+FFFF become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600,
            // giving D83D and DE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                put(0xD800 + (cp >> 10));
                put(0xDC00 + (cp & 0x3FF));
            } else {
                put(cp);
            }
        }
        return out;
    }
    }
    return std::string();
}

std::string ByteOrderMark(TTextEncoding encoding)
{
    switch (encoding) {
    case TE_UTF8: return "\xEF\xBB\xBF";
    case TE_UTF16LE: return "\xFF\xFE";
    case TE_LATIN1: break;
    }
    return "";
}

TTextEncoding DetectTextEncoding(const std::string& bytes, TTextEncoding fallback, size_t* bomLength)
{
    TTextEncoding enc = fallback;
    size_t len = 0;
    // Data shorter than a mark compares unequal, so it keeps the fallback encoding.
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
        enc = TE_UTF16LE;
        len = 2;
    } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        enc = TE_UTF8;
        len = 3;
    }
    if (bomLength) *bomLength = len;
    return enc;
}

std::string ReadText(TStream& stream, TTextEncoding fallback, TTextEncoding* detected)
{
    std::string bytes;
    // The stream is read from its current position in 16 KiB chunks until a read moves nothing.
    char buf[1 << 14];
    for (;;) {
        size_t n = stream.ReadRaw(buf, sizeof buf);
        if (n == 0) break;
        bytes.append(buf, n);
    }
    size_t bom = 0;
    TTextEncoding enc = DetectTextEncoding(bytes, fallback, &bom);
    if (detected) *detected = enc;
    // The mark is cut off before decoding so it never shows up as a character of the text.
    return DecodeText(bytes.substr(bom), enc);
}

bool ReadTextFile(const std::string& path, std::string& utf8, TTextEncoding fallback, TTextEncoding* detected)
{
    TStreamPtr s = ReadStream(path);
    if (!s) return false;
    utf8 = ReadText(*s, fallback, detected);
    return true;
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines, TTextEncoding fallback,
                   TTextEncoding* detected)
{
    std::string text;
    if (!ReadTextFile(path, text, fallback, detected)) return false;
    lines = SplitLines(text);
    return true;
}

std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A line starts only while bytes remain, so a final line end opens no empty line: "a\nb\n"
    // gives "a" and "b", while "a\n\nb" keeps the empty middle line.
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string::npos ? text.size() : lf;
        size_t stop = end;
        // Only a CR directly before an LF is dropped; a CR at the end of an unterminated last line
        // stays.
        if (lf != std::string::npos && stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(start, stop - start));
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) {
        out += l;
        // The last line also gets CR LF, which SplitLines reads back without an extra empty line.
        out += "\r\n";
    }
    return out;
}

void WriteText(TStream& stream, const std::string& utf8, TTextEncoding encoding, bool withBom)
{
    std::string bytes = (withBom ? ByteOrderMark(encoding) : std::string()) + EncodeText(utf8, encoding);
    stream.WriteBytes(bytes.data(), bytes.size());
}

bool WriteTextFile(const std::string& path, const std::string& utf8, TTextEncoding encoding, bool withBom)
{
    return AtomicWriteFile(path, [&](TStream& s) {
        WriteText(s, utf8, encoding, withBom);
        // A short write sets WriteFailed on the stream, and the callback then returns false.
        return !s.WriteFailed();
    });
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines, TTextEncoding encoding,
                    bool withBom)
{
    return WriteTextFile(path, JoinLines(lines), encoding, withBom);
}
