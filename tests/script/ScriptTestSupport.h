// What the tests of scripted types share beyond the circuit helpers.
#pragma once

#include "script/LuaDraft.h"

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
