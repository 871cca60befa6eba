// A user-defined IC: a flattened netlist of inner devices and nets, the IC's
// look and pins, its place in the device chooser, an optional copy of the
// board it was made from, and the number of inner cycles per step. Stored as
// an .ic file of its own and inside board files (one body format).
#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBoardEngine;
class TScriptedTypes;
class TVDraft;

class TICDescription {
public:
    // One pin a net touches: kind 0 = the net feeds input `pin` of inner
    // device `device`, kind 1 = output `pin` of that device drives the net.
    struct TPinRef {
        int32_t kind = 0, pin = 0, device = 0;
        bool operator==(const TPinRef&) const = default;
    };
    // A pin place of the IC tool: direction 0 input / 1 output, board net
    // index, place index, side 0 left / 1 right / 2 top / 3 bottom.
    struct TConPlace {
        int32_t direction = 0, netIndex = 0, place = 0, side = 0;
        bool operator==(const TConPlace&) const = default;
    };
    struct TDiodeRef {
        int32_t from = 0, to = 0;
        bool operator==(const TDiodeRef&) const = default;
    };

    static constexpr const char* icFileHeader = "This is an ic for quorVex. Don't touch it!";
    // The version marker written at the end of the output_ypos list.
    static constexpr uint8_t currentVersion = 43;

    std::string Name, info, cap, id, author;

    std::vector<std::string> deviceID;
    std::vector<int32_t> deviceData;
    std::vector<std::vector<int32_t>> invertedInputs, invertedOutputs;
    std::vector<std::string> deviceCreationInfo, deviceStateInfo;

    std::vector<std::vector<TPinRef>> wireBelongs;
    std::vector<int32_t> wireState;
    std::vector<int32_t> inputWires, outputWires;
    std::vector<TDiodeRef> diodeBelongs;

    std::vector<std::string> input_cap, output_cap;
    std::vector<int32_t> input_xpos, input_ypos, output_xpos, output_ypos;

    int32_t width = 0, Height = 0;
    int32_t colR = 255, colG = 255, colB = 255;
    int32_t kat = -2, icon = -2;
    std::shared_ptr<TBoardEngine> circuitData;
    // The carried board as read (its body's bytes) while it is not built:
    // read through scripted types that defer carried boards
    // (TScriptedTypes::defersCarriedBoards), none of its scripts has been
    // loaded. Written back as it is; buildDeferredBoard makes circuitData of
    // it. deferredScripts: the scripts it carries (nested boards included).
    std::string deferredBoard;
    int deferredScripts = 0;
    // Scripted types loaded again while the carried board was not built: the
    // board is wired again for them once it is built (by whoever builds it).
    std::vector<std::string> rewireWhenBuilt;
    std::vector<TConPlace> conData;
    int32_t updateCycles = 0;
    // The .ic file this description was last read from or saved to; empty
    // for one that only a board carries.
    std::string filePath;

    // Read with its circuit deferred (readSummary, TICFileScan): the texts,
    // pins, look, place in the chooser and cycles are here; the netlist
    // (deviceID ... diodeBelongs but inputWires and outputWires), the carried
    // board, conData and the device texts stay in filePath until
    // readDeferredCircuit brings them.
    bool circuitDeferred = false;
    // While deferred: how many inner devices the file holds, and whether it
    // carries a board.
    int64_t deferredDevices = 0;
    bool deferredHasBoard = false;
    // The deferred circuit could not be read (logged once).
    bool deferredUnreadable = false;

    // A new description: empty texts and lists, white, no category or icon,
    // no board, and a fresh identifier "$ic" + milliseconds since 1970.
    static std::shared_ptr<TICDescription> Create();
    TICDescription();
    virtual ~TICDescription();

    // Writes the .ic file (header and packed body) through the atomic write.
    // 0 when the file cannot be written or the deferred circuit cannot be
    // read (the old file is left as it was).
    virtual int SaveToFile(const std::string& path);
    // Reads an .ic file; 1 on success. Read errors are logged and give 0. The
    // carried board is made with scripts (it reads its scripted types).
    virtual int readFromFile(const std::string& path, TScriptedTypes& scripts);
    // Writes the body at the stream's position; 0 for a null stream or a
    // deferred circuit that cannot be read.
    virtual int SaveToStream(TStream* stream);
    // Reads a body at the stream's position; 0 for a null stream or an
    // identifier that is not an IC identifier. A read past the end raises
    // TReadError, which the caller handles.
    virtual int ReadFromStream(TStream* stream, TScriptedTypes& scripts);
    // Whether there is a carried board, built or deferred.
    bool hasBoard() const { return circuitData || !deferredBoard.empty() || (circuitDeferred && deferredHasBoard); }
    // Inner devices, read or deferred.
    int64_t deviceCount() const { return circuitDeferred ? deferredDevices : int64_t(deviceID.size()); }
    // Reads the deferred circuit from filePath (its carried board is kept
    // unbuilt, as scripts that defer carried boards keep it). 1 when the
    // circuit is here (at once when it was never deferred); 0 with a log line
    // when the file cannot be read or no longer holds this IC as it was
    // read. A failed read is not tried again.
    int readDeferredCircuit();
    // Builds the deferred board with scripts (its carried scripts load under
    // the limits of one read). 1 when circuitData is there afterwards; 0 (the
    // reason logged and given to scripts' refusal where there is one) when
    // the board cannot be built; the deferred bytes then stay.
    int buildDeferredBoard(TScriptedTypes& scripts);
    // A fresh running inner circuit, or null (with one log line) when an inner
    // type is not registered or the description is inconsistent.
    virtual std::unique_ptr<TVDraft> generateVirtualDraft();

    // The body reader with the nesting depth of carried boards (IC in board in
    // IC ...); the public reader starts at depth 0. summary: the circuit is
    // parsed, checked and counted but not kept (circuitDeferred; the file is
    // filePath); the nets the pins and diodes name must exist.
    int readBody(TStream& stream, TScriptedTypes& scripts, int depth, bool summary = false);
    // Writes the body of what the description holds.
    void writeBody(TStream& stream) const;
    // Writes the body after reading a deferred circuit (readDeferredCircuit);
    // when that fails only what the description holds is written, and false
    // is returned (logged).
    bool writeWholeBody(TStream& stream);
    // Whether a description read from a file may become a type: at most
    // TDraftTool::maxDraftSide tiles on a side, pins within that distance of
    // the centre, and at most TLoadedDraft::kMaxInnerWork inner device steps
    // per step. Logs why not.
    bool withinLimits() const;

    // The name of this IC's file in the ics folder: the title, "_", the
    // identifier and ".ic", made a safe file name; the title is cut so that
    // the identifier and the extension always fit.
    std::string fileName() const;

    // "$ic" followed by an optional "-" and decimal digits.
    static bool IsICIdentifier(const std::string& id);
    // A new identifier from the wall clock; never the same twice in one run.
    static std::string NewIdentifier();
};

using TICDescriptionPtr = std::shared_ptr<TICDescription>;
