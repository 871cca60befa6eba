/*
 * Edits a board with the engine's own operations, then undoes every edit, stepping the devices and
 * checking the links after each edit and each undo. TakeApartAndUndo removes devices and nets
 * directly. DrawCutAndUndo drives TBoardEngine::Update as a pointer would, picking places from the
 * file-local editPlaces and comparing board bodies from bodyOf. Both functions return "" or the
 * first fault.
 */
#include "tests/support/EditOracle.h"

#include "circuit/BoardEngine.h"
#include "circuit/BoardLinks.h"
#include "circuit/FastRandom.h"
#include "platform/Stream.h"

#include <cstdlib>
#include <utility>
#include <vector>

std::string TakeApartAndUndo(TBoardEngine& board, int steps)
{
    // Counted before any removal so that the final check can compare what undo brought back with
    // what was there.
    const size_t devices = board.deviceList.size(), nets = board.wireComplexList.size();
    // Boards that are too large are skipped and count as passing.
    if (devices + nets > kMaxOracleThings) return "";
    auto stepAndCheck = [&](const std::string& after) -> std::string {
        for (int i = 0; i < steps; ++i) board.updateDevices();
        const auto broken = FirstBrokenLink(board);
        return broken ? "after " + after + ": " + *broken : "";
    };
    if (std::string e = stepAndCheck("reading"); !e.empty()) return e;
    int edits = 0;
    // Each round removes at most one device and then at most one net. With 3 devices and 1 net the
    // removals are device, net, device, device, so edits ends at 4.
    while (!board.deviceList.empty() || !board.wireComplexList.empty()) {
        if (!board.deviceList.empty()) {
            const TDevicePtr device = board.deviceList.front();
            if (!board.removeDevice(device)) return "a device could not be removed";
            if (std::string e = stepAndCheck("removal " + std::to_string(++edits) + " (a device)"); !e.empty())
                return e;
        }
        if (!board.wireComplexList.empty()) {
            const TWireComplexPtr net = board.wireComplexList.front();
            if (!board.removeWire(net)) return "a net could not be removed";
            if (std::string e = stepAndCheck("removal " + std::to_string(++edits) + " (a net)"); !e.empty())
                return e;
        }
    }
    // Undo runs newest first, so i names the removal it reverses: with 4 removals the undos are of
    // 4, 3, 2 and 1.
    for (int i = edits; i > 0; --i) {
        if (!board.undoChange()) return "the undo of removal " + std::to_string(i) + " failed";
        if (std::string e = stepAndCheck("the undo of removal " + std::to_string(i)); !e.empty()) return e;
    }
    if (board.deviceList.size() != devices || board.wireComplexList.size() != nets)
        return "undo brought back " + std::to_string(board.deviceList.size()) + " devices and " +
               std::to_string(board.wireComplexList.size()) + " nets of " + std::to_string(devices) + " and " +
               std::to_string(nets);
    return "";
}

namespace {

// The places an edit may start or end at: the ends of every net segment and
// every device pin, as tiles.
std::vector<std::pair<int, int>> editPlaces(TBoardEngine& board, bool pins)
{
    std::vector<std::pair<int, int>> places;
    for (const auto& net : board.wireComplexList)
        for (const auto& l : net->lineList) {
            places.emplace_back(l->sx, l->sy);
            places.emplace_back(l->ex, l->ey);
        }
    // Cuts ask for no pins. Only the ends of net segments are offered, because the remove mode's
    // drag cuts a net where it is pressed.
    if (!pins) return places;
    for (const auto& d : board.deviceList) {
        if (!d->draft) continue;
        for (int i = 0; i < d->draft->countInputs(); ++i)
            places.emplace_back(d->xPos + d->draft->getInputXPos(i, d.get()),
                                d->yPos + d->draft->getInputYPos(i, d.get()));
        for (int i = 0; i < d->draft->countOutputs(); ++i)
            places.emplace_back(d->xPos + d->draft->getOutputXPos(i, d.get()),
                                d->yPos + d->draft->getOutputYPos(i, d.get()));
    }
    return places;
}

// The board as it serializes, so the state before the edits and after undoing them can be compared
// byte for byte.
TBank bodyOf(TBoardEngine& board)
{
    TBankStream s;
    board.WriteToStream(s);
    return s.Bank();
}

// How far (in tiles, across plus down) a wire of the oracle reaches.
constexpr int64_t kWireReach = 48;

// One frame of the pointer at tile (x, y) (dx board pixels to the right).
// A press is never taken for the second of a double click.
void pointer(TBoardEngine& board, std::pair<int, int> at, int press, int held, int dx = 0)
{
    if (press) board.lastClick = INT64_MIN / 4;
    // Tiles become board pixels at 20 a tile: tile (3, 5) with dx 1 is pixel (61, 100).
    board.Update(at.first * 20 + dx, at.second * 20, press, held, 0, 0);
}

} // namespace

std::string DrawCutAndUndo(TBoardEngine& board, int steps, uint32_t seed, int edits)
{
    if (board.deviceList.size() + board.wireComplexList.size() > kMaxOracleThings) return "";
    TFastRandom rnd;
    rnd.setSeed(int(seed));
    // The caller's pause state is put back at the end, whether or not a fault was found.
    const int paused = board.paused;
    board.paused = 1;   // the oracle makes the steps
    // Only history entries added after this point belong to this call, and only those are undone.
    const size_t history = board.arrDoneChanges.size();
    TBank before;   // the board before its first edit
    auto stepAndCheck = [&](const std::string& after) -> std::string {
        for (int i = 0; i < steps; ++i) board.updateDevices();
        const auto broken = FirstBrokenLink(board);
        return broken ? "after " + after + ": " + *broken : "";
    };
    auto pick = [&rnd](const std::vector<std::pair<int, int>>& places) {
        return places[size_t(rnd.GetIntIn(0, int(places.size()) - 1))];
    };
    std::string fault;
    for (int e = 0; e < edits && fault.empty(); ++e) {
        // Renewed while this call has added no history yet, so `before` is the board just ahead of
        // the first edit that entered history.
        if (board.arrDoneChanges.size() == history) before = bodyOf(board);
        // Even edits draw and odd ones cut. With the default six edits, 0, 2 and 4 draw, and 1, 3
        // and 5 cut.
        const bool cut = e % 2 == 1;
        const auto places = editPlaces(board, !cut);
        // A board with nothing to edit ends the edits early, without a fault.
        if (places.empty()) break;
        const auto from = pick(places);
        // The wire ends near its start: a wire across thousands of tiles
        // is no pointer's work (and takes that many points).
        std::vector<std::pair<int, int>> near;
        // `from` is always within reach of itself, so `near` is never empty. From (10, 10), the
        // place (40, 28) is 30 + 18 = 48 away and is kept, while (40, 29) is dropped.
        for (const auto& p : places)
            if (std::abs(int64_t(p.first) - from.first) + std::abs(int64_t(p.second) - from.second) <= kWireReach)
                near.push_back(p);
        const auto to = pick(near);
        if (!cut) {
            board.startWireMode();
            board.modeWire_rect = rnd.GetIntIn(0, 1);   // straight, or around corners
            board.modeWire_intelli = 0;
            // Hover, press and release at the start, then the same at the end: the two clicks
            // place the ends of the wire.
            pointer(board, from, 0, 0);
            pointer(board, from, 1, 1);
            pointer(board, from, 0, 0);
            pointer(board, to, 0, 0);
            pointer(board, to, 1, 1);
            pointer(board, to, 0, 0);
            fault = stepAndCheck("a wire drawn from (" + std::to_string(from.first) + "," +
                                 std::to_string(from.second) + ") to (" + std::to_string(to.first) + "," +
                                 std::to_string(to.second) + ")");
        } else {
            board.startRemoveMode();
            pointer(board, from, 0, 0);
            pointer(board, from, 1, 1);
            // Held with dx 1, the pointer moves one pixel, which makes a drag. The release follows
            // on that same pixel.
            pointer(board, from, 0, 1, 1);   // dragged: the net is cut there
            pointer(board, from, 0, 0, 1);
            fault = stepAndCheck("a cut at (" + std::to_string(from.first) + "," + std::to_string(from.second) +
                                 ")");
        }
    }
    board.startDefaultMode();
    const size_t made = board.arrDoneChanges.size() - history;
    // The body comparison happens only after the last undo (i == 1). If the bodies match there,
    // and after every earlier undo, the steps and link check run instead.
    for (size_t i = made; i > 0 && fault.empty(); --i) {
        if (!board.undoChange()) fault = "the undo of edit " + std::to_string(i) + " failed";
        else if (i == 1 && bodyOf(board) != before) fault = "undoing every edit did not bring the board back";
        else fault = stepAndCheck("the undo of edit " + std::to_string(i));
    }
    board.paused = paused;
    return fault;
}
