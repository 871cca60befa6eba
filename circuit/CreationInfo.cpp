/*
 * Reads the index-th comma-separated part of a device's creation info as an integer. It also keeps
 * one function-local request-factory maker, which SetRequestFactoryMaker replaces and
 * MakeRequestFactory calls for each panel kind.
 */
#include "circuit/CreationInfo.h"

#include "platform/TextHelpers.h"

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
    return LeadingInteger(info.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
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
    // With no maker installed, every kind yields null.
    return maker ? maker(kind) : nullptr;
}
