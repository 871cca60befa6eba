/*
 * Reads, prunes and writes the recent-files list. RecordRecentFile only computes the new list, so
 * the caller has to pass it to WriteRecentFiles.
 */
#include "app/RecentFiles.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"

std::vector<std::string> ReadRecentFiles(const std::string& path)
{
    std::vector<std::string> entries;
    TBank bank;
    // A file that is missing or fails to load gives an empty list rather than an error.
    if (!FileExists(path) || !LoadBank(path, bank)) return entries;
    std::string line;
    for (uint8_t c : bank) {
        // For example, "a\r\n\r\nb" gives "a" and "b", because the empty line between them is
        // skipped.
        if (c == '\n' || c == 0) {
            if (!line.empty()) entries.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(char(c));
        }
    }
    // A last line without a terminator is still kept.
    if (!line.empty()) entries.push_back(line);
    return entries;
}

bool WriteRecentFiles(const std::vector<std::string>& entries, const std::string& path)
{
    std::string text;
    for (const auto& e : entries) text += e + "\r\n";
    if (!AtomicWriteFile(path, TBank(text.begin(), text.end()))) {
        DebugLog("Cannot write the recent files list '" + path + "'");
        return false;
    }
    return true;
}

bool IsRecordedInRecentFiles(const std::string& path)
{
    auto endsWith = [](const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    std::string lower;
    // Only ASCII letters are lowered, so "X.LUA" is excluded like "x.lua".
    for (char c : path) lower.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
    return !endsWith(lower, ".lua") && !endsWith(lower, ".ic");
}

std::vector<std::string> RecordRecentFile(const std::vector<std::string>& entries, const std::string& path,
                                          const std::function<bool(const std::string&)>& exists)
{
    // A null exists falls back to FileExists on the real file system.
    auto present = [&](const std::string& p) { return exists ? exists(p) : FileExists(p); };
    std::vector<std::string> out;
    for (const auto& e : entries)
        if (e != path && present(e)) out.push_back(e);
    if (!path.empty()) out.push_back(path);
    // The oldest entries are erased: with 22 entries, the first 2 go.
    if (out.size() > kMaxRecentFiles) out.erase(out.begin(), out.end() - long(kMaxRecentFiles));
    return out;
}
