// Keeps the debug log's notes (such as the routing map's rebuild times) out
// of a benchmark's output while it lives.
#pragma once

#include "platform/DebugLog.h"

struct TQuietLog {
    TLog log;
    TLog* previous = CurrentLog();
    TQuietLog() { SetCurrentLog(&log); }
    ~TQuietLog() { SetCurrentLog(previous); }
};
