// What the tests of scripted types share beyond the circuit helpers.
#pragma once

#include "script/LuaDraft.h"

#include <cstdint>
#include <sys/resource.h>

// What one call into a script may take beyond its frame's deadline, in
// processor time of the calling thread in user mode (ThreadUserMs): the piece
// of work under way when the deadline passes, and a large result made or
// freed. The address sanitizer makes large allocations and copies slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kScriptMarginMs = 100;
#else
constexpr int64_t kScriptMarginMs = 60;
#endif

// Time enough for script calls whose subject is not time (a loaded machine
// and the address sanitizer make them slow): the call limit and the frame's
// budget are raised while it lives and come back afterwards.
struct TRoomyCallLimits {
    TRoomyCallLimits() { LuaCallLimitMs = LuaFrameBudgetMs = 10000; }
    ~TRoomyCallLimits()
    {
        LuaCallLimitMs = TLuaDraft::kMaxCallMs;
        LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs;
    }
    TRoomyCallLimits(const TRoomyCallLimits&) = delete;
    TRoomyCallLimits& operator=(const TRoomyCallLimits&) = delete;
};

// Lua text that defines the global grow(f, n): calls f with at least n
// copies of 65 (200 more at each step), more than a C function may push
// itself (unpack, string.byte), in a few steps.
constexpr const char* kGrowArgumentsLua =
    "grow = loadstring('local function g(f, n, ...) if n <= 0 then return f(...) end return g(f, n - 200, ' .. "
    "string.rep('65, ', 200) .. '...) end return g')()";

// The time the calling thread has run in user mode, in ms: what a script
// call costs, without other programs' turns on a busy machine and without
// the kernel's time to map fresh memory for a large text (bounded by the
// memory cap, but slow and uneven on a busy virtual machine).
inline int64_t ThreadUserMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return int64_t(u.ru_utime.tv_sec) * 1000 + u.ru_utime.tv_usec / 1000;
}
