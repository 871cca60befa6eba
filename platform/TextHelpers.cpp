/*
 * Small string routines: trimming, replacing, integer parsing, suffix tests and cutting UTF-8 text
 * after a number of characters. Only ReplaceAll changes its argument; the others return a new
 * string or a view into the input.
 */
#include "platform/TextHelpers.h"

#include <charconv>
#include <climits>
#include <cstdint>

namespace {
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view trimmedView(std::string_view text)
{
    size_t a = 0, b = text.size();
    while (a < b && isBlank(text[a])) ++a;
    while (b > a && isBlank(text[b - 1])) --b;
    return text.substr(a, b - a);
}
} // namespace

std::string Trimmed(std::string_view text) { return std::string(trimmedView(text)); }

std::string TrimmedSpaces(std::string_view text)
{
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return std::string(text.substr(a, b - a));
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty()) return;
    // p moves past the inserted text, so a to that contains from is not replaced again. The empty
    // check keeps find from matching at the same position forever.
    for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) text.replace(p, from.size(), to);
}

int LeadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 stops long digit runs from overflowing and still lets
        // "-2147483648" reach INT_MIN, while "99999999999" ends as INT_MAX.
        if (v > int64_t(INT_MAX) + 1) v = int64_t(INT_MAX) + 1; // saturate, keep reading digits
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return int(v);
}

std::optional<int> WholeInteger(std::string_view text)
{
    const std::string_view t = trimmedView(text);
    if (t.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars takes no plus sign and reports values out of range; the end check rejects
    // trailing characters such as in "4a".
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string_view Utf8Prefix(std::string_view text, size_t maxChars)
{
    size_t at = 0;
    for (size_t chars = 0; at < text.size(); ++at) {
        // A character begins at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && chars++ == maxChars) break;
    }
    return text.substr(0, at);
}
