// File system helpers: queries, listings, copies and the atomic write that
// every save of a user's file goes through.
#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TFileType { FILETYPE_NONE = 0, FILETYPE_FILE = 1, FILETYPE_DIR = 2 };

TFileType FileType(const std::string& path);   // "incbin::" names count as files
bool FileExists(const std::string& path);       // a regular file (or embedded file)
bool DirExists(const std::string& path);
int64_t FileSize(const std::string& path);      // -1 when there is no such file
// Names in a folder (no "." or ".."), sorted by name (byte order). Empty when
// the folder cannot be read.
std::vector<std::string> ListDir(const std::string& path);
bool CreateDir(const std::string& path, bool withParents = true);
bool CopyFile(const std::string& from, const std::string& to); // from may be "incbin::"
bool DeleteFile(const std::string& path);
bool DeleteDir(const std::string& path, bool recursive = false);
bool RenameFile(const std::string& from, const std::string& to);
std::string CurrentDir();
bool ChangeDir(const std::string& path);
std::string ExtractDir(const std::string& path);   // "a/b/c.txt" -> "a/b"
std::string StripDir(const std::string& path);     // "a/b/c.txt" -> "c.txt"
std::string ExtractExt(const std::string& path);   // "a/b/c.txt" -> "txt"
std::string StripExt(const std::string& path);     // "a/b/c.txt" -> "a/b/c"
// The folder that holds the running executable (from /proc/self/exe).
std::string ProgramDir();
// Makes the program's folder the working directory, so relative data paths
// work wherever the program was started from. False when it cannot.
bool ChangeToProgramDir();

// Writes a file so that it is either completely replaced or left as it was:
// the data goes to a temporary file in the same folder, is flushed and synced,
// and is renamed over the target only by Commit(). A symbolic link is
// followed, so the file it points to is replaced. Destroying the object
// without a successful Commit() removes the temporary file.
class TAtomicFile {
public:
    // Null when the temporary file cannot be created.
    static std::unique_ptr<TAtomicFile> Create(const std::string& path);
    ~TAtomicFile();
    TStream& Stream();
    // Flush, fsync, close and rename. False (and the old file untouched) when
    // any write failed or any of these steps fails.
    bool Commit();
    // The file being replaced (for a symbolic link: the file it points to).
    const std::string& Path() const { return path_; }

private:
    TAtomicFile() = default;
    std::string path_, tempPath_;
    std::unique_ptr<TFileStream> stream_;
    bool committed_ = false;
};

// One-call form: runs writer on the temporary file's stream and commits when
// it returns true.
bool AtomicWriteFile(const std::string& path, const std::function<bool(TStream&)>& writer);
bool AtomicWriteFile(const std::string& path, const TBank& data);
