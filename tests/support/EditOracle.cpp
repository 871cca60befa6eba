#include "tests/support/EditOracle.h"

#include "circuit/BoardEngine.h"
#include "circuit/BoardLinks.h"

std::string TakeApartAndUndo(TBoardEngine& board, int steps)
{
    const size_t devices = board.deviceList.size(), nets = board.wireComplexList.size();
    if (devices + nets > kMaxOracleThings) return "";
    auto stepAndCheck = [&](const std::string& after) -> std::string {
        for (int i = 0; i < steps; ++i) board.updateDevices();
        const auto broken = FirstBrokenLink(board);
        return broken ? "after " + after + ": " + *broken : "";
    };
    if (std::string e = stepAndCheck("reading"); !e.empty()) return e;
    int edits = 0;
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
