// Desktop integration for the current user (the XDG form): a MIME type for
// board files (*.qvx2) and one for IC files (*.ic), a desktop entry that
// opens them with this program, and the program and file icons. The files
// are written at start when missing or different; the program becomes the
// default handler of a type only when the user has none set for it, so a
// choice of the user's own is never taken over. Nothing here runs a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace desktop {

constexpr const char* boardMimeType = "application/x-quorvex-board";
constexpr const char* icMimeType = "application/x-quorvex-ic";
constexpr const char* desktopFileName = "quorvex.desktop";

// The path of the running executable (from /proc/self/exe); "" when unknown.
std::string RunningProgramPath();
// The user's data and config folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME, or
// their defaults under $HOME); "" when neither variable nor HOME is set.
std::string UserDataHome();
std::string UserConfigHome();

// A program path as one quoted argument of an Exec key, escaped by the
// Desktop Entry rules: inside double quotes `"`, backtick, `$` and `\` get a
// backslash and `%` is doubled; then the file format's own escaping doubles
// every backslash. "" for a path holding a control character (a line break
// could start a new key).
std::string ExecQuoted(const std::string& path);
// The desktop entry of the program at programPath; "" when it cannot be quoted.
std::string DesktopEntryText(const std::string& programPath);
// The shared-MIME-info package with both types and their globs.
std::string MimePackageText();

// A file:// URI of an absolute path, percent-encoded byte by byte (UTF-8
// stays UTF-8, a blank becomes %20).
std::string FileUri(const std::string& path);

// One icon to install: the embedded (or any) source file and where it goes
// below <data>/icons/hicolor/.
struct TIconFile {
    std::string source;
    std::string target;   // e.g. "48x48/apps/quorvex.png"
};
// The icons of resourceDir + "/icons/".
std::vector<TIconFile> BundledIcons(const std::string& resourceDir);

struct TRegistration {
    int written = 0;        // files written because they were missing or different
    int defaultsSet = 0;    // types that got this program as their default handler
};
// Writes what is missing or different below dataHome and, for a type without
// a default handler, sets this program's entry in configHome/mimeapps.list
// (a list that cannot be read or is not IsKeyFileText is left alone, with a
// log line).
// Returns 1 on success, 0 when the program path cannot be quoted or a folder
// is not writable (nothing further is tried then; no log line for a data
// folder that cannot be written).
int RegisterFileTypes(const std::string& dataHome, const std::string& configHome, const std::string& programPath,
                      const std::vector<TIconFile>& icons, TRegistration* result = nullptr);
// Whether a mimeapps.list text can be read as groups of keys: UTF-8 without
// NUL bytes, every line blank, a comment ("#"), a group header ("[name]") or
// "key=value" inside a group. Only such a text is ever rewritten.
bool IsKeyFileText(const std::string& text);
// The default handler set for a MIME type in a mimeapps.list text ("" none).
std::string DefaultHandlerIn(const std::string& mimeappsText, const std::string& mimeType);
// The mimeapps.list text with the handler set for the type in the
// [Default Applications] group (added when missing); other lines unchanged.
std::string WithDefaultHandler(const std::string& mimeappsText, const std::string& mimeType,
                               const std::string& desktopFile);
// Runs the desktop's cache updaters (update-mime-database,
// update-desktop-database) on the data folder when they exist; no shell.
void RefreshDesktopCaches(const std::string& dataHome);

} // namespace desktop
