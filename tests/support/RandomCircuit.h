// Random circuits for the tests that step one circuit two ways and compare:
// devices of given types on a board's nets, wired at random, with inverted
// pins, open pins, nets that feed many inputs, feedback loops and diodes. The
// links keep both sides as the editing code keeps them (circuit/BoardLinks.h):
// an output drives only a net that has no driver yet, else a new net of its
// own. The
// same seed gives the same circuit; every choice is drawn from the TFastRandom
// the caller hands over, so a test can go on drawing from it (for edits of
// the circuit) and get the same sequence every run.
#pragma once

#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/FastRandom.h"

#include <cstddef>
#include <memory>
#include <vector>

// What the devices of a random circuit are and how they are wired.
struct TRandomCircuitShape {
    // The kinds of devices placed.
    std::vector<TDraftPtr> types;
    // With favouredOdds > 1 a device is one of the first `favoured` types
    // with odds (favouredOdds - 1) in favouredOdds, else one of the types
    // from index `othersFrom` on (gates and delay lines make most of a real
    // board); with favouredOdds 0 every type is equally likely.
    int favouredOdds = 0;
    size_t favoured = 0, othersFrom = 0;
    // How many of ten input and output pins stay open.
    int inputOpenInTen = 1, outputOpenInTen = 2;
    // Each pin is inverted with odds one in invertOneIn.
    int invertOneIn = 4;
    // Half of the devices start with a stored state of -1..4, odd ones too,
    // as a damaged file may hold.
    bool storedStates = false;
    // A type whose four outputs drive nets of their own (see addSource);
    // inputs take one of those nets half of the time.
    TDraftPtr source = nullptr;
};

class TRandomCircuit {
public:
    TRandomCircuit(TBoardEngine& board, TFastRandom& rnd, TRandomCircuitShape shape);

    // `nets` empty nets, `sources` sources on the first nets (each with a
    // random 4-bit value), `devices` devices and `diodes` diodes.
    void fill(int nets, int devices, int diodes, int sources = 0);
    // `count` devices of `type` whose inputs take the nets of `sources`
    // sources (or stay open) and whose outputs each drive one of `count` nets
    // of their own (or a new one when that net has its driver already).
    void fillOneKind(const TDraftPtr& type, int count, int sources);

    void addNets(int count);
    // A source (shape.source) driving the next four of the first nets.
    TDevice* addSource();
    // A random device wired to the board's nets, not yet on the board.
    TDevicePtr makeDevice();
    // makeDevice, placed on the board.
    TDevice* addDevice();
    // A diode between two random nets, never from a net into itself (none
    // on a board of fewer than two nets).
    void addDiode();
    // A random net of the board, or none (openInTen in ten); an input takes
    // a source's net half of the time.
    TWireComplex* net(int openInTen, bool input = false);
    // Moves a pin of a device on the board to net w (null: leaves it open),
    // keeping both sides of the links; an output moved to a driven net
    // drives a new net instead.
    void moveInput(TDevice* d, size_t pin, TWireComplex* w);
    void moveOutput(TDevice* d, size_t pin, TWireComplex* w);

private:
    TBoardEngine& board_;
    TFastRandom& rnd_;
    TRandomCircuitShape shape_;

    TDraftPtr pickType();
    void linkInput(TDevice* d, size_t pin, TWireComplex* w);
    void linkOutput(TDevice* d, size_t pin, TWireComplex* w);
    int sourceNets() const;
};
