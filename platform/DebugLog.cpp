#include "platform/DebugLog.h"
#include "platform/LogCapture.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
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
    const size_t end = droppedBytes + debugData.size();
    // Another file, or the log was emptied by its owner: start the file anew.
    if ((mirror_ || fileFull_) && (mirrorPath_ != debugFile || mirrored_ > end)) {
        if (mirror_) std::fclose(mirror_);
        mirror_ = nullptr;
        fileFull_ = false;
    }
    if (fileFull_) return true;
    if (!mirror_) {
        mirror_ = std::fopen(debugFile.c_str(), "wb");
        if (!mirror_) return false;
        mirrorPath_ = debugFile;
        mirrored_ = droppedBytes;
        fileBytes_ = 0;
    }
    // Lines dropped from memory before they were written are lost to the file too.
    const size_t from = std::max(mirrored_, droppedBytes) - droppedBytes;
    std::string_view rest(debugData.data() + from, debugData.size() - from);
    // Lines go in while room for the closing line stays; then the whole
    // lines that fit and the closing line, and nothing after it.
    const size_t closingRoom = debugFile.size() + 100;
    std::string closing;
    if (fileBytes_ + rest.size() + closingRoom > fileLimit) {
        closing = CurrentTime() + ": " + debugFile + " reached its limit of " + std::to_string(fileLimit >> 20) +
                  " MiB; later lines are not written to it\r\n";
        const size_t room = fileLimit > fileBytes_ + closing.size() ? fileLimit - fileBytes_ - closing.size() : 0;
        const size_t nl = room ? rest.rfind('\n', room - 1) : std::string_view::npos;
        rest = rest.substr(0, nl == std::string_view::npos ? 0 : nl + 1);
        if (fileBytes_ + rest.size() + closing.size() > fileLimit) closing.clear();
    }
    const auto put = [this](std::string_view part) {
        return part.empty() || std::fwrite(part.data(), 1, part.size(), mirror_) == part.size();
    };
    const bool full = !closing.empty() || rest.size() < debugData.size() - from;
    if (!put(rest) || !put(closing)) {
        std::fclose(mirror_);   // start anew with the next line
        mirror_ = nullptr;
        return false;
    }
    fileBytes_ += rest.size() + closing.size();
    mirrored_ = end;
    if (full) {
        std::fclose(mirror_);
        mirror_ = nullptr;
        fileFull_ = true;
        return true;
    }
    // Out of the process at once: the log must survive a crash.
    std::fflush(mirror_);
    return true;
}

void TLog::keepNewest()
{
    if (debugData.size() <= memoryLimit) return;
    // Down to 15/16 of the limit at once: moving the rest to the front then
    // costs time in proportion to what is logged, not to the lines.
    const size_t keep = memoryLimit - memoryLimit / 16;
    const size_t cut = debugData.size() - keep;   // bytes that must go at least
    size_t drop = debugData.find('\n', cut - 1);
    if (drop == std::string::npos || drop + 1 >= debugData.size()) {
        // The newest line alone is too long: its start goes too (not inside
        // a UTF-8 sequence).
        drop = cut;
        while (drop < debugData.size() && (static_cast<unsigned char>(debugData[drop]) & 0xC0) == 0x80) ++drop;
    } else {
        ++drop;
    }
    droppedLines += size_t(std::count(debugData.begin(), debugData.begin() + std::ptrdiff_t(drop), '\n'));
    droppedBytes += drop;
    debugData.erase(0, drop);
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
    keepNewest();
    if (debugOn && !mirrorToFile()) std::fputs("Can't create debug file!\n", stdout);
    if (onContentChanged) onContentChanged();
    if (!line.empty() && line.back() == '!' && onShowConsole) onShowConsole();
    return 0;
}

namespace {
thread_local TLogCapture* t_capture = nullptr;
}

TLogCapture::TLogCapture() : previous_(t_capture) { t_capture = this; }
TLogCapture::~TLogCapture() { t_capture = previous_; }

int DebugLog(const std::string& text)
{
    if (t_capture) {
        t_capture->lines.push_back(text);
        return 0;
    }
    if (g_log)
        g_log->debugPrint(text, 0, 1);
    else
        std::fputs("***Error*** Can't find current app!\n", stdout);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}
