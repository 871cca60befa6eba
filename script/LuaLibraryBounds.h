// The standard libraries of restricted script states with a bounded cost for
// every C function a script can reach: each whose work grows with its input
// either refuses, before it starts, an input that would take more than a few
// milliseconds, or looks at the call's deadline while it works ("script ran
// too long", ScriptCheckDeadline). Results and error texts are those of Lua
// 5.1's own functions for every input within the bounds. The list of
// functions with their costs and bounds is in LuaLibraryBounds.cpp.
#pragma once

#include <cstddef>

struct lua_State;

// Most arguments of a function that works on each (string.char, math.max,
// math.min, print): as many values as Lua lets one C function push (unpack,
// string.byte), "too many arguments" beyond.
constexpr int kMaxScriptArguments = 8000;
// Longest format of os.date, in bytes: each conversion may cost microseconds
// (a %s is a mktime).
constexpr size_t kMaxDateFormat = 256;
// string.format: longest format in bytes, most conversions (a %f of 1e308
// writes 309 digits), most bytes the %q conversions of one call quote.
constexpr size_t kMaxFormat = size_t(64) << 10;
constexpr int kMaxFormatConversions = 256;
constexpr size_t kMaxQuoted = size_t(64) << 10;
// tonumber gives nil for a text longer than this, without converting it.
constexpr size_t kMaxNumberText = size_t(64) << 10;
// Largest collectgarbage("setstepmul") value (the default is 200): a larger
// one lets one allocation run a whole collection cycle.
constexpr int kMaxGcStepMultiplier = 1000;

// Replaces the functions of a restricted state's base, string, table, math
// and os libraries (which must be open) and print whose cost Lua leaves
// open; the pattern functions are ours (LuaPatterns.h).
void OpenBoundedLibraryFunctions(lua_State* L);
