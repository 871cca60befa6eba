// The Lua side of scripted device types: states with their rights, the
// registered script functions, the time limit and the memory cap. Used by
// TLuaDraft (circuit/LuaDraft.h) only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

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

// Whether script text is a precompiled chunk (begins with byte 27).
bool IsPrecompiledScript(std::string_view text);

// Loads script text as a chunk named chunkName. A precompiled chunk
// (IsPrecompiledScript) is refused: LUA_ERRSYNTAX with a message on the
// stack, as for a syntax error.
int LoadScriptText(lua_State* L, const char* text, size_t len, const char* chunkName);

// Pushes the global name by raw access (no metamethod runs; nil when absent).
void PushRawGlobal(lua_State* L, const char* name);

// The value at the top of the stack as UTF-8 text, at most
// TLuaDraft::kMaxTextChars characters of it (BoundedScriptText); "" when it is
// neither a string nor a number.
std::string ScriptErrorText(lua_State* L);

// A text a script hands to the host, bounded before anything is copied: its
// first `most` Latin-1 characters as UTF-8, followed by "..." when it was
// longer.
std::string BoundedScriptText(std::string_view bytes, size_t most);

// Texts the host keeps for a state (titles, captions, kept error texts) count
// against its memory cap as if the state held them: the bytes counted for one
// text go from oldBytes to newBytes. False, with nothing counted, when that
// would take a restricted state within a call over its cap; with force they
// are counted anyway.
bool ScriptHoldHostBytes(lua_State* L, size_t oldBytes, size_t newBytes, bool force = false);

// Milliseconds left of the running call, 0 once its time is up, at most
// atMost (atMost outside a call). Whatever a script makes wait (a send, a
// connect) waits at most this long.
int ScriptTimeLeft(int atMost);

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
