// The messages running copies of the program send each other, and the
// release of this copy's single-instance lock at teardown.
#pragma once

#include <string>
#include <vector>

// "open " followed by each path made absolute (against the current folder)
// and ended by a zero byte, which no path can hold. Empty arguments are left out.
std::string MakeOpenMessage(const std::vector<std::string>& args);
// The paths of the rest of an "open" message: split at zero bytes when it
// holds any, else at "|"; empty parts are dropped.
std::vector<std::string> SplitOpenPaths(const std::string& rest);
// Frees this copy's lock and message socket (the kernel frees them at exit in any case).
void ReleaseSingleInstance();
