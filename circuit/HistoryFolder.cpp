/*
 * Gives each running copy of the program a numbered folder under a history root and decides which
 * folders belong to copies that no longer run. Claim, Abandoned, Retire and the destructor each
 * first ask for the root's claim lock through lockRoot, then judge a folder by whether its
 * run.lock is held. The claiming copy keeps its own run.lock in lock_ until the destructor
 * releases it. Claim also sweeps away abandoned folders that hold only their lock file, so their
 * numbers become free again.
 */
#include "circuit/HistoryFolder.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cctype>

namespace {

bool allDigits(const std::string& s)
{
    // At most nine digits, so the number fits both an int and the long that std::stol gives in
    // Abandoned; an empty name is no number.
    if (s.empty() || s.size() > 9) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The lock that orders claiming, removing and listing; null when root is missing.
std::unique_ptr<TFileLock> lockRoot(const std::string& root)
{
    // A missing root gives null, which Claim, Abandoned and Retire take as a refusal; the
    // destructor goes on without the lock.
    if (!DirExists(root)) return nullptr;
    return TFileLock::Lock(root + "/" + THistoryFolder::kClaimLockName);
}

// The folder holds its lock file at most.
bool holdsOnlyLock(const std::string& path)
{
    for (const std::string& name : ListDir(path))
        if (name != THistoryFolder::kLockName) return false;
    return true;
}

} // namespace

THistoryFolder::THistoryFolder(std::string root, int number, std::unique_ptr<TFileLock> lock)
    : root_(std::move(root)), number_(number), lock_(std::move(lock))
{
    path_ = root_ + "/" + std::to_string(number_);
}

std::unique_ptr<THistoryFolder> THistoryFolder::Claim(const std::string& root)
{
    if (!DirExists(root)) CreateDir(root, true);
    auto gate = lockRoot(root);
    if (!gate) {
        DebugLog("Can't use the history folder '" + root + "'!");
        return nullptr;
    }
    // Copies that ended before their first snapshot leave nothing to recover.
    for (const std::string& name : ListDir(root)) {
        const std::string path = root + "/" + name;
        // Names that are no number, such as claim.lock or a retired folder, are left alone, as are
        // folders that hold anything besides run.lock.
        if (!allDigits(name) || FileType(path) != FILETYPE_DIR || !holdsOnlyLock(path)) continue;
        const std::string lock = path + "/" + kLockName;
        // A held lock is a running copy that has not written a snapshot yet, so its empty folder
        // stays.
        if (TFileLock::Held(lock) == 1) continue;
        DeleteFile(lock);
        DeleteDir(path, false);
    }
    // The first number whose path does not exist is taken: with 1 and 2 present and an empty 3
    // swept above, n = 3.
    for (int n = 1; n < 1000000; ++n) {
        const std::string path = root + "/" + std::to_string(n);
        if (FileType(path) != FILETYPE_NONE) continue;   // another copy's, running or not
        if (!CreateDir(path, false)) {
            DebugLog("Can't create the history folder '" + path + "'!");
            return nullptr;
        }
        // When the lock cannot be taken, the new folder is removed again, so no empty folder
        // without a held lock is left behind to look abandoned.
        auto lock = TFileLock::TryLock(path + "/" + kLockName);
        if (!lock) {
            DeleteDir(path, true);
            DebugLog("Can't lock the history folder '" + path + "'!");
            return nullptr;
        }
        // The constructor is private, so std::make_unique cannot reach it; the object is made with
        // new inside the class.
        return std::unique_ptr<THistoryFolder>(new THistoryFolder(root, n, std::move(lock)));
    }
    // Reached only when every folder from 1 to 999999 exists.
    DebugLog("Can't find a free history folder in '" + root + "'!");
    return nullptr;
}

std::vector<std::string> THistoryFolder::Abandoned(const std::string& root)
{
    // Pairs of number and path, so the sort is numeric: "10" comes after "9", not before "2".
    std::vector<std::pair<long, std::string>> found;
    auto gate = lockRoot(root);
    if (!gate) return {};
    for (const std::string& name : ListDir(root)) {
        if (!allDigits(name)) continue;
        const std::string path = root + "/" + name;
        if (FileType(path) != FILETYPE_DIR) continue;
        if (TFileLock::Held(path + "/" + kLockName) == 1) continue;   // its copy still runs
        found.emplace_back(std::stol(name), path);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

bool THistoryFolder::Retire(const std::string& root, const std::string& folder, const std::string& into)
{
    auto gate = lockRoot(root);
    // The checks and the rename happen under the claim lock, so Claim's sweep cannot remove the
    // folder between them.
    if (!gate || FileType(folder) != FILETYPE_DIR || TFileLock::Held(folder + "/" + kLockName) == 1) {
        DebugLog("Can't move the history folder '" + folder + "': it is in use");
        return false;
    }
    const size_t slash = folder.find_last_of('/');
    // The last path part is the folder's number: root/7 goes to into/7; a path without '/' is used
    // whole.
    const std::string target = into + "/" + (slash == std::string::npos ? folder : folder.substr(slash + 1));
    if (!DirExists(into)) CreateDir(into, true);
    // An existing target is refused rather than overwritten, and the folder then stays where it
    // is.
    if (FileType(target) != FILETYPE_NONE || !RenameFile(folder, target)) {
        DebugLog("Can't move the history folder '" + folder + "' to '" + target + "'");
        return false;
    }
    return true;
}

THistoryFolder::~THistoryFolder()
{
    auto gate = lockRoot(root_);
    // Only a folder holding nothing but its run.lock is removed; leftover snapshots keep it for
    // crash recovery.
    if (DirExists(path_) && holdsOnlyLock(path_)) {
        lock_->RemoveAndRelease();
        DeleteDir(path_, false);
    }
    // When snapshots remain, resetting the lock releases run.lock, and from then on Abandoned
    // lists the folder.
    lock_.reset();
}
