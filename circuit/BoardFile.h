// The board file: the board body (one serialisation of a board's content,
// used by board files, undo snapshots, the board carried inside an IC and the
// IC tool's copy of a board), the .qvx2 wrapper and the creation-date parser.
// The TBoardEngine file methods (WriteToStream, ReadFromStream, writeToFile,
// readFromFile, getCreationInformation) are defined in BoardFileRead.cpp
// (reading) and BoardFileWrite.cpp (writing).
#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

class TBoardEngine;
class TScriptedTypes;

// First bytes of a compressed board file: byte 42, int length, this text.
constexpr uint8_t qvx2_Marker = 42;
constexpr const char* qvx2_Header =
    "This is a quorVex 2.x file. Don't try to open it with an other app otherwise everything will explode!";
// Boards carried inside ICs inside boards ... nest at most this deep.
constexpr int kMaxCarriedDepth = 16;
// Tile coordinates a body may hold (far beyond any real board; larger ones
// would overflow the geometry code). The edits make no wire beyond them.
constexpr int64_t kMaxTile = int64_t(1) << 24;
inline bool TileInRange(int64_t x, int64_t y) { return std::abs(x) <= kMaxTile && std::abs(y) <= kMaxTile; }
// Longest text one body may hold in one line or script (device texts, caption
// lines, identifiers, script sources). The largest a device stores is a packed
// string of under 16 MiB; a longer text is refused as a read error.
constexpr size_t kMaxBodyText = size_t(16) << 20;
// Longest caption text: a caption of more than about 30,000 characters cannot
// be rendered at all (TCaption::kMaxPixels), so no real board has one this long.
constexpr size_t kMaxCaptionText = size_t(1) << 20;
// Inner device steps one simulation step of a read board may take in all its
// IC devices (each IC: inner devices times inner cycles). A board that needs
// more could not run even a few steps a second; it is refused when read.
constexpr int64_t kMaxBoardInnerWork = 10000000;
// Scripts one board may carry, counted over the boards carried inside its ICs
// as well; a board with more is refused when read (each script has a Lua
// state, and their calls share one time budget per frame).
constexpr int kMaxCarriedScripts = 256;
// Simulation steps per update a read board may ask for (the speed window
// offers at most 32).
constexpr int32_t kMaxStepsPerUpdate = 1024;
// Board files whose body is larger than this are packed at zlib's fastest level.
constexpr size_t kFastPackSize = size_t(1) << 20;

// Offsets (from the body's start) at which each section of a written body
// ends; filled by WriteBoardBody on request (tests of the reader use it).
struct TBodyLayout {
    int64_t ics = 0, lua = 0, devices = 0, nets = 0, colours = 0, captions = 0, diodes = 0, speed = 0, dates = 0,
            deviceInfo = 0, end = 0;
};

// Body writes in progress on this thread: a board's, an IC's inside it, the
// board that IC carries ... Each write holds a scope while it runs.
class TBodyWriteScope {
public:
    TBodyWriteScope();
    ~TBodyWriteScope();
    TBodyWriteScope(const TBodyWriteScope&) = delete;
    TBodyWriteScope& operator=(const TBodyWriteScope&) = delete;
    // Writes in progress, the innermost included (0 outside any).
    static int depth();
    // Carried scripts written on this thread so far; the difference over one
    // write is the number of scripts the body written carries.
    static int64_t scripts();
    static void countScripts(int n);
};

// Writes the body of board at the stream's position; scripted types are
// written through the board's own (TBoardEngine::scriptedTypes).
void WriteBoardBody(TBoardEngine& board, TStream& stream, TBodyLayout* layout = nullptr);
// Reads a body into board (records are appended); carried scripts are built
// through the board's scripted types. carried = the body is a
// board carried inside an IC: on a soft failure (a missing type, a bad index)
// the reader parses on to the end of the body without building anything more,
// so the enclosing reader stays in step; the result is still 0. depth counts
// the nesting of carried boards. Read errors (TReadError) reach the caller.
int ReadBoardBody(TBoardEngine& board, TStream& stream, bool carried, int depth);
// A carried board read into a new board made with scripts; null when it could
// not be built (the whole body has been consumed either way).
std::shared_ptr<TBoardEngine> ReadCarriedBoard(TStream& stream, TScriptedTypes& scripts, int depth);
// Parses a carried board to its end and builds nothing of it (no script is
// loaded); the number of scripts it carries, those of boards nested in it
// included. Read errors (TReadError) reach the caller, as for
// ReadCarriedBoard.
int SkipCarriedBoard(TStream& stream, TScriptedTypes& scripts, int depth);

// A line of a body (up to LF, NUL or the end of data; CR dropped; Latin-1 to
// UTF-8). A line longer than maxLength raises TReadError.
std::string ReadBodyLine(TStream& stream, size_t maxLength = kMaxBodyText);

// The caption's int of size and alignment: truncate(Size + 20 * align), with
// align taken within 0..1 and the result within the int range.
int32_t CaptionSizeWord(int size, float align);
// Splits the int back: Size = v mod 10, align = (v - Size) / 20 within 0..1,
// so that the values read are written back as a word that reads the same.
void SplitCaptionSizeWord(int32_t word, int& size, float& align);

// "05 Mar 2011" and "07:08:09" -> 5, 3, 2011, 7, 8, 9 with result 1. 0 (and
// the outputs untouched) when either text has not exactly three parts. An
// unknown month abbreviation gives month 0 and a log line.
int ParseCreationInformation(const std::string& date, const std::string& time, int& day, int& month, int& year,
                             int& hour, int& minute, int& second);
