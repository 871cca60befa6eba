/*
 * Path-string helpers over POSIX calls. Names that begin with the embedded-file prefix are
 * answered from the embedded resource table instead of the disk, and they count as files that
 * cannot be deleted. Saves go through TAtomicFile: Create claims a uniquely named temporary file
 * next to the target, the caller writes through Stream(), and Commit flushes, syncs, copies the
 * old permissions and renames it over the target. The destructor removes the temporary file unless
 * Commit ran, and AtomicWriteFile bundles these steps.
 */
#include "platform/FileSystem.h"

#include "platform/Resources.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool isIncbin(const std::string& path)
{
    // compare with a length looks only at the first prefix-length bytes, so a path shorter than
    // the prefix simply does not match.
    return path.compare(0, std::strlen(incbinPrefix), incbinPrefix) == 0;
}
} // namespace

TFileType FileType(const std::string& path)
{
    if (isIncbin(path))
        return FindEmbeddedFile(path.substr(std::strlen(incbinPrefix))) ? FILETYPE_FILE : FILETYPE_NONE;
    struct stat st;
    // stat follows symbolic links, so a link reports its target's type and a dangling link is
    // NONE, as are devices and sockets below.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return FILETYPE_NONE;
    if (S_ISDIR(st.st_mode)) return FILETYPE_DIR;
    if (S_ISREG(st.st_mode)) return FILETYPE_FILE;
    return FILETYPE_NONE;
}

bool FileExists(const std::string& path) { return FileType(path) == FILETYPE_FILE; }
bool DirExists(const std::string& path) { return FileType(path) == FILETYPE_DIR; }

int64_t FileSize(const std::string& path)
{
    if (isIncbin(path)) {
        const TEmbeddedFile* f = FindEmbeddedFile(path.substr(std::strlen(incbinPrefix)));
        return f ? int64_t(f->size) : -1;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

std::vector<std::string> ListDir(const std::string& path)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(path.empty() ? "." : path.c_str());
    if (!d) return names;
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    // readdir gives no fixed order, so sorting makes listings stable.
    std::sort(names.begin(), names.end());
    return names;
}

bool CreateDir(const std::string& path, bool withParents)
{
    if (path.empty()) return false;
    // An existing folder is success, which also ends the parent recursion at the first folder that
    // exists.
    if (DirExists(path)) return true;
    if (withParents) {
        std::string parent = ExtractDir(path);
        // parent != path ends the recursion at "/", whose ExtractDir is itself. For example,
        // "a/b/c" creates "a", then "a/b", then "a/b/c".
        if (!parent.empty() && parent != path && !DirExists(parent) && !CreateDir(parent, true)) return false;
    }
    // EEXIST is accepted only when what now exists is a folder, such as one made meanwhile by
    // another process; a file of that name still fails.
    return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && DirExists(path));
}

bool CopyFile(const std::string& from, const std::string& to)
{
    TBank data;
    // The whole source is read into memory first, so an embedded file can be copied too.
    if (!LoadBank(from, data)) return false;
    return AtomicWriteFile(to, data);
}

bool DeleteFile(const std::string& path)
{
    return FileType(path) == FILETYPE_FILE && !isIncbin(path) && ::unlink(path.c_str()) == 0;
}

bool DeleteDir(const std::string& path, bool recursive)
{
    if (!DirExists(path)) return false;
    if (recursive) {
        for (const std::string& name : ListDir(path)) {
            std::string p = path + "/" + name;
            struct stat st;
            // lstat is used so that a link to a folder is unlinked as a link, leaving the target's
            // contents alone. Failures inside are not reported; only the final rmdir decides the
            // result.
            if (::lstat(p.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                DeleteDir(p, true);
            else
                ::unlink(p.c_str());
        }
    }
    return ::rmdir(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string CurrentDir()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool ChangeDir(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string ExtractDir(const std::string& path)
{
    size_t p = path.find_last_of('/');
    if (p == std::string::npos) return "";
    // A slash at the start keeps the root: "/c.txt" gives "/", while "c.txt" gives "" above.
    if (p == 0) return "/";
    return path.substr(0, p);
}

std::string StripDir(const std::string& path)
{
    size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractExt(const std::string& path)
{
    std::string name = StripDir(path);
    size_t p = name.find_last_of('.');
    // Only the last name is searched, so "a.b/c" has no extension and "c.tar.gz" gives "gz".
    return p == std::string::npos ? "" : name.substr(p + 1);
}

std::string StripExt(const std::string& path)
{
    std::string name = StripDir(path);
    size_t p = name.find_last_of('.');
    if (p == std::string::npos) return path;
    // Removes as many bytes from the full path as the dot and extension take: "a/b/c.txt" loses 4
    // and gives "a/b/c".
    return path.substr(0, path.size() - (name.size() - p));
}

std::string ProgramDir()
{
    char buf[PATH_MAX];
    // readlink writes no terminator, so one byte is kept free for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    return ExtractDir(buf);
}

bool ChangeToProgramDir()
{
    std::string dir = ProgramDir();
    return !dir.empty() && ChangeDir(dir);
}

// ---- atomic write -------------------------------------------------------------

std::unique_ptr<TAtomicFile> TAtomicFile::Create(const std::string& requested)
{
    if (requested.empty() || isIncbin(requested) || DirExists(requested)) return nullptr;
    // Saving through a symbolic link replaces the file it points to; renaming
    // over the link itself would cut the link and leave that file stale.
    std::string path = requested;
    struct stat lst;
    // Only a path that is itself a link is resolved; if realpath fails, the link's own path is
    // used.
    if (::lstat(requested.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(requested.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    std::string dir = ExtractDir(path);
    // The temporary name adds 14 bytes to the file's name; keep it within the
    // 255-byte name limit so that a long (but valid) name can still be saved.
    std::string base = StripDir(path).substr(0, 200);
    static std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08llx.tmp", (unsigned long long)(rng() & 0xFFFFFFFFu));
        // The temporary file stays in the target's folder so that the rename never crosses file
        // systems.
        std::string temp = (dir.empty() ? "" : dir + "/") + "." + base + suffix;
        // O_EXCL never reuses an existing name. A clash retries with a new random suffix, up to 16
        // times, and any other error gives up.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        ::close(fd);
        auto stream = TFileStream::Open(temp, TFileStream::ReadWrite);
        if (!stream) {
            ::unlink(temp.c_str());
            return nullptr;
        }
        std::unique_ptr<TAtomicFile> f(new TAtomicFile());
        f->path_ = path;
        f->tempPath_ = temp;
        f->stream_ = std::move(stream);
        return f;
    }
    return nullptr;
}

TAtomicFile::~TAtomicFile()
{
    if (!committed_) {
        if (stream_) stream_->Close();
        ::unlink(tempPath_.c_str());
    }
}

TStream& TAtomicFile::Stream() { return *stream_; }

bool TAtomicFile::Commit()
{
    if (committed_ || !stream_) return false;
    bool ok = !stream_->WriteFailed() && stream_->Flush() && stream_->Sync();
    // Keep the permissions of the file being replaced.
    struct stat st;
    // Copies the permission bits of an existing target, setuid, setgid and sticky included, onto
    // the open descriptor. Without a target, the 0644 creation mode stays.
    if (ok && ::stat(path_.c_str(), &st) == 0) ::fchmod(stream_->Fd(), st.st_mode & 07777);
    stream_->Close();
    // Close can still report a write error, so the result is checked again.
    ok = ok && !stream_->WriteFailed();
    if (!ok || ::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        ::unlink(tempPath_.c_str());
        committed_ = true; // nothing left to clean up
        return false;
    }
    committed_ = true;
    // Make the rename itself durable.
    std::string dir = ExtractDir(path_);
    // Syncing the folder makes its new directory entry durable. A failure here leaves the result
    // true, since the rename has already happened.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool AtomicWriteFile(const std::string& path, const std::function<bool(TStream&)>& writer)
{
    auto f = TAtomicFile::Create(path);
    if (!f) return false;
    // On false the TAtomicFile is destroyed on return, which removes the temporary file.
    if (!writer(f->Stream())) return false;
    return f->Commit();
}

bool AtomicWriteFile(const std::string& path, const TBank& data)
{
    return AtomicWriteFile(path, [&](TStream& s) {
        s.WriteBytes(data.data(), data.size());
        return !s.WriteFailed();
    });
}
