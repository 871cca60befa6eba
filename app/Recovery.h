// Crash recovery: which undo snapshots a start offers to restore. The
// snapshots of a copy that ended without cleaning up lie in its abandoned
// history folder (circuit/HistoryFolder.h); TApp::lookForLoosenFiles asks and
// restores the newest snapshot of each board (app/Recovery.cpp).
#pragma once

#include <string>
#include <vector>

// The snapshot names of one folder that recovery may offer: files whose name
// ends in ".tmp" and does not begin with "lua" (script boards), sorted.
std::vector<std::string> recoverableSnapshots(const std::string& folder);

// The newest snapshot of each board among names: grouped by the text before
// the first "_" (the board number), the one whose second "_" part read as a
// 64-bit number is the largest (a part that is no number counts as 0; on a
// tie the first met stays), boards in ascending text order ("10" before "2").
std::vector<std::string> newestSnapshots(const std::vector<std::string>& names);
