// The program's one log. Every subsystem reports through DebugLog; the
// application installs a TLog that keeps the lines of the run in memory,
// mirrors them to debug.txt when asked to, and tells the console.
//
// The file always holds exactly debugData, in UTF-8: it is emptied once, when
// the first line reaches it (the whole log so far is written then), and every
// later line is appended, so a long run costs time in proportion to its lines.
//
// Both are bounded, so that a run that logs without end (a script printing in
// a loop) cannot fill the memory or the disk: debugData keeps the newest
// memoryLimit bytes (whole lines are dropped from its front), and the file
// stops growing at fileLimit bytes with a last line that says so.
//
// Several copies of the program may run from one folder. debug.txt belongs to
// the copy that holds the log lock (debug.lock); only that copy copies the
// previous run's debug.txt to _debug.txt and writes debug.txt. A copy started
// while another one holds the lock writes debug-<tag>.txt instead and leaves
// debug.txt and _debug.txt alone (see claimFile).
#pragma once

#include "platform/FileLock.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLog {
public:
    // Bytes the log keeps in memory and writes to its file at most.
    static constexpr size_t defaultMemoryLimit = size_t(8) << 20;
    static constexpr size_t defaultFileLimit = size_t(64) << 20;

    // The newest lines of this run (at most memoryLimit bytes); each line
    // ends with CR LF.
    std::string debugData;
    size_t memoryLimit = defaultMemoryLimit;
    size_t fileLimit = defaultFileLimit;
    // Bytes and lines dropped from the front of debugData so far: byte i of
    // debugData is byte droppedBytes + i of the run's log.
    size_t droppedBytes = 0, droppedLines = 0;
    // Mirror the log to debugFile after every line.
    int debugOn = 0;
    std::string debugFile = "debug.txt";
    ~TLog();
    // The log lock while this log owns debug.txt; held until the log ends.
    std::unique_ptr<TFileLock> fileLock;

    // Chooses the file the log mirrors to, once at start-up (folder "" = the
    // working directory, else a path ending in "/"). When this log gets the
    // lock folder + "debug.lock", an existing debug.txt is copied to
    // _debug.txt and debugFile becomes folder + "debug.txt"; returns 1.
    // Otherwise another running copy owns those two files: debugFile becomes
    // folder + "debug-" + tag + ".txt" (tag "" = "p" + the process id) and
    // neither is touched; returns 0.
    int claimFile(const std::string& tag, const std::string& folder = "");

    // Queued messages (image loading) that are logged before the next line.
    std::function<std::vector<std::string>()> takeQueuedErrors;
    // Called after every line (the console refreshes itself).
    std::function<void()> onContentChanged;
    // Called for a line that ends with "!" (the console opens itself).
    std::function<void()> onShowConsole;

    // Appends a line: with withTime "HH:MM:SS: " + text, else the text alone.
    int debugPrint(const std::string& text, int noFlush, int withTime);

private:
    // Brings debugFile up to debugData: the first time (or after debugFile
    // changed) it is created anew with the whole log, afterwards only the
    // part not written yet is appended, as long as the file stays within
    // fileLimit. False when it cannot be written.
    bool mirrorToFile();
    // Drops whole lines from the front once debugData is over memoryLimit.
    void keepNewest();
    std::FILE* mirror_ = nullptr;
    std::string mirrorPath_;
    size_t mirrored_ = 0;      // log position (as droppedBytes counts) written up to
    size_t fileBytes_ = 0;     // bytes in the file
    bool fileFull_ = false;    // the closing line is written; nothing more goes in
};

// The log DebugLog writes to; null until the application installs one.
void SetCurrentLog(TLog* log);
TLog* CurrentLog();

// Logs text with the time and prints it to standard output. Returns 0.
int DebugLog(const std::string& text);
