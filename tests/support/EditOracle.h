// The edit oracle of the file fuzz targets and the link tests: a board read
// from anywhere is edited by the program's own edits (wires drawn and cut
// through the edit modes as the pointer drives them, named removals) and put
// back by undo, stepping after each, and the links between its nets, pins
// and diodes are checked after each (circuit/BoardLinks.h). In the sanitizer
// build a link left to a freed net or device is found by the step at the
// latest.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Draws `edits` wires with the wire mode between random places of the board
// not far apart (device pins and the ends of net segments), which merges the
// nets they start and end on (or, pressed where two nets end, merges those),
// and in turn cuts a net apart at a random segment end with the remove
// mode's drag;
// all through TBoardEngine::Update as the pointer drives them, with `steps`
// steps after each. Then undoes every edit, with the steps after each undo,
// and the board must be as it was before the first (its body, byte for
// byte). Returns "" or the first fault as TakeApartAndUndo does. The random
// choices follow `seed`. The board is left in the default mode and as paused
// as it was; its snapshots are the caller's to delete.
std::string DrawCutAndUndo(TBoardEngine& board, int steps, uint32_t seed, int edits = 6);
