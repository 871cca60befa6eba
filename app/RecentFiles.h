// The recent-files list last.hist in the working directory: one path per
// line, oldest first, at most kMaxRecentFiles entries. Lines are written with
// CR LF; on reading a line ends at LF or a zero byte and CR is dropped. Paths
// are stored as the program holds them (UTF-8 bytes).
#pragma once

#include <functional>
#include <string>
#include <vector>

constexpr size_t kMaxRecentFiles = 20;
constexpr const char* kRecentFilesName = "last.hist";

// The entries, oldest first; empty lines are skipped. Empty when the file is
// missing or unreadable.
std::vector<std::string> ReadRecentFiles(const std::string& path = kRecentFilesName);
// Writes the list anew through the atomic write; false when that fails.
bool WriteRecentFiles(const std::vector<std::string>& entries, const std::string& path = kRecentFilesName);
// Script and IC files are never recorded (".lua", ".ic", compared lower-cased).
bool IsRecordedInRecentFiles(const std::string& path);
// The list after recording path: entries equal to it and entries that no
// longer name an existing file are dropped, path is appended and only the
// newest kMaxRecentFiles are kept. With path "" only the pruning happens.
std::vector<std::string> RecordRecentFile(const std::vector<std::string>& entries, const std::string& path,
                                          const std::function<bool(const std::string&)>& exists = nullptr);
