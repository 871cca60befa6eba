// The IC body and the .ic file container.
#include "circuit/BoardFile.h"
#include "circuit/Draft.h"
#include "circuit/ICDescription.h"
#include "circuit/ICFileScan.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Packing.h"
#include "circuit/ScriptedTypes.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace {

// Bounded skip of a length read from a file.
void skipBytes(TStream& s, int64_t n)
{
    // A negative or oversized length throws TReadError before the seek, so a corrupt length cannot
    // move past the data.
    if (n < 0 || n > s.Remaining())
        throw TReadError("Error reading from stream: block length " + std::to_string(n) + " does not fit the data");
    s.Seek(s.Pos() + n);
}

// Each element is preceded by a 1 byte, and the list ends with end; output_ypos ends with the
// version byte instead of 0, which tells readBody both where the list stops and which format
// follows.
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

// Reads until a 0 byte; any non-zero marker counts as one more element.
void readIntList(TStream& s, std::vector<int32_t>& v)
{
    while (s.ReadByte() != 0) v.push_back(s.ReadInt());
}

void readLineList(TStream& s, std::vector<std::string>& v)
{
    while (s.ReadByte() != 0) v.push_back(ReadBodyLine(s));
}

// Each inner list is a 1 marker, then a 1 and a 0/1 byte per flag, then 0, and a final 0 closes
// the outer list: {{0, 5}} writes 1 1 0 1 1 0 0, any non-zero flag stored as 1.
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

// Reads through another stream and keeps every byte it passes over, so that
// what was read can be kept as it is without seeking back to it. Seeks go
// back within the kept bytes (they are read from the copy) or forward (the
// bytes between are read and kept).
class TRecordingStream final : public TStream {
public:
    explicit TRecordingStream(TStream& s) : s_(s), start_(s.Pos()) {}

    // Bytes below the kept length come from the copy (after a seek back), and the rest come from
    // the underlying stream and are appended, so bytes_ always holds everything from start_ up to
    // the furthest point read.
    size_t ReadRaw(void* buf, size_t n) override
    {
        auto* out = static_cast<uint8_t*>(buf);
        size_t got = 0;
        const int64_t kept = int64_t(bytes_.size());
        if (pos_ < kept) {
            got = std::min(n, size_t(kept - pos_));
            std::memcpy(out, bytes_.data() + pos_, got);
            pos_ += int64_t(got);
        }
        if (got < n) {
            const size_t more = s_.ReadRaw(out + got, n - got);
            bytes_.append(reinterpret_cast<const char*>(out + got), more);
            pos_ += int64_t(more);
            got += more;
        }
        return got;
    }
    // Writing is refused; only writeFailed_ records it.
    size_t WriteRaw(const void*, size_t) override
    {
        writeFailed_ = true;
        return 0;
    }
    int64_t Pos() const override { return start_ + pos_; }
    int64_t Size() const override { return s_.Size(); }
    bool Seek(int64_t pos) override
    {
        // Nothing before start_ is kept, so no seek can go there.
        if (pos < start_ || pos > Size()) return false;
        // A seek beyond the kept bytes reads the gap through ReadRaw in pieces of at most 4096
        // bytes, which keeps those bytes too: seeking 10000 past start_ with nothing kept reads
        // 4096, 4096 and 1808.
        while (pos - start_ > int64_t(bytes_.size())) {
            char buf[4096];
            pos_ = int64_t(bytes_.size());
            const size_t want = size_t(std::min<int64_t>(sizeof buf, pos - start_ - pos_));
            // An underlying stream that ends early makes the seek fail.
            if (ReadRaw(buf, want) == 0) return false;
        }
        pos_ = pos - start_;
        return true;
    }
    // The bytes read up to the current position; the stream read through
    // goes back to it.
    std::string take()
    {
        // After a seek back, the underlying stream may be ahead of pos_, so it is put back at
        // start_ + pos_ and only the bytes up to pos_ are returned: with 500 bytes read and a seek
        // back to 480, 480 bytes are kept.
        if (!s_.Seek(start_ + pos_)) throw TReadError("Error reading from stream: cannot go back to the end of a board");
        bytes_.resize(size_t(pos_));
        return std::move(bytes_);
    }

private:
    TStream& s_;
    const int64_t start_;
    int64_t pos_ = 0;   // from start_
    std::string bytes_;
};

} // namespace

// ---- body -----------------------------------------------------------------------

int TICDescription::SaveToStream(TStream* stream)
{
    // 1 only when the whole circuit was written.
    if (!stream) return 0;
    return writeWholeBody(*stream) ? 1 : 0;
}

bool TICDescription::writeWholeBody(TStream& s)
{
    // circuit() first reads a circuit left in the file. When that fails, the description's empty
    // lists are written in its place, and the result reports it.
    const bool whole = circuit() != nullptr;
    if (!whole) DebugLog("IC '" + id + "' is written without its circuit: it could not be read from '" + filePath + "'");
    // The scope is open for the whole write; writeCarriedBody reads its depth and its script
    // count.
    const TBodyWriteScope scope;
    writeBody(s);
    return whole;
}

void TICDescription::writeCarriedBody(TStream& s)
{
    // A board held elsewhere may have been edited there, so kept bytes may no longer show it.
    const bool boardShared = boardHeldElsewhere();
    // Kept bytes are written out unchanged, and nothing is built again.
    if (keptBody_ && !boardShared) {
        s.WriteBytes(keptBody_->data(), keptBody_->size());
        return;
    }
    // A shared board drops what was kept and known, as any change does.
    if (boardShared) changed();
    // A large body known by its print alone is written again, as it was.
    if (keptPrint_ && !boardShared) {
        if (!writeWholeBody(s)) changed();
        return;
    }
    // Inside another IC's body the bytes are kept with that body.
    if (boardShared || TBodyWriteScope::depth() > 1) {
        writeWholeBody(s);
        return;
    }
    // Written into a bank of its own first, so the same bytes can be copied out and kept.
    TBankStream body;
    // The scripts counted during this write, the difference from the running total, go into the
    // print.
    const int64_t scriptsBefore = TBodyWriteScope::scripts();
    const bool whole = writeWholeBody(body);
    s.WriteBytes(body.Bank().data(), body.Bank().size());
    // A body written without its circuit is no body of this description;
    // nor is one whose board (brought with the circuit) is held elsewhere.
    if (!whole || boardHeldElsewhere()) return;
    auto kept = std::make_shared<const TBank>(std::move(body.Bank()));
    keptPrint_ = TBodyPrint{int64_t(kept->size()), TSha256::Of(kept->data(), kept->size()),
                            int(TBodyWriteScope::scripts() - scriptsBefore)};
    // The bytes of a large body are not kept beside its circuit for the
    // run's life: it stays known to a read by its print.
    if (kept->size() <= keptBodyLimit) keptBody_ = std::move(kept);
}

void TICDescription::noteBodyRead(const TBodyPrint& print) { readPrint_ = print; }

bool TICDescription::boardHeldElsewhere() const
{
    // A use_count above 1 means another shared_ptr holds the same board besides circuit_.
    return circuit_.circuitData && circuit_.circuitData.use_count() > 1;
}

std::vector<TICDescription::TBodyPrint> TICDescription::knownBodies() const
{
    std::vector<TBodyPrint> known;
    if (boardHeldElsewhere()) return known;
    if (keptPrint_) known.push_back(*keptPrint_);
    // The read print is added only when it differs from the kept one, so the same body is not
    // listed twice.
    if (readPrint_ && readPrint_ != keptPrint_) known.push_back(*readPrint_);
    return known;
}

void TICDescription::changed()
{
    // The kept bytes and both prints describe the description as it was, so all three go together.
    keptBody_.reset();
    keptPrint_.reset();
    readPrint_.reset();
}

void TICDescription::writeBody(TStream& s) const
{
    // What is here: a circuit still in the file is written empty.
    const TCircuit& c = circuit_;
    s.WriteLine(Name);
    s.WriteLine(info);
    s.WriteLine(cap);
    s.WriteLine(id);

    // Marker 2 means an int of data follows; readBody also accepts marker 1, which has no data and
    // reads as 0.
    for (size_t i = 0; i < c.deviceID.size(); ++i) {
        s.WriteByte(2);
        s.WriteLine(c.deviceID[i]);
        // Parallel lists shorter than deviceID are filled with 0 or empty texts, here and below,
        // so the body always has one entry per device.
        s.WriteInt(i < c.deviceData.size() ? c.deviceData[i] : 0);
    }
    s.WriteByte(0);

    writeFlagLists(s, c.invertedInputs);
    writeFlagLists(s, c.invertedOutputs);

    for (size_t i = 0; i < c.wireBelongs.size(); ++i) {
        int32_t state = i < c.wireState.size() ? c.wireState[i] : 0;
        // The net's marker byte is its state plus one, so state 0 writes 1 and does not end the
        // list; readBody subtracts the one again.
        s.WriteByte(uint8_t(state + 1));
        for (const TPinRef& r : c.wireBelongs[i]) {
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
    // output_ypos ends with currentVersion (43) instead of 0; readBody takes that byte as the
    // version.
    writeIntList(s, output_ypos, currentVersion);

    // Diodes are counted in advance rather than marked, and each one ends with a 0 byte.
    s.WriteInt(int32_t(c.diodeBelongs.size()));
    for (const TDiodeRef& d : c.diodeBelongs) {
        s.WriteInt(d.from);
        s.WriteInt(d.to);
        s.WriteByte(0);
    }

    // A board, built or deferred, is marked 1 and followed by the pin places; without one, only a
    // 0 is written, and no places.
    if (c.circuitData || !c.deferredBoard.empty()) {
        s.WriteByte(1);
        if (c.circuitData) {
            WriteBoardBody(*c.circuitData, s);
        } else {
            // Deferred bytes are written unchanged, and the scripts they carry are added to the
            // scope's count.
            s.WriteBytes(c.deferredBoard.data(), c.deferredBoard.size());
            TBodyWriteScope::countScripts(c.deferredScripts);
        }
        s.WriteInt(int32_t(c.conData.size()));
        for (const TConPlace& p : c.conData) {
            s.WriteByte(uint8_t(p.direction));
            s.WriteInt(p.netIndex);
            s.WriteInt(p.place);
            s.WriteByte(uint8_t(p.side));
            // An empty extra block per place, which readBody skips by its length.
            s.WriteInt(0);
        }
    } else {
        s.WriteByte(0);
    }

    // Each section from here on starts with a 1 byte; readBody passes over a section whose byte is
    // 0.
    s.WriteByte(1);
    s.WriteInt(int32_t(c.deviceID.size()));
    for (size_t i = 0; i < c.deviceID.size(); ++i) {
        s.WriteLine(i < c.deviceCreationInfo.size() ? c.deviceCreationInfo[i] : std::string());
        s.WriteLine(i < c.deviceStateInfo.size() ? c.deviceStateInfo[i] : std::string());
    }

    s.WriteByte(1);
    s.WriteLine(author);

    s.WriteByte(1);
    s.WriteInt(kat);
    s.WriteInt(icon);

    s.WriteByte(1);
    // The cycles block starts with its length, 4 here; readBody skips any bytes beyond the first
    // four.
    s.WriteInt(4);
    s.WriteInt(updateCycles);

    // Four empty optional blocks; readBody skips by its length any block whose marker is non-zero.
    for (int i = 0; i < 4; ++i) s.WriteByte(0);

    s.WriteInt(width);
    s.WriteInt(Height);
    // Colours are written as bytes, so only values 0 to 255 come back unchanged.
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
    // Kept bodies and prints are forgotten first. The circuit's lists are appended to, not
    // cleared.
    changed();
    Name = ReadBodyLine(s);
    info = ReadBodyLine(s);
    cap = ReadBodyLine(s);
    id = ReadBodyLine(s);
    TCircuit& c = circuit_;

    // Devices read now start at firstDevice, and the device texts further down are indexed from
    // there.
    const size_t firstDevice = c.deviceID.size();
    int64_t devices = 0, nets = 0;
    // Marker 1 is a device without data (data 0); any other non-zero marker has an int after it.
    for (uint8_t b; (b = s.ReadByte()) != 0; ++devices) {
        std::string type = ReadBodyLine(s);
        const int32_t data = b == 1 ? 0 : s.ReadInt();
        // A summary parses each device to stay in step with the stream but keeps only the count.
        if (summary) continue;
        c.deviceID.push_back(std::move(type));
        c.deviceData.push_back(data);
        c.deviceCreationInfo.emplace_back();
        c.deviceStateInfo.emplace_back();
    }

    // Two flag lists, skipped byte by byte in the shape readFlagLists reads.
    if (summary) {
        for (int lists = 0; lists < 2; ++lists)
            while (s.ReadByte() != 0)
                while (s.ReadByte() != 0) s.ReadByte();
    } else {
        readFlagLists(s, c.invertedInputs);
        readFlagLists(s, c.invertedOutputs);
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
        // Subtracting one gives back the net state that was written as state + 1.
        c.wireState.push_back(int32_t(b) - 1);
        c.wireBelongs.push_back(std::move(refs));
    }

    readIntList(s, inputWires);
    readIntList(s, outputWires);
    readLineList(s, input_cap);
    readIntList(s, input_xpos);
    readIntList(s, input_ypos);
    readLineList(s, output_cap);
    readIntList(s, output_xpos);
    // output_ypos goes on while its marker is 1; the first other byte ends it and is the version,
    // so a byte below 42 skips both versioned blocks below.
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

    // A body before version 43 has no cycles block and runs one inner cycle per step.
    int32_t cycles = 1;
    if (version >= 42) {
        int32_t count = s.ReadInt();
        for (int32_t i = 0; i < count; ++i) {
            TDiodeRef d;
            d.from = s.ReadInt();
            d.to = s.ReadInt();
            s.ReadByte();
            // In a summary, each diode's nets are checked until the first failure; later diodes
            // are only read, so one refusal is logged.
            if (!summary) c.diodeBelongs.push_back(d);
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
                // Kept as the bytes the skip passes over (the stream need not
                // seek back to them).
                TRecordingStream recording(s);
                // SkipCarriedBoard gives the number of scripts the board carries, kept so that
                // later writes count them.
                c.deferredScripts = SkipCarriedBoard(recording, scripts, depth + 1);
                // take() also puts s back at the end of the board, in case the skip sought back
                // within it.
                c.deferredBoard = recording.take();
            } else {
                c.circuitData = ReadCarriedBoard(s, scripts, depth + 1);
            }
            int32_t m = s.ReadInt();
            for (int32_t i = 0; i < m; ++i) {
                TConPlace p;
                p.direction = s.ReadByte();
                p.netIndex = s.ReadInt();
                p.place = s.ReadInt();
                p.side = s.ReadByte();
                // The extra block of each place is skipped by its length.
                skipBytes(s, s.ReadInt());
                if (!summary) c.conData.push_back(p);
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
                // Pair i belongs to device firstDevice + i; pairs beyond the devices read are
                // dropped, so k = 5 for 3 devices drops the last two.
                size_t d = firstDevice + size_t(i);
                if (!summary && d < c.deviceCreationInfo.size()) {
                    c.deviceCreationInfo[d] = std::move(ci);
                    c.deviceStateInfo[d] = std::move(si);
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
            // Fewer than 4 bytes cannot hold the count; more are skipped, so len 8 reads cycles
            // and skips 4.
            if (len < 4) throw TReadError("Error reading IC: cycles block of length " + std::to_string(len));
            cycles = s.ReadInt();
            skipBytes(s, int64_t(len) - 4);
        }
        // Four optional blocks: each non-zero marker is followed by a length and that many bytes,
        // which are skipped.
        for (int i = 0; i < 4; ++i)
            if (s.ReadByte() != 0) skipBytes(s, s.ReadInt());
    }
    updateCycles = cycles;

    // Size and colour come after all the versioned sections, in every version.
    width = s.ReadInt();
    Height = s.ReadInt();
    colR = s.ReadByte();
    colG = s.ReadByte();
    colB = s.ReadByte();

    // Checked after the whole body is read, so the stream stands past the body even when the IC is
    // refused.
    if (!IsICIdentifier(id)) {
        DebugLog("IC '" + Name + "' has no valid IC identifier ('" + id + "')");
        return 0;
    }
    // The summary records s.Size() as bodyBytes, with the devices counted and whether a board was
    // there.
    if (summary) leaveCircuitInFile({s.Size(), devices, board});
    // A refusal by the net check or by the limits leaves the fields read in place; only the result
    // is 0.
    return sound && withinLimits() ? 1 : 0;
}

bool TICDescription::withinLimits() const
{
    const int side = TDraftTool::maxDraftSide;
    // The size must lie within 0 to side on both axes, and every pin coordinate within -side to
    // side.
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
    // innerWork is measured against the per-step budget; the log line gives deviceCount times
    // updateCycles.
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
    // The body is built in memory and packed before the file is touched, so a failure leaves the
    // old file as it was.
    TBankStream body;
    if (!writeWholeBody(body)) {
        DebugLog("Can't save IC to '" + path + "'");
        return 0;
    }
    auto packed = PackBank(body.Bank());
    if (!packed) return 0;
    const std::string header = icFileHeader;
    bool ok = AtomicWriteFile(path, [&](TStream& s) {
        // Layout: the header's length as an int, then the header text, then the packed body.
        s.WriteInt(int32_t(header.size()));
        s.WriteString(header);
        s.WriteBytes(packed->data(), packed->size());
        return !s.WriteFailed();
    });
    if (!ok) {
        DebugLog("Can't save IC to '" + path + "'");
        return 0;
    }
    // filePath changes only after a successful write.
    filePath = path;
    return 1;
}

namespace {

// Whether two descriptions show the same IC: everything a summary holds.
bool sameOutside(const TICDescription& a, const TICDescription& b)
{
    // Compares what both a summary and a full read fill in; deviceCount and hasBoard take the
    // summary's counts on one side and the read lists on the other.
    return a.Name == b.Name && a.info == b.info && a.cap == b.cap && a.id == b.id && a.author == b.author &&
           a.inputWires == b.inputWires && a.outputWires == b.outputWires && a.input_cap == b.input_cap &&
           a.output_cap == b.output_cap && a.input_xpos == b.input_xpos && a.input_ypos == b.input_ypos &&
           a.output_xpos == b.output_xpos && a.output_ypos == b.output_ypos && a.width == b.width &&
           a.Height == b.Height && a.colR == b.colR && a.colG == b.colG && a.colB == b.colB && a.kat == b.kat &&
           a.icon == b.icon && a.updateCycles == b.updateCycles && a.deviceCount() == b.deviceCount() &&
           a.hasBoard() == b.hasBoard();
}

} // namespace

// ---- the circuit ----------------------------------------------------------------

TICDescription::TCircuit* TICDescription::circuit() { return bringCircuit() ? &circuit_ : nullptr; }

const TICDescription::TCircuit* TICDescription::circuit() const { return bringCircuit() ? &circuit_ : nullptr; }

void TICDescription::leaveCircuitInFile(const TCircuitInFile& known)
{
    changed();
    // The circuit is emptied; until it comes back, deviceCount and hasBoard answer from known.
    circuit_ = TCircuit();
    inFile_ = known;
    // A new summary gets a fresh chance to be read.
    unreadable_ = false;
}

bool TICDescription::takeCircuitOf(TICDescription& whole)
{
    // Nothing to take while the circuit is already here.
    if (!inFile_) return true;
    if (unreadable_) return false;
    const TCircuit* read = whole.circuit();
    // A file that changed between the summary and the full read, for instance by an extra pin or
    // device, makes sameOutside false and the IC unusable.
    if (!read || !sameOutside(*this, whole)) {
        DebugLog("IC '" + id + "' cannot be used: '" + filePath + "' has changed since it was read");
        unreadable_ = true;
        return false;
    }
    // Moved rather than copied; whole is left with an emptied circuit.
    circuit_ = std::move(*whole.circuit());
    inFile_.reset();
    return true;
}

// Const so that circuit() const can bring the circuit; the fields it sets are mutable, and
// takeCircuitOf is reached through const_cast.
bool TICDescription::bringCircuit() const
{
    if (!inFile_) return true;
    if (unreadable_) return false;
    auto refuse = [&](const std::string& why) {
        DebugLog("IC '" + id + "' cannot be used: " + why);
        unreadable_ = true;
        return false;
    };
    if (filePath.empty()) return refuse("it has no file to read its circuit from");
    TICDescription whole;
    // The file is read whole into a separate description, and takeCircuitOf then checks it against
    // this one.
    if (!whole.readFromFile(filePath, DeferringNoScriptedTypes()))
        return refuse("its circuit cannot be read from '" + filePath + "'");
    return const_cast<TICDescription*>(this)->takeCircuitOf(whole);
}

int TICDescription::buildDeferredBoard(TScriptedTypes& scripts)
{
    TCircuit* c = circuit();
    if (!c) return 0;
    // A board already built counts as success, and no board at all as failure.
    if (c->circuitData) return 1;
    if (c->deferredBoard.empty()) return 0;
    // A refusal left in scripts by an earlier read is cleared first, so any refusal found now
    // belongs to this build.
    scripts.forgetRefusal();
    try {
        // The deferred bytes are copied into a bank and read at depth 1, as a board carried by an
        // IC outside any other.
        TBankStream s(TBank(c->deferredBoard.begin(), c->deferredBoard.end()));
        c->circuitData = ReadCarriedBoard(s, scripts, 1);
    } catch (const std::exception& e) {
        DebugLog("The board carried by IC '" + id + "' cannot be read: " + e.what());
        return 0;
    }
    if (!c->circuitData) return 0;
    // A built board puts the kept bodies and prints out of date; the deferred bytes are then
    // freed, their capacity included.
    changed();
    c->deferredBoard.clear();
    c->deferredBoard.shrink_to_fit();
    c->deferredScripts = 0;
    return 1;
}

int TICDescription::readFromFile(const std::string& path, TScriptedTypes& scripts)
{
    // Any earlier refusal is cleared, as in buildDeferredBoard.
    scripts.forgetRefusal();
    try {
        // The body is parsed as it is inflated, piece by piece.
        auto body = TICBodyStream::Open(path);
        if (!body) return 0;
        if (body->packed()) {
            if (!readBody(*body, scripts, 0)) return 0;
            // After the body is parsed, finish() checks the packed data to its end; a failure
            // there refuses the IC, though the body itself was read.
            if (!body->finish()) {
                DebugLog("UnpackBank: packed data is corrupt");
                DebugLog("Can't unpack IC '" + path + "'");
                return 0;
            }
            filePath = path;
            return 1;
        }
        // An unpacked file is an old body written plainly; it is read and then saved packed in its
        // place.
        DebugLog("IC '" + path + "' isn't compressed yet! I'll do this now...");
        if (!readBody(*body, scripts, 0)) return 0;
        // Only a file that is exactly one old body is rewritten; anything
        // else is left alone.
        if (!body->Eof()) {
            DebugLog("IC '" + path + "' has unknown data after its body; it is left as it is");
            return 0;
        }
        // The stream is closed before SaveToFile writes to the same path.
        body.reset();
        // A failed rewrite is only logged; the IC that was read still counts.
        if (!SaveToFile(path)) DebugLog("IC '" + path + "' could not be rewritten");
        filePath = path;
        return 1;
    } catch (const std::exception& e) {
        // Read errors, TReadError among them, are logged and give 0.
        DebugLog(e.what());
        return 0;
    }
}
