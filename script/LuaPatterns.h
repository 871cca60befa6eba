// String functions with a bounded cost for restricted script states: our own
// matcher of Lua 5.1 patterns behind string.find, match, gmatch (and its old
// name gfind) and gsub, and a string.rep that knows its result length before
// it works. The matcher nests at most kMaxPatternDepth calls ("pattern too
// complex") and looks at the call's deadline every so many steps ("script ran
// too long", ScriptCheckDeadline). Results, positions, captures and error
// texts are those of Lua 5.1's own string library.
#pragma once

struct lua_State;

// Deepest nesting of the matcher (one level per quantifier, capture or
// optional item still open).
constexpr int kMaxPatternDepth = 200;

// Replaces find, match, gmatch, gfind, gsub and rep of the state's string
// table (which is also the strings' __index, so s:find(...) finds them) and
// the table functions whose loops a sparse table could make long, and lets
// the standard functions whose one call may take long on a long input look
// at the deadline first. The base, string and table libraries must be open.
void OpenBoundedStringFunctions(lua_State* L);
