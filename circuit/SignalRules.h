// The signal rules of the simulation, written once for boards and for the
// inner circuits of user ICs: how a pin reads its net, how an output drives
// its net, how a diode passes a value on, and the gate functions.
//
// A net holds the exact ints 0 and 1. A pin reads 1 only for the exact value
// that counts as 1 on it (1, or 0 when the pin is inverted); an open pin reads
// 0 either way. An output drives 1 by the same rule, so any value other than
// 0 and 1 drives 0 on both polarities. A net type used with these rules has
// an int field State (written in a step) and a read side GetState that reads
// as an int (read in a step; circuit/NetValue.h).
#pragma once

#include <cstdint>

namespace SignalRules {

// The value that counts as 1 on a pin: 1, or 0 when the pin is inverted.
constexpr int activeValue(int inverted) { return inverted == 0 ? 1 : 0; }

// What an input pin reads from its net's read side.
constexpr int readInput(int state, int inverted) { return state == activeValue(inverted) ? 1 : 0; }

// The same for a pin that may be open (null: reads 0).
template <class Net>
constexpr int readPin(const Net* net, int inverted)
{
    return net ? readInput(net->GetState, inverted) : 0;
}

// What an output pin writes into its net's write side for a value its type returned.
constexpr int driveOutput(int value, int inverted) { return value == activeValue(inverted) ? 1 : 0; }

// A value from outside the step (a stored state, an IC's input) as a net value.
constexpr int netValue(int value) { return driveOutput(value, 0); }

// A diode: the receiving net takes the feeding net's read side when nothing
// set it in this step (a wired OR); a value already 1 stays.
template <class Net>
constexpr void diodeFlow(const Net& from, Net& to)
{
    if (to.State == 0) to.State = readInput(from.GetState, 0);
}

// The end of a step for one net: the written value becomes the read side.
template <class Net>
constexpr void flipNet(Net& net)
{
    net.GetState = net.State;
    net.State = 0;
}

// Gate functions over the number of inputs that read 1.
enum TGateKind : uint8_t { gateNone = 0, gateAnd = 1, gateOr = 2, gateXor = 3 };

constexpr bool isGate(int kind) { return kind == gateAnd || kind == gateOr || kind == gateXor; }

// AND: all inputs 1 (none at all counts as all); OR: any; XOR: an odd count.
// kind is gateAnd, gateOr or gateXor.
constexpr int gateValue(int kind, int ones, int count)
{
    // All three computed first: the choice by kind then needs no branch.
    const int all = ones == count, any = ones != 0, odd = ones & 1;
    return kind == gateAnd ? all : kind == gateOr ? any : odd;
}

} // namespace SignalRules
