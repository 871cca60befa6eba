// Small number helpers of the drawing code.
#pragma once

#include <cmath>

// Truncation toward zero, as drawing positions are truncated to whole pixels.
// Saturates far outside any canvas (so that positions computed from extreme
// board coordinates stay defined); NaN gives 0.
inline int DrawTrunc(double v)
{
    constexpr double kLimit = 1.0e9;
    if (!(v == v)) return 0;
    if (v > kLimit) return int(kLimit);
    if (v < -kLimit) return -int(kLimit);
    return int(v);
}
