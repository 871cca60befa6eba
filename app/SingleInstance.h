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
class TApp;
// The start of a copy: with paths, hands them to the running copy and
// returns 1 when it took them (a failed hand-over returns 0 and this copy
// opens them itself). Without paths, asks a running copy to give up the
// receiver role and waits (at most 5 s) until it has. Then takes the first
// poll. 0 unless the paths were handed over.
int HandOverToRunningCopy(TApp& app, const std::vector<std::string>& paths);
// Frees this copy's lock and message socket (the kernel frees them at exit in any case).
void ReleaseSingleInstance();
