// Time: a monotonic millisecond clock that tests can replace, wall-clock
// milliseconds, and date/time texts that do not depend on the locale.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace clock_detail {
// The reader MilliSecs calls: the system's clock, or one that calls the
// replacement of SetMilliSecsSource.
extern int64_t (*milliSecsReader)();
} // namespace clock_detail

// Milliseconds from a fixed point in the past; never goes backwards. One
// call through a pointer (the simulation step reads it once a step).
inline int64_t MilliSecs() { return clock_detail::milliSecsReader(); }
// Milliseconds since 1970-01-01 UTC (the replaced clock's value while tests
// replace the clock).
int64_t EpochMilliSecs();
// Replaces both clocks (tests); an empty function restores the real ones.
void SetMilliSecsSource(std::function<int64_t()> source);
// Processor time the calling thread has used, in nanoseconds: what a limit
// on work (not on waiting, nor on other programs' turns) measures.
int64_t ThreadCpuNanoSecs();

// Puts the times the window system stamps on input events (milliseconds on a
// clock of its own, 32 bits wide under X) on the MilliSecs() clock. The
// offset between the two clocks is the smallest seen between a stamp and the
// moment its event was handed over, so an event handed over late (behind a
// slow frame) keeps the time it happened. A stamp that lies more than
// kResyncMs behind (the stamp clock wrapped or jumped) starts the offset anew.
class TInputClock {
public:
    static constexpr int64_t kResyncMs = 60000;
    // The MilliSecs() time of an event stamped `stamp` and handed over at
    // `now`; never later than now. 0 for stamp 0 (not stamped).
    int64_t timeOf(uint32_t stamp, int64_t now);

private:
    bool known_ = false;
    int64_t offset_ = 0;   // MilliSecs() time = stamp + offset_
};

// "14 Dec 2026": day with two digits, English month abbreviation, year.
std::string CurrentDate();
// "09:05:03": 24-hour time, two digits each.
std::string CurrentTime();
// The month abbreviations "Jan" .. "Dec" (index 1..12; 0 gives "").
const char* MonthAbbreviation(int month);
