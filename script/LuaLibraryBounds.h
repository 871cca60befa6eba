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
// Longest text, in bytes, that a function of a restricted state converts to
// a number: a longer one is no number (the longest text string.format writes
// for a number, "%.99f" of -1e308, has 410 bytes), and converting it would
// take time in proportion to its length inside one C call. Every argument or
// table field a function would convert is refused beyond it before any
// conversion ("number expected, got a text longer than 512 bytes"); tonumber
// gives nil for it.
constexpr size_t kMaxNumberText = 512;
// Largest collectgarbage("setstepmul") value (the default is 200): a larger
// one lets one allocation run a whole collection cycle.
constexpr int kMaxGcStepMultiplier = 1000;

// Raises the argument error of a too long number text (kMaxNumberText) when
// argument arg is a text longer than that; call it before converting the
// argument to a number.
void CheckNumberText(lua_State* L, int arg);

// Replaces the functions of a restricted state's base, string, table, math
// and os libraries (which must be open) and print whose cost Lua leaves
// open, except the pattern functions (LuaPatterns.h, built on these bounds).
void OpenBoundedLibraryFunctions(lua_State* L);
