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

// A description of one inverter: input pin -> net 0 -> inverter -> net 1 -> output pin.
inline std::shared_ptr<TICDescription> InverterDescription(const std::string& id = "$ic1000")
{
    auto d = TICDescription::Create();
    d->Name = "Inverter IC";
    d->info = "inverts";
    d->cap = "!";
    d->id = id;
    d->deviceID = {"$logic2|1"};
    d->deviceData = {0};
    d->invertedInputs = {{0}};
    d->invertedOutputs = {{1}};
    d->deviceCreationInfo = {""};
    d->deviceStateInfo = {""};
    d->wireBelongs = {{{0, 0, 0}}, {{1, 0, 0}}};
    d->wireState = {0, 0};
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
