/*
 * Registers the program with a freedesktop desktop: it writes the desktop entry and the
 * shared-mime-info package, copies the bundled icons into the hicolor theme under the data home,
 * and adds default-handler lines to the user's mimeapps.list. RegisterFileTypes writes each file
 * only when its bytes differ, so a repeated registration rewrites nothing. It leaves existing
 * defaults and any list it cannot parse untouched. RefreshDesktopCaches then runs the desktop's
 * cache tools when they are on PATH. Key-file texts are read line by line, with a trailing CR
 * dropped from each line.
 */
#include "platform/DesktopIntegration.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TextCodec.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace desktop {

// readlink writes no terminator, so the buffer is cut to the n bytes it returned; an error gives
// an empty path.
std::string RunningProgramPath()
{
    std::string buf(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "";
    buf.resize(size_t(n));
    return buf;
}

namespace {
// A relative value is ignored. With XDG_DATA_HOME unset or "data" and HOME=/home/u, the result is
// "/home/u/.local/share"; with no HOME it is "".
std::string homeBased(const char* variable, const char* fallback)
{
    const char* v = std::getenv(variable);
    if (v && v[0] == '/') return v;   // the variable counts only when it holds an absolute path
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) return "";
    return std::string(home) + fallback;
}

bool readText(const std::string& path, std::string& out)
{
    TBank bank;
    if (!LoadBank(path, bank)) return false;
    out.assign(bank.begin(), bank.end());
    return true;
}

// Writes the data unless the file holds it already; -1 on failure, 1 written, 0 unchanged.
int writeIfDifferent(const std::string& path, const TBank& data)
{
    // Comparing first keeps unchanged files untouched and lets the caller count only real writes.
    // The folder is created before the atomic write, since a first registration finds none.
    TBank old;
    if (FileExists(path) && LoadBank(path, old) && old == data) return 0;
    if (!CreateDir(ExtractDir(path), true)) return -1;
    return AtomicWriteFile(path, data) ? 1 : -1;
}

TBank bankOf(const std::string& text) { return TBank(text.begin(), text.end()); }
} // namespace

std::string UserDataHome() { return homeBased("XDG_DATA_HOME", "/.local/share"); }
std::string UserConfigHome() { return homeBased("XDG_CONFIG_HOME", "/.config"); }

std::string ExecQuoted(const std::string& path)
{
    std::string quoted = "\"";
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) return "";
        switch (c) {
        case '"':
        case '`':
        case '$': quoted += '\\'; quoted += char(c); break;
        case '\\': quoted += "\\\\"; break;
        case '%': quoted += "%%"; break;
        default: quoted += char(c); break;
        }
    }
    quoted += '"';
    // The value itself is a string of the file format, whose escaping of a
    // backslash comes first when the desktop reads it.
    std::string value;
    // Trace for /a$b: the quoting gives "/a\$b" and this pass gives "/a\\$b", which the desktop
    // reads back as "/a\$b".
    for (char c : quoted) {
        if (c == '\\') value += "\\\\";
        else value += c;
    }
    return value;
}

std::string DesktopEntryText(const std::string& programPath)
{
    const std::string exec = ExecQuoted(programPath);
    // ExecQuoted("") gives the two quote characters, not "", so an empty path needs its own check.
    if (exec.empty() || programPath.empty()) return "";
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=quorvex\n"
                       "GenericName=Digital circuit simulator\n"
                       "Comment=Edit and simulate digital logic circuits\n") +
           "Exec=" + exec + " %f\n" +
           "Icon=quorvex\n"
           "Terminal=false\n"
           "Categories=Education;Electronics;Engineering;\n"
           "MimeType=" + boardMimeType + ";" + icMimeType + ";\n";
}

std::string MimePackageText()
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"") + boardMimeType + "\">\n"
           "    <comment>quorvex circuit board</comment>\n"
           "    <glob pattern=\"*.qvx2\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"" + icMimeType + "\">\n"
           "    <comment>quorvex IC</comment>\n"
           "    <glob pattern=\"*.ic\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// Each byte outside letters, digits and / - _ . ~ becomes %XX with uppercase hex. A space becomes
// %20, and each byte of a UTF-8 character is encoded on its own, e.g. %C3.
std::string FileUri(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Seven sizes with three icons each give 21 pairs of a bundled source and a target relative to the
// hicolor folder. Missing sources are skipped by RegisterFileTypes.
std::vector<TIconFile> BundledIcons(const std::string& resourceDir)
{
    std::vector<TIconFile> icons;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const std::string n = std::to_string(size) + ".png";
        icons.push_back({resourceDir + "/icons/quorvex-" + n, dir + "/apps/quorvex.png"});
        icons.push_back({resourceDir + "/icons/quorvex-board-" + n, dir + "/mimetypes/application-x-quorvex-board.png"});
        icons.push_back({resourceDir + "/icons/quorvex-ic-" + n, dir + "/mimetypes/application-x-quorvex-ic.png"});
    }
    return icons;
}

std::string DefaultHandlerIn(const std::string& text, const std::string& mimeType)
{
    bool inDefaults = false;
    size_t pos = 0;
    // The condition is <= so that a last line without a newline is still read. Text ending in "\n"
    // gives one extra empty line, which matches nothing.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        // Any group header switches the state, so only keys under [Default Applications] count,
        // and a later group ends it.
        if (!line.empty() && line[0] == '[') {
            inDefaults = line == "[Default Applications]";
            continue;
        }
        if (!inDefaults) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key != mimeType) continue;
        std::string value = line.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(value.begin());
        // An empty value does not count as a handler, so the search goes on to later lines and
        // otherwise gives "".
        if (!value.empty()) return value;
    }
    return "";
}

bool IsKeyFileText(const std::string& text)
{
    // Text with a NUL byte, or text that SanitizeUtf8 would change, is refused before any line is
    // checked.
    if (text.find('\0') != std::string::npos || SanitizeUtf8(text) != text) return false;
    bool inGroup = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (line[first] == '[') {
            const size_t close = line.find(']', first);
            // A header needs a non-empty name, no second '[' before the ']' and only blanks after
            // it; "[]" and "[a] x" make the whole text fail.
            if (close == std::string::npos || close == first + 1 || line.find('[', first + 1) < close ||
                line.find_first_not_of(" \t", close + 1) != std::string::npos)
                return false;
            inGroup = true;
            continue;
        }
        const size_t eq = line.find('=');
        // Outside blanks and comments, every line must be key=value inside a group with a
        // non-empty key. Empty text passes, so a missing list is treated as an empty one.
        if (!inGroup || eq == std::string::npos || line.find_first_not_of(" \t") == eq) return false;
    }
    return true;
}

std::string WithDefaultHandler(const std::string& text, const std::string& mimeType, const std::string& desktopFile)
{
    const std::string entry = mimeType + "=" + desktopFile + ";\n";
    const std::string group = "[Default Applications]";
    size_t at = text.find(group);
    while (at != std::string::npos && at != 0 && text[at - 1] != '\n') at = text.find(group, at + 1);
    if (at == std::string::npos) {
        std::string out = text;
        if (!out.empty() && out.back() != '\n') out += '\n';
        return out + group + "\n" + entry;
    }
    size_t lineEnd = text.find('\n', at);
    // With the header as the text's last line, the entry follows it after an added newline;
    // otherwise the entry goes right below the header, ahead of the group's other keys.
    if (lineEnd == std::string::npos) return text + "\n" + entry;
    return text.substr(0, lineEnd + 1) + entry + text.substr(lineEnd + 1);
}

// Returns 0 when the desktop entry cannot be built or a data file cannot be written, leaving
// result untouched. Otherwise it returns 1 and fills result with the files written and the
// defaults added, even when mimeapps.list is left alone.
int RegisterFileTypes(const std::string& dataHome, const std::string& configHome, const std::string& programPath,
                      const std::vector<TIconFile>& icons, TRegistration* result)
{
    TRegistration r;
    const std::string entry = DesktopEntryText(programPath);
    if (entry.empty() || dataHome.empty()) {
        DebugLog("File types not registered: the program path '" + programPath + "' cannot go into a desktop entry");
        return 0;
    }
    struct TOut {
        std::string path;
        TBank data;
    };
    std::vector<TOut> outs;
    outs.push_back({dataHome + "/mime/packages/quorvex.xml", bankOf(MimePackageText())});
    outs.push_back({dataHome + "/applications/" + desktopFileName, bankOf(entry)});
    for (const auto& icon : icons) {
        TBank data;
        if (!LoadBank(icon.source, data)) continue;   // an icon we do not have is left out
        outs.push_back({dataHome + "/icons/hicolor/" + icon.target, std::move(data)});
    }
    // The first write that fails ends the registration; files written before it stay.
    for (const auto& o : outs) {
        const int w = writeIfDifferent(o.path, o.data);
        if (w < 0) return 0;   // a data folder that cannot be written: skipped silently
        r.written += w;
    }
    if (!configHome.empty()) {
        const std::string list = configHome + "/mimeapps.list";
        std::string text;
        // The list holds the user's other defaults too: one we cannot read
        // or do not understand is left exactly as it is.
        if (FileType(list) != FILETYPE_NONE && !readText(list, text)) {
            DebugLog("Default handlers not set: '" + list + "' cannot be read");
            if (result) *result = r;
            return 1;
        }
        if (!IsKeyFileText(text)) {
            DebugLog("Default handlers not set: '" + list + "' is not a list of groups and keys; left as it is");
            if (result) *result = r;
            return 1;
        }
        std::string updated = text;
        for (const char* type : {boardMimeType, icMimeType}) {
            // A type that already has a handler, even another program's, keeps it; only missing
            // defaults are added.
            if (!DefaultHandlerIn(updated, type).empty()) continue;
            updated = WithDefaultHandler(updated, type, desktopFileName);
            ++r.defaultsSet;
        }
        if (updated != text) {
            // When the list cannot be written, no default counts as set.
            if (!CreateDir(configHome, true) || !AtomicWriteFile(list, bankOf(updated))) r.defaultsSet = 0;
        }
    }
    if (result) *result = r;
    return 1;
}

namespace {
// Empty PATH entries are skipped rather than read as the working directory, and a tool counts as
// present only when it is executable.
bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t pos = 0;
    while (pos <= p.size()) {
        size_t end = p.find(':', pos);
        if (end == std::string::npos) end = p.size();
        const std::string dir = p.substr(pos, end - pos);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        pos = end + 1;
    }
    return false;
}

void runQuietly(const std::vector<std::string>& args)
{
    // A tool missing from PATH is skipped without an error, so the refresh does nothing on
    // desktops without it.
    if (args.empty() || !onPath(args[0])) return;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's output and errors go to /dev/null, and the caller waits for it to exit, so the
    // caches are updated before the function returns.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}
} // namespace

// Runs both cache tools on the folders that RegisterFileTypes writes to; an empty data home does
// nothing.
void RefreshDesktopCaches(const std::string& dataHome)
{
    if (dataHome.empty()) return;
    runQuietly({"update-mime-database", dataHome + "/mime"});
    runQuietly({"update-desktop-database", "-q", dataHome + "/applications"});
}

} // namespace desktop
