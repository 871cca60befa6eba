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
