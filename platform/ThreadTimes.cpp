#include "platform/ThreadTimes.h"

#include <cstdio>

int64_t ThreadWaitNanoSecs()
{
    // The kernel's scheduler statistics: time running, time waiting on a run
    // queue, turns.
    FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return -1;
    unsigned long long running = 0, waiting = 0;
    const bool read = std::fscanf(f, "%llu %llu", &running, &waiting) == 2;
    std::fclose(f);
    return read ? int64_t(waiting) : -1;
}
