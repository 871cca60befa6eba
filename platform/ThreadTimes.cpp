/*
 * Reads per-thread scheduler and processor-time figures through procfs and POSIX thread clocks,
 * with -1 for anything unavailable.
 */
#include "platform/ThreadTimes.h"

#include <cstdio>
#include <ctime>
#include <pthread.h>

int64_t ThreadWaitNanoSecs()
{
    // The kernel's scheduler statistics: time running, time waiting on a run
    // queue, turns.
    FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return -1;
    unsigned long long running = 0, waiting = 0;
    // Of the fields, only the second, the time spent waiting, is returned.
    const bool read = std::fscanf(f, "%llu %llu", &running, &waiting) == 2;
    std::fclose(f);
    return read ? int64_t(waiting) : -1;
}

int64_t ThreadCpuClock()
{
    clockid_t id;
    // The clock id is handed out as an integer so another thread can read it later.
    return pthread_getcpuclockid(pthread_self(), &id) == 0 ? int64_t(id) : -1;
}

int64_t ThreadCpuNanoSecsOf(int64_t clock)
{
    struct timespec ts;
    if (clock == -1 || clock_gettime(clockid_t(clock), &ts) != 0) return -1;
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
