// The messages running copies of the program send each other.
#include "app/SingleInstance.h"

#include <filesystem>
#include <system_error>

std::string MakeOpenMessage(const std::vector<std::string>& args)
{
    // Each non-empty argument is made absolute and normalised, or kept as given when that fails,
    // and is followed by a NUL byte; in /work, {"a.dat"} gives "open /work/a.dat\0".
    std::string message = "open ";
    for (const auto& arg : args) {
        if (arg.empty()) continue;
        std::error_code ec;
        auto abs = std::filesystem::absolute(std::filesystem::path(arg), ec);
        message += (ec ? arg : abs.lexically_normal().string());
        message.push_back('\0');
    }
    return message;
}

std::vector<std::string> SplitOpenPaths(const std::string& rest)
{
    // A message containing NUL bytes is split at them, otherwise at '|'; empty pieces are dropped,
    // and the last piece counts even without a separator.
    const char sep = rest.find('\0') != std::string::npos ? '\0' : '|';
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= rest.size()) {
        size_t end = rest.find(sep, pos);
        if (end == std::string::npos) end = rest.size();
        if (end > pos) parts.push_back(rest.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}
