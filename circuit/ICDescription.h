// A user-defined IC: a flattened netlist of inner devices and nets, the IC's
// look and pins, its place in the device chooser, an optional copy of the
// board it was made from, and the number of inner cycles per step. Stored as
// an .ic file of its own and inside board files (one body format).
#pragma once

#include "platform/Sha256.h"
#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <optional>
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

    // The circuit of an IC: its inner devices and nets (a flattened netlist;
    // all per-device lists parallel, as are wireBelongs and wireState), the
    // board it was made from and the IC tool's pin places. The nets of the
    // IC's own pins (inputWires, outputWires) are part of the description.
    struct TCircuit {
        std::vector<std::string> deviceID;
        std::vector<int32_t> deviceData;
        std::vector<std::vector<int32_t>> invertedInputs, invertedOutputs;
        std::vector<std::string> deviceCreationInfo, deviceStateInfo;

        std::vector<std::vector<TPinRef>> wireBelongs;
        std::vector<int32_t> wireState;
        std::vector<TDiodeRef> diodeBelongs;

        std::shared_ptr<TBoardEngine> circuitData;
        // The carried board as read (its body's bytes) while it is not built:
        // read through scripted types that defer carried boards
        // (TScriptedTypes::defersCarriedBoards), none of its scripts has been
        // loaded. Written back as it is; buildDeferredBoard makes circuitData
        // of it. deferredScripts: the scripts it carries (nested boards
        // included).
        std::string deferredBoard;
        int deferredScripts = 0;
        std::vector<TConPlace> conData;

        bool hasBoard() const { return circuitData || !deferredBoard.empty(); }
    };

    // What an IC read with its file's summary (TICFileScan) knows of the
    // circuit it left in the file: the file's announced body size, and the
    // inner devices and carried board the summary counted.
    struct TCircuitInFile {
        int64_t bodyBytes = 0;
        int64_t devices = 0;
        bool hasBoard = false;

        // Memory one inner device costs beside its texts, read and placed
        // once: its entries in the description's lists and its part of the
        // running circuit (about 1,070 bytes measured on a chain of buffers,
        // bench_ICFileScan BM_MemoryPerInnerDevice; a fifth more for margin).
        static constexpr int64_t kBytesPerDevice = 1280;
        // The memory the circuit takes once read and placed once, from what
        // the file announced: its texts and lists count twice (the
        // description and the running circuit's devices each hold them),
        // and each inner device its fixed cost.
        int64_t memoryBytes() const { return 2 * bodyBytes + devices * kBytesPerDevice; }
    };

    // A body known to read as this description: its length, its digest and
    // the scripts carried by the boards it carries (nested ones included).
    struct TBodyPrint {
        int64_t bytes = 0;
        TSha256::TDigest digest{};
        int scripts = 0;
        bool operator==(const TBodyPrint&) const = default;
    };

    std::string Name, info, cap, id, author;

    std::vector<int32_t> inputWires, outputWires;
    std::vector<std::string> input_cap, output_cap;
    std::vector<int32_t> input_xpos, input_ypos, output_xpos, output_ypos;

    int32_t width = 0, Height = 0;
    int32_t colR = 255, colG = 255, colB = 255;
    int32_t kat = -2, icon = -2;
    // Scripted types loaded again while the carried board was not built: the
    // board is wired again for them once it is built (by whoever builds it).
    std::vector<std::string> rewireWhenBuilt;
    int32_t updateCycles = 0;
    // The .ic file this description was last read from or saved to; empty
    // for one that only a board carries.
    std::string filePath;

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
    // The circuit. One still in its file (circuitInFile) is read from it
    // first, whole and at once; null when it cannot be read or the file no
    // longer holds this IC as it was summarised (the reason logged once; a
    // failed read is not tried again). A description made in memory or read
    // whole always has its circuit.
    TCircuit* circuit();
    const TCircuit* circuit() const;
    // While the circuit stays in filePath: what the summary knows of it; else null.
    const TCircuitInFile* circuitInFile() const { return inFile_ ? &*inFile_ : nullptr; }
    // The circuit is left in filePath (a summary read).
    void leaveCircuitInFile(const TCircuitInFile& known);
    // Takes the circuit of `whole`, the same file read whole (for instance
    // in pieces, TICFileScan), when it shows this very IC; else the circuit
    // counts as unreadable. True when the circuit is here afterwards.
    bool takeCircuitOf(TICDescription& whole);
    // The circuit still in the file could not be read there (the reader
    // logged why): it is not tried again.
    void markCircuitUnreadable() { unreadable_ = inFile_.has_value(); }
    // Whether the circuit stays in a file it could not be read from.
    bool circuitUnreadable() const { return unreadable_; }
    // Whether there is a carried board, built or deferred.
    bool hasBoard() const { return inFile_ ? inFile_->hasBoard : circuit_.hasBoard(); }
    // Inner devices, read or still in the file.
    int64_t deviceCount() const { return inFile_ ? inFile_->devices : int64_t(circuit_.deviceID.size()); }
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
    // parsed, checked and counted but not kept (leaveCircuitInFile with
    // bodyBytes 0: the caller knows the size); the nets the pins and diodes
    // name must exist.
    int readBody(TStream& stream, TScriptedTypes& scripts, int depth, bool summary = false);
    // Writes the body of what the description holds.
    void writeBody(TStream& stream) const;
    // Writes the body after reading a circuit still in its file; when that
    // fails only what the description holds is written, and false is
    // returned (logged).
    bool writeWholeBody(TStream& stream);
    // writeWholeBody for a board body (its section of carried ICs). The
    // bytes a write outside any other IC's body makes are kept and written
    // again as they are, shared, until the description changes (changed());
    // they become a known body.
    // A body over keptBodyLimit is written anew each time and known by its
    // print alone (its bytes are not held beside its circuit).
    void writeCarriedBody(TStream& stream);
    static inline size_t keptBodyLimit = size_t(64) << 20;
    // Bodies known to read as this description, as it is now: the one kept
    // by writeCarriedBody and one a board read it from (noteBodyRead). None
    // while its carried board is held elsewhere as well (it may be edited
    // there, unknown to the description); no bytes are kept then either.
    std::vector<TBodyPrint> knownBodies() const;
    void noteBodyRead(const TBodyPrint& print);
    // Whoever changes a description that may have been written or read
    // already (its circuit wired again, its board built) calls this: the
    // kept bytes and the known bodies no longer show it and are forgotten.
    void changed();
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

private:
    // Reads the circuit from filePath when it is still there.
    bool bringCircuit() const;
    bool boardHeldElsewhere() const;

    mutable TCircuit circuit_;
    // Set while the circuit stays in filePath.
    mutable std::optional<TCircuitInFile> inFile_;
    // The circuit could not be read from the file (logged once).
    mutable bool unreadable_ = false;
    std::shared_ptr<const TBank> keptBody_;
    std::optional<TBodyPrint> keptPrint_, readPrint_;
};

using TICDescriptionPtr = std::shared_ptr<TICDescription>;
