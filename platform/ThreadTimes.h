// What the system tells of the calling thread's turns on the cores, beside
// its processor time (ThreadCpuNanoSecs, platform/Clock.h).
#pragma once

#include <cstdint>

// Time the calling thread has spent ready to run while other threads or
// programs had the cores, in nanoseconds: the turns a busy machine did not
// give it. -1 where the system does not tell.
int64_t ThreadWaitNanoSecs();
