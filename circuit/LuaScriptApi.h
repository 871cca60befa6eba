// The Lua side of scripted device types: states with their rights, the
// registered script functions, the time limit and the memory cap. Used by
// TLuaDraft (circuit/LuaDraft.h) only.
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

// lua_pcall under the time limit (TLuaDraft::kMaxCallMs) and, for a
// restricted state, the memory cap. Returns lua_pcall's result; a call stopped
// for running too long fails with TLuaDraft::kTooLong in its message.
int ScriptPCall(lua_State* L, int nargs, int nresults, int errfunc);

// The value at the top of the stack as UTF-8 text; "" when it is neither a
// string nor a number.
std::string ScriptErrorText(lua_State* L);

// Pushes a UTF-8 text as its Latin-1 bytes.
void PushScriptText(lua_State* L, const std::string& utf8);

// Raises the error of a call stopped for running too long (as the
// instruction hook does) when the current call's time is up; nothing outside
// a call. For C functions whose work the instruction count does not see.
void ScriptCheckDeadline(lua_State* L);

// The state's memory cap in bytes; 0 for none.
size_t ScriptMemoryCap(lua_State* L);

// Bytes a state's allocator holds (tests).
size_t ScriptMemoryInUse(lua_State* L);
