/*
 * Keeps an installation folder matching the server's file list. Create hashes every local file
 * into _LocalFileList. GetUpdate fetches the list of path|digest lines and skips entries that
 * already match; for each remaining entry, GetFile checks that the path stays inside the folder,
 * downloads into path.tmp while a marker file names that temporary, verifies the digest and
 * renames the temporary over the file. One deadline set by GetUpdate caps the whole run, and
 * applyLimits gives each transfer only the time left.
 */
#include "update/Updater.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/TextCase.h"
#include "update/MD5.h"
#include "update/UpdateServer.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lists larger than this are no file list.
constexpr size_t maxListBytes = 16u << 20;

// Only lower-case hex passes; GetFile lower-cases the list's digest before checking it.
bool isHexDigest(const std::string& s)
{
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The canonical form of an existing folder ("" when it cannot be resolved).
std::string realFolder(const std::string& path)
{
    char buffer[PATH_MAX];
    // The trailing slash matters for prefix tests: root /opt/app/ is no prefix of /opt/app2/.
    if (!::realpath(path.c_str(), buffer)) return "";
    std::string out = buffer;
    if (out.back() != '/') out += '/';
    return out;
}

// Creates the missing folders of root + the folders of relative (which has
// passed the checks).
bool makeFolders(const std::string& root, const std::string& relative)
{
    // For "a/b/c.txt" this makes root+"a", then root+"a/b"; the last part is the file and is not
    // made. EEXIST is accepted, but a plain file of that name then fails DirExists.
    size_t slash = 0;
    while ((slash = relative.find('/', slash)) != std::string::npos) {
        const std::string folder = root + relative.substr(0, slash);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (!DirExists(folder)) return false;
        ++slash;
    }
    return true;
}

// The mode a downloaded file gets: the mode of the file it replaces, else
// executable for the two programs and readable for everything else.
mode_t modeFor(const std::string& local, const std::string& path)
{
    struct stat st {};
    // lstat means a link at that place gives no mode. Only the permission bits are kept, so set-id
    // and sticky bits are dropped.
    if (::lstat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return name == "quorvex" || name == "update" ? 0755 : 0644;
}

// "30 minutes", "90 s", "1.5 s": a limit as the failure text names it.
std::string durationText(int64_t ms)
{
    // 1800000 gives "30 minutes", 90000 gives "90 s" and 1550 gives "1.5 s" (tenths are cut off,
    // not rounded).
    if (ms >= 60000 && ms % 60000 == 0) return std::to_string(ms / 60000) + (ms == 60000 ? " minute" : " minutes");
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// "512 MiB", "1000 bytes".
std::string sizeText(int64_t bytes)
{
    // 2048 gives "2 KiB", but 1536 is no whole KiB and gives "1536 bytes".
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // Short writes continue from where they stopped; a write of 0 bytes counts as failure, so
        // the loop cannot spin.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

// ---- TFile ------------------------------------------------------------------------

TFilePtr TFile::_Create(const std::string& root, const std::string& path)
{
    return _CreateHelper(path, FileMD5(root + path));
}

TFilePtr TFile::_CreateHelper(const std::string& path, const std::string& hash)
{
    auto f = std::make_shared<TFile>();
    f->_path = path;
    f->_hash = hash;
    return f;
}

std::vector<TFilePtr> TFile::ListFromArray(const std::vector<std::string>& lines)
{
    std::vector<TFilePtr> out;
    // A CR from CRLF endings is cut first. Each line must then hold exactly one bar, so a blank
    // line or a second bar drops it. Empty paths or digests are kept here and refused later by
    // GetFile.
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t bar = line.find('|');
        if (bar == std::string::npos || line.find('|', bar + 1) != std::string::npos) continue;
        out.push_back(_CreateHelper(line.substr(0, bar), line.substr(bar + 1)));
    }
    return out;
}

void TFile::CreateList(const std::string& folder, size_t cut, std::vector<TFilePtr>& list)
{
    std::string dir = folder;
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (!DirExists(dir)) return;
    for (const std::string& name : ListDir(dir)) {
        if (name.empty() || name[0] == '.') continue;
        const std::string full = dir + name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0) continue;
        // Links to folders and broken links are skipped, so no link can make the walk loop; a link
        // to a file is hashed through its target, since stat has refilled st.
        if (S_ISLNK(st.st_mode) && (::stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode))) continue;
        if (S_ISDIR(st.st_mode)) {
            CreateList(full, cut, list);
        } else if (S_ISREG(st.st_mode) && full.size() > cut) {
            // cut strips the root prefix: with root "/opt/app/" (cut 9), "/opt/app/lib/x" is
            // listed as "lib/x".
            const std::string relative = full.substr(cut);
            list.push_back(_CreateHelper(relative, FileMD5(full)));
        }
    }
}

// ---- TUpdater ---------------------------------------------------------------------

std::unique_ptr<TUpdater> TUpdater::Create(const std::string& host, const std::string& onlinePath,
                                           const std::string& appName, TProxyPtr proxy,
                                           const std::string& appPath)
{
    auto stream = THttpClient::Create(true);
    if (!stream) return nullptr;
    std::unique_ptr<TUpdater> u(new TUpdater());
    u->_stream = std::move(stream);
    u->_Host = host;
    u->_OnlinePath = onlinePath;
    u->_proxy = std::move(proxy);
    u->_AppPath = appPath.empty() ? ProgramDir() + "/" : appPath;
    if (u->_AppPath.back() != '/') u->_AppPath += '/';
    u->_AppName = appName;
    if (u->_AppName.empty()) {
        char self[PATH_MAX];
        // readlink does not end the text with NUL, so only n bytes are taken.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        u->_AppName = n > 0 ? StripDir(std::string(self, size_t(n))) : "";
    }
    u->_OSId = updateOSCode;
    u->setLimits(TUpdateLimits());
    // The whole installation is hashed here, once; GetUpdate compares against this snapshot.
    TFile::CreateList(u->_AppPath, u->_AppPath.size(), u->_LocalFileList);
    return u;
}

void TUpdater::setInetProgressCallback(THttpClient::TProgress callback) { _stream->setProgress(std::move(callback)); }

void TUpdater::setCompareProgressCallback(TCompareProgress callback)
{
    _CompareProgressCallback = std::move(callback);
}

void TUpdater::setLimits(const TUpdateLimits& limits)
{
    limits_ = limits;
    _stream->setMaxBody(limits_.maxFileBytes);
    applyLimits();
}

bool TUpdater::applyLimits()
{
    // With a deadline, each transfer's total limit is the time left: 6000 ms left gives totalMs
    // 6000. A deadline_ of 0 means no total limit. Once the deadline has passed, this returns
    // false and leaves the limits unchanged.
    long totalMs = 0;
    if (deadline_ != 0) {
        const int64_t left = deadline_ - MilliSecs();
        if (left <= 0) return false;
        totalMs = long(left);
    }
    _stream->setLimits(limits_.connectMs, totalMs, limits_.slowSeconds, limits_.slowBytes);
    return true;
}

std::unique_ptr<TFileLock> TUpdater::LockInstallation(const std::string& appPath, bool& busy)
{
    const std::string path = appPath + kLockName;
    busy = false;
    // busy is true only when the lock is refused and Held reports 1; other failures return null
    // with busy false.
    auto lock = TFileLock::TryLock(path);
    if (!lock) busy = TFileLock::Held(path) == 1;
    return lock;
}

void TUpdater::notePartial(const std::string& tmp) const
{
    // The marker holds one line, the temporary's path relative to _AppPath, and replaces any
    // earlier marker.
    std::ofstream(_AppPath + kPartialName, std::ios::binary | std::ios::trunc) << tmp.substr(_AppPath.size()) << "\n";
}

void TUpdater::forgetPartial() const { ::unlink((_AppPath + kPartialName).c_str()); }

int TUpdater::removeLeftovers()
{
    std::ifstream in(_AppPath + kPartialName, std::ios::binary);
    if (!in) return 0;
    std::string relative;
    std::getline(in, relative);
    in.close();
    int removed = 0;
    // Only a temporary file of a path the client could have written.
    const bool tmpName = relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".tmp") == 0;
    // A name of just ".tmp" is too short to qualify. lstat means a link at the path is left alone.
    // The marker is deleted in every case once it has been read.
    struct stat st {};
    const std::string path = _AppPath + relative;
    if (tmpName && entryProblem(relative).empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::unlink(path.c_str()) == 0) {
        DebugLog("Removed the unfinished download '" + relative + "'");
        removed = 1;
    }
    forgetPartial();
    return removed;
}

void TUpdater::setProxy() { _stream->setProxy(_proxy.get()); }

std::string TUpdater::ListPathProblem(const std::string& path)
{
    if (path.empty()) return "empty path";
    if (path[0] == '/') return "absolute path";
    if (path.find('\\') != std::string::npos) return "backslash in the path";
    if (path.find('\0') != std::string::npos) return "NUL in the path";
    if (path == kLockName || path == kPartialName) return "a file of the updater itself";
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        // Each part between slashes is checked: "a//b" and "a/" give an empty part, and "a/../b"
        // gives "'..' in the path".
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty()) return "empty folder name in the path";
        if (part == "." || part == "..") return "'" + part + "' in the path";
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return "";
}

std::string TUpdater::entryProblem(const std::string& path) const
{
    std::string problem = ListPathProblem(path);
    if (!problem.empty()) return problem;
    const std::string root = realFolder(_AppPath);
    if (root.empty()) return "installation folder not found";
    // The deepest folder of the path that exists must lie inside the
    // installation folder (a link there may not lead elsewhere).
    std::string folder = path;
    // Walks up one folder at a time: for "lib/new/x" with lib/new missing, lib is resolved. A path
    // without a slash resolves _AppPath itself, which equals root. The loop ends because folder
    // shrinks to "" at the latest.
    for (;;) {
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? "" : folder.substr(0, slash);
        const std::string full = _AppPath + folder;
        struct stat st {};
        if (folder.empty() || ::stat(full.c_str(), &st) == 0) {
            const std::string real = realFolder(full);
            // realFolder follows links, so a folder that is a link leading elsewhere fails the
            // prefix test.
            if (real.empty() || real.compare(0, root.size(), root) != 0) return "path leads out of the installation folder";
            return "";
        }
    }
}

std::string TUpdater::getTempFile(const TFile& entry)
{
    const std::string local = _AppPath + entry._path;
    const std::string tmp = local + ".tmp";
    if (!makeFolders(_AppPath, entry._path)) {
        DebugLog("Cannot create the folder of '" + entry._path + "'");
        return "";
    }
    struct stat st {};
    // A stale temporary is removed first so that O_EXCL can create a new one; a folder of that
    // name cannot be removed, so the download fails.
    if (::lstat(tmp.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || ::unlink(tmp.c_str()) != 0)) {
        DebugLog("Cannot replace '" + tmp + "'");
        return "";
    }
    const mode_t mode = modeFor(local, entry._path);
    if (!applyLimits()) return "";
    // The marker is written before the temporary exists, so a stop at any later point leaves the
    // temporary named for removeLeftovers.
    notePartial(tmp);
    // O_EXCL with O_NOFOLLOW refuses a link planted at the temporary's name. The mode stays 0600
    // until fchmod sets the final mode after the body is complete.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        DebugLog("Cannot create '" + tmp + "': " + std::strerror(errno));
        forgetPartial();
        return "";
    }
    setProxy();
    bool written = true;
    // A failed write makes the sink return false, which ends the transfer.
    const bool ok = _stream->Post(_Host + _OnlinePath + "getfile.php",
                                  "d=" + THttpClient::Escape(entry._path) + "&o=" + std::to_string(_OSId),
                                  [&](const char* data, size_t size) { return written = writeAll(fd, data, size); });
    // fsync runs before close and rename, so the renamed file has its bytes on disk.
    const bool stored = ok && written && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !stored) {
        std::string why;
        // Reasons are checked in this order: body too long, transfer error, write error. A failed
        // fchmod, fsync or close is logged without a reason.
        if (_stream->bodyTooLong()) why = ": larger than " + sizeText(limits_.maxFileBytes);
        else if (!ok) why = ": " + _stream->lastError();
        else if (!written) why = ": cannot write the file";
        DebugLog("Download of '" + entry._path + "' failed" + why);
        ::unlink(tmp.c_str());
        forgetPartial();
        return "";
    }
    return tmp;
}

TFileResult TUpdater::GetFile(const TFile& entry)
{
    const std::string problem = entryProblem(entry._path);
    if (!problem.empty()) {
        DebugLog("Refused list entry '" + entry._path + "': " + problem);
        return fileFailed;
    }
    const std::string hash = AsciiLowerCase(entry._hash);
    if (!isHexDigest(hash)) {
        DebugLog("Refused list entry '" + entry._path + "': no MD5 digest");
        return fileFailed;
    }
    const std::string local = _AppPath + entry._path;
    // The file is rehashed now, so one that already matches is not fetched again.
    if (FileMD5(local) == hash) return fileCurrent;
    const std::string tmp = getTempFile(entry);
    if (tmp.empty()) return fileFailed;
    if (FileMD5(tmp) != hash) {
        DebugLog("Download of '" + entry._path + "' does not match its digest");
        ::unlink(tmp.c_str());
        forgetPartial();
        return fileFailed;
    }
    // The temporary sits in the same folder, so rename replaces the file in one step.
    if (::rename(tmp.c_str(), local.c_str()) != 0) {
        DebugLog("Cannot replace '" + local + "': " + std::strerror(errno));
        ::unlink(tmp.c_str());
        forgetPartial();
        return fileFailed;
    }
    forgetPartial();
    DebugLog("Updated '" + entry._path + "'");
    return fileUpdated;
}

TUpdateResult TUpdater::GetUpdate()
{
    TUpdateResult result;
    // The minimum of 1 ms keeps deadline_ non-zero, so a totalMs of 0 means out of time at once,
    // not no limit.
    deadline_ = MilliSecs() + std::max<int64_t>(limits_.totalMs, 1);
    const std::string outOfTime = "gave up after " + durationText(limits_.totalMs);
    setProxy();
    applyLimits();
    std::string body;
    std::vector<TFilePtr> server;
    if (_stream->GetText(_Host + _OnlinePath + "getdb.php?o=" + std::to_string(_OSId), body, maxListBytes)) {
        std::vector<std::string> lines;
        size_t start = 0;
        // Splits at LF: an empty body yields one empty line and a trailing LF yields a last empty
        // line; ListFromArray drops both.
        while (start <= body.size()) {
            const size_t lf = body.find('\n', start);
            lines.push_back(body.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
            if (lf == std::string::npos) break;
            start = lf + 1;
        }
        server = TFile::ListFromArray(lines);
        if (server.empty()) result.failure = blank(body) ? "the file list is empty" : "the server's answer is no file list";
    } else if (MilliSecs() >= deadline_) {
        // A list fetch that failed after the deadline passed is reported as running out of time.
        result.failure = outOfTime;
    } else {
        DebugLog("Cannot fetch the file list: " + _stream->lastError());
        result.failure = "no answer from the update server";
    }
    if (!result.failure.empty()) DebugLog("No usable file list: " + result.failure);

    const size_t n = server.size();
    for (size_t k = 0; k < n; ++k) {
        const TFilePtr& e = server[k];
        if (_CompareProgressCallback) _CompareProgressCallback(e.get(), double(k) / double(n));
        // Entries that match the snapshot by path and lower-cased digest are skipped without a
        // request.
        bool current = false;
        for (const auto& local : _LocalFileList)
            if (local->_path == e->_path && local->_hash == AsciiLowerCase(e->_hash)) current = true;
        if (current) continue;
        // Out of time: this entry and the rest fail without a request.
        if (MilliSecs() >= deadline_) {
            if (result.failure.empty()) DebugLog("The update " + outOfTime);
            result.failure = outOfTime;
            result.failed.push_back(e);
            continue;
        }
        switch (GetFile(*e)) {
        case fileUpdated: result.updated.push_back(e); break;
        case fileFailed: result.failed.push_back(e); break;
        case fileCurrent: break;
        }
    }
    // Once the deadline has passed, failures are reported as running out of time even when the
    // last one had another cause.
    if (result.failure.empty() && MilliSecs() >= deadline_ && !result.failed.empty()) result.failure = outOfTime;
    if (result.failure.empty() && !result.failed.empty())
        result.failure = std::to_string(result.failed.size()) + " of " + std::to_string(n) +
                         " listed files could not be updated";
    // Clearing the deadline lets later transfers run without a total limit.
    deadline_ = 0;
    applyLimits();
    // A null entry marks the end; with an empty list the fraction is NaN.
    if (_CompareProgressCallback) _CompareProgressCallback(nullptr, n ? 1.0 : std::nan(""));
    return result;
}
