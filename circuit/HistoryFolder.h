// Each running copy of the program keeps the undo snapshots of its boards in
// a folder of its own under the history folder: history/<n>/, n = 1, 2, ...
// The copy holds a lock on history/<n>/run.lock for its whole run, so:
//
// - a copy never writes into, cleans up or removes another copy's folder;
// - a folder whose run.lock nobody holds (or that has none) belongs to a copy
//   that ended without cleaning up, i.e. crashed: its snapshots are what crash
//   recovery offers (Abandoned lists these folders). No copy claims it again.
//
// Claiming a folder, removing one and listing the abandoned ones all happen
// under history/claim.lock, so a folder is never seen between its creation
// and the moment its owner locks it.
#pragma once

#include "platform/FileLock.h"

#include <memory>
#include <string>
#include <vector>

class THistoryFolder {
public:
    // Makes root (the history folder) when missing, removes the abandoned
    // folders that hold nothing but their lock file, and claims the smallest
    // number n whose root/<n> does not exist: creates the folder and locks
    // it. Null, with a log line, when the folder or its lock cannot be made.
    static std::unique_ptr<THistoryFolder> Claim(const std::string& root);
    // The folders of copies that no longer run, as root + "/" + n, in
    // ascending order of n. Folders of running copies are never listed.
    static std::vector<std::string> Abandoned(const std::string& root);
    // Moves an abandoned folder (root + "/" + n, as Abandoned lists it) with
    // everything in it to into + "/" + n, making into when missing; into
    // lies within root and is no number, so the folder is never listed or
    // claimed again. False, with a log line, when the folder is not
    // abandoned (any more) or cannot be moved; it then stays where it is.
    static bool Retire(const std::string& root, const std::string& folder, const std::string& into);

    // Releases the claim: the folder is removed when nothing but its lock
    // file is left in it (a clean exit deleted the snapshots first); when
    // snapshots are left, the folder stays for crash recovery.
    ~THistoryFolder();
    THistoryFolder(const THistoryFolder&) = delete;
    THistoryFolder& operator=(const THistoryFolder&) = delete;

    int Number() const { return number_; }
    // The folder's name within root ("3").
    std::string Name() const { return std::to_string(number_); }
    // root + "/" + Name().
    const std::string& Path() const { return path_; }

    static constexpr const char* kLockName = "run.lock";
    static constexpr const char* kClaimLockName = "claim.lock";

private:
    THistoryFolder(std::string root, int number, std::unique_ptr<TFileLock> lock);
    std::string root_, path_;
    int number_ = 0;
    std::unique_ptr<TFileLock> lock_;
};
