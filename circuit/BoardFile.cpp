// The board body, the .qvx2 wrapper, the TBoardEngine file methods and the
// creation-date parser.
#include "circuit/BoardFile.h"

#include "circuit/BoardEngine.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Packing.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

// A function-local static, so the reader and the writer share one hook set, created on first call.
// Either hook may be left empty; readScripts and writeBody both test them before calling.
TScriptedTypeHooks& ScriptedTypeHooks()
{
    static TScriptedTypeHooks hooks;
    return hooks;
}

namespace {

// ---- captions -------------------------------------------------------------------

void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // p moves past each inserted text, so the replacement is never scanned again. For example,
    // replacing "~" by character 7 in "a~~b" gives two characters 7 and stops.
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
}

// The caption text as one line: CR dropped, "~" as character 7, LF as "~n".
std::string encodeCaptionText(std::string t)
{
    // The order matters. CR goes first, and "~" is escaped before LF becomes "~n", so a literal
    // "~n" already in the text turns into character 7 plus "n" and does not decode as a line
    // break. "a~n\r\nb" becomes "a\x07n~nb".
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    replaceAll(t, "~", "\x07");
    replaceAll(t, "\n", "~n");
    return t;
}

// Reverses encodeCaptionText in the opposite order: "~n" becomes LF first, then character 7
// becomes "~". So "a\x07n~nb" comes back as "a~n\nb".
std::string decodeCaptionText(std::string t)
{
    replaceAll(t, "~n", "\n");
    replaceAll(t, "\x07", "~");
    return t;
}

// Bounded skip of a length read from a file.
void skipBytes(TStream& s, int64_t n)
{
    // The length is checked against the bytes left before seeking, and negative lengths are
    // refused. The TReadError this throws is caught by ReadFromStream and readFromFile.
    if (n < 0 || n > s.Remaining())
        throw TReadError("Error reading from stream: block length " + std::to_string(n) + " does not fit the data");
    s.Seek(s.Pos() + n);
}

// Any nonzero inversion flag is stored as 1.
inline uint8_t flagByte(int v) { return v != 0 ? 1 : 0; }

// Lines never raise at the end of data; a loop of lines whose count comes
// from the file checks for data itself, so a corrupt count cannot spin.
void requireData(TStream& s)
{
    // Checked before each line is read, so the message reports the position where the data ran
    // out.
    if (s.Eof())
        throw TReadError("Error reading from stream: unexpected end of data after " + std::to_string(s.Pos()) +
                         " bytes");
}

// ---- reader ---------------------------------------------------------------------

class TBodyReader {
public:
    // carried is true for a board stored inside an IC. depth is passed on to each
    // TICDescription::readBody so that nested carried boards can be limited.
    TBodyReader(TBoardEngine& board, TStream& s, bool carried, int depth)
        : board_(board), s_(s), carried_(carried), depth_(depth)
    {
    }

    // Reads the sections in file order and returns 1 when the whole body was built, otherwise 0.
    int run();

private:
    TBoardEngine& board_;
    TStream& s_;
    const bool carried_;
    const int depth_;
    // A soft failure in a carried body: parse on to its end, build nothing more.
    bool skipping_ = false;
    // Starts at 1. fail sets it to 0, and run returns it.
    int result_ = 1;
    // Devices and nets in the order they were read; they are owned by the board's lists. Net pin
    // records index devices_, and diode records index nets_.
    std::vector<TDevice*> devices_;
    std::vector<TWireComplex*> nets_;
    // Types carried by this body itself (its ICs and scripts), used for
    // identifiers the registry does not know.
    std::map<std::string, TDraftPtr> carriedTypes_;
    // What the application gets once the whole body has been read.
    std::vector<std::shared_ptr<TICDescription>> icsToHandOver_;
    std::vector<std::shared_ptr<TLuaDraft>> scriptsToHandOver_;
    // Inner device steps per simulation step of the IC devices read so far.
    int64_t innerWork_ = 0;
    // Scratch lists for readDevices, kept as members so their capacity carries from one device
    // record to the next.
    std::vector<int> invIn_, invOut_;
    std::vector<uint8_t> states_;
    std::vector<int32_t> datas_;

    // Logs a soft failure. True when the read stops here (a board of its
    // own); a carried body goes on parsing.
    bool fail(const std::string& text)
    {
        DebugLog(text);
        result_ = 0;
        if (!carried_) return true;
        skipping_ = true;
        return false;
    }
    bool build() const { return !skipping_; }
    // Tile coordinates far beyond any board would overflow the geometry code.
    static bool placeable(int32_t x, int32_t y)
    {
        // Widening to int64 before abs keeps INT32_MIN from overflowing.
        return std::abs(int64_t(x)) <= kMaxTile && std::abs(int64_t(y)) <= kMaxTile;
    }
    bool badPlace(const char* what, int32_t x, int32_t y)
    {
        return fail(std::string(what) + " position (" + std::to_string(x) + "," + std::to_string(y) +
                    ") is out of range!");
    }
    // The registry is asked first, so a type the application already knows wins over the body's
    // own copy. An unknown identifier falls through to getOrMakeDraft, whose result can still be
    // null; readDevices checks for that.
    TDraftPtr lookup(const std::string& id)
    {
        if (TDraftPtr t = TDraftTool::getDraft(id)) return t;
        auto it = carriedTypes_.find(id);
        return it != carriedTypes_.end() ? it->second : TDraftTool::getOrMakeDraft(id);
    }

    bool readICs(uint8_t& endByte);
    void readScripts();
    bool readDevices();
    bool readNets();
    bool readColoursAndCaptions();
    bool readDiodes();
    bool readSimulation();
    bool readDeviceInfo();
    void handOverTypes();
};

// The sections up to the nets must be followed by more data. A missing rest is a soft failure
// there, while the later sections each test for end of data themselves.
int TBodyReader::run()
{
    uint8_t endByte = 0;
    if (!readICs(endByte)) return 0;
    if (s_.Eof()) {
        if (fail("Unexpected eof@ics")) return 0;
    }
    // readICs reports which byte ended the IC list. 2 means a script section follows and 0 means
    // there is none; writeBody always writes 2.
    if (endByte == 2) {
        readScripts();
        if (s_.Eof()) {
            if (fail("Unexpected eof@lua")) return 0;
        }
    }
    if (!readDevices()) return 0;
    if (s_.Eof()) {
        if (fail("Unexpected eof@devices!")) return 0;
    }
    if (!readNets()) return 0;
    if (s_.Eof()) {
        if (fail("Unexpected eof@wires!")) return 0;
    }
    if (!readColoursAndCaptions()) return 0;
    if (!readDiodes()) return 0;
    if (!readSimulation()) return 0;
    // Device information and the seven optional blocks are read only when data remains after the
    // creation date.
    const bool moreData = !s_.Eof();
    if (moreData) {
        if (!readDeviceInfo()) return 0;
        // Each optional block is a flag byte. A nonzero flag is followed by an int length and that
        // many bytes, which are skipped within the data's bounds.
        for (int i = 0; i < 7; ++i)
            if (s_.ReadByte() != 0) skipBytes(s_, s_.ReadInt());
    }
    // The carried types reach the application only from a board read whole.
    if (result_ == 1) handOverTypes();
    return result_;
}

void TBodyReader::handOverTypes()
{
    // Registers the carried ICs and scripts with the board first, so getDraft below can find what
    // the application now holds for each identifier.
    for (auto& d : icsToHandOver_) board_._addIC(d);
    for (auto& t : scriptsToHandOver_) board_._addLua(t);
    // Devices read with a carried IC type move to the type the application
    // registered for the same description.
    for (TDevice* dev : devices_) {
        auto* mine = dynamic_cast<TLoadedDraft*>(dev->draft.get());
        if (!mine) continue;
        TDraftPtr registered = TDraftTool::getDraft(mine->getID());
        auto* theirs = dynamic_cast<TLoadedDraft*>(registered.get());
        // The swap happens only when the registered type is another TLoadedDraft object that
        // shares the same dsc. Devices already on the registered type, or on a different
        // description, keep their draft.
        if (theirs && theirs != mine && theirs->dsc == mine->dsc) dev->draft = registered;
    }
}

// Each IC record starts with a flag byte; 0 or 2 ends the list. The method always returns true,
// because a bad body either throws inside readBody or is dropped.
bool TBodyReader::readICs(uint8_t& endByte)
{
    std::vector<std::shared_ptr<TICDescription>> list;
    endByte = 0;
    while (!s_.Eof()) {
        uint8_t b = s_.ReadByte();
        if (b == 0 || b == 2) {
            endByte = b;
            break;
        }
        auto d = std::make_shared<TICDescription>();
        // A body that is not a valid IC has still been read whole; it is
        // dropped and the loop goes on in step.
        if (d->readBody(s_, depth_)) list.push_back(std::move(d));
    }
    if (build()) {
        // The board's descList is replaced, not extended. For a repeated id, operator[] leaves the
        // last IC in carriedTypes_.
        board_.descList = list;
        for (auto& d : list) carriedTypes_[d->id] = TLoadedDraft::Create(d);
        icsToHandOver_ = std::move(list);
    }
    return true;
}

// Each script is an int length followed by that many bytes of source, and a zero length ends the
// list. The source is read even while skipping, so the stream stays in step.
void TBodyReader::readScripts()
{
    std::vector<std::shared_ptr<TLuaDraft>> list;
    std::vector<std::string> sources;
    while (!s_.Eof()) {
        int32_t len = s_.ReadInt();
        if (len == 0) break;
        if (len < 0 || size_t(len) > kMaxBodyText)
            throw TReadError("Error reading board: script length " + std::to_string(len));
        std::string source = s_.ReadString(size_t(len));
        if (!build()) continue;
        // The source is kept before the hook is tried, so luaSources holds every script while
        // luaList holds only those the hook could build.
        sources.push_back(source);
        auto& hooks = ScriptedTypeHooks();
        std::pair<std::shared_ptr<TLuaDraft>, TDraftPtr> made;
        // Without a create hook, made stays empty and every script is logged as unreadable.
        if (hooks.create) made = hooks.create(source);
        if (!made.second) {
            DebugLog("Can't read lua postscript");
            continue;
        }
        // emplace keeps the first type for a repeated identifier.
        carriedTypes_.emplace(made.second->getID(), made.second);
        if (made.first) list.push_back(made.first);
    }
    if (build()) {
        board_.luaSources = std::move(sources);
        board_.luaList = list;
        scriptsToHandOver_ = std::move(list);
    }
}

// A record holds a kind byte (0 ends the list), an identifier line, x, y and data, then the
// rotation unless the kind is 1 or 2. Then come the inverted inputs and outputs, and for kinds 2
// and 4 the IC's state bytes and data words. All fields are read before any check, so a rejected
// record leaves the stream at the next one.
bool TBodyReader::readDevices()
{
    for (;;) {
        const uint8_t kind = s_.ReadByte();
        if (kind == 0) break;
        const std::string id = ReadBodyLine(s_);
        const int32_t x = s_.ReadInt(), y = s_.ReadInt(), data = s_.ReadInt();
        // Kinds 1 and 2 carry no rotation and get 0. writeBody writes only kinds 3 and 4.
        const int32_t rot = (kind == 1 || kind == 2) ? 0 : s_.ReadInt();
        // Scratch lists reused from record to record.
        std::vector<int>& invIn = invIn_;
        std::vector<int>& invOut = invOut_;
        std::vector<uint8_t>& states = states_;
        std::vector<int32_t>& datas = datas_;
        invIn.clear();
        invOut.clear();
        states.clear();
        datas.clear();
        while (s_.ReadByte() != 0) invIn.push_back(s_.ReadByte());
        while (s_.ReadByte() != 0) invOut.push_back(s_.ReadByte());
        // Kinds 2 and 4 mark user IC records. writeBody writes 4 for an IC and 3 otherwise.
        const bool icRecord = kind == 2 || kind == 4;
        if (icRecord) {
            // Counts from the file only bound the loops; the data must be there.
            const int32_t n = s_.ReadInt();
            for (int32_t i = 0; i < n; ++i) states.push_back(s_.ReadByte());
            const int32_t m = s_.ReadInt();
            for (int32_t i = 0; i < m; ++i) datas.push_back(s_.ReadInt());
        }
        if (!build()) continue;

        TDraftPtr type = lookup(id);
        if (!type) {
            if (fail("Missed draft: " + id)) return false;
            continue;
        }
        auto* ic = dynamic_cast<TLoadedDraft*>(type.get());
        if (icRecord && !ic) {
            if (fail("Device record of a user IC names '" + id + "', which is not a user IC!")) return false;
            continue;
        }
        if (!placeable(x, y)) {
            if (badPlace("Device", x, y)) return false;
            continue;
        }
        if (ic && ic->dsc) {
            // The total covers every IC device read so far. The device that pushes it past
            // kMaxBoardInnerWork is not created.
            innerWork_ += TLoadedDraft::innerWork(*ic->dsc);
            if (innerWork_ > kMaxBoardInnerWork) {
                if (fail("The user ICs of this board take more than " + std::to_string(kMaxBoardInnerWork) +
                         " inner steps per simulation step!"))
                    return false;
                continue;
            }
        }
        // The rotation is folded into 0..3, including negative values. For example, -1 % 4 is -1,
        // plus 4 gives 3, and 3 % 4 is 3; a rotation of 6 becomes 2.
        TDevicePtr dev = TDevice::Create(type, x, y, ((rot % 4) + 4) % 4);
        dev->data = data;
        dev->invertedInputs.assign(invIn.begin(), invIn.end());
        dev->invertedOutputs.assign(invOut.begin(), invOut.end());
        // The pin arrays are fitted before the device is listed, because readNets checks pin
        // numbers against the sizes of inputs and outputs.
        dev->fitPinArrays();
        board_.deviceList.push_back(dev);
        devices_.push_back(dev.get());
        if (ic) {
            // Built at once; the stored states and data words go into it. A
            // circuit that cannot be built yet (an inner type is missing)
            // keeps them for its first step, and a save writes them back.
            auto stored = std::make_shared<TStoredICState>();
            stored->states = states;
            stored->datas = datas;
            dev->obj = std::move(stored);
            // The stored state is attached first, so generateVirtualDraft can take the saved
            // states and data words from it.
            ic->generateVirtualDraft(dev.get());
        }
    }
    return true;
}

// A net record is a byte (0 ends the list, 2 marks GetState 1), then flag-prefixed lists of lines,
// of device input pins fed by the net, and of device output pins driving it. Device numbers index
// devices_.
bool TBodyReader::readNets()
{
    const int32_t count = int32_t(devices_.size());
    for (;;) {
        const uint8_t b = s_.ReadByte();
        if (b == 0) break;
        TWireComplex* net = nullptr;
        if (build()) {
            TWireComplexPtr n = TWireComplex::Create();
            n->GetState = b == 2 ? 1 : 0;
            n->updateKnots = 1;
            board_.wireComplexList.push_back(n);
            nets_.push_back(n.get());
            net = n.get();
        }
        while (s_.ReadByte() != 0) {
            int32_t sx = s_.ReadInt(), sy = s_.ReadInt(), ex = s_.ReadInt(), ey = s_.ReadInt();
            if (!build()) continue;
            if (!placeable(sx, sy) || !placeable(ex, ey)) {
                // Reports whichever endpoint is out of range, the start first.
                if (badPlace("Wire", placeable(sx, sy) ? ex : sx, placeable(sx, sy) ? ey : sy)) return false;
                continue;
            }
            net->lineList.push_back(TLine::Create(sx, sy, ex, ey));
        }
        while (s_.ReadByte() != 0) {
            const int32_t d = s_.ReadInt(), pin = s_.ReadInt();
            if (!build()) continue;
            if (d < 0 || d >= count) {
                if (fail("WO: deviceI doesn't fit into arrDevice (" + std::to_string(d) + "/" + std::to_string(count) +
                         ")!"))
                    return false;
                continue;
            }
            TDevice* dev = devices_[size_t(d)];
            if (pin < 0 || size_t(pin) >= dev->inputs.size()) {
                if (fail("WO: port doesn't fit into device.outputs (" + std::to_string(pin) + "/" +
                         std::to_string(dev->inputs.size()) + ")!"))
                    return false;
                continue;
            }
            dev->inputs[size_t(pin)] = net;
            // A device is added to outputList once for each of its input pins on this net.
            // writeBody relies on its stamp array to write each device once per net.
            net->outputList.push_back(dev);
        }
        while (s_.ReadByte() != 0) {
            const int32_t d = s_.ReadInt(), pin = s_.ReadInt();
            if (!build()) continue;
            if (d < 0 || d >= count) {
                if (fail("WI: deviceI doesn't fit into arrDevice (" + std::to_string(d) + "/" + std::to_string(count) +
                         ")!"))
                    return false;
                continue;
            }
            TDevice* dev = devices_[size_t(d)];
            if (pin < 0 || size_t(pin) >= dev->outputs.size()) {
                if (fail("WI: port doesn't fit into device.outputs (" + std::to_string(pin) + "/" +
                         std::to_string(dev->outputs.size()) + ")!"))
                    return false;
                continue;
            }
            dev->outputs[size_t(pin)] = net;
            // When several output pins drive one net, the last one read becomes its Input.
            net->Input = dev;
        }
    }
    return true;
}

bool TBodyReader::readColoursAndCaptions()
{
    // Six colour bytes, background RGB then net RGB, present only if data remains.
    if (!s_.Eof()) {
        uint8_t c[6];
        for (uint8_t& v : c) v = s_.ReadByte();
        if (build()) {
            board_.setBackgroundColor(c[0], c[1], c[2]);
            board_.setNetColor(c[3], c[4], c[5]);
        }
    }
    // A caption is a flag byte, a text line of at most kMaxCaptionText bytes, x, y, the size word,
    // then RGB and the shadow byte.
    while (s_.ReadByte() != 0) {
        std::string text = ReadBodyLine(s_, kMaxCaptionText);
        const int32_t x = s_.ReadInt(), y = s_.ReadInt(), v = s_.ReadInt();
        uint8_t c[4];
        for (uint8_t& b : c) b = s_.ReadByte();
        if (!build()) continue;
        if (!placeable(x, y)) {
            if (badPlace("Caption", x, y)) return false;
            continue;
        }
        TCaptionPtr cap = TCaption::Create();
        cap->txt = decodeCaptionText(std::move(text));
        cap->xPos = x;
        cap->yPos = y;
        SplitCaptionSizeWord(v, cap->Size, cap->align);
        cap->colR = c[0];
        cap->colG = c[1];
        cap->colB = c[2];
        cap->bShadow = c[3];
        board_.captionList.push_back(cap);
    }
    return true;
}

// A count, then five ints per diode: x, y, align and the two net indexes. The indexes refer to
// nets in the order readNets built them.
bool TBodyReader::readDiodes()
{
    if (s_.Eof()) return true;
    const int32_t count = s_.ReadInt();
    const int32_t nNets = int32_t(nets_.size());
    for (int32_t i = 0; i < count; ++i) {
        int32_t v[5];
        for (int32_t& x : v) x = s_.ReadInt();
        if (!build()) continue;
        if (v[3] < 0 || v[3] >= nNets || v[4] < 0 || v[4] >= nNets) {
            if (fail("D: wire index doesn't fit into arrWire (" + std::to_string(v[3]) + "," + std::to_string(v[4]) +
                     "/" + std::to_string(nNets) + ")!"))
                return false;
            continue;
        }
        if (!placeable(v[0], v[1])) {
            if (badPlace("Diode", v[0], v[1])) return false;
            continue;
        }
        board_.diodeList.push_back(TDiode::Create(v[0], v[1], v[2], nets_[size_t(v[3])], nets_[size_t(v[4])]));
    }
    return true;
}

bool TBodyReader::readSimulation()
{
    if (!s_.Eof()) {
        int32_t speed = s_.ReadInt(), reversed = s_.ReadInt(), paused = s_.ReadInt();
        // Steps a single update would never finish.
        if (build() && !reversed && speed > kMaxStepsPerUpdate) {
            if (fail("Simulation speed " + std::to_string(speed) + " is out of range!")) return false;
        }
        if (build()) {
            // One step every 0 updates makes no sense (and divides by zero).
            if (reversed && speed < 1) speed = 1;
            if (!reversed && speed < 0) speed = 0;
            board_.simulationSpeed = speed;
            board_.simulationSpeedReversed = reversed;
            board_.paused = paused;
        }
    }
    // A body that ends before the date keeps "<unknown>". That text has no spaces, so
    // ParseCreationInformation returns 0 for it.
    std::string date = "<unknown>", time = "<unknown>";
    if (!s_.Eof()) {
        date = ReadBodyLine(s_);
        time = ReadBodyLine(s_);
    }
    if (build()) {
        board_.creationDate = date;
        board_.creationTime = time;
    }
    return true;
}

bool TBodyReader::readDeviceInfo()
{
    // A flag byte, then a count, then one entry per device in devices_ order. Entry byte 1 means
    // the IC's inner device texts follow.
    if (s_.ReadByte() == 0) return true;
    const int32_t count = s_.ReadInt();
    if (build() && count > int32_t(devices_.size())) {
        if (fail("Unexpected devicedata count (" + std::to_string(count) + "/" + std::to_string(devices_.size()) +
                 ")!"))
            return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t e = s_.ReadByte();
        // An entry byte other than 0 or 1 is passed over without reading any lines, and it still
        // uses up index i.
        if (e != 0 && e != 1) continue;
        std::string ci = ReadBodyLine(s_);
        std::string si = ReadBodyLine(s_);
        // Safe to index only because a building read has already refused a count larger than
        // devices_.
        TDevice* dev = build() ? devices_[size_t(i)] : nullptr;
        if (dev) {
            dev->creationInfo = std::move(ci);
            dev->stateInfo = std::move(si);
        }
        if (e == 0) continue;
        TVDraft* v = nullptr;
        TStoredICState* stored = nullptr;
        if (dev) {
            // Inner texts are accepted only for user IC devices.
            if (!dynamic_cast<TLoadedDraft*>(dev->draft.get())) {
                if (fail("Unexpected loadeddraft devicedata @" + std::to_string(i) + "@" + dev->draft->dmName + "(" +
                         dev->draft->dmNameExtra + ")!"))
                    return false;
            } else {
                // An IC whose circuit could not be built yet keeps these texts.
                v = TLoadedDraft::virtualDraftOf(dev);
                stored = TLoadedDraft::storedStateOf(dev);
                if (stored) stored->hasTexts = true;
            }
        }
        const int32_t k = s_.ReadInt();
        for (int32_t j = 0; j < k; ++j) {
            requireData(s_);
            std::string ici = ReadBodyLine(s_);
            std::string isi = ReadBodyLine(s_);
            // Texts map by position onto the virtual draft's devices. Without a built circuit,
            // they are queued in the stored state for when it is built and for the next save.
            if (build() && v && size_t(j) < v->vDevices.size()) {
                v->vDevices[size_t(j)]->device->creationInfo = std::move(ici);
                v->vDevices[size_t(j)]->device->stateInfo = std::move(isi);
            } else if (build() && stored) {
                stored->texts.emplace_back(std::move(ici), std::move(isi));
            }
        }
    }
    return true;
}

// ---- writer ---------------------------------------------------------------------

// The body is gathered in memory first and handed to the target stream in one
// write: a board of 100,000 devices takes millions of small writes.
class TBodyBuffer final : public TStream {
public:
    // A write-only memory stream. Reads return nothing and Seek fails, so only the writer uses it.
    TBank bank;
    size_t ReadRaw(void*, size_t) override { return 0; }
    size_t WriteRaw(const void* buf, size_t n) override
    {
        const size_t old = bank.size();
        bank.resize(old + n);
        std::memcpy(bank.data() + old, buf, n);
        return n;
    }
    int64_t Pos() const override { return int64_t(bank.size()); }
    int64_t Size() const override { return int64_t(bank.size()); }
    bool Seek(int64_t) override { return false; }
};

// The script length prefix counts the source's Latin-1 bytes, not its UTF-8 bytes.
int32_t latin1Length(const std::string& utf8) { return int32_t(Utf8ToLatin1(utf8).size()); }

// Object -> list index, in one flat table (the net section looks up every
// connected pin's device; node-based maps cost a cache miss more per lookup).
class TPtrIndex {
public:
    // Open addressing with linear probing. The capacity is a power of two of at least 16 and at
    // least twice the count, so the table is never more than half full and every probe meets an
    // empty slot. For 100 entries the capacity grows 16, 32, 64, 128, 256, giving mask 255.
    explicit TPtrIndex(size_t n)
    {
        size_t cap = 16;
        while (cap < n * 2) cap <<= 1;
        slots_.assign(cap, {nullptr, -1});
        mask_ = cap - 1;
    }
    void add(const void* p, int32_t index)
    {
        size_t k = hash(p) & mask_;
        while (slots_[k].first && slots_[k].first != p) k = (k + 1) & mask_;
        // A pointer already present keeps its first index.
        if (!slots_[k].first) slots_[k] = {p, index};
    }
    int32_t find(const void* p) const
    {
        // Null is never a key, so a device or net that is not set maps to -1.
        if (!p) return -1;
        size_t k = hash(p) & mask_;
        while (slots_[k].first) {
            if (slots_[k].first == p) return slots_[k].second;
            k = (k + 1) & mask_;
        }
        return -1;
    }

private:
    // Shifts and a multiply spread the pointer's high bits into the low bits that the mask keeps.
    // Aligned pointers would otherwise share their low bits.
    static size_t hash(const void* p)
    {
        uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(p));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return size_t(x);
    }
    std::vector<std::pair<const void*, int32_t>> slots_;
    size_t mask_ = 0;
};

} // namespace

namespace {

// Writes the sections in the order TBodyReader reads them. When a layout is given, mark records
// the buffer offset after each section.
void writeBody(TBoardEngine& b, TBodyBuffer& s, TBodyLayout* layout)
{
    s.bank.reserve(256 + b.deviceList.size() * 48 + b.wireComplexList.size() * 64);
    auto mark = [&](int64_t TBodyLayout::*field) {
        if (layout) layout->*field = s.Pos();
    };

    // Positions in deviceList and wireComplexList become the numbers written in the net and diode
    // records. The reader maps them back through devices_ and nets_, which follow the same order.
    TPtrIndex devIdx(b.deviceList.size());
    for (size_t i = 0; i < b.deviceList.size(); ++i) devIdx.add(b.deviceList[i].get(), int32_t(i));
    TPtrIndex netIdx(b.wireComplexList.size());
    for (size_t i = 0; i < b.wireComplexList.size(); ++i) netIdx.add(b.wireComplexList[i].get(), int32_t(i));

    // Types seen so far: whether each is a user IC, and its identifier
    // (neighbouring devices mostly share a type).
    const TDraft* lastType = nullptr;
    TLoadedDraft* lastIC = nullptr;
    std::string lastID;
    // Caches the last type's IC cast and identifier. A null type gives no IC and an empty
    // identifier.
    auto typeInfo = [&](const TDraft* t) {
        if (t != lastType) {
            lastType = t;
            lastIC = dynamic_cast<TLoadedDraft*>(const_cast<TDraft*>(t));
            lastID = t ? const_cast<TDraft*>(t)->getID() : std::string();
        }
    };

    // 1. User ICs, each once, in order of first use.
    {
        // seen is searched linearly. A type without dsc is not written, and the list ends with 2
        // so the reader expects a script section.
        std::vector<const TDraft*> seen;
        for (const TDevicePtr& d : b.deviceList) {
            typeInfo(d->draft.get());
            TLoadedDraft* ic = lastIC;
            if (!ic || !ic->dsc || std::find(seen.begin(), seen.end(), ic) != seen.end()) continue;
            seen.push_back(ic);
            s.WriteByte(1);
            ic->dsc->writeBody(s);
        }
        s.WriteByte(2);
    }
    mark(&TBodyLayout::ics);

    // 2. Scripted types, each once, in order of first use.
    {
        // Without a sourceOf hook, only the terminating zero is written.
        auto& hooks = ScriptedTypeHooks();
        std::vector<const TDraft*> seen;
        if (hooks.sourceOf)
            for (const TDevicePtr& d : b.deviceList) {
                if (!d->draft || std::find(seen.begin(), seen.end(), d->draft.get()) != seen.end()) continue;
                seen.push_back(d->draft.get());
                std::optional<std::string> src = hooks.sourceOf(*d->draft);
                // An empty source is skipped because its zero length would end the script list.
                if (!src || src->empty()) continue;
                s.WriteInt(latin1Length(*src));
                s.WriteString(*src);
            }
        s.WriteInt(0);
    }
    mark(&TBodyLayout::lua);

    // 3. Devices.
    for (const TDevicePtr& d : b.deviceList) {
        typeInfo(d->draft.get());
        TLoadedDraft* ic = lastIC;
        s.WriteByte(ic ? 4 : 3);
        s.WriteLine(lastID);
        s.WriteInt(d->xPos);
        s.WriteInt(d->yPos);
        s.WriteInt(d->data);
        // The rotation is always written, since kinds 3 and 4 both carry one.
        s.WriteInt(d->rot);
        for (int f : d->invertedInputs) {
            s.WriteByte(1);
            s.WriteByte(flagByte(f));
        }
        s.WriteByte(0);
        for (int f : d->invertedOutputs) {
            s.WriteByte(1);
            s.WriteByte(flagByte(f));
        }
        s.WriteByte(0);
        // IC state comes from the live virtual draft if one exists, otherwise from the stored
        // state, otherwise two zero counts. Every state is written as 1 or 0.
        if (ic) {
            if (TVDraft* v = TLoadedDraft::virtualDraftOf(d.get())) {
                s.WriteInt(int32_t(v->vWires.size()));
                for (auto& w : v->vWires) s.WriteByte(w->GetState == 1 ? 1 : 0);
                s.WriteInt(int32_t(v->vDevices.size()));
                for (auto& vd : v->vDevices) s.WriteInt(vd->device->data);
            } else if (const TStoredICState* st = TLoadedDraft::storedStateOf(d.get())) {
                s.WriteInt(int32_t(st->states.size()));
                for (uint8_t v : st->states) s.WriteByte(v == 1 ? 1 : 0);
                s.WriteInt(int32_t(st->datas.size()));
                for (int32_t v : st->datas) s.WriteInt(v);
            } else {
                s.WriteInt(0);
                s.WriteInt(0);
            }
        }
    }
    s.WriteByte(0);
    mark(&TBodyLayout::devices);

    // 4. Nets.
    {
        // stamp holds, for each device, the last net index it was written for. This lets a device
        // that appears in outputList once per pin be written once per net with all its pins. For
        // example, device 5 with input pins 0 and 2 on net 3 appears twice: the first visit writes
        // (5,0) and (5,2), and the second is skipped.
        std::vector<int32_t> stamp(b.deviceList.size(), -1);
        for (size_t i = 0; i < b.wireComplexList.size(); ++i) {
            const TWireComplex* net = b.wireComplexList[i].get();
            s.WriteByte(net->GetState == 1 ? 2 : 1);
            for (const TLinePtr& l : net->lineList) {
                s.WriteByte(1);
                s.WriteInt(l->sx);
                s.WriteInt(l->sy);
                s.WriteInt(l->ex);
                s.WriteInt(l->ey);
            }
            s.WriteByte(0);
            for (const TDevice* dev : net->outputList) {
                const int32_t di = devIdx.find(dev);
                // Devices not found in deviceList are left out.
                if (di < 0 || stamp[size_t(di)] == int32_t(i)) continue;
                stamp[size_t(di)] = int32_t(i);
                for (size_t p = 0; p < dev->inputs.size(); ++p)
                    if (dev->inputs[p] == net) {
                        s.WriteByte(1);
                        s.WriteInt(di);
                        s.WriteInt(int32_t(p));
                    }
            }
            s.WriteByte(0);
            // Every output pin of the driving device that is tied to this net is written.
            if (const int32_t di = devIdx.find(net->Input); di >= 0)
                for (size_t p = 0; p < net->Input->outputs.size(); ++p)
                    if (net->Input->outputs[p] == net) {
                        s.WriteByte(1);
                        s.WriteInt(di);
                        s.WriteInt(int32_t(p));
                    }
            s.WriteByte(0);
        }
        s.WriteByte(0);
    }
    mark(&TBodyLayout::nets);

    // 5. Colours.
    for (int c : {b.backgroundR, b.backgroundG, b.backgroundB, b.netR, b.netG, b.netB}) s.WriteByte(uint8_t(c));
    mark(&TBodyLayout::colours);

    // 6. Captions.
    for (const TCaptionPtr& c : b.captionList) {
        s.WriteByte(1);
        s.WriteLine(encodeCaptionText(c->txt));
        s.WriteInt(c->xPos);
        s.WriteInt(c->yPos);
        s.WriteInt(CaptionSizeWord(c->Size, c->align));
        s.WriteByte(uint8_t(c->colR));
        s.WriteByte(uint8_t(c->colG));
        s.WriteByte(uint8_t(c->colB));
        s.WriteByte(uint8_t(c->bShadow));
    }
    s.WriteByte(0);
    mark(&TBodyLayout::captions);

    // 7. Diodes (only those whose nets are on this board).
    {
        // Only diodes whose two nets are both on this board are collected, so the count written
        // matches the records that follow.
        std::vector<std::pair<const TDiode*, std::pair<int32_t, int32_t>>> diodes;
        for (const TDiodePtr& d : b.diodeList) {
            const int32_t f = netIdx.find(d->fromWire), t = netIdx.find(d->toWire);
            if (f >= 0 && t >= 0) diodes.push_back({d.get(), {f, t}});
        }
        s.WriteInt(int32_t(diodes.size()));
        for (auto& [d, nets] : diodes) {
            s.WriteInt(d->x);
            s.WriteInt(d->y);
            s.WriteInt(d->align);
            s.WriteInt(nets.first);
            s.WriteInt(nets.second);
        }
    }
    mark(&TBodyLayout::diodes);

    // 8. Simulation and creation date.
    s.WriteInt(b.simulationSpeed);
    s.WriteInt(b.simulationSpeedReversed);
    s.WriteInt(b.paused);
    mark(&TBodyLayout::speed);
    s.WriteLine(b.creationDate);
    s.WriteLine(b.creationTime);
    mark(&TBodyLayout::dates);

    // 9. Device information.
    s.WriteByte(1);
    s.WriteInt(int32_t(b.deviceList.size()));
    for (const TDevicePtr& d : b.deviceList) {
        TVDraft* v = TLoadedDraft::virtualDraftOf(d.get());
        const TStoredICState* st = v ? nullptr : TLoadedDraft::storedStateOf(d.get());
        // A stored state that holds no texts is treated as having none, so the entry byte is 0.
        if (st && !st->hasTexts) st = nullptr;
        s.WriteByte(v || st ? 1 : 0);
        s.WriteLine(d->creationInfo);
        s.WriteLine(d->stateInfo);
        if (v) {
            s.WriteInt(int32_t(v->vDevices.size()));
            for (auto& vd : v->vDevices) {
                s.WriteLine(vd->device->creationInfo);
                s.WriteLine(vd->device->stateInfo);
            }
        } else if (st) {
            s.WriteInt(int32_t(st->texts.size()));
            for (const auto& [ci, si] : st->texts) {
                s.WriteLine(ci);
                s.WriteLine(si);
            }
        }
    }
    mark(&TBodyLayout::deviceInfo);

    // 10. Seven optional blocks, none used.
    for (int i = 0; i < 7; ++i) s.WriteByte(0);
    mark(&TBodyLayout::end);
}

} // namespace

void WriteBoardBody(TBoardEngine& b, TStream& target, TBodyLayout* layout)
{
    TBodyBuffer s;
    writeBody(b, s, layout);
    // The whole body reaches the target in one write.
    target.WriteBytes(s.bank.data(), s.bank.size());
}

int ReadBoardBody(TBoardEngine& board, TStream& stream, bool carried, int depth)
{
    return TBodyReader(board, stream, carried, depth).run();
}

std::shared_ptr<TBoardEngine> ReadCarriedBoard(TStream& stream, int depth)
{
    // The depth is checked before a board is created. Read errors thrown inside are not caught
    // here.
    if (depth > kMaxCarriedDepth)
        throw TReadError("Error reading board: boards carried inside ICs nest deeper than " +
                         std::to_string(kMaxCarriedDepth));
    TBoardEnginePtr board = TBoardEngine::Create();
    if (ReadBoardBody(*board, stream, true, depth)) return board;
    DebugLog("The board carried by an IC could not be built; the IC keeps its circuit");
    // A board that could not be built is destroyed, and the caller gets null.
    board->Destroy();
    return nullptr;
}

// ---- lines and caption words ---------------------------------------------------------

std::string ReadBodyLine(TStream& s, size_t maxLength)
{
    // A line ends at LF or NUL, and CR is dropped anywhere. Reaching the end of data without a
    // terminator returns what was read.
    std::string raw;
    // A stream that cannot seek is read byte by byte; others in blocks, with a
    // seek back to just behind the line's end.
    const bool seekable = s.Seek(s.Pos());
    char buf[512];
    for (;;) {
        const int64_t start = s.Pos();
        const size_t n = s.ReadRaw(buf, seekable ? sizeof buf : 1);
        if (n == 0) break;
        size_t k = 0;
        while (k < n && buf[k] != '\n' && buf[k] != '\0') ++k;
        for (size_t i = 0; i < k; ++i)
            if (buf[i] != '\r') raw.push_back(buf[i]);
        // The limit is tested after each block, counting bytes after CR removal.
        if (raw.size() > maxLength)
            throw TReadError("Error reading from stream: a text longer than " + std::to_string(maxLength) +
                             " bytes at " + std::to_string(start) + " was refused");
        if (k < n) {
            // After a block such as "ab\ncd", k is 2 and the stream returns to start + 3, just
            // past the LF.
            if (seekable) s.Seek(start + int64_t(k) + 1);
            break;
        }
    }
    return Latin1ToUtf8(raw);
}

int32_t CaptionSizeWord(int size, float align)
{
    // The comparison is false for NaN, so NaN gives 0.
    const double a = align >= 0 ? std::min(double(align), 1.0) : 0.0; // NaN too
    // For example, size 3 with align 0.5 gives 13, and align 1 gives 23. SplitCaptionSizeWord
    // turns 13 back into size 3 and align 0.5.
    const double w = double(size) + 20.0 * a;
    return int32_t(std::clamp(w, double(INT32_MIN), double(INT32_MAX)));
}

void SplitCaptionSizeWord(int32_t word, int& size, float& align)
{
    // The size is the last decimal digit, and the rest divided by 20 gives the alignment, clamped
    // to 0..1.
    size = word % 10;
    align = float(std::clamp((double(word) - size) / 20.0, 0.0, 1.0));
}

// ---- creation date --------------------------------------------------------------------

namespace {

std::vector<std::string> splitExact(const std::string& s, char sep)
{
    // Empty parts are kept, so "1  x y" splits into four parts and an empty text into one.
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// Leading decimal integer of a text ("07" -> 7, "x" -> 0), saturated to int.
int leadingInt(const std::string& s)
{
    // Leading spaces and tabs are skipped, then one sign and the digits. Anything after the digits
    // is ignored, so "-12x" gives -12, and the value saturates at 2147483647.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    }
    return int(neg ? -v : v);
}

} // namespace

int ParseCreationInformation(const std::string& date, const std::string& time, int& day, int& month, int& year,
                             int& hour, int& minute, int& second)
{
    std::vector<std::string> d = splitExact(date, ' '), t = splitExact(time, ':');
    // The date needs exactly three space-separated parts and the time three colon-separated parts;
    // otherwise 0 is returned and no outputs are set.
    if (d.size() != 3 || t.size() != 3) return 0;
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string m = d[1];
    // The month compares in lower case with the three-letter names, so "Mar" and "MAR" both give
    // 3.
    for (char& c : m) c = char(std::tolower(static_cast<unsigned char>(c)));
    int mo = 0;
    for (int i = 0; i < 12; ++i)
        if (m == months[i]) mo = i + 1;
    // An unknown month is logged but still returns 1, with month set to 0.
    if (mo == 0) DebugLog("Month " + d[1] + " can't be recognized");
    day = leadingInt(d[0]);
    month = mo;
    year = leadingInt(d[2]);
    hour = leadingInt(t[0]);
    minute = leadingInt(t[1]);
    second = leadingInt(t[2]);
    return 1;
}

// ---- TBoardEngine file methods ----------------------------------------------------------

int TBoardEngine::getCreationInformation(int& day, int& month, int& year, int& hour, int& minute, int& second)
{
    return ParseCreationInformation(creationDate, creationTime, day, month, year, hour, minute, second);
}

// Always returns 1; write failures are not reported here.
int TBoardEngine::WriteToStream(TStream& stream)
{
    WriteBoardBody(*this, stream);
    return 1;
}

int TBoardEngine::ReadFromStream(TStream& stream)
{
    try {
        // A top-level read at depth 0. Thrown read errors are logged and become 0.
        return ReadBoardBody(*this, stream, false, 0);
    } catch (const std::exception& e) {
        DebugLog(e.what());
        return 0;
    }
}

int TBoardEngine::writeToFile(const std::string& path, int compress)
{
    const int64_t t0 = MilliSecs();
    TBodyBuffer body;
    writeBody(*this, body, nullptr);
    TBankStream file;
    // The packed file is a marker byte, an int header length, the header text and the packed body.
    // An uncompressed save writes the bare body.
    if (compress) {
        // Large boards are packed at zlib's fastest level: the stored form is
        // the same kind of zlib stream, and saving stays quick.
        auto packed = PackBank(body.bank, body.bank.size() > kFastPackSize ? 1 : -1);
        if (!packed) {
            DebugLog("Can't pack the board for '" + path + "'");
            return 0;
        }
        const std::string header = qvx2_Header;
        file.WriteByte(qvx2_Marker);
        file.WriteInt(int32_t(header.size()));
        file.WriteString(header);
        file.WriteBytes(packed->data(), packed->size());
    }
    const TBank& data = compress ? file.Bank() : body.bank;
    if (!AtomicWriteFile(path, data)) {
        DebugLog("Can't write the board file '" + path + "'");
        return 0;
    }
    const int64_t ms = MilliSecs() - t0;
    if (compress) {
        // _fileSize is updated only by compressed saves.
        _fileSize = int64_t(data.size());
        DebugLog("Needed " + std::to_string(ms) + " ms to save '" + path + "' (compressed)");
    } else {
        DebugLog("Needed " + std::to_string(ms) + " ms to save '" + path + "'");
    }
    return 1;
}

int TBoardEngine::readFromFile(const std::string& path)
{
    const int64_t t0 = MilliSecs();
    try {
        auto f = TFileStream::Open(path, TFileStream::ReadOnly);
        if (!f) return 0;
        const int64_t size = f->Size();
        // The size is bounded before the whole file is read into memory.
        if (size < 0 || uint64_t(size) > kMaxPackedBodySize) {
            DebugLog("Board file '" + path + "' is too large");
            return 0;
        }
        TBankStream fs(f->ReadBank(size_t(size)));
        f->Close();
        int r;
        // The first byte decides the format. Anything but qvx2_Marker is read again from the start
        // as a bare body.
        if (fs.ReadByte() == qvx2_Marker) {
            const std::string expected = qvx2_Header;
            const int32_t n = fs.ReadInt();
            // The header read is capped at the bytes left, and both the length and the text must
            // match qvx2_Header.
            std::string header = n > 0 ? fs.ReadString(size_t(std::min<int64_t>(n, fs.Remaining()))) : std::string();
            if (n != int32_t(expected.size()) || header != expected) {
                DebugLog("Unexpected header: '" + header + "' of file " + path);
                return 0;
            }
            // Everything after the header is unpacked as one body.
            auto unpacked = UnpackBank(fs.Bank().data() + fs.Pos(), size_t(fs.Remaining()));
            if (!unpacked) {
                DebugLog("Failed reading " + path + "!");
                return 0;
            }
            TBankStream bs(std::move(*unpacked));
            r = ReadBoardBody(*this, bs, false, 0);
        } else {
            fs.Seek(0);
            r = ReadBoardBody(*this, fs, false, 0);
        }
        if (!r) {
            DebugLog("Failed reading " + path + "!");
            return 0;
        }
        // On success, _fileSize holds the size on disk, packed or not.
        _fileSize = size;
        DebugLog("Needed " + std::to_string(MilliSecs() - t0) + " ms to load '" + path + "'");
        return 1;
    } catch (const std::exception& e) {
        DebugLog(e.what());
        return 0;
    }
}
