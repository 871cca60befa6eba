#include "platform/DebugLog.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"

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
    if (debugOn) {
        TStreamPtr f = WriteStream(debugFile);
        if (f) {
            f->WriteString(debugData); // one byte per character
            f->Close();
        } else {
            std::fputs("Can't create debug file!\n", stdout);
        }
    }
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
