// Crash recovery at start-up: the boards and script tabs of copies that
// crashed come back as unsaved tabs, each from its newest snapshot: boards
// unnamed, script tabs with the file name noted beside their snapshots.
//
// Only folders of copies that no longer run are looked at, so a second copy
// never offers the live boards of a running one. After a "yes" the offered
// folders are moved to history/recovered-<time>/ once the tabs are open: a
// later crash then offers only what this run wrote, never an older state; a
// snapshot that does not open goes along, and the log says where it lies.
// Each restored tab writes its state into this copy's own folder at once,
// so it comes back after a crash even when it is not edited again.
#include "app/Recovery.h"

#include "app/App.h"
#include "app/FileCommands.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TextHelpers.h"
#include "platform/qt/Gui.h"
#include "tools/TextBoardEngine.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace {

constexpr const char* kScriptPrefix = "lua_";
// Longer than any path this system opens.
constexpr int64_t kLongestNote = 4096;

bool isScriptSnapshot(const std::string& name) { return name.rfind(kScriptPrefix, 0) == 0; }

// The "_"-separated part after the owner as a number; 0 when it is none.
int64_t snapshotTime(const std::string& name)
{
    const size_t a = snapshotOwner(name).size();
    if (a >= name.size()) return 0;
    const size_t b = name.find('_', a + 1);
    const std::string part = name.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    int64_t value = 0;
    const auto r = std::from_chars(part.data(), part.data() + part.size(), value);
    if (r.ec != std::errc() || r.ptr != part.data() + part.size()) return 0;
    return value;
}

// Opens the snapshot of a script tab as a new, unsaved script tab with its
// noted file name. 1 when a tab was added.
int openScriptSnapshot(TApp& app, const std::string& folder, const std::string& name)
{
    auto script = std::dynamic_pointer_cast<TTextBoardEngine>(app.generateNewTextBoard());
    const std::string file = notedScriptFile(folder, name);
    if (!script || !script->restoreSnapshot(folder + "/" + name, file)) {
        if (script) script->Destroy();
        DebugLog("Wanted to open '" + folder + "/" + name + "' but failed");
        ::Notify("Sorry, I cannot open the file! Check debug.txt for more info.", true);
        return 0;
    }
    app.addNewBoard(script, 1);
    app.setLastSavepath(file);
    return 1;
}

} // namespace

std::string snapshotOwner(const std::string& name)
{
    const size_t from = isScriptSnapshot(name) ? std::char_traits<char>::length(kScriptPrefix) : 0;
    return name.substr(0, name.find('_', from));
}

std::vector<std::string> recoverableSnapshots(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : ListDir(folder)) {
        // A name with a leading dot is the temporary file of a write the
        // crash cut short (the snapshot it was to replace, if any, is beside it).
        if (name.empty() || name[0] == '.' || !EndsWith(name, ".tmp")) continue;
        if (FileType(folder + "/" + name) != FILETYPE_FILE) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> newestSnapshots(const std::vector<std::string>& names)
{
    std::map<std::string, std::pair<int64_t, std::string>> newest;   // owner -> (time, name)
    for (const std::string& name : names) {
        const std::string owner = snapshotOwner(name);
        const int64_t t = snapshotTime(name);
        auto it = newest.find(owner);
        if (it == newest.end()) newest.emplace(owner, std::make_pair(t, name));
        else if (t > it->second.first) it->second = {t, name};
    }
    std::vector<std::string> out;
    for (const auto& entry : newest) out.push_back(entry.second.second);
    return out;
}

std::string notedScriptFile(const std::string& folder, const std::string& snapshotName)
{
    const std::string note = folder + "/" + snapshotOwner(snapshotName) + ".name";
    if (FileType(note) != FILETYPE_FILE) return "";
    TBank bytes;
    const int64_t size = FileSize(note);
    const bool read = size > 0 && size <= kLongestNote && LoadBank(note, bytes) && !bytes.empty();
    const std::string name(bytes.begin(), bytes.end());
    const bool usable = read && name[0] == '/' && std::none_of(name.begin(), name.end(), [](char c) {
                            return static_cast<unsigned char>(c) < 32;
                        });
    if (usable) return name;
    DebugLog("The note '" + note + "' names no usable file; the script comes back without a name");
    return "";
}

int TApp::lookForLoosenFiles()
{
    const std::string root = TBoardEngine::getHistoryRoot();
    if (!DirExists(root)) return 0;
    std::vector<std::pair<std::string, std::vector<std::string>>> offered;   // folder, its newest snapshots
    for (const std::string& folder : THistoryFolder::Abandoned(root)) {
        std::vector<std::string> kept = newestSnapshots(recoverableSnapshots(folder));
        if (!kept.empty()) offered.emplace_back(folder, std::move(kept));
    }
    if (offered.empty()) return 0;
    if (Confirm("{{loosenfile}}") != 1) return 0;

    std::vector<std::pair<std::string, std::string>> unreadable;   // folder, name
    for (const auto& [folder, kept] : offered) {
        for (const std::string& name : kept) {
            const std::string path = folder + "/" + name;
            DebugLog("Restore file: " + path);
            const int tabsBefore = tabCount();
            if (isScriptSnapshot(name)) {
                openScriptSnapshot(*this, folder, name);
            } else {
                // Snapshot paths stay out of the recent files.
                openBoardFile(*this, path, 0);
                if (tabCount() == tabsBefore + 1) setLastSavepath("");
            }
            if (tabCount() != tabsBefore + 1 || !board) {
                unreadable.emplace_back(folder, name);
                continue;
            }
            board->setChanged(1);
            board->saveCurrentState();
            updateWindowTitle();
        }
    }

    // The offered snapshots now live in the open tabs: their folders go
    // where no later start looks for boards to restore.
    int64_t stamp = EpochMilliSecs();
    std::string into = root + "/recovered-" + std::to_string(stamp);
    while (FileType(into) != FILETYPE_NONE) into = root + "/recovered-" + std::to_string(++stamp);
    std::vector<std::string> retired;
    for (const auto& entry : offered)
        if (THistoryFolder::Retire(root, entry.first, into)) retired.push_back(entry.first);
    // The snapshots that did not open went along: say where they are.
    for (const auto& [folder, name] : unreadable) {
        const bool moved = std::find(retired.begin(), retired.end(), folder) != retired.end();
        const std::string now = moved ? into + "/" + StripDir(folder) : folder;
        DebugLog("Could not restore '" + folder + "/" + name + "'; the file is kept as '" + now + "/" + name + "'");
    }
    return 1;
}
