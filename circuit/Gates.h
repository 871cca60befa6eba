// Built-in combinational kinds: gates, delay lines and the constant source
// (TLogic), half and full adders (TAdder), decoders (TConverter: plain,
// latched, edge-triggered) and multiplexers/demultiplexers (TMultiplexer).
// None is clickable; all can be turned.
#pragma once

#include "circuit/Draft.h"

#include <memory>
#include <string>

class TLogic : public TFeatureDraft {
public:
    static constexpr int kindAnd = 0, kindOr = 1, kindDelay = 2, kindConst = 3, kindXor = 4;

    // inCons: number of inputs (delay line: its length); invOutput: devices start
    // with the output inverted (NAND, NOR, XNOR, inverter). The identifier
    // "$logic<kind>|<inCons>" does not tell invOutput.
    static std::shared_ptr<TLogic> Create(int inCons, int kind, int invOutput);
    void generate(int inCons, int kind, int invOutput);

    int inCons = 0;
    int kind = 0;
    int invOutput = 0;

    int countTransistors(TDevice* device) override;
    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override;
    std::string getID() override;
    std::vector<int> getInvertedOutputsArr() override;
};

class TAdder : public TFeatureDraft {
public:
    static std::shared_ptr<TAdder> Create(int bFull);
    void generate(int bFull);

    int bFull = 0;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override { return bFull ? "VA" : "HA"; }
    std::string getID() override;
};

class TConverter : public TFeatureDraft {
public:
    static constexpr int kindPlain = 0, kindLatched = 1, kindEdge = 2;

    // n select inputs, 2^n one-hot outputs; latched adds "C", edge-triggered "F".
    // The device's data word holds (selected index + 1), negative while "F" is high.
    static std::shared_ptr<TConverter> Create(int inCons, int kind);
    void generate(int inCons, int kind);

    int inCons = 0;
    int kind = 0;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override { return ""; }
    std::string getID() override;
};

class TMultiplexer : public TFeatureDraft {
public:
    // n select inputs on top; multiplexer: data inputs "a".. on the left, "A"
    // out; demultiplexer: "e" on the left, outputs "A".. on the right.
    static std::shared_ptr<TMultiplexer> Create(int inCons, int demux);
    void generate(int inCons, int demux);

    int inCons = 0;
    int demux = 0;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override;
    std::string getID() override;
};
