// Crash recovery: which undo snapshots a start offers to restore. The
// snapshots of a copy that ended without cleaning up lie in its abandoned
// history folder (circuit/HistoryFolder.h); TApp::lookForLoosenFiles asks and
// restores the newest snapshot of each board and of each script tab
// (app/Recovery.cpp).
#pragma once

#include <string>
#include <vector>

// The snapshot names of one folder that recovery may offer: files whose name
// ends in ".tmp" (a script tab's begin with "lua_"), sorted; not the
// temporary files of writes cut short (their names begin with a dot).
std::vector<std::string> recoverableSnapshots(const std::string& folder);

// The board a snapshot name belongs to: the text before the first "_", for a
// script tab's "lua_" and the text up to the next "_" ("lua_3").
std::string snapshotOwner(const std::string& name);

// The newest snapshot of each board and script tab among names: grouped by
// snapshotOwner, the one whose next "_" part read as a 64-bit number is the
// largest (a part that is no number counts as 0; on a tie the first met
// stays), owners in ascending text order ("10" before "2", boards before
// "lua_" script tabs).
std::vector<std::string> newestSnapshots(const std::vector<std::string>& names);

// The file a script tab was read from or saved to, as noted beside its
// snapshots (folder + "/" + owner + ".name"); "" when there is no note. A
// note that names no usable path (not absolute, control characters, longer
// than 4096 bytes) gives "" and a log line.
std::string notedScriptFile(const std::string& folder, const std::string& snapshotName);
