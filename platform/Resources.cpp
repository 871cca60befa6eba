/*
 * Keeps one process-wide map from name to embedded bytes: registering stores the pointer and size
 * without copying the bytes, and a later registration under the same name replaces the earlier
 * one.
 */
#include "platform/Resources.h"

#include <map>

namespace {
std::map<std::string, TEmbeddedFile>& registry()
{
    static std::map<std::string, TEmbeddedFile> files;
    return files;
}
} // namespace

void RegisterEmbeddedFile(const std::string& name, const uint8_t* data, size_t size)
{
    registry()[name] = TEmbeddedFile{name, data, size};
}

const TEmbeddedFile* FindEmbeddedFile(const std::string& name)
{
    auto& r = registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : &it->second;
}

std::vector<std::string> EmbeddedFileNames()
{
    std::vector<std::string> names;
    for (auto& [name, f] : registry()) names.push_back(name);
    return names;
}
