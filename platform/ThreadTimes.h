// What the system tells of the calling thread's turns on the cores, beside
// its processor time (ThreadCpuNanoSecs, platform/Clock.h).
#pragma once

#include <cstdint>

// Time the calling thread has spent ready to run while other threads or
// programs had the cores, in nanoseconds: the turns a busy machine did not
// give it. -1 where the system does not tell.
int64_t ThreadWaitNanoSecs();

// The calling thread's processor-time clock, which another thread may read
// (ThreadCpuNanoSecsOf); -1 where the system has none.
int64_t ThreadCpuClock();
// The processor time in nanoseconds of the thread whose clock ThreadCpuClock
// gave (ThreadCpuNanoSecs for another thread); -1 when unknown.
int64_t ThreadCpuNanoSecsOf(int64_t clock);
