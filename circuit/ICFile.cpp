// The IC body and the .ic file container.
#include "circuit/BoardFile.h"
#include "circuit/Draft.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Packing.h"
#include "circuit/ScriptedTypes.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

// Bounded skip of a length read from a file.
void skipBytes(TStream& s, int64_t n)
{
    if (n < 0 || n > s.Remaining())
        throw TReadError("Error reading from stream: block length " + std::to_string(n) + " does not fit the data");
    s.Seek(s.Pos() + n);
}

void writeIntList(TStream& s, const std::vector<int32_t>& v, uint8_t end = 0)
{
    for (int32_t x : v) {
        s.WriteByte(1);
        s.WriteInt(x);
    }
    s.WriteByte(end);
}

void writeLineList(TStream& s, const std::vector<std::string>& v)
{
    for (const std::string& x : v) {
        s.WriteByte(1);
        s.WriteLine(x);
    }
    s.WriteByte(0);
}

void readIntList(TStream& s, std::vector<int32_t>& v)
{
    while (s.ReadByte() != 0) v.push_back(s.ReadInt());
}

void readLineList(TStream& s, std::vector<std::string>& v)
{
    while (s.ReadByte() != 0) v.push_back(ReadBodyLine(s));
}

void writeFlagLists(TStream& s, const std::vector<std::vector<int32_t>>& lists)
{
    for (const auto& list : lists) {
        s.WriteByte(1);
        for (int32_t f : list) {
            s.WriteByte(1);
            s.WriteByte(f != 0 ? 1 : 0);
        }
        s.WriteByte(0);
    }
    s.WriteByte(0);
}

void readFlagLists(TStream& s, std::vector<std::vector<int32_t>>& lists)
{
    while (s.ReadByte() != 0) {
        std::vector<int32_t> list;
        while (s.ReadByte() != 0) list.push_back(s.ReadByte());
        lists.push_back(std::move(list));
    }
}

} // namespace

// ---- body -----------------------------------------------------------------------

int TICDescription::SaveToStream(TStream* stream)
{
    if (!stream) return 0;
    return writeWholeBody(*stream) ? 1 : 0;
}

bool TICDescription::writeWholeBody(TStream& s)
{
    const bool whole = readDeferredCircuit() == 1;
    if (!whole) DebugLog("IC '" + id + "' is written without its circuit: it could not be read from '" + filePath + "'");
    writeBody(s);
    return whole;
}

void TICDescription::writeBody(TStream& s) const
{
    s.WriteLine(Name);
    s.WriteLine(info);
    s.WriteLine(cap);
    s.WriteLine(id);

    for (size_t i = 0; i < deviceID.size(); ++i) {
        s.WriteByte(2);
        s.WriteLine(deviceID[i]);
        s.WriteInt(i < deviceData.size() ? deviceData[i] : 0);
    }
    s.WriteByte(0);

    writeFlagLists(s, invertedInputs);
    writeFlagLists(s, invertedOutputs);

    for (size_t i = 0; i < wireBelongs.size(); ++i) {
        int32_t state = i < wireState.size() ? wireState[i] : 0;
        s.WriteByte(uint8_t(state + 1));
        for (const TPinRef& r : wireBelongs[i]) {
            s.WriteByte(1);
            s.WriteByte(uint8_t(r.kind));
            s.WriteInt(r.pin);
            s.WriteInt(r.device);
        }
        s.WriteByte(0);
    }
    s.WriteByte(0);

    writeIntList(s, inputWires);
    writeIntList(s, outputWires);
    writeLineList(s, input_cap);
    writeIntList(s, input_xpos);
    writeIntList(s, input_ypos);
    writeLineList(s, output_cap);
    writeIntList(s, output_xpos);
    writeIntList(s, output_ypos, currentVersion);

    s.WriteInt(int32_t(diodeBelongs.size()));
    for (const TDiodeRef& d : diodeBelongs) {
        s.WriteInt(d.from);
        s.WriteInt(d.to);
        s.WriteByte(0);
    }

    if (circuitData || !deferredBoard.empty()) {
        s.WriteByte(1);
        if (circuitData) WriteBoardBody(*circuitData, s);
        else s.WriteBytes(deferredBoard.data(), deferredBoard.size());
        s.WriteInt(int32_t(conData.size()));
        for (const TConPlace& c : conData) {
            s.WriteByte(uint8_t(c.direction));
            s.WriteInt(c.netIndex);
            s.WriteInt(c.place);
            s.WriteByte(uint8_t(c.side));
            s.WriteInt(0);
        }
    } else {
        s.WriteByte(0);
    }

    s.WriteByte(1);
    s.WriteInt(int32_t(deviceID.size()));
    for (size_t i = 0; i < deviceID.size(); ++i) {
        s.WriteLine(i < deviceCreationInfo.size() ? deviceCreationInfo[i] : std::string());
        s.WriteLine(i < deviceStateInfo.size() ? deviceStateInfo[i] : std::string());
    }

    s.WriteByte(1);
    s.WriteLine(author);

    s.WriteByte(1);
    s.WriteInt(kat);
    s.WriteInt(icon);

    s.WriteByte(1);
    s.WriteInt(4);
    s.WriteInt(updateCycles);

    for (int i = 0; i < 4; ++i) s.WriteByte(0);

    s.WriteInt(width);
    s.WriteInt(Height);
    s.WriteByte(uint8_t(colR));
    s.WriteByte(uint8_t(colG));
    s.WriteByte(uint8_t(colB));
}

int TICDescription::ReadFromStream(TStream* stream, TScriptedTypes& scripts)
{
    if (!stream) return 0;
    return readBody(*stream, scripts, 0);
}

int TICDescription::readBody(TStream& s, TScriptedTypes& scripts, int depth, bool summary)
{
    Name = ReadBodyLine(s);
    info = ReadBodyLine(s);
    cap = ReadBodyLine(s);
    id = ReadBodyLine(s);

    const size_t firstDevice = deviceID.size();
    int64_t devices = 0, nets = 0;
    for (uint8_t b; (b = s.ReadByte()) != 0; ++devices) {
        std::string type = ReadBodyLine(s);
        const int32_t data = b == 1 ? 0 : s.ReadInt();
        if (summary) continue;
        deviceID.push_back(std::move(type));
        deviceData.push_back(data);
        deviceCreationInfo.emplace_back();
        deviceStateInfo.emplace_back();
    }

    if (summary) {
        for (int lists = 0; lists < 2; ++lists)
            while (s.ReadByte() != 0)
                while (s.ReadByte() != 0) s.ReadByte();
    } else {
        readFlagLists(s, invertedInputs);
        readFlagLists(s, invertedOutputs);
    }

    for (uint8_t b; (b = s.ReadByte()) != 0; ++nets) {
        std::vector<TPinRef> refs;
        while (s.ReadByte() != 0) {
            TPinRef r;
            r.kind = s.ReadByte();
            r.pin = s.ReadInt();
            r.device = s.ReadInt();
            if (!summary) refs.push_back(r);
        }
        if (summary) continue;
        wireState.push_back(int32_t(b) - 1);
        wireBelongs.push_back(std::move(refs));
    }

    readIntList(s, inputWires);
    readIntList(s, outputWires);
    readLineList(s, input_cap);
    readIntList(s, input_xpos);
    readIntList(s, input_ypos);
    readLineList(s, output_cap);
    readIntList(s, output_xpos);
    uint8_t version;
    while ((version = s.ReadByte()) == 1) output_ypos.push_back(s.ReadInt());

    // The nets the circuit cannot be built without (buildVirtualDraft): a
    // summary refuses the IC now rather than when it is first placed.
    auto netsExist = [&](const std::vector<int32_t>& list, const char* what) {
        for (int32_t n : list)
            if (n < 0 || n >= nets) {
                DebugLog("IC '" + id + "' refused: " + what + " names net " + std::to_string(n) + " of " +
                         std::to_string(nets));
                return false;
            }
        return true;
    };
    bool sound = !summary || (netsExist(inputWires, "an input") && netsExist(outputWires, "an output"));

    int32_t cycles = 1;
    if (version >= 42) {
        int32_t count = s.ReadInt();
        for (int32_t i = 0; i < count; ++i) {
            TDiodeRef d;
            d.from = s.ReadInt();
            d.to = s.ReadInt();
            s.ReadByte();
            if (!summary) diodeBelongs.push_back(d);
            else if (sound) sound = netsExist({d.from, d.to}, "a diode");
        }
    }
    bool board = false;
    if (version >= 43) {
        // Embedded board and the IC tool's pin places.
        if (s.ReadByte() == 1) {
            board = true;
            if (summary) {
                SkipCarriedBoard(s, NoScriptedTypes(), depth + 1);
            } else if (scripts.defersCarriedBoards()) {
                const int64_t start = s.Pos();
                deferredScripts = SkipCarriedBoard(s, scripts, depth + 1);
                const int64_t end = s.Pos();
                s.Seek(start);
                const TBank bytes = s.ReadBank(size_t(end - start));
                deferredBoard.assign(bytes.begin(), bytes.end());
            } else {
                circuitData = ReadCarriedBoard(s, scripts, depth + 1);
            }
            int32_t m = s.ReadInt();
            for (int32_t i = 0; i < m; ++i) {
                TConPlace c;
                c.direction = s.ReadByte();
                c.netIndex = s.ReadInt();
                c.place = s.ReadInt();
                c.side = s.ReadByte();
                skipBytes(s, s.ReadInt());
                if (!summary) conData.push_back(c);
            }
        }
        // Creation and state texts by device index; surplus pairs are read
        // and dropped so that the stream stays in step.
        if (s.ReadByte() != 0) {
            int32_t k = s.ReadInt();
            for (int32_t i = 0; i < k; ++i) {
                // Lines do not raise at the end of data; a corrupt k must not spin.
                if (s.Eof()) throw TReadError("Error reading IC: unexpected end of data in the device texts");
                std::string ci = ReadBodyLine(s);
                std::string si = ReadBodyLine(s);
                size_t d = firstDevice + size_t(i);
                if (!summary && d < deviceCreationInfo.size()) {
                    deviceCreationInfo[d] = std::move(ci);
                    deviceStateInfo[d] = std::move(si);
                }
            }
        }
        if (s.ReadByte() != 0) author = ReadBodyLine(s);
        if (s.ReadByte() != 0) {
            kat = s.ReadInt();
            icon = s.ReadInt();
        }
        if (s.ReadByte() != 0) {
            int32_t len = s.ReadInt();
            if (len < 4) throw TReadError("Error reading IC: cycles block of length " + std::to_string(len));
            cycles = s.ReadInt();
            skipBytes(s, int64_t(len) - 4);
        }
        for (int i = 0; i < 4; ++i)
            if (s.ReadByte() != 0) skipBytes(s, s.ReadInt());
    }
    updateCycles = cycles;

    width = s.ReadInt();
    Height = s.ReadInt();
    colR = s.ReadByte();
    colG = s.ReadByte();
    colB = s.ReadByte();

    if (!IsICIdentifier(id)) {
        DebugLog("IC '" + Name + "' has no valid IC identifier ('" + id + "')");
        return 0;
    }
    if (summary) {
        circuitDeferred = true;
        deferredDevices = devices;
        deferredHasBoard = board;
    }
    return sound && withinLimits() ? 1 : 0;
}

bool TICDescription::withinLimits() const
{
    const int side = TDraftTool::maxDraftSide;
    if (width < 0 || Height < 0 || width > side || Height > side) {
        DebugLog("IC '" + id + "' refused: its size " + std::to_string(width) + " x " + std::to_string(Height) +
                 " exceeds " + std::to_string(side) + " x " + std::to_string(side) + " tiles");
        return false;
    }
    for (const auto* list : {&input_xpos, &input_ypos, &output_xpos, &output_ypos})
        for (int32_t v : *list)
            if (v < -side || v > side) {
                DebugLog("IC '" + id + "' refused: a pin lies " + std::to_string(v) + " tiles from its centre");
                return false;
            }
    if (TLoadedDraft::innerWork(*this) > TLoadedDraft::kMaxInnerWork) {
        DebugLog("IC '" + id + "' refused: " + std::to_string(deviceCount()) + " inner devices times " +
                 std::to_string(updateCycles) + " inner cycles exceed " +
                 std::to_string(TLoadedDraft::kMaxInnerWork) + " inner steps per step");
        return false;
    }
    return true;
}

// ---- file -----------------------------------------------------------------------

int TICDescription::SaveToFile(const std::string& path)
{
    TBankStream body;
    if (!writeWholeBody(body)) {
        DebugLog("Can't save IC to '" + path + "'");
        return 0;
    }
    auto packed = PackBank(body.Bank());
    if (!packed) return 0;
    const std::string header = icFileHeader;
    bool ok = AtomicWriteFile(path, [&](TStream& s) {
        s.WriteInt(int32_t(header.size()));
        s.WriteString(header);
        s.WriteBytes(packed->data(), packed->size());
        return !s.WriteFailed();
    });
    if (!ok) {
        DebugLog("Can't save IC to '" + path + "'");
        return 0;
    }
    filePath = path;
    return 1;
}

namespace {

// Reads an IC's body keeping its carried board unbuilt, without scripts.
TScriptedTypes& deferringTypes()
{
    class TDeferring final : public TScriptedTypes {
    public:
        TBuilt create(const std::string&) override { return {}; }
        std::optional<std::string> sourceOf(TDraft&) override { return std::nullopt; }
        void beginRead() override {}
        bool defersCarriedBoards() const override { return true; }
    };
    static TDeferring deferring;
    return deferring;
}

// Whether two descriptions show the same IC: everything a summary holds.
bool sameOutside(const TICDescription& a, const TICDescription& b)
{
    return a.Name == b.Name && a.info == b.info && a.cap == b.cap && a.id == b.id && a.author == b.author &&
           a.inputWires == b.inputWires && a.outputWires == b.outputWires && a.input_cap == b.input_cap &&
           a.output_cap == b.output_cap && a.input_xpos == b.input_xpos && a.input_ypos == b.input_ypos &&
           a.output_xpos == b.output_xpos && a.output_ypos == b.output_ypos && a.width == b.width &&
           a.Height == b.Height && a.colR == b.colR && a.colG == b.colG && a.colB == b.colB && a.kat == b.kat &&
           a.icon == b.icon && a.updateCycles == b.updateCycles && a.deviceCount() == b.deviceCount() &&
           a.hasBoard() == b.hasBoard();
}

} // namespace

int TICDescription::readDeferredCircuit()
{
    if (!circuitDeferred) return 1;
    if (deferredUnreadable) return 0;
    auto refuse = [&](const std::string& why) {
        DebugLog("IC '" + id + "' cannot be used: " + why);
        deferredUnreadable = true;
        return 0;
    };
    if (filePath.empty()) return refuse("it has no file to read its circuit from");
    TICDescription whole;
    if (!whole.readFromFile(filePath, deferringTypes()))
        return refuse("its circuit cannot be read from '" + filePath + "'");
    if (!sameOutside(*this, whole)) return refuse("'" + filePath + "' has changed since it was read");
    deviceID = std::move(whole.deviceID);
    deviceData = std::move(whole.deviceData);
    invertedInputs = std::move(whole.invertedInputs);
    invertedOutputs = std::move(whole.invertedOutputs);
    deviceCreationInfo = std::move(whole.deviceCreationInfo);
    deviceStateInfo = std::move(whole.deviceStateInfo);
    wireBelongs = std::move(whole.wireBelongs);
    wireState = std::move(whole.wireState);
    diodeBelongs = std::move(whole.diodeBelongs);
    circuitData = std::move(whole.circuitData);
    deferredBoard = std::move(whole.deferredBoard);
    deferredScripts = whole.deferredScripts;
    conData = std::move(whole.conData);
    circuitDeferred = false;
    deferredDevices = 0;
    deferredHasBoard = false;
    return 1;
}

int TICDescription::buildDeferredBoard(TScriptedTypes& scripts)
{
    if (!readDeferredCircuit()) return 0;
    if (circuitData) return 1;
    if (deferredBoard.empty()) return 0;
    scripts.forgetRefusal();
    try {
        TBankStream s(TBank(deferredBoard.begin(), deferredBoard.end()));
        circuitData = ReadCarriedBoard(s, scripts, 1);
    } catch (const std::exception& e) {
        DebugLog("The board carried by IC '" + id + "' cannot be read: " + e.what());
        return 0;
    }
    if (!circuitData) return 0;
    deferredBoard.clear();
    deferredBoard.shrink_to_fit();
    deferredScripts = 0;
    return 1;
}

int TICDescription::readFromFile(const std::string& path, TScriptedTypes& scripts)
{
    scripts.forgetRefusal();
    try {
        auto file = TFileStream::Open(path, TFileStream::ReadOnly);
        if (!file) return 0;
        const int64_t size = file->Size();
        if (size < 0 || uint64_t(size) > kMaxPackedBodySize) {
            DebugLog("IC '" + path + "' is too large");
            return 0;
        }
        // The whole file is parsed from memory.
        TBankStream fs(file->ReadBank(size_t(size)));
        file.reset();
        if (fs.Eof()) DebugLog("Unexpected end@" + path);
        const std::string header = icFileHeader;
        int32_t n = fs.ReadInt();
        bool match = false;
        if (n == int32_t(header.size())) {
            std::string text = fs.ReadString(size_t(n));
            match = text == header;
            if (!match) DebugLog("Unknown header '" + text + "'");
        }
        if (match) {
            auto body = UnpackBank(fs.Bank().data() + fs.Pos(), size_t(fs.Remaining()));
            if (!body) {
                DebugLog("Can't unpack IC '" + path + "'");
                return 0;
            }
            TBankStream bs(std::move(*body));
            if (!readBody(bs, scripts, 0)) return 0;
            filePath = path;
            return 1;
        }
        DebugLog("IC '" + path + "' isn't compressed yet! I'll do this now...");
        fs.Seek(0);
        if (!readBody(fs, scripts, 0)) return 0;
        // Only a file that is exactly one old body is rewritten; anything
        // else is left alone.
        if (!fs.Eof()) {
            DebugLog("IC '" + path + "' has unknown data after its body; it is left as it is");
            return 0;
        }
        if (!SaveToFile(path)) DebugLog("IC '" + path + "' could not be rewritten");
        filePath = path;
        return 1;
    } catch (const std::exception& e) {
        DebugLog(e.what());
        return 0;
    }
}
