/*
 * Expands "{{key}}" markers through a single lookup function kept in a function-local static.
 * SetLocalizeLookup replaces the function, and Localize calls it once for each marker.
 */
#include "platform/Localize.h"

namespace {
TLocalizeLookup& lookup()
{
    static TLocalizeLookup l;
    return l;
}
} // namespace

void SetLocalizeLookup(TLocalizeLookup l) { lookup() = std::move(l); }

std::string Localize(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find("{{", pos);
        if (open == std::string::npos) break;
        size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) break;
        out.append(text, pos, open - pos);
        std::string key = text.substr(open + 2, close - open - 2);
        std::string resolved;
        // An empty lookup, or one that returns false, leaves the bare key. An unclosed "{{" stops
        // the scan, and the rest is copied as is.
        if (lookup() && lookup()(key, resolved))
            out += resolved;
        else
            out += key;
        pos = close + 2;
    }
    out.append(text, pos, std::string::npos);
    return out;
}
