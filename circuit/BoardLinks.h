// The links between a board's nets and its devices' pins, and the check that
// they hold. A link has two sides, and the edits free nets and devices by
// following them, so both sides must agree:
//   - a net has at most one driving pin: when `Input` is set, exactly one
//     output pin of that device names the net, and every output pin that
//     names a net has its device as that net's `Input`;
//   - a device appears in a net's `outputList` once per input pin of it that
//     names the net, and an input pin names a net only so;
//   - every device a net names and every net a pin names is on the board;
//   - both ends of every diode name nets of the board, and never one net
//     (a diode does not join a net to itself).
// The body reader refuses a body that breaks them (board files, IC files and
// the boards they carry, undo snapshots, the clipboard); the edits assert
// them on what they touched (QV_ASSERT, the sanitizer build).
#pragma once

#include <optional>
#include <span>
#include <string>

class TBoardEngine;
class TDevice;
class TDiode;
class TWireComplex;

// The first broken link among `nets` and `devices`, in words that name them
// by their position in these lists, or nothing when every link holds. The
// two lists are a closed set (a whole board, or all that one body added to
// one): a link to anything outside them is broken. Takes time in proportion
// to the pins and list entries; a large board is checked on every read.
std::optional<std::string> FirstBrokenLink(std::span<TWireComplex* const> nets, std::span<TDevice* const> devices);
// The first broken diode among `diodes`, named by its position there: an
// end that is not one of `nets` (a closed set, as above) or both ends on one
// net; nothing when every diode holds.
std::optional<std::string> FirstBrokenDiode(std::span<TWireComplex* const> nets, std::span<TDiode* const> diodes);
// Both for a whole board: its nets and devices first, then its diodes.
std::optional<std::string> FirstBrokenLink(TBoardEngine& board);

// For an assertion after an edit: whether the links of the nets and devices
// the edit touched hold on `board` (a removed device is seen through the
// nets it was on: none of them may list it), with every diode that names a
// touched net (a net merged away or removed leaves no diode naming it). A
// touched net or device that is no longer on the board is not read: it may be
// freed. Writes the first broken link to stderr when not.
// Builds an index of the board on every call: for checks, not for the step.
bool LinksHoldAround(TBoardEngine& board, std::span<TWireComplex* const> nets, std::span<TDevice* const> devices);
