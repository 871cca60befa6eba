// The program's one log. Every subsystem reports through DebugLog; the
// application installs a TLog that keeps the lines of the run in memory,
// mirrors them to debug.txt when asked to, and tells the console.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TLog {
public:
    // The whole log of this run; each line ends with CR LF.
    std::string debugData;
    // Mirror the log to debugFile after every line.
    int debugOn = 0;
    std::string debugFile = "debug.txt";

    // Queued messages (image loading) that are logged before the next line.
    std::function<std::vector<std::string>()> takeQueuedErrors;
    // Called after every line (the console refreshes itself).
    std::function<void()> onContentChanged;
    // Called for a line that ends with "!" (the console opens itself).
    std::function<void()> onShowConsole;

    // Appends a line: with withTime "HH:MM:SS: " + text, else the text alone.
    int debugPrint(const std::string& text, int noFlush, int withTime);
};

// The log DebugLog writes to; null until the application installs one.
void SetCurrentLog(TLog* log);
TLog* CurrentLog();

// Logs text with the time and prints it to standard output. Returns 0.
int DebugLog(const std::string& text);
