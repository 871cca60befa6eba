// What the fuzz targets share: a quiet log, a scratch file per process, and a
// device-type registry with a set of built-in kinds that boards and ICs in the
// corpora use, put back as it was after every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TBoardEngine;

// Longest one call into a script may run in a fuzz run.
constexpr int kFuzzScriptCallMs = 50;
// Largest input the board, IC and script targets take (run.sh passes it as
// -max_len): attacks that depend on size (long texts, long scripts) must lie
// within the search.
constexpr size_t kMaxFuzzInput = size_t(1) << 20;

// Installs an in-memory log (emptied by FuzzResetAfterInput), registers the
// built-in kinds and limits each script call to kFuzzScriptCallMs (the targets
// read with the script engine's scripted types: carried scripts are built
// and run). Undo snapshots go to a history folder of this process beside the
// scratch file. Every target's
// LLVMFuzzerInitialize (defined with it) calls it once.
void FuzzSetUp();
// Writes the bytes to this process's scratch file (in $TMPDIR or /tmp) and
// returns its path; suffix is appended to the name (".qvx2", ".ic").
std::string FuzzScratchFile(const uint8_t* data, size_t size, const std::string& suffix);
// Drops what one input left behind: the registry returns to the built-in
// kinds, the log is emptied, the undo snapshots are deleted.
void FuzzResetAfterInput();
// The edit oracles (tests/support/EditOracle.h) on a board that was read
// from `data`, whose bytes choose the wires drawn and cut: stops the run with
// the fault they find.
void FuzzTakeApart(TBoardEngine& board, const uint8_t* data, size_t size);
// Stops the run with the log of this input when a round trip broke.
[[noreturn]] void FuzzFail(const std::string& what);
