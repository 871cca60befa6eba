/*
 * Supplies the clocks. MilliSecs calls through milliSecsReader, which SetMilliSecsSource points
 * either at the monotonic system clock or at a wrapper around the stored replacement, while
 * EpochMilliSecs checks that replacement on each call. TInputClock maps event stamps onto that
 * clock. The date and time texts use localtime_r with English month names, independent of the
 * locale.
 */
#include "platform/Clock.h"

#include <cstdio>
#include <ctime>

namespace {
std::function<int64_t()>& source()
{
    static std::function<int64_t()> s;
    return s;
}

struct tm localNow()
{
    time_t t = time(nullptr);
    struct tm out{};
    localtime_r(&t, &out);
    return out;
}
} // namespace

namespace {
int64_t systemMilliSecs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
int64_t replacedMilliSecs() { return source()(); }
} // namespace

int64_t (*clock_detail::milliSecsReader)() = systemMilliSecs;

int64_t EpochMilliSecs()
{
    if (auto& s = source()) return s();
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SetMilliSecsSource(std::function<int64_t()> s)
{
    source() = std::move(s);
    clock_detail::milliSecsReader = source() ? replacedMilliSecs : systemMilliSecs;
}

int64_t TInputClock::timeOf(uint32_t stamp, int64_t now)
{
    if (stamp == 0) return 0;
    const int64_t offset = now - int64_t(stamp);
    // For example, stamp 1000 at now 5000 sets offset 4000. Stamp 1100 handed over late at 5200
    // keeps 4000 and gives 5100. Stamp 1200 at 5150 lowers the offset to 3950. A jump above 60000
    // starts anew.
    if (!known_ || offset < offset_ || offset - offset_ > kResyncMs) {
        offset_ = offset;
        known_ = true;
    }
    return int64_t(stamp) + offset_;
}

int64_t ThreadCpuNanoSecs()
{
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const char* MonthAbbreviation(int month)
{
    static const char* const names[] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? names[month] : "";
}

std::string CurrentDate()
{
    struct tm t = localNow();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d %s %04d", t.tm_mday, MonthAbbreviation(t.tm_mon + 1), t.tm_year + 1900);
    return buf;
}

std::string CurrentTime()
{
    struct tm t = localNow();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}
