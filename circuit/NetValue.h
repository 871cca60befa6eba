// A net's read side (GetState of TWireComplex and TVWire) as every reader
// outside the step sees it: drawing, files, undo snapshots, the clipboard, an
// IC's outer pins, tools and tests.
//
// While a step plan holds the values of the net's circuit (circuit/CircuitStep.h)
// the read side reads through to the plan's byte for the net, so every reader
// sees the value of the step made last without the plan writing the net
// objects back after its steps. Otherwise it is the net's own int.
//
// Setting it from outside stores the net's own value and ends the read-through
// for this net: readers see what was set, and the plan takes it in at its next
// load (the first step after the board's change mark moved, updateDevices).
// A copy carries the value, never the link.
#pragma once

#include <cstdint>

template <class Net, class Device>
class TCircuitStep;

class TNetValue {
public:
    TNetValue() = default;
    TNetValue(const TNetValue& other) : own_(int(other)) {}
    TNetValue& operator=(const TNetValue& other) { return *this = int(other); }
    TNetValue& operator=(int value)
    {
        own_ = value;
        live_ = nullptr;
        return *this;
    }
    operator int() const { return live_ ? int(*live_) : own_; }

private:
    template <class Net, class Device>
    friend class TCircuitStep;

    // Reads through to `live` (the plan's byte; the plan ends the link before
    // that byte goes away).
    void readFrom(const uint8_t* live) { live_ = live; }
    bool readsFrom(const uint8_t* live) const { return live_ == live; }
    // Ends the link; the value read last becomes the net's own.
    void keep()
    {
        own_ = int(*this);
        live_ = nullptr;
    }

    int own_ = 0;
    const uint8_t* live_ = nullptr;
};
