// The HIDE flag of a device, net or diode: while set, the next drawing pass
// skips the thing once, and that pass clears it. It reads and writes as an
// int. Every setting is counted (hideFlagsSet), so that a drawing pass that
// walks only the things in its view knows when flags outside the view are
// left to clear.
#pragma once

#include <cstdint>

// Settings of a HIDE flag to non-zero in this run.
inline uint64_t hideFlagsSet = 0;

class THideFlag {
public:
    THideFlag() = default;
    THideFlag(const THideFlag& other) { *this = other.value_; }
    THideFlag& operator=(const THideFlag& other) { return *this = other.value_; }
    THideFlag& operator=(int value)
    {
        value_ = value;
        if (value != 0) ++hideFlagsSet;
        return *this;
    }
    operator int() const { return value_; }

private:
    int value_ = 0;
};
