// The Lua side of scripted device types: states with their rights and the
// registered script functions. The limits they run under are in
// script/ScriptRuntime.h. Used by TLuaDraft (script/LuaDraft.cpp), which
// makes its states with NewScriptState and looks up its callbacks with
// PushRawGlobal, and by the bounded library functions of restricted states
// (script/LuaLibraryBounds.cpp, script/LuaPatterns.cpp), which it installs
// and which guard their C++ code with ScriptGuarded.
#pragma once

#include "script/ScriptRuntime.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

// A new state with the libraries of the rights level (TLuaDraft::rightsFull,
// rightsRestricted or rightsTest), the script functions registered and the
// time-limit hook set. Null when no state could be made. Close with CloseScriptState.
lua_State* NewScriptState(int rights);

// Pushes the global name by raw access (no metamethod runs; nil when absent).
void PushRawGlobal(lua_State* L, const char* name);

// Raises the Lua error "<what>" (a C++ failure at a registered function's edge).
int RaiseHostFailure(lua_State* L, const char* what);

// A registered C function as Lua calls it: a C++ exception thrown by F
// becomes a Lua error here, at F's edge, instead of unwinding through Lua's
// own frames (which would skip the end of the call that runs it).
template <int (*F)(lua_State*)> int ScriptGuarded(lua_State* L)
{
    char what[160] = "not enough memory";
    try {
        return F(L);
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& e) {
        std::snprintf(what, sizeof what, "%s", e.what());
    } catch (...) {
        std::snprintf(what, sizeof what, "%s", "internal failure");
    }
    return RaiseHostFailure(L, what);
}

// Pushes a UTF-8 text as its Latin-1 bytes.
void PushScriptText(lua_State* L, const std::string& utf8);

