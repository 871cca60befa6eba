// Keeps the lines DebugLog gets on the thread that made it, in order, for as
// long as it lives: a helper thread logs through one, and the thread that owns
// the log hands the lines on (the log and its console belong to one thread).
#pragma once

#include <string>
#include <vector>

class TLogCapture {
public:
    TLogCapture();
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;
    std::vector<std::string> lines;

private:
    TLogCapture* previous_;
};
