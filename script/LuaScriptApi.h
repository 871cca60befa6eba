// The Lua side of scripted device types: states with their rights, the
// registered script functions, the time limit and the memory cap. Used by
// TLuaDraft (script/LuaDraft.h) only.
#pragma once

#include <cstddef>
#include <string>

struct lua_State;

// A new state with the libraries of the rights level (TLuaDraft::rightsFull,
// rightsRestricted or rightsTest), the script functions registered and the
// time-limit hook set. Null when no state could be made. Close with CloseScriptState.
lua_State* NewScriptState(int rights);
// Closes a state made by NewScriptState (null: nothing).
void CloseScriptState(lua_State* L);

// ScriptPCall's result for a call into a carried script that was not made
// because the frame's budget is spent; the function and its arguments are
// replaced by the message kFrameSpent, as lua_pcall leaves an error.
constexpr int kScriptNotCalled = -1;
constexpr const char* kFrameSpent = "the scripts of this frame used up their time";

// lua_pcall under the time limit (LuaCallLimitMs; for a carried script also
// what is left of the frame's budget) and, for a restricted state, the memory
// caps. Returns lua_pcall's result or kScriptNotCalled; a call stopped for
// running too long fails with TLuaDraft::kTooLong in its message.
int ScriptPCall(lua_State* L, int nargs, int nresults, int errfunc);

// Whether the last call made by ScriptPCall began with less than half of the
// frame's budget left, so that it may have been stopped before it had its
// share of time (a stop then says little about the script).
bool ScriptLastCallShortened();

// Loads script text as a chunk named chunkName. Text that begins with byte
// 27 (a precompiled chunk) is refused: LUA_ERRSYNTAX with a message on the
// stack, as for a syntax error.
int LoadScriptText(lua_State* L, const char* text, size_t len, const char* chunkName);

// Pushes the global name by raw access (no metamethod runs; nil when absent).
void PushRawGlobal(lua_State* L, const char* name);

// The value at the top of the stack as UTF-8 text; "" when it is neither a
// string nor a number.
std::string ScriptErrorText(lua_State* L);

// Pushes a UTF-8 text as its Latin-1 bytes.
void PushScriptText(lua_State* L, const std::string& utf8);

// Raises the error of a call stopped for running too long (as the
// instruction hook does) when the current call's time is up; nothing outside
// a call. For C functions whose work the instruction count does not see.
void ScriptCheckDeadline(lua_State* L);

// The most memory in bytes the state may hold now: its own cap, lowered by
// what all restricted states together still may take; 0 for no cap.
size_t ScriptMemoryCap(lua_State* L);

// Bytes a state's allocator holds, and all restricted states together (tests).
size_t ScriptMemoryInUse(lua_State* L);
size_t RestrictedScriptMemoryInUse();
