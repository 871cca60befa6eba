/*
 * Maps code points to lower or upper case by fixed ranges, so no locale is involved, and applies
 * that mapping to each character of a UTF-8 string. Pure ASCII strings are mapped byte by byte in
 * a copy. Other text is decoded to code points, mapped and encoded again, so broken sequences come
 * out as U+FFFD.
 */
#include "platform/TextCase.h"

uint32_t LowerCodePoint(uint32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;                 // Latin-1, but not the multiplication sign
    // Here capitals sit at even and small letters at odd code points, so setting bit 0 lowers a
    // letter: 0x100 gives 0x101.
    if (c >= 0x100 && c <= 0x137) return c | 1;                     // Latin Extended-A, even/odd pairs
    // In this range the pairing is shifted: capitals are odd, so 0x139 becomes 0x13A and even code
    // points stay.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;       // Greek capitals
    if (c >= 0x410 && c <= 0x42F) return c + 32;                    // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

uint32_t UpperCodePoint(uint32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0xE0) return c;
    if (c <= 0xFE) return c == 0xF7 ? c : c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x137) return c & ~1u;
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
    if (c >= 0x14A && c <= 0x177) return c & ~1u;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
    // U+03C2, the final sigma, is kept because its capital is the same as that of U+03C3.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}




static std::string mapCase(const std::string& s, uint32_t (*f)(uint32_t))
{
    bool ascii = true;
    // With no byte at or above 0x80, every character is one byte and the decode and encode round
    // trip can be skipped.
    for (char ch : s) if (uint8_t(ch) >= 0x80) { ascii = false; break; }
    std::string out;
    if (ascii) {
        out = s;
        for (char& ch : out) ch = char(f(uint8_t(ch)));
        return out;
    }
    for (char32_t c : Utf8ToCodepoints(s)) AppendUtf8(out, f(c));
    return out;
}

std::string LowerCase(const std::string& utf8) { return mapCase(utf8, LowerCodePoint); }
std::string UpperCase(const std::string& utf8) { return mapCase(utf8, UpperCodePoint); }

std::string AsciiLowerCase(std::string_view text)
{
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return out;
}
