// Reading the board body, the .qvx2 wrapper and the TBoardEngine read methods,
// and the creation-date parser. The writer is in BoardFileWrite.cpp.
#include "circuit/BoardFile.h"

#include "circuit/BoardEngine.h"
#include "circuit/BoardLinks.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Packing.h"
#include "circuit/ScriptedTypes.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Sha256.h"
#include "platform/TextCase.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

TScriptedTypes& NoScriptedTypes()
{
    class TNone final : public TScriptedTypes {
    public:
        TBuilt create(const std::string&) override { return {}; }
        std::optional<std::string> sourceOf(TDraft&) override { return std::nullopt; }
        void beginRead() override {}
    };
    static TNone none;
    return none;
}

namespace {

// ---- captions -------------------------------------------------------------------

std::string decodeCaptionText(std::string t)
{
    ReplaceAll(t, "~n", "\n");
    ReplaceAll(t, "\x07", "~");
    return t;
}

// Bounded skip of a length read from a file.
void skipBytes(TStream& s, int64_t n)
{
    if (n < 0 || n > s.Remaining())
        throw TReadError("Error reading from stream: block length " + std::to_string(n) + " does not fit the data");
    s.Seek(s.Pos() + n);
}

// Lines never raise at the end of data; a loop of lines whose count comes
// from the file checks for data itself, so a corrupt count cannot spin.
void requireData(TStream& s)
{
    if (s.Eof())
        throw TReadError("Error reading from stream: unexpected end of data after " + std::to_string(s.Pos()) +
                         " bytes");
}

// ---- known IC bodies -------------------------------------------------------------

// Adds the bytes from..to of a seekable stream to h; false when they are not there.
bool digestRange(TStream& s, int64_t from, int64_t to, TSha256& h)
{
    if (from > to || to > s.Size() || !s.Seek(from)) return false;
    uint8_t buf[1 << 14];
    for (int64_t at = from; at < to;) {
        const size_t got = s.ReadRaw(buf, size_t(std::min<int64_t>(sizeof buf, to - at)));
        if (got == 0) return false;
        h.Add(buf, got);
        at += int64_t(got);
    }
    return true;
}

// The known body that the bytes at start begin with; nullopt when none. The
// stream is left anywhere.
std::optional<TICDescription::TBodyPrint> knownBodyAt(TStream& s, int64_t start,
                                                      std::vector<TICDescription::TBodyPrint> known)
{
    std::sort(known.begin(), known.end(), [](const auto& a, const auto& b) { return a.bytes < b.bytes; });
    TSha256 h;
    int64_t hashed = start;
    for (const auto& k : known) {
        if (k.bytes > s.Size() - start || !digestRange(s, hashed, start + k.bytes, h)) break;
        hashed = start + k.bytes;
        if (h.Digest() == k.digest) return k;
    }
    return std::nullopt;
}

// ---- reader ---------------------------------------------------------------------

class TBodyReader {
public:
    // skipAll: parse the body to its end and build nothing (no type, no script).
    TBodyReader(TBoardEngine& board, TStream& s, bool carried, int depth, bool skipAll = false)
        : board_(board), scripts_(board.scriptedTypes()), s_(s), carried_(carried), depth_(depth), skipping_(skipAll)
    {
    }

    int run();

private:
    TBoardEngine& board_;
    TScriptedTypes& scripts_;
    TStream& s_;
    const bool carried_;
    const int depth_;
    // A soft failure in a carried body: parse on to its end, build nothing more.
    bool skipping_;
    int result_ = 1;
    std::vector<TDevice*> devices_;
    std::vector<TWireComplex*> nets_;
    std::vector<TDiode*> diodes_;
    // Types carried by this body itself (its ICs and scripts), used for
    // identifiers the registry does not know.
    std::map<std::string, TDraftPtr> carriedTypes_;
    // What the application gets once the whole body has been read.
    std::vector<std::shared_ptr<TICDescription>> icsToHandOver_;
    std::vector<std::shared_ptr<TLuaDraft>> scriptsToHandOver_;
    std::vector<std::string> sources_;
    // Inner device steps per simulation step of the IC devices read so far.
    int64_t innerWork_ = 0;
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
        return TileInRange(x, y);
    }
    bool badPlace(const char* what, int32_t x, int32_t y)
    {
        return fail(std::string(what) + " position (" + std::to_string(x) + "," + std::to_string(y) +
                    ") is out of range!");
    }
    TDraftPtr lookup(const std::string& id)
    {
        if (TDraftPtr t = TDraftTool::getDraft(id)) return t;
        auto it = carriedTypes_.find(id);
        return it != carriedTypes_.end() ? it->second : TDraftTool::getOrMakeDraft(id);
    }

    // Carried ICs whose body is one the registered type of their identifier
    // is known by (TICDescription::knownBodies): that type's description,
    // taken without reading the body again. Only a board read on its own
    // (not one carried by an IC) from a stream that seeks takes them.
    std::vector<const TICDescription*> held_;
    // The ICs read whole from such a board, with where their bodies lie and
    // the scripts they carry: a body whose description the application
    // registers becomes known.
    struct TReadIC {
        std::shared_ptr<TICDescription> desc;
        int64_t start = 0, end = 0;
        int scripts = 0;
    };
    std::vector<TReadIC> readWhole_;

    bool readICs(uint8_t& endByte);
    std::shared_ptr<TICDescription> heldBody(int64_t start);
    bool isHeld(const TICDescription* d) const { return std::find(held_.begin(), held_.end(), d) != held_.end(); }
    void noteBodiesRead();
    void countScripts(int n);
    void readScripts();
    bool readDevices();
    bool readNets();
    bool readLinkedNets();
    void unlinkRead();
    bool readColoursAndCaptions();
    bool readDiodes();
    bool readSimulation();
    bool readDeviceInfo();
    void handOverTypes();
};

namespace {
// Body reads in progress (a carried board is read inside its IC's read) and
// the scripts they met so far, per thread (an IC file may be read in pieces
// on a helper thread while the program's own thread reads a board).
thread_local int readsInProgress = 0;
thread_local int scriptsInRead = 0;

class TReadScope {
public:
    explicit TReadScope(TScriptedTypes& scripts) : scripts_(scripts)
    {
        if (readsInProgress++ > 0) return;
        scriptsInRead = 0;
        scripts.forgetRefusal();
        scripts.beginRead();
    }
    ~TReadScope()
    {
        if (--readsInProgress == 0) scripts_.endRead();
    }
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

private:
    TScriptedTypes& scripts_;
};
} // namespace

int TBodyReader::run()
{
    const TReadScope scope(scripts_);
    uint8_t endByte = 0;
    if (!readICs(endByte)) return 0;
    // What the body carries reaches the board once its scripts are read: a
    // read refused for them (it throws) leaves nothing of it there.
    if (endByte != 2 && build()) board_.descList = icsToHandOver_;
    if (s_.Eof()) {
        if (fail("Unexpected eof@ics")) return 0;
    }
    if (endByte == 2) {
        readScripts();
        if (build()) {
            board_.descList = icsToHandOver_;
            board_.luaSources = std::move(sources_);
            board_.luaList = scriptsToHandOver_;
        }
        if (s_.Eof()) {
            if (fail("Unexpected eof@lua")) return 0;
        }
    }
    if (!readDevices()) return 0;
    if (s_.Eof()) {
        if (fail("Unexpected eof@devices!")) return 0;
    }
    if (!readLinkedNets()) return 0;
    if (s_.Eof()) {
        if (fail("Unexpected eof@wires!")) return 0;
    }
    if (!readColoursAndCaptions()) return 0;
    if (!readDiodes()) return 0;
    if (!readSimulation()) return 0;
    const bool moreData = !s_.Eof();
    if (moreData) {
        if (!readDeviceInfo()) return 0;
        for (int i = 0; i < 7; ++i)
            if (s_.ReadByte() != 0) skipBytes(s_, s_.ReadInt());
    }
    // The carried types reach the application only from a board read whole.
    if (result_ == 1) handOverTypes();
    return result_;
}

void TBodyReader::handOverTypes()
{
    for (auto& d : icsToHandOver_)
        if (!isHeld(d.get())) board_._addIC(d);
    noteBodiesRead();
    for (auto& t : scriptsToHandOver_) board_._addLua(t);
    // Devices read with a carried IC type move to the type the application
    // registered for the same description.
    for (TDevice* dev : devices_) {
        auto* mine = dynamic_cast<TLoadedDraft*>(dev->draft.get());
        if (!mine) continue;
        TDraftPtr registered = TDraftTool::getDraft(mine->getID());
        auto* theirs = dynamic_cast<TLoadedDraft*>(registered.get());
        if (theirs && theirs != mine && theirs->dsc == mine->dsc) dev->draft = registered;
    }
}

bool TBodyReader::readICs(uint8_t& endByte)
{
    std::vector<std::shared_ptr<TICDescription>> list;
    const bool mayTake = depth_ == 0 && build() && s_.Seek(s_.Pos());
    endByte = 0;
    while (!s_.Eof()) {
        uint8_t b = s_.ReadByte();
        if (b == 0 || b == 2) {
            endByte = b;
            break;
        }
        const int64_t start = s_.Pos();
        if (mayTake) {
            if (auto held = heldBody(start)) {
                held_.push_back(held.get());
                list.push_back(std::move(held));
                continue;
            }
        }
        auto d = std::make_shared<TICDescription>();
        const int scriptsBefore = scriptsInRead;
        // A body that is not a valid IC has still been read whole; it is
        // dropped and the loop goes on in step.
        if (d->readBody(s_, scripts_, depth_)) {
            if (mayTake) readWhole_.push_back({d, start, s_.Pos(), scriptsInRead - scriptsBefore});
            list.push_back(std::move(d));
        }
    }
    if (build()) {
        for (auto& d : list)
            carriedTypes_[d->id] = isHeld(d.get()) ? TDraftTool::getDraft(d->id) : TLoadedDraft::Create(d);
        icsToHandOver_ = std::move(list);
    }
    return true;
}

std::shared_ptr<TICDescription> TBodyReader::heldBody(int64_t start)
{
    // The identifier is the body's fourth line (after title, description and caption).
    for (int i = 0; i < 3; ++i) ReadBodyLine(s_);
    const TDraftPtr registered = TDraftTool::getDraft(ReadBodyLine(s_));
    auto* ic = dynamic_cast<TLoadedDraft*>(registered.get());
    const auto known = ic && ic->dsc ? knownBodyAt(s_, start, ic->dsc->knownBodies()) : std::nullopt;
    if (!s_.Seek(known ? start + known->bytes : start))
        throw TReadError("Error reading board: cannot go back to the start of a carried IC");
    if (!known) return nullptr;
    countScripts(known->scripts);
    return ic->dsc;
}

void TBodyReader::noteBodiesRead()
{
    if (readWhole_.empty()) return;
    const int64_t end = s_.Pos();
    for (const TReadIC& r : readWhole_) {
        const TDraftPtr registered = TDraftTool::getDraft(r.desc->id);
        auto* ic = dynamic_cast<TLoadedDraft*>(registered.get());
        TSha256 h;
        if (ic && ic->dsc == r.desc && digestRange(s_, r.start, r.end, h))
            r.desc->noteBodyRead({r.end - r.start, h.Digest(), r.scripts});
    }
    s_.Seek(end);
}

void TBodyReader::countScripts(int n)
{
    scriptsInRead += n;
    if (scriptsInRead > kMaxCarriedScripts) {
        const std::string why = "it carries more than " + std::to_string(kMaxCarriedScripts) + " scripts";
        scripts_.refuse(why);
        throw TReadError("Error reading board: " + why);
    }
}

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
        countScripts(1);
        if (!build()) continue;
        sources.push_back(source);
        TScriptedTypes::TBuilt made = scripts_.create(source);
        if (!made.refusal.empty()) throw TReadError("Error reading board: " + made.refusal);
        if (!made.type) {
            DebugLog("Can't read lua postscript");
            continue;
        }
        carriedTypes_.emplace(made.type->getID(), made.type);
        // A source carried again gives the type of its first copy.
        if (made.script && std::find(list.begin(), list.end(), made.script) == list.end())
            list.push_back(made.script);
    }
    if (build()) {
        sources_ = std::move(sources);
        scriptsToHandOver_ = std::move(list);
    }
}

bool TBodyReader::readDevices()
{
    for (;;) {
        const uint8_t kind = s_.ReadByte();
        if (kind == 0) break;
        const std::string id = ReadBodyLine(s_);
        const int32_t x = s_.ReadInt(), y = s_.ReadInt(), data = s_.ReadInt();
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
            innerWork_ += TLoadedDraft::innerWork(*ic->dsc);
            if (innerWork_ > kMaxBoardInnerWork) {
                if (fail("The user ICs of this board take more than " + std::to_string(kMaxBoardInnerWork) +
                         " inner steps per simulation step!"))
                    return false;
                continue;
            }
        }
        TDevicePtr dev = TDevice::Create(type, x, y, ((rot % 4) + 4) % 4);
        dev->data = data;
        dev->invertedInputs.assign(invIn.begin(), invIn.end());
        dev->invertedOutputs.assign(invOut.begin(), invOut.end());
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
            ic->generateVirtualDraft(dev.get());
        }
    }
    return true;
}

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
                if (badPlace("Wire", placeable(sx, sy) ? ex : sx, placeable(sx, sy) ? ey : sy)) return false;
                continue;
            }
            net->lineList.push_back(TLine::Create(sx, sy, ex, ey));
        }
        // The devices the net feeds ("WO", their input pins), then the one
        // that drives it ("WI", an output pin).
        for (const bool driver : {false, true}) {
            const std::string tag = driver ? "WI" : "WO";
            while (s_.ReadByte() != 0) {
                const int32_t d = s_.ReadInt(), pin = s_.ReadInt();
                if (!build()) continue;
                if (d < 0 || d >= count) {
                    if (fail(tag + ": deviceI doesn't fit into arrDevice (" + std::to_string(d) + "/" +
                             std::to_string(count) + ")!"))
                        return false;
                    continue;
                }
                TDevice* dev = devices_[size_t(d)];
                // 1: joined; 0: pin refused, go on; -1: pin refused, stop.
                auto join = [&](auto& pins) {
                    if (pin < 0 || size_t(pin) >= pins.size())
                        return fail(tag + ": port doesn't fit into device.outputs (" + std::to_string(pin) + "/" +
                                    std::to_string(pins.size()) + ")!")
                                   ? -1
                                   : 0;
                    pins[size_t(pin)] = net;
                    return 1;
                };
                const int joined = driver ? join(dev->outputs) : join(dev->inputs);
                if (joined < 0) return false;
                if (joined == 0) continue;
                if (driver) net->Input = dev;
                else net->outputList.push_back(dev);
            }
        }
    }
    return true;
}

// The net section, whose links stay only when they hold (BoardLinks.h). A
// body with a broken link is refused whole, carried or not, with a read
// error that names the link: editing its board would follow the link to a
// net or device that is freed. A section that fails for another reason
// leaves its nets and devices unlinked as well.
bool TBodyReader::readLinkedNets()
{
    bool read = false;
    try {
        read = readNets();
    } catch (...) {
        unlinkRead();
        throw;
    }
    if (!read || !build()) {
        unlinkRead();
        return read;
    }
    if (const auto broken = FirstBrokenLink(nets_, devices_)) {
        unlinkRead();
        throw TReadError("Error reading board: broken link: " + *broken);
    }
    return true;
}

void TBodyReader::unlinkRead()
{
    for (TDevice* d : devices_) {
        d->inputs.assign(d->inputs.size(), nullptr);
        d->outputs.assign(d->outputs.size(), nullptr);
    }
    for (TWireComplex* n : nets_) {
        n->Input = nullptr;
        n->outputList.clear();
    }
}

bool TBodyReader::readColoursAndCaptions()
{
    if (!s_.Eof()) {
        uint8_t c[6];
        for (uint8_t& v : c) v = s_.ReadByte();
        if (build()) {
            board_.setBackgroundColor(c[0], c[1], c[2]);
            board_.setNetColor(c[3], c[4], c[5]);
        }
    }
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
        diodes_.push_back(board_.diodeList.back().get());
    }
    // As with the net section, a broken diode refuses the body whole (an
    // edit would leave it on a freed net): the diodes it read go, and its
    // nets and devices are left unlinked.
    if (const auto broken = FirstBrokenDiode(nets_, diodes_)) {
        std::erase_if(board_.diodeList, [this](const TDiodePtr& d) {
            return std::find(diodes_.begin(), diodes_.end(), d.get()) != diodes_.end();
        });
        unlinkRead();
        throw TReadError("Error reading board: broken link: " + *broken);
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
    if (s_.ReadByte() == 0) return true;
    const int32_t count = s_.ReadInt();
    if (build() && count > int32_t(devices_.size())) {
        if (fail("Unexpected devicedata count (" + std::to_string(count) + "/" + std::to_string(devices_.size()) +
                 ")!"))
            return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t e = s_.ReadByte();
        if (e != 0 && e != 1) continue;
        std::string ci = ReadBodyLine(s_);
        std::string si = ReadBodyLine(s_);
        TDevice* dev = build() ? devices_[size_t(i)] : nullptr;
        if (dev) {
            dev->creationInfo = std::move(ci);
            dev->stateInfo = std::move(si);
        }
        if (e == 0) continue;
        TVDraft* v = nullptr;
        TStoredICState* stored = nullptr;
        if (dev) {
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

} // namespace

int ReadBoardBody(TBoardEngine& board, TStream& stream, bool carried, int depth)
{
    return TBodyReader(board, stream, carried, depth).run();
}

int SkipCarriedBoard(TStream& stream, TScriptedTypes& scripts, int depth)
{
    if (depth > kMaxCarriedDepth)
        throw TReadError("Error reading board: boards carried inside ICs nest deeper than " +
                         std::to_string(kMaxCarriedDepth));
    TBoardEnginePtr board = TBoardEngine::Create(scripts);
    // A read that begins here counts from 0 (TReadScope).
    const int scriptsBefore = readsInProgress > 0 ? scriptsInRead : 0;
    TBodyReader(*board, stream, true, depth, true).run();
    board->Destroy();
    return scriptsInRead - scriptsBefore;
}

std::shared_ptr<TBoardEngine> ReadCarriedBoard(TStream& stream, TScriptedTypes& scripts, int depth)
{
    if (depth > kMaxCarriedDepth)
        throw TReadError("Error reading board: boards carried inside ICs nest deeper than " +
                         std::to_string(kMaxCarriedDepth));
    TBoardEnginePtr board = TBoardEngine::Create(scripts);
    if (ReadBoardBody(*board, stream, true, depth)) return board;
    DebugLog("The board carried by an IC could not be built; the IC keeps its circuit");
    board->Destroy();
    return nullptr;
}

// ---- lines and caption words ---------------------------------------------------------

std::string ReadBodyLine(TStream& s, size_t maxLength)
{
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
        if (raw.size() > maxLength)
            throw TReadError("Error reading from stream: a text longer than " + std::to_string(maxLength) +
                             " bytes at " + std::to_string(start) + " was refused");
        if (k < n) {
            if (seekable) s.Seek(start + int64_t(k) + 1);
            break;
        }
    }
    return Latin1ToUtf8(raw);
}

void SplitCaptionSizeWord(int32_t word, int& size, float& align)
{
    size = word % 10;
    align = float(std::clamp((double(word) - size) / 20.0, 0.0, 1.0));
}

// ---- creation date --------------------------------------------------------------------

namespace {

std::vector<std::string> splitExact(const std::string& s, char sep)
{
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

} // namespace

int ParseCreationInformation(const std::string& date, const std::string& time, int& day, int& month, int& year,
                             int& hour, int& minute, int& second)
{
    std::vector<std::string> d = splitExact(date, ' '), t = splitExact(time, ':');
    if (d.size() != 3 || t.size() != 3) return 0;
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string m = AsciiLowerCase(d[1]);
    int mo = 0;
    for (int i = 0; i < 12; ++i)
        if (m == months[i]) mo = i + 1;
    if (mo == 0) DebugLog("Month " + d[1] + " can't be recognized");
    day = LeadingInteger(d[0]);
    month = mo;
    year = LeadingInteger(d[2]);
    hour = LeadingInteger(t[0]);
    minute = LeadingInteger(t[1]);
    second = LeadingInteger(t[2]);
    return 1;
}

// ---- TBoardEngine file methods ----------------------------------------------------------

int TBoardEngine::getCreationInformation(int& day, int& month, int& year, int& hour, int& minute, int& second)
{
    return ParseCreationInformation(creationDate, creationTime, day, month, year, hour, minute, second);
}

int TBoardEngine::ReadFromStream(TStream& stream)
{
    noteStateChange();
    _indexDrop();
    try {
        return ReadBoardBody(*this, stream, false, 0);
    } catch (const std::exception& e) {
        DebugLog(e.what());
        return 0;
    }
}

int TBoardEngine::readFromFile(const std::string& path)
{
    const int64_t t0 = MilliSecs();
    _scripts.forgetRefusal();
    _indexDrop();
    try {
        auto f = TFileStream::Open(path, TFileStream::ReadOnly);
        if (!f) return 0;
        const int64_t size = f->Size();
        if (size < 0 || uint64_t(size) > kMaxPackedBodySize) {
            DebugLog("Board file '" + path + "' is too large");
            return 0;
        }
        TBankStream fs(f->ReadBank(size_t(size)));
        f->Close();
        int r;
        if (fs.ReadByte() == qvx2_Marker) {
            const std::string expected = qvx2_Header;
            const int32_t n = fs.ReadInt();
            std::string header = n > 0 ? fs.ReadString(size_t(std::min<int64_t>(n, fs.Remaining()))) : std::string();
            if (n != int32_t(expected.size()) || header != expected) {
                DebugLog("Unexpected header: '" + header + "' of file " + path);
                return 0;
            }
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
        _fileSize = size;
        DebugLog("Needed " + std::to_string(MilliSecs() - t0) + " ms to load '" + path + "'");
        return 1;
    } catch (const std::exception& e) {
        DebugLog(e.what());
        return 0;
    }
}
