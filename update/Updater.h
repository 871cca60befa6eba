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
#pragma once
#include "app/Proxy.h"
#include "update/HttpClient.h"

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
    // Time limits of every request: connecting, and how long a transfer may
    // stall (below one byte per second) before it is given up.
    void setLimits(long connectMs, long stallSeconds);

    // The update run: fetches the list and brings every listed file up to
    // date. Files the list does not name are left alone. A refused entry
    // counts as failed.
    TUpdateResult GetUpdate();
    // Downloads and installs one entry.
    TFileResult GetFile(const TFile& entry);
    // Downloads the entry into <appPath><path>.tmp (creating missing
    // folders, mode taken from the file it replaces) and returns that path;
    // "" when the file cannot be made or the transfer fails (nothing is left
    // behind then).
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
    std::unique_ptr<THttpClient> _stream;
    TCompareProgress _CompareProgressCallback;
    long connectMs_ = 10000, stallSeconds_ = 30;
};
