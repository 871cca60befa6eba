// Helpers shared by the file-format tests: a captured log and small byte
// builders.
#pragma once

#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <string>

// Installs a fresh log for the lifetime of the object and restores the previous one.
class TCapturedLog {
public:
    TCapturedLog() : previous_(CurrentLog()) { SetCurrentLog(&log_); }
    ~TCapturedLog() { SetCurrentLog(previous_); }
    const std::string& text() const { return log_.debugData; }
    bool contains(const std::string& s) const { return log_.debugData.find(s) != std::string::npos; }
    void clear() { log_.debugData.clear(); }

private:
    TLog log_;
    TLog* previous_;
};

inline std::string BankToString(const TBank& b) { return std::string(b.begin(), b.end()); }
