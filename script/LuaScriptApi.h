// The Lua side of scripted device types: states with their rights and the
// registered script functions. The limits they run under are in
// script/ScriptRuntime.h. Used by TLuaDraft (script/LuaDraft.cpp), which
// makes its states with NewScriptState and looks up its callbacks with
// PushRawGlobal, and by the bounded library functions of restricted states
// (script/LuaLibraryBounds.cpp, script/LuaPatterns.cpp), which it installs.
#pragma once

#include "script/ScriptRuntime.h"

#include <string>

// A new state with the libraries of the rights level (TLuaDraft::rightsFull,
// rightsRestricted or rightsTest), the script functions registered and the
// time-limit hook set. Null when no state could be made. Close with CloseScriptState.
lua_State* NewScriptState(int rights);

// Pushes the global name by raw access (no metamethod runs; nil when absent).
void PushRawGlobal(lua_State* L, const char* name);

// Pushes a UTF-8 text as its Latin-1 bytes.
void PushScriptText(lua_State* L, const std::string& utf8);

