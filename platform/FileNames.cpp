#include "platform/FileNames.h"

#include <cstdint>

namespace {

// Length of the valid UTF-8 sequence at s[i] and its code point; 0 when invalid.
size_t utf8At(const std::string& s, size_t i, uint32_t& cp)
{
    auto b = uint8_t(s[i]);
    size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        auto c = uint8_t(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t minOf[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The characters of part made harmless, at most maxBytes bytes (cut on a
// character boundary).
std::string harmless(const std::string& part, size_t maxBytes)
{
    std::string out;
    for (size_t i = 0; i < part.size() && out.size() < maxBytes;) {
        auto c = uint8_t(part[i]);
        if (c < 0x80) {
            bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                        c == '_' || c == '.' || c == '$' || c == '-';
            out.push_back(keep ? char(c) : '_');
            ++i;
            continue;
        }
        uint32_t cp = 0;
        size_t len = utf8At(part, i, cp);
        // Letters and signs beyond ASCII stay; C1 controls, the no-break and
        // other format spaces, and broken bytes do not.
        bool keep = len > 0 && cp >= 0xA1 && !(cp >= 0x2000 && cp <= 0x206F) && cp != 0xFEFF;
        if (keep) {
            if (out.size() + len > maxBytes) break;
            out.append(part, i, len);
            i += len;
        } else {
            out.push_back('_');
            i += len > 0 ? len : 1;
        }
    }
    return out;
}

// SafeFileName with room for maxBytes (at least 1).
std::string safeName(const std::string& name, size_t maxBytes)
{
    size_t cut = name.find_last_of("/\\");
    std::string out = harmless(cut == std::string::npos ? name : name.substr(cut + 1), maxBytes);
    if (!out.empty() && out[0] == '.') out[0] = '_';
    if (out.empty()) out = "_";
    return out;
}

} // namespace

std::string SafeFileName(const std::string& name) { return safeName(name, kSafeFileNameMax); }

std::string SafeFileNameWithTail(const std::string& stem, const std::string& tail)
{
    const std::string end = harmless(tail, kSafeFileNameMax);
    if (end.size() >= kSafeFileNameMax) return SafeFileName(stem + tail);
    return safeName(stem, kSafeFileNameMax - end.size()) + end;
}

std::string SafePathIn(const std::string& folder, const std::string& name)
{
    return folder + "/" + SafeFileName(name);
}
