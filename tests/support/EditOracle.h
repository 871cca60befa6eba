// The edit oracle of the file fuzz targets and the link tests: a board read
// from anywhere is taken apart by the program's own named edits and put back
// by undo, stepping after each, and the links between its nets and pins are
// checked after each (circuit/BoardLinks.h). In the sanitizer build a link
// left to a freed net or device is found by the step at the latest.
#pragma once

#include <cstddef>
#include <string>

class TBoardEngine;

// Boards with more devices and nets than this are not taken apart: every
// edit writes an undo snapshot of the whole board.
constexpr size_t kMaxOracleThings = 400;

// Removes the board's devices and nets one by one, a device and a net in
// turn (removeDevice, removeWire, each with its undo snapshot), with `steps`
// steps after each; then undoes every removal, with the steps after each
// undo. Returns "" or the first fault: a broken link, an edit or undo that
// failed, counts that did not come back. The snapshots go to the history
// folder (TBoardEngine::historyBase); deleting them is the caller's.
std::string TakeApartAndUndo(TBoardEngine& board, int steps);
