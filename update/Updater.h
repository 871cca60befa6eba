// The update client: compares the files of an installation with the list
// the update server publishes and downloads every listed file that is
// missing or different.
//
// Protocol (all requests to <host><onlinePath>, User-Agent "Rivet"):
//   GET  getdb.php?o=<os>            the list: lines "relative/path|<md5 hex>"
//   POST getfile.php  d=<path>&o=<os> the file's bytes (path form-escaped)
//
// The list is untrusted input. An entry is used only when its path stays
// inside the installation folder (see ListPathProblem); a downloaded file
// replaces the old one only when its digest is the listed one, and then with
// one rename, so the old file is either still there or completely replaced.
// What a server can make the client spend is bounded (TUpdateLimits).
//
// One updater at a time works on an installation: it holds the lock file
// .update.lock in the installation folder for its whole run
// (LockInstallation). While a file downloads, .update.partial names its
// temporary file, so that one left behind by an updater that was killed is
// removed by the next one (removeLeftovers).
#pragma once
#include "platform/FileLock.h"
#include "platform/Proxy.h"
#include "update/HttpClient.h"

#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One file of a list: its path relative to the installation folder ("/"
// separators) and its MD5 digest (32 lower-case hex digits; "" when the file
// cannot be read).
class TFile {
public:
    std::string _path;
    std::string _hash;

    // The entry of root + path, hashed.
    static std::shared_ptr<TFile> _Create(const std::string& root, const std::string& path);
    static std::shared_ptr<TFile> _CreateHelper(const std::string& path, const std::string& hash);
    // The entries of the lines that split at "|" into exactly two parts; a
    // CR at the end of a line is no part of its digest.
    static std::vector<std::shared_ptr<TFile>> ListFromArray(const std::vector<std::string>& lines);
    // Appends the regular files under folder (recursively) to list, each with
    // its path minus the first cut characters. Names beginning with "." are
    // skipped; links to folders are not followed (a link to a file counts as
    // the file); FIFOs, devices and sockets are skipped. A folder that cannot be read adds nothing.
    static void CreateList(const std::string& folder, size_t cut, std::vector<std::shared_ptr<TFile>>& list);
};
using TFilePtr = std::shared_ptr<TFile>;

// What became of one listed file.
enum TFileResult { fileFailed = 0, fileUpdated = 1, fileCurrent = 2 };

// The outcome of an update run.
struct TUpdateResult {
    std::vector<TFilePtr> updated;
    std::vector<TFilePtr> failed;
    // Why the update as a whole failed: no usable list, out of time, or
    // listed files that could not be updated ("" when every listed file is
    // up to date now).
    std::string failure;
    bool ok() const { return failure.empty(); }
};

// What one update run may cost. The defaults are the limits of a real run;
// tests set smaller ones.
struct TUpdateLimits {
    // Name lookup and connecting, per request.
    long connectMs = 10000;
    // A transfer slower than slowBytes per second for slowSeconds is given up.
    long slowBytes = 1024, slowSeconds = 30;
    // The largest file a download may bring; a larger one is refused (its
    // entry fails) as soon as its length is announced or reached.
    int64_t maxFileBytes = int64_t(512) << 20;
    // The whole run: when it is over, the request under way ends and the
    // entries not handled yet fail.
    int64_t totalMs = 30 * 60 * 1000;
};

class TUpdater {
public:
    // Per listed file before it is handled: the entry and the fraction done
    // (k / n); at the end null and 1, or NaN for an empty list.
    using TCompareProgress = std::function<void(const TFile* entry, double fraction)>;

    // host: the server's base address ending with "/"; onlinePath: the
    // scripts' folder on it ("updater/"); appName: the program's name (not
    // sent; "" = this program's file name); proxy: null for none configured;
    // appPath: the installation folder ("" = this program's folder). Hashes
    // every file of the installation. Null when no HTTP handle can be made.
    static std::unique_ptr<TUpdater> Create(const std::string& host, const std::string& onlinePath,
                                            const std::string& appName, TProxyPtr proxy,
                                            const std::string& appPath);

    void setInetProgressCallback(THttpClient::TProgress callback);
    void setCompareProgressCallback(TCompareProgress callback);
    void setLimits(const TUpdateLimits& limits);
    const TUpdateLimits& limits() const { return limits_; }

    // Takes the updater lock of the installation at appPath (ending with
    // "/"). Null when it cannot be had; busy then tells whether another
    // updater holds it (else the lock file cannot be made, logged).
    static std::unique_ptr<TFileLock> LockInstallation(const std::string& appPath, bool& busy);
    // Removes the temporary file that a previous updater left (named in
    // .update.partial); call it while holding the lock. 1 when one was removed.
    int removeLeftovers();
    static constexpr const char* kLockName = ".update.lock";
    static constexpr const char* kPartialName = ".update.partial";

    // The update run: fetches the list and brings every listed file up to
    // date. Files the list does not name are left alone. A refused entry
    // counts as failed.
    TUpdateResult GetUpdate();
    // Downloads and installs one entry.
    TFileResult GetFile(const TFile& entry);
    // Downloads the entry into <appPath><path>.tmp (creating missing
    // folders, mode taken from the file it replaces) and returns that path;
    // "" when the file cannot be made, the transfer fails or the file is
    // larger than the limit (nothing is left behind then). While the
    // temporary file exists, .update.partial names it; GetFile forgets it
    // once the file is installed or deleted.
    std::string getTempFile(const TFile& entry);
    void setProxy();

    // Why the list path cannot be used ("" when it can): empty, absolute,
    // with "\", NUL, or an empty, "." or ".." component.
    static std::string ListPathProblem(const std::string& path);
    // ListPathProblem, and the path's existing folders must not lead out of
    // the installation folder through a link.
    std::string entryProblem(const std::string& path) const;

    const std::string& appPath() const { return _AppPath; }
    const std::vector<TFilePtr>& localFiles() const { return _LocalFileList; }

    std::string _Host;
    std::string _OnlinePath;
    TProxyPtr _proxy;
    std::vector<TFilePtr> _LocalFileList;
    std::string _AppPath;
    std::string _AppName;
    int _OSId = 0;

private:
    TUpdater() = default;
    // Sets the request limits for what is left of the run's time; false
    // when none is left.
    bool applyLimits();
    void notePartial(const std::string& tmp) const;
    void forgetPartial() const;
    std::unique_ptr<THttpClient> _stream;
    TCompareProgress _CompareProgressCallback;
    TUpdateLimits limits_;
    int64_t deadline_ = 0;   // MilliSecs() when the run ends; 0: no run under way
};
