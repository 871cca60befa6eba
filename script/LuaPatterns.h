// The pattern functions of restricted script states: our own matcher of Lua
// 5.1 patterns behind string.find, match, gmatch (and its old name gfind) and
// gsub. The matcher nests at most kMaxPatternDepth calls ("pattern too
// complex") and looks at the call's deadline every so many steps ("script ran
// too long", ScriptCheckDeadline). Results, positions, captures and error
// texts are those of Lua 5.1's own string library.
#pragma once

struct lua_State;

// Deepest nesting of the matcher (one level per quantifier, capture or
// optional item still open).
constexpr int kMaxPatternDepth = 200;

// Replaces find, match, gmatch, gfind (when present) and gsub of the string
// table at the top of the stack.
void SetBoundedPatternFunctions(lua_State* L);
