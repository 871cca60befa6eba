// Writing the board body and the .qvx2 wrapper, and the TBoardEngine write
// methods. The reader is in BoardFileRead.cpp.
#include "circuit/BoardFile.h"

#include "circuit/BoardEngine.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Packing.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/SignalRules.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// ---- captions -------------------------------------------------------------------

// The caption text as one line: CR dropped, "~" as character 7, LF as "~n".
std::string encodeCaptionText(std::string t)
{
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    ReplaceAll(t, "~", "\x07");
    ReplaceAll(t, "\n", "~n");
    return t;
}

inline uint8_t flagByte(int v) { return v != 0 ? 1 : 0; }

// ---- writer ---------------------------------------------------------------------

// The body is gathered in memory first and handed to the target stream in one
// write: a board of 100,000 devices takes millions of small writes.
class TBodyBuffer final : public TStream {
public:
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

int32_t latin1Length(const std::string& utf8) { return int32_t(Utf8ToLatin1(utf8).size()); }

// Object -> list index, in one flat table (the net section looks up every
// connected pin's device; node-based maps cost a cache miss more per lookup).
class TPtrIndex {
public:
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
        if (!slots_[k].first) slots_[k] = {p, index};
    }
    int32_t find(const void* p) const
    {
        if (!p) return -1;
        size_t k = hash(p) & mask_;
        while (slots_[k].first) {
            if (slots_[k].first == p) return slots_[k].second;
            k = (k + 1) & mask_;
        }
        return -1;
    }

private:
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

thread_local int writesInProgress = 0;
thread_local int64_t scriptsWritten = 0;

void writeBody(TBoardEngine& b, TBodyBuffer& s, TBodyLayout* layout)
{
    const TBodyWriteScope scope;
    s.bank.reserve(256 + b.deviceList.size() * 48 + b.wireComplexList.size() * 64);
    auto mark = [&](int64_t TBodyLayout::*field) {
        if (layout) layout->*field = s.Pos();
    };

    TPtrIndex devIdx(b.deviceList.size());
    for (size_t i = 0; i < b.deviceList.size(); ++i) devIdx.add(b.deviceList[i].get(), int32_t(i));
    TPtrIndex netIdx(b.wireComplexList.size());
    for (size_t i = 0; i < b.wireComplexList.size(); ++i) netIdx.add(b.wireComplexList[i].get(), int32_t(i));

    // Types seen so far: whether each is a user IC, and its identifier
    // (neighbouring devices mostly share a type).
    const TDraft* lastType = nullptr;
    TLoadedDraft* lastIC = nullptr;
    std::string lastID;
    auto typeInfo = [&](const TDraft* t) {
        if (t != lastType) {
            lastType = t;
            lastIC = dynamic_cast<TLoadedDraft*>(const_cast<TDraft*>(t));
            lastID = t ? const_cast<TDraft*>(t)->getID() : std::string();
        }
    };

    // 1. User ICs, each once, in order of first use.
    {
        std::vector<const TDraft*> seen;
        for (const TDevicePtr& d : b.deviceList) {
            typeInfo(d->draft.get());
            TLoadedDraft* ic = lastIC;
            if (!ic || !ic->dsc || std::find(seen.begin(), seen.end(), ic) != seen.end()) continue;
            seen.push_back(ic);
            s.WriteByte(1);
            ic->dsc->writeCarriedBody(s);
        }
        s.WriteByte(2);
    }
    mark(&TBodyLayout::ics);

    // 2. Scripted types, each once, in order of first use.
    {
        TScriptedTypes& scripts = b.scriptedTypes();
        std::vector<const TDraft*> seen;
        for (const TDevicePtr& d : b.deviceList) {
            if (!d->draft || std::find(seen.begin(), seen.end(), d->draft.get()) != seen.end()) continue;
            seen.push_back(d->draft.get());
            std::optional<std::string> src = scripts.sourceOf(*d->draft);
            if (!src || src->empty()) continue;
            s.WriteInt(latin1Length(*src));
            s.WriteString(*src);
            TBodyWriteScope::countScripts(1);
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
        if (ic) {
            if (TVDraft* v = TLoadedDraft::virtualDraftOf(d.get())) {
                s.WriteInt(int32_t(v->vWires.size()));
                for (auto& w : v->vWires) s.WriteByte(uint8_t(SignalRules::netValue(w->GetState)));
                s.WriteInt(int32_t(v->vDevices.size()));
                for (auto& vd : v->vDevices) s.WriteInt(vd->device->data);
            } else if (const TStoredICState* st = TLoadedDraft::storedStateOf(d.get())) {
                s.WriteInt(int32_t(st->states.size()));
                for (uint8_t v : st->states) s.WriteByte(uint8_t(SignalRules::netValue(v)));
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

    // 7. Diodes (only those joining two nets of this board, as the reader
    // takes them).
    {
        std::vector<std::pair<const TDiode*, std::pair<int32_t, int32_t>>> diodes;
        for (const TDiodePtr& d : b.diodeList) {
            const int32_t f = netIdx.find(d->fromWire), t = netIdx.find(d->toWire);
            if (f >= 0 && t >= 0 && f != t) diodes.push_back({d.get(), {f, t}});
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

TBodyWriteScope::TBodyWriteScope() { ++writesInProgress; }
TBodyWriteScope::~TBodyWriteScope() { --writesInProgress; }
int TBodyWriteScope::depth() { return writesInProgress; }
int64_t TBodyWriteScope::scripts() { return scriptsWritten; }
void TBodyWriteScope::countScripts(int n) { scriptsWritten += n; }

void WriteBoardBody(TBoardEngine& b, TStream& target, TBodyLayout* layout)
{
    TBodyBuffer s;
    writeBody(b, s, layout);
    target.WriteBytes(s.bank.data(), s.bank.size());
}

// ---- caption words ------------------------------------------------------------------

int32_t CaptionSizeWord(int size, float align)
{
    const double a = align >= 0 ? std::min(double(align), 1.0) : 0.0; // NaN too
    const double w = double(size) + 20.0 * a;
    return int32_t(std::clamp(w, double(INT32_MIN), double(INT32_MAX)));
}

// ---- TBoardEngine file methods ----------------------------------------------------------

int TBoardEngine::WriteToStream(TStream& stream)
{
    WriteBoardBody(*this, stream);
    return 1;
}

int TBoardEngine::writeToFile(const std::string& path, int compress)
{
    const int64_t t0 = MilliSecs();
    TBodyBuffer body;
    writeBody(*this, body, nullptr);
    TBankStream file;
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
        _fileSize = int64_t(data.size());
        DebugLog("Needed " + std::to_string(ms) + " ms to save '" + path + "' (compressed)");
    } else {
        DebugLog("Needed " + std::to_string(ms) + " ms to save '" + path + "'");
    }
    return 1;
}
