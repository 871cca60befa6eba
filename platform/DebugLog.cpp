#include "platform/DebugLog.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <unistd.h>

namespace {
TLog* g_log = nullptr;
}

void SetCurrentLog(TLog* log) { g_log = log; }
TLog* CurrentLog() { return g_log; }

int TLog::claimFile(const std::string& tag, const std::string& folder)
{
    if (!fileLock) fileLock = TFileLock::TryLock(folder + "debug.lock");
    if (!fileLock) {
        debugFile = folder + "debug-" + (tag.empty() ? "p" + std::to_string(getpid()) : tag) + ".txt";
        return 0;
    }
    debugFile = folder + "debug.txt";
    if (FileType(debugFile) == FILETYPE_FILE) {
        DeleteFile(folder + "_debug.txt");
        CopyFile(debugFile, folder + "_debug.txt");
    }
    return 1;
}

TLog::~TLog()
{
    if (mirror_) std::fclose(mirror_);
}

bool TLog::mirrorToFile()
{
    // Another file, or the log was emptied by its owner: start the file anew.
    if (mirror_ && (mirrorPath_ != debugFile || mirrored_ > debugData.size())) {
        std::fclose(mirror_);
        mirror_ = nullptr;
    }
    if (!mirror_) {
        mirror_ = std::fopen(debugFile.c_str(), "wb");
        if (!mirror_) return false;
        mirrorPath_ = debugFile;
        mirrored_ = 0;
    }
    const size_t n = debugData.size() - mirrored_;
    if (n > 0 && std::fwrite(debugData.data() + mirrored_, 1, n, mirror_) != n) {
        std::fclose(mirror_);   // start anew with the next line
        mirror_ = nullptr;
        return false;
    }
    mirrored_ = debugData.size();
    // Out of the process at once: the log must survive a crash.
    std::fflush(mirror_);
    return true;
}

int TLog::debugPrint(const std::string& text, int noFlush, int withTime)
{
    if (!noFlush && takeQueuedErrors) {
        std::vector<std::string> queued = takeQueuedErrors();
        for (const std::string& e : queued) {
            debugPrint("TPics Error: " + e, 1, 1);
            debugPrint("  ..it could be helpful to repair your system.", 1, 1);
        }
    }
    std::string line = withTime ? CurrentTime() + ": " + text : text;
    debugData += line;
    debugData += "\r\n";
    if (debugOn && !mirrorToFile()) std::fputs("Can't create debug file!\n", stdout);
    if (onContentChanged) onContentChanged();
    if (!line.empty() && line.back() == '!' && onShowConsole) onShowConsole();
    return 0;
}

int DebugLog(const std::string& text)
{
    if (g_log)
        g_log->debugPrint(text, 0, 1);
    else
        std::fputs("***Error*** Can't find current app!\n", stdout);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}
