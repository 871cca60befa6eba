/*
 * Keeps named keys, each holding name-value pairs, in one text file of bracketed key headers
 * followed by name=value lines. Every public operation loads the whole file into a fresh copy,
 * changes it and saves it back through an atomic write, so no state is kept between calls.
 * Backslash escapes keep line ends, '=', '[' and ']' out of stored text. Operations give 1 or 0,
 * or the default or empty text when the store cannot be read.
 */
#include "platform/UserRegistry.h"

#include "platform/DebugLog.h"
#include "platform/DesktopIntegration.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"

namespace {
// Backslash escapes for the characters that end lines, keys and names.
std::string escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        // With '=' escaped, the first '=' of a stored line separates name from value.
        case '=': out += "\\e"; break;
        case '[': out += "\\o"; break;
        case ']': out += "\\c"; break;
        default: out += c; break;
        }
    }
    return out;
}

bool unescape(const std::string& s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash at the end or before any other letter makes the text unreadable.
        if (++i >= s.size()) return false;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'e': out += '='; break;
        case 'o': out += '['; break;
        case 'c': out += ']'; break;
        default: return false;
        }
    }
    return true;
}
} // namespace

TUserRegistry::TUserRegistry(std::string path) : path_(path.empty() ? DefaultPath() : std::move(path)) {}

std::string TUserRegistry::DefaultPath()
{
    const std::string config = desktop::UserConfigHome();
    // Empty when no configuration folder is known; an empty path makes each operation fail.
    return config.empty() ? "" : config + "/quorvex/registry";
}

bool TUserRegistry::load(TKeys& keys) const
{
    keys.clear();
    if (path_.empty()) return false;
    // A missing file is an empty store, so the first write can create it.
    if (!FileExists(path_)) return true;   // an empty store
    TBank bank;
    if (!LoadBank(path_, bank)) return false;
    const std::string text(bank.begin(), bank.end());
    TValues* current = nullptr;
    size_t pos = 0, lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (line.empty()) continue;
        std::string a, b;
        // Names are escaped, so only a header can start with '[' and end with ']'. A header that
        // does not unescape stops reading, and the keys read so far are kept.
        if (line.front() == '[' && line.back() == ']') {
            if (!unescape(line.substr(1, line.size() - 2), a)) break;
            // operator[] creates the key, so a header without values still yields an empty key,
            // and a repeated header adds to the same key.
            current = &keys[a];
            continue;
        }
        const size_t eq = line.find('=');
        // A value line before any header, without '=', or with a bad escape makes the whole store
        // read as empty and load return false.
        if (!current || eq == std::string::npos || !unescape(line.substr(0, eq), a) || !unescape(line.substr(eq + 1), b)) {
            DebugLog("The store '" + path_ + "' is damaged at line " + std::to_string(lineNo) + "; it is read as empty");
            keys.clear();
            return false;
        }
        (*current)[a] = b;
    }
    return true;
}

bool TUserRegistry::save(const TKeys& keys) const
{
    if (path_.empty()) return false;
    std::string text;
    for (const auto& [key, values] : keys) {
        text += "[" + escape(key) + "]\n";
        for (const auto& [name, value] : values) text += escape(name) + "=" + escape(value) + "\n";
    }
    if (!CreateDir(ExtractDir(path_), true)) return false;
    return AtomicWriteFile(path_, TBank(text.begin(), text.end()));
}

int TUserRegistry::RegKeyCreate(const std::string& key)
{
    TKeys keys;
    if (key.empty() || !load(keys)) return 0;
    if (keys.count(key)) return 1;
    keys[key];
    return save(keys) ? 1 : 0;
}

int TUserRegistry::RegKeyExists(const std::string& key) const
{
    TKeys keys;
    return load(keys) && keys.count(key) ? 1 : 0;
}

int TUserRegistry::RegKeyDelete(const std::string& key)
{
    TKeys keys;
    if (!load(keys) || !keys.erase(key)) return 0;
    return save(keys) ? 1 : 0;
}

int TUserRegistry::RegWrite(const std::string& key, const std::string& name, const std::string& value)
{
    TKeys keys;
    if (!load(keys)) return 0;
    auto it = keys.find(key);
    // Values are written only under an existing key, so RegKeyCreate has to come first.
    if (it == keys.end()) return 0;
    it->second[name] = value;
    return save(keys) ? 1 : 0;
}

std::string TUserRegistry::RegRead(const std::string& key, const std::string& name, const std::string& def) const
{
    TKeys keys;
    if (!load(keys)) return def;
    auto it = keys.find(key);
    if (it == keys.end()) return def;
    auto v = it->second.find(name);
    return v == it->second.end() ? def : v->second;
}

int TUserRegistry::RegValueDelete(const std::string& key, const std::string& name)
{
    TKeys keys;
    if (!load(keys)) return 0;
    auto it = keys.find(key);
    if (it == keys.end() || !it->second.erase(name)) return 0;
    return save(keys) ? 1 : 0;
}

std::string TUserRegistry::RegValuesList(const std::string& key, const std::string& separator) const
{
    TKeys keys;
    if (!load(keys)) return "";
    auto it = keys.find(key);
    if (it == keys.end()) return "";
    std::string out;
    for (const auto& [name, value] : it->second) {
        if (!out.empty()) out += separator;
        out += name + "=" + value;
    }
    return out;
}

std::string TUserRegistry::RegKeysList(const std::string& key, const std::string& separator) const
{
    TKeys keys;
    if (!load(keys)) return "";
    // Keys form paths with backslashes, and only direct children are listed: with key "A", "A\B"
    // yields "B" but "A\B\C" does not. An empty key lists the keys that contain no backslash.
    const std::string prefix = key.empty() ? "" : key + "\\";
    std::string out;
    for (const auto& entry : keys) {
        const std::string& k = entry.first;
        if (k.size() <= prefix.size() || k.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = k.substr(prefix.size());
        if (rest.find('\\') != std::string::npos) continue;
        if (!out.empty()) out += separator;
        out += rest;
    }
    return out;
}
