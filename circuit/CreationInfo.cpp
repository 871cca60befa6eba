#include "circuit/CreationInfo.h"

#include <climits>
#include <cstdint>

int LenientInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > int64_t(INT_MAX) + 1) v = int64_t(INT_MAX) + 1;   // saturate, keep reading digits
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return int(v);
}

int CreationInfoInt(std::string_view info, int index)
{
    if (index < 0) return 0;
    size_t start = 0;
    for (int part = 0; part < index; ++part) {
        size_t comma = info.find(',', start);
        if (comma == std::string_view::npos) return 0;
        start = comma + 1;
    }
    size_t end = info.find(',', start);
    return LenientInt(info.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

namespace {
TRequestFactoryMaker& requestFactoryMaker()
{
    static TRequestFactoryMaker maker;
    return maker;
}
} // namespace

void SetRequestFactoryMaker(TRequestFactoryMaker maker) { requestFactoryMaker() = std::move(maker); }

std::shared_ptr<TRequestFactory> MakeRequestFactory(TRequestKind kind)
{
    const auto& maker = requestFactoryMaker();
    return maker ? maker(kind) : nullptr;
}
