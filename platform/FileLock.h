// Advisory locks between running copies of the program.
//
// A TFileLock holds an exclusive flock on a file for as long as the object
// lives. The kernel frees the lock when its holder ends, also by a crash, so
// a lock file that nobody holds tells that its owner no longer runs. Locks
// belong to an open file, not to the process: two TFileLock objects on the
// same path exclude each other even inside one process.
#pragma once

#include <memory>
#include <string>

class TFileLock {
public:
    // Takes the lock on path (the file is created when missing) without
    // waiting. Null when someone else holds it, or (with a log line) when the
    // file cannot be opened or locked.
    static std::unique_ptr<TFileLock> TryLock(const std::string& path);
    // The same, but waits while someone else holds it; only for short
    // critical sections whose holders do not wait on anything themselves.
    static std::unique_ptr<TFileLock> Lock(const std::string& path);
    // 1 when a running holder has the lock on path, 0 when the file exists and
    // nobody holds it, -1 when the file is missing or cannot be opened.
    // Probes with a shared lock, so probes do not disturb each other.
    static int Held(const std::string& path);

    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    const std::string& Path() const { return path_; }
    // Deletes the lock file while still holding it, then frees the lock.
    void RemoveAndRelease();

private:
    TFileLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    static std::unique_ptr<TFileLock> take(const std::string& path, bool wait);
    std::string path_;
    int fd_ = -1;
};
