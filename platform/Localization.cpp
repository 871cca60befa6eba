/*
 * Reads language files and resolves "{{key}}" markers against the active language. FromBytes
 * decodes the bytes (a byte-order mark decides, then a UTF-8 check, else Latin-1), then splits and
 * trims the lines. It collects key=value pairs from the "[LanguageDefinition]" section into a
 * lower-cased map, and Load feeds it a file's bytes. One process-wide state holds the on/off
 * switch, the active language and numbered listeners, and setting a language runs every listener.
 * LocalizeString resolves only while the switch is on and hands the active language to
 * LocalizeWith, where a miss shows as the bare key.
 */
#include "platform/Localization.h"

#include "platform/Stream.h"
#include "platform/TextCase.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <vector>

namespace {

// This relies on Utf8ToCodepoints producing U+FFFD for bytes it cannot decode, so any U+FFFD in
// the result counts as invalid, including one that is really encoded in the text.
bool validUtf8(const std::string& s)
{
    for (char32_t c : Utf8ToCodepoints(s)) if (c == 0xFFFD) return false;
    return true;
}

// Reads 16-bit units from start and joins a high surrogate followed by a low one into one code
// point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner
// becomes U+FFFD, and an odd trailing byte is dropped.
std::string decodeUtf16(const std::string& bytes, size_t start, bool littleEndian)
{
    std::string out;
    size_t n = bytes.size();
    for (size_t i = start; i + 1 < n; i += 2) {
        uint32_t lo = uint8_t(bytes[i]), hi = uint8_t(bytes[i + 1]);
        uint32_t u = littleEndian ? (lo | hi << 8) : (hi | lo << 8);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            uint32_t lo2 = uint8_t(bytes[i + 2]), hi2 = uint8_t(bytes[i + 3]);
            uint32_t u2 = littleEndian ? (lo2 | hi2 << 8) : (hi2 | lo2 << 8);
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts the comment off a line: a ";" before the opening quote (or on a line
// without quotes) ends it; after the opening quote, an unescaped ";" that
// follows a closing quote starts a trailing comment.
std::string stripComment(const std::string& line)
{
    size_t open = line.find('"');
    size_t semi = line.find(';');
    if (open == std::string::npos || (semi != std::string::npos && semi < open)) {
        return semi == std::string::npos ? line : line.substr(0, semi);
    }
    bool closed = false;
    for (size_t i = open + 1; i < line.size(); ++i) {
        if (line[i] == '"') closed = true;
        else if (line[i] == ';' && closed && line[i - 1] != '\\') return line.substr(0, i);
    }
    return line;
}

std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            char r = n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t'
                   : (n == ';' || n == '#' || n == ':' || n == '\\') ? n : 0;
            if (r) {
                out.push_back(r);
                ++i;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// listeners is a map ordered by ids that only grow, so listeners run in the order they were added
// and an id is never handed out twice.
struct TLocalizationState {
    bool on = false;
    TLanguagePtr language;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

TLocalizationState& state()
{
    static TLocalizationState s;
    return s;
}

} // namespace

std::string DecodeTextFile(const std::string& bytes)
{
    auto b = [&](size_t i) { return i < bytes.size() ? uint8_t(bytes[i]) : 0; };
    if (b(0) == 0xFF && b(1) == 0xFE) return decodeUtf16(bytes, 2, true);
    if (b(0) == 0xFE && b(1) == 0xFF) return decodeUtf16(bytes, 2, false);
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return bytes.substr(3);
    if (validUtf8(bytes)) return bytes;
    return Latin1ToUtf8(bytes);
}

TLanguagePtr TLanguage::Load(const std::string& path)
{
    TBank bank;
    if (!LoadBank(path, bank)) return nullptr;
    auto lang = FromBytes(std::string(bank.begin(), bank.end()));
    if (lang) lang->path = path;
    return lang;
}

TLanguagePtr TLanguage::FromBytes(const std::string& bytes)
{
    std::string text = DecodeTextFile(bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= also yields the text after the last newline, which is an empty line when the text
    // ends with one. Each line loses its blanks on both sides, and a trailing \r from CRLF files.
    while (start <= text.size()) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) lf = text.size();
        std::string line = text.substr(start, lf - start);
        size_t a = 0, b = line.size();
        while (a < b && isBlank(line[a])) ++a;
        while (b > a && (isBlank(line[b - 1]) || line[b - 1] == '\r')) --b;
        lines.push_back(line.substr(a, b - a));
        start = lf + 1;
    }
    size_t i = 0;
    while (i < lines.size() && lines[i] != "[LanguageDefinition]") ++i;
    if (i == lines.size()) return nullptr;

    auto lang = std::make_shared<TLanguage>();
    // Entries run from after the header to the next line starting with "[" or to the end. Lines
    // without "=" or with an empty key are skipped, and a repeated key keeps its last value.
    for (++i; i < lines.size(); ++i) {
        const std::string& raw = lines[i];
        if (raw.empty()) continue;
        if (raw[0] == '[') break;
        std::string line = unescape(stripComment(raw));
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string key = TrimmedSpaces(std::string_view(line).substr(0, eq));
        std::string value = TrimmedSpaces(std::string_view(line).substr(eq + 1));
        // Quotes are removed only when they enclose the whole value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (key.empty()) continue;
        lang->entries[LowerCase(key)] = value;
    }
    auto it = lang->entries.find("languageid");
    // LanguageID is the only required entry; the other header fields read "" when they are absent.
    if (it == lang->entries.end() || it->second.empty()) return nullptr;
    for (char c : it->second) if (uint8_t(c) < 32 || c == 127) return nullptr;
    lang->LanguageID = it->second;
    lang->LanguageVersion = lang->Text("LanguageVersion");
    lang->LanguageAuthor = lang->Text("LanguageAuthor");
    lang->LanguageUse = lang->Text("LanguageUse");
    return lang;
}

std::string TLanguage::Text(const std::string& key) const
{
    auto it = entries.find(LowerCase(key));
    return it == entries.end() ? std::string() : it->second;
}

void SetLocalizationMode(bool on) { state().on = on; }
bool LocalizationMode() { return state().on; }

void SetLocalizationLanguage(const TLanguagePtr& language)
{
    state().language = language;
    // Copy first: a listener may add or remove listeners.
    auto listeners = state().listeners;
    for (auto& [id, fn] : listeners) if (fn) fn();
}

TLanguagePtr LocalizationLanguage() { return state().language; }

int AddLocalizationListener(std::function<void()> listener)
{
    int id = state().nextListener++;
    state().listeners[id] = std::move(listener);
    return id;
}

void RemoveLocalizationListener(int id) { state().listeners.erase(id); }

// Scans markers from left to right. An opening "{{" with no later "}}" ends the scan, and the rest
// is copied unchanged. With Ok mapped to Fine, "{{Ok}} now" gives "Fine now", and "{{Gone}}" gives
// "Gone".
std::string LocalizeWith(const TLanguage* language, const std::string& text)
{
    size_t open = text.find("{{");
    if (open == std::string::npos) return text;
    std::string out;
    size_t pos = 0;
    while (open != std::string::npos) {
        size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) break;
        out += text.substr(pos, open - pos);
        std::string key = text.substr(open + 2, close - open - 2);
        std::string value = language ? language->Text(key) : std::string();
        out += value.empty() ? key : value;
        pos = close + 2;
        open = text.find("{{", pos);
    }
    out += text.substr(pos);
    return out;
}

std::string LocalizeString(const std::string& text)
{
    if (!state().on) return text;
    return LocalizeWith(state().language.get(), text);
}

std::string LocalizePlain(const std::string& text)
{
    std::string plain = LocalizeString(text);
    // Every "&" is removed, so a doubled "&&" disappears too.
    plain.erase(std::remove(plain.begin(), plain.end(), '&'), plain.end());
    return plain;
}

std::string ReplacePlaceholder(const std::string& text, const std::string& name, const std::string& value)
{
    std::string pattern = "%" + name + "%";
    std::string out;
    size_t pos = 0, hit;
    // Searching resumes after each match, so matches never overlap and the inserted value is never
    // searched again.
    while ((hit = text.find(pattern, pos)) != std::string::npos) {
        out += text.substr(pos, hit - pos) + value;
        pos = hit + pattern.size();
    }
    return out + text.substr(pos);
}
