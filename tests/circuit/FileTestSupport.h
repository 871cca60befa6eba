// Helpers shared by the board and IC file tests: a captured log, a registry
// that is restored after each test, a stand-in scripted type with the scripted
// types that build it, and small builders of descriptions and bodies.
#pragma once

#include "circuit/BoardEngine.h"
#include "circuit/BoardFile.h"
#include "circuit/Draft.h"
#include "circuit/ICDescription.h"
#include "circuit/ScriptedTypes.h"

#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <algorithm>
#include <map>
#include <string>

// Installs a fresh log for the lifetime of the object and restores the previous one.
class TCapturedLog {
public:
    TCapturedLog() : previous_(CurrentLog()) { SetCurrentLog(&log_); }
    ~TCapturedLog() { SetCurrentLog(previous_); }
    const std::string& text() const { return log_.debugData; }
    bool contains(const std::string& s) const { return log_.debugData.find(s) != std::string::npos; }
    size_t count(const std::string& s) const
    {
        size_t n = 0;
        for (size_t p = 0; (p = log_.debugData.find(s, p)) != std::string::npos; p += s.size()) ++n;
        return n;
    }
    void clear() { log_.debugData.clear(); }

private:
    TLog log_;
    TLog* previous_;
};

// Keeps the device-type registry as it was.
class TRegistryGuard {
public:
    TRegistryGuard() : registry_(draftRegistry) {}
    ~TRegistryGuard() { draftRegistry = registry_; }

private:
    std::map<std::string, TDraftPtr> registry_;
};

// A scripted type stand-in: its source is "script:<id>"; it ORs two inputs.
class TFakeScriptType : public TDraft {
public:
    std::string id, source;
    static std::shared_ptr<TFakeScriptType> Create(const std::string& source)
    {
        if (source.rfind("script:", 0) != 0) return nullptr;
        auto t = std::make_shared<TFakeScriptType>();
        t->source = source;
        t->id = source.substr(7);
        t->width = 2;
        t->Height = 3;
        t->_AddConInput(0, "a", SIDE_LEFT);
        t->_AddConInput(1, "b", SIDE_LEFT);
        t->_AddConOutput(0, "q", SIDE_RIGHT);
        return t;
    }
    int Update(std::span<const int> in, std::span<int> out, TDevice*) override
    {
        if (out.empty()) return 0;
        out[0] = (in.size() > 0 && in[0]) || (in.size() > 1 && in[1]);
        return 1;
    }
    int clickAble() override { return 0; }
    std::string GetName() override { return "lua"; }
    std::string getID() override { return id; }
};

// The scripted types of boards with stand-in scripts: a carried source
// "script:<id>" builds a TFakeScriptType, which is written as its source.
inline TScriptedTypes& FakeScriptedTypes()
{
    class TFake final : public TScriptedTypes {
    public:
        TBuilt create(const std::string& source) override { return {nullptr, TFakeScriptType::Create(source)}; }
        std::optional<std::string> sourceOf(TDraft& type) override
        {
            if (auto* f = dynamic_cast<TFakeScriptType*>(&type)) return f->source;
            return std::nullopt;
        }
        void beginRead() override {}
    };
    static TFake fake;
    return fake;
}

inline TBank WriteBody(TBoardEngine& b, TBodyLayout* layout = nullptr)
{
    TBankStream s;
    WriteBoardBody(b, s, layout);
    return s.Bank();
}

inline int ReadBody(TBoardEngine& b, const TBank& bytes)
{
    TBankStream s(bytes);
    return b.ReadFromStream(s);
}

inline TBank IcBody(const TICDescription& d)
{
    TBankStream s;
    d.writeBody(s);
    return s.Bank();
}

// The body of description d carrying a board whose body is `boardBody`,
// taken as it is (hand-made bodies included).
inline TBank IcBodyCarrying(TICDescription& d, const TBank& boardBody)
{
    d.circuit()->circuitData = TBoardEngine::Create(NoScriptedTypes());
    d.circuit()->circuitData->creationDate = "a stand-in for the carried board";
    const TBank standIn = WriteBody(*d.circuit()->circuitData);
    TBank ic = IcBody(d);
    d.circuit()->circuitData = nullptr;
    auto at = std::search(ic.begin(), ic.end(), standIn.begin(), standIn.end());
    at = ic.erase(at, at + std::ptrdiff_t(standIn.size()));
    ic.insert(at, boardBody.begin(), boardBody.end());
    return ic;
}

// A description of one inverter: input pin -> net 0 -> inverter -> net 1 -> output pin.
inline std::shared_ptr<TICDescription> InverterDescription(const std::string& id = "$ic1000")
{
    auto d = TICDescription::Create();
    d->Name = "Inverter IC";
    d->info = "inverts";
    d->cap = "!";
    d->id = id;
    d->circuit()->deviceID = {"$logic2|1"};
    d->circuit()->deviceData = {0};
    d->circuit()->invertedInputs = {{0}};
    d->circuit()->invertedOutputs = {{1}};
    d->circuit()->deviceCreationInfo = {""};
    d->circuit()->deviceStateInfo = {""};
    d->circuit()->wireBelongs = {{{0, 0, 0}}, {{1, 0, 0}}};
    d->circuit()->wireState = {0, 0};
    d->inputWires = {0};
    d->outputWires = {1};
    d->input_cap = {"a"};
    d->input_xpos = {-1};
    d->input_ypos = {0};
    d->output_cap = {"q"};
    d->output_xpos = {1};
    d->output_ypos = {0};
    d->width = 2;
    d->Height = 2;
    return d;
}

// Little-endian byte builder for hand-made bodies.
struct TBytes {
    TBank b;
    TBytes& byte(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    TBytes& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    TBytes& line(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back('\r');
        b.push_back('\n');
        return *this;
    }
    TBytes& bytes(const TBank& o)
    {
        b.insert(b.end(), o.begin(), o.end());
        return *this;
    }
};

inline std::string BankToString(const TBank& b) { return std::string(b.begin(), b.end()); }

// The links of a hand-made body of two switches (devices 0 and 1, one
// output each) and a lamp (device 2, one input): sound (switch 0 drives the
// lamp's net 0, switch 1 drives net 1), or broken in one way.
enum class TLinkShape {
    sound,             // with a diode from net 0 into net 1
    twoDrivers,        // both switches drive net 0
    inputOnTwoNets,    // nets 0 and 1 both name the lamp's input
    outputOnTwoNets,   // nets 0 and 1 both name switch 0's output
    selfDiode,         // a diode from net 1 into net 1
};

// That body, whole (every section, as the writer writes one), of the
// registered types with these identifiers.
inline TBank SwitchesAndLampBody(TLinkShape shape, const std::string& switchId, const std::string& lampId)
{
    TBytes t;
    t.byte(2).i32(0);
    auto device = [&t](const std::string& id, int x, int y) { t.byte(3).line(id).i32(x).i32(y).i32(0).i32(0).byte(0).byte(0); };
    device(switchId, 0, 0);
    device(switchId, 0, 4);
    device(lampId, 6, 0);
    t.byte(0);
    auto pin = [&t](int device, int index) { t.byte(1).i32(device).i32(index); };
    // Net 0: fed pins, then drivers.
    t.byte(1).byte(0);
    pin(2, 0);
    t.byte(0);
    pin(0, 0);
    if (shape == TLinkShape::twoDrivers) pin(1, 0);
    t.byte(0);
    if (shape != TLinkShape::twoDrivers) {
        t.byte(1).byte(0);
        if (shape == TLinkShape::inputOnTwoNets) pin(2, 0);
        t.byte(0);
        pin(shape == TLinkShape::outputOnTwoNets ? 0 : 1, 0);
        t.byte(0);
    }
    t.byte(0);
    t.byte(255).byte(243).byte(200).byte(226).byte(222).byte(173).byte(0);   // colours, no captions
    if (shape == TLinkShape::sound || shape == TLinkShape::selfDiode)
        t.i32(1).i32(3).i32(0).i32(0).i32(shape == TLinkShape::sound ? 0 : 1).i32(1);   // one diode
    else
        t.i32(0);                                                             // no diodes
    t.i32(1).i32(0).i32(0).line("15 Dec 2026").line("09:00:00");              // speed
    t.byte(0);                                                                // no device texts
    for (int i = 0; i < 7; ++i) t.byte(0);
    return t.b;
}
