/*
 * Exclusive advisory locks on a lock file through flock, held by the descriptor a TFileLock owns
 * and freed when it closes that descriptor. take serves both TryLock and Lock; Held probes with a
 * shared non-blocking lock that it drops at once.
 */
#include "platform/FileLock.h"

#include "platform/DebugLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::unique_ptr<TFileLock> TFileLock::take(const std::string& path, bool wait)
{
    // O_CREAT makes the lock file on first use; O_CLOEXEC keeps started programs from inheriting
    // the descriptor and with it the lock.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        DebugLog("Cannot open lock file '" + path + "': " + std::strerror(errno));
        return nullptr;
    }
    int r;
    // A signal that interrupts a blocking wait only restarts the attempt.
    do {
        r = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int err = errno;
        close(fd);
        // EWOULDBLOCK is TryLock's ordinary answer when another holder has the lock, so it is not
        // logged.
        if (err != EWOULDBLOCK) DebugLog("Cannot lock '" + path + "': " + std::strerror(err));
        return nullptr;
    }
    return std::unique_ptr<TFileLock>(new TFileLock(path, fd));
}

std::unique_ptr<TFileLock> TFileLock::TryLock(const std::string& path) { return take(path, false); }

std::unique_ptr<TFileLock> TFileLock::Lock(const std::string& path) { return take(path, true); }

int TFileLock::Held(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r;
    do {
        r = flock(fd, LOCK_SH | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    const int err = errno;
    close(fd);   // frees the probe's own lock
    if (r == 0) return 0;
    // 1 when another holder blocks the probe, 0 when free, -1 when the file cannot be opened or
    // flock fails otherwise.
    return err == EWOULDBLOCK ? 1 : -1;
}

TFileLock::~TFileLock()
{
    if (fd_ >= 0) close(fd_);
}

void TFileLock::RemoveAndRelease()
{
    if (fd_ < 0) return;
    // The path is removed while the lock is still held, before the descriptor is closed.
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}
