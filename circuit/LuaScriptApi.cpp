// Script states with their rights, the time limit, the memory cap and the
// functions every script finds registered (in this order): setMenuName,
// setMenuCaption, setMenuKind, setMenuIcon, setID, setSize, setColor,
// setTurnable, setName, addInput, addInputLeft/Right/Top/Bottom, addOutput,
// addOutputLeft/Right/Top/Bottom, setMouseSensitive, getData, setData,
// getChannel, setChannel, connectTCP, sendTCP, closeTCP, console.
#include "circuit/LuaScriptApi.h"

#include "circuit/Device.h"
#include "circuit/LuaDraft.h"
#include "circuit/LuaPatterns.h"
#include "circuit/ScriptSockets.h"
#include "circuit/WirelessChannels.h"

#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace {

// ---- memory ------------------------------------------------------------------------

struct TScriptMemory {
    size_t used = 0;
    size_t cap = 0;   // 0: no cap
};

// Calls into scripts in progress; the memory cap only refuses while one runs,
// where the error is caught (outside, a refusal would end the program).
int callDepth = 0;

void* scriptAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* mem = static_cast<TScriptMemory*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        mem->used -= std::min(mem->used, osize);
        return nullptr;
    }
    if (mem->cap && callDepth > 0 && nsize > osize && mem->used - std::min(mem->used, osize) + nsize > mem->cap)
        return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    mem->used = mem->used - std::min(mem->used, osize) + nsize;
    return p;
}

int atPanic(lua_State* L)
{
    DebugLog("Lua state failed outside a protected call: " + ScriptErrorText(L));
    std::abort();
}

// ---- time limit ----------------------------------------------------------------------

using Clock = std::chrono::steady_clock;
Clock::time_point callDeadline;
// Instructions between two looks at the clock.
constexpr int kHookCount = 10000;

void limitHook(lua_State* L, lua_Debug* ar)
{
    // Outside a call (a finalizer run by the collector) an error would have
    // no protected call to end in.
    if (callDepth == 0 || Clock::now() < callDeadline) return;
    // From now on every instruction fails, so a script that catches the
    // error with pcall cannot go on.
    lua_sethook(L, limitHook, LUA_MASKCOUNT, 1);
    // The message names the line the script stood in (the script editor
    // shows it), as Lua's own errors do.
    if (ar && lua_getinfo(L, "Sl", ar) && ar->currentline > 0)
        luaL_error(L, "%s:%d: %s", ar->short_src, ar->currentline, TLuaDraft::kTooLong);
    luaL_error(L, "%s", TLuaDraft::kTooLong);
}

// ---- texts and numbers ----------------------------------------------------------------

std::string checkText(lua_State* L, int arg)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, arg, &len);
    return Latin1ToUtf8(std::string(s, len));
}

int checkInt(lua_State* L, int arg) { return ScriptInt(luaL_checknumber(L, arg)); }

TLuaDraft& current(lua_State* L)
{
    if (!LuaCurrentDraft) luaL_error(L, "no device type is loading");
    return *LuaCurrentDraft;
}

// ---- the registered functions ------------------------------------------------------------

// setMenuName, setMenuCaption, setMenuKind, setID: a text field of the type.
template <auto Field> int fSetText(lua_State* L)
{
    const std::string text = checkText(L, 1);
    current(L).*Field = text;
    return 0;
}
// setMenuIcon, setTurnable, setMouseSensitive: a number field of the type.
template <auto Field> int fSetNumber(lua_State* L)
{
    const int n = checkInt(L, 1);
    current(L).*Field = n;
    return 0;
}
int fSetSize(lua_State* L)
{
    const int w = checkInt(L, 1), h = checkInt(L, 2);
    TLuaDraft& d = current(L);
    // The registry refuses types larger than this; a negative size means nothing.
    d.width = std::clamp(w, 0, TDraftTool::maxDraftSide + 1);
    d.Height = std::clamp(h, 0, TDraftTool::maxDraftSide + 1);
    return 0;
}
int fSetColor(lua_State* L)
{
    const int r = std::clamp(checkInt(L, 1), 0, 255), g = std::clamp(checkInt(L, 2), 0, 255),
              b = std::clamp(checkInt(L, 3), 0, 255);
    TLuaDraft& d = current(L);
    d.colR = r;
    d.colG = g;
    d.colB = b;
    if (LuaCurrentDevice) {
        LuaCurrentDevice->_r = r;
        LuaCurrentDevice->_g = g;
        LuaCurrentDevice->_b = b;
    }
    return 0;
}
int fSetName(lua_State* L)
{
    const std::string name = checkText(L, 1);
    current(L).Name = name;
    if (LuaCurrentDevice) LuaCurrentDevice->_n = name;
    return 0;
}

// Pin positions stay within the largest body a type may have.
int pinCoord(lua_State* L, int arg)
{
    return std::clamp(checkInt(L, arg), -TDraftTool::maxDraftSide, TDraftTool::maxDraftSide);
}
// The pin arrays of inputs or outputs of a type.
struct TPinLists {
    std::vector<std::string>& cap;
    std::vector<int>&x, &y, &inv;
};
TPinLists pinLists(TLuaDraft& d, bool output)
{
    if (output) return {d.output_cap, d.output_xpos, d.output_ypos, d.invOutputs};
    return {d.input_cap, d.input_xpos, d.input_ypos, d.invInputs};
}
TPinLists roomForPin(lua_State* L, TLuaDraft& d, bool output)
{
    TPinLists p = pinLists(d, output);
    if (int(p.x.size()) >= TLuaDraft::kMaxPins) luaL_error(L, "too many pins (at most %d)", TLuaDraft::kMaxPins);
    return p;
}

// addInput, addOutput: caption, x, y, inv (a stored position).
template <bool Output> int fAddPin(lua_State* L)
{
    const std::string cap = checkText(L, 1);
    const int x = pinCoord(L, 2), y = pinCoord(L, 3), inv = checkInt(L, 4);
    TPinLists p = roomForPin(L, current(L), Output);
    p.cap.push_back(cap);
    p.x.push_back(x);
    p.y.push_back(y);
    p.inv.push_back(inv);
    return 0;
}
// addInputLeft ... addOutputBottom: caption, place on the side, inv.
template <bool Output, int Side> int fAddPinOnSide(lua_State* L)
{
    const std::string cap = checkText(L, 1);
    const int index = pinCoord(L, 2), inv = checkInt(L, 3);
    TLuaDraft& d = current(L);
    TPinLists p = roomForPin(L, d, Output);
    if (Output)
        d._AddConOutput(index, cap, Side);
    else
        d._AddConInput(index, cap, Side);
    p.inv.push_back(inv);
    return 0;
}
int fGetData(lua_State* L)
{
    current(L);
    lua_pushinteger(L, (!LuaTestMode && LuaCurrentDevice) ? LuaCurrentDevice->data : 0);
    return 1;
}
int fSetData(lua_State* L)
{
    const int v = checkInt(L, 1);
    current(L);
    if (!LuaTestMode && LuaCurrentDevice) LuaCurrentDevice->data = v;
    return 0;
}
int fGetChannel(lua_State* L)
{
    const int i = checkInt(L, 1);
    current(L);
    lua_pushinteger(L, LuaTestMode ? 0 : getWirelessChannel(i));
    return 1;
}
int fSetChannel(lua_State* L)
{
    const int i = checkInt(L, 1);
    current(L);
    if (!LuaTestMode) setWirelessChannel(i);
    return 0;
}

int nextSocketHandle = 1;

int fConnectTCP(lua_State* L)
{
    size_t len = 0;
    const char* host = luaL_checklstring(L, 1, &len);
    const int port = checkInt(L, 2);
    TLuaDraft& d = current(L);
    if (LuaTestMode) {
        lua_pushinteger(L, 0);
        return 1;
    }
    const int fd = ScriptConnectTCP(std::string(host, len), port, d.rights() == TLuaDraft::rightsRestricted);
    if (fd < 0) {
        lua_pushinteger(L, 0);
        return 1;
    }
    // Handles count up and skip 0 and any still in use.
    int handle = nextSocketHandle;
    while (handle <= 0 || d.sockets.count(handle)) handle = handle <= 0 ? 1 : handle + 1;
    nextSocketHandle = handle == std::numeric_limits<int>::max() ? 1 : handle + 1;
    d.sockets[handle] = fd;
    lua_pushinteger(L, handle);
    return 1;
}
int fSendTCP(lua_State* L)
{
    const int handle = checkInt(L, 1);
    size_t len = 0;
    const char* text = luaL_checklstring(L, 2, &len);
    TLuaDraft& d = current(L);
    auto it = d.sockets.find(handle);
    if (LuaTestMode || it == d.sockets.end()) {
        lua_pushinteger(L, 0);
        return 1;
    }
    const int r = ScriptSendTCP(it->second, std::string(text, len));
    if (r < 0) {
        ScriptCloseTCP(it->second);
        d.sockets.erase(it);
    }
    lua_pushinteger(L, r == 1 ? 1 : 0);
    return 1;
}
int fCloseTCP(lua_State* L)
{
    const int handle = checkInt(L, 1);
    TLuaDraft& d = current(L);
    if (LuaTestMode) return 0;
    auto it = d.sockets.find(handle);
    if (it == d.sockets.end()) return 0;
    ScriptCloseTCP(it->second);
    d.sockets.erase(it);
    return 0;
}
int fConsole(lua_State* L)
{
    const std::string text = checkText(L, 1);
    TLuaDraft& d = current(L);
    if (!LuaTestMode && !text.empty()) DebugLog("lua draft '" + d._name + "': " + text);
    return 0;
}

const luaL_Reg kScriptFunctions[] = {
    {"setMenuName", fSetText<&TLuaDraft::_name>},
    {"setMenuCaption", fSetText<&TLuaDraft::_desc>},
    {"setMenuKind", fSetText<&TLuaDraft::_kind>},
    {"setMenuIcon", fSetNumber<&TLuaDraft::_icon>},
    {"setID", fSetText<&TLuaDraft::id>},
    {"setSize", fSetSize},
    {"setColor", fSetColor},
    {"setTurnable", fSetNumber<&TLuaDraft::turnable>},
    {"setName", fSetName},
    {"addInput", fAddPin<false>},
    {"addInputLeft", fAddPinOnSide<false, TDraft::SIDE_LEFT>},
    {"addInputRight", fAddPinOnSide<false, TDraft::SIDE_RIGHT>},
    {"addInputTop", fAddPinOnSide<false, TDraft::SIDE_TOP>},
    {"addInputBottom", fAddPinOnSide<false, TDraft::SIDE_BOTTOM>},
    {"addOutput", fAddPin<true>},
    {"addOutputLeft", fAddPinOnSide<true, TDraft::SIDE_LEFT>},
    {"addOutputRight", fAddPinOnSide<true, TDraft::SIDE_RIGHT>},
    {"addOutputTop", fAddPinOnSide<true, TDraft::SIDE_TOP>},
    {"addOutputBottom", fAddPinOnSide<true, TDraft::SIDE_BOTTOM>},
    {"setMouseSensitive", fSetNumber<&TLuaDraft::_clickable>},
    {"getData", fGetData},
    {"setData", fSetData},
    {"getChannel", fGetChannel},
    {"setChannel", fSetChannel},
    {"connectTCP", fConnectTCP},
    {"sendTCP", fSendTCP},
    {"closeTCP", fCloseTCP},
    {"console", fConsole},
};

// ---- libraries --------------------------------------------------------------------------

// loadstring for restricted scripts: text only. A precompiled chunk is not
// checked by Lua 5.1 and could break the interpreter's memory.
int safeLoadString(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, s);
    if (len > 0 && s[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        lua_pushliteral(L, "precompiled chunks are not allowed");
        return 2;
    }
    if (luaL_loadbuffer(L, s, len, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

void openLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void clearGlobal(lua_State* L, const char* name)
{
    lua_pushnil(L);
    lua_setglobal(L, name);
}

// What a test run finds in place of a function a restricted script lacks:
// it does nothing and returns nil.
int doNothing(lua_State*) { return 0; }
// io.lines and a file's lines in a test run: an iterator that ends at once.
int noLines(lua_State* L)
{
    lua_pushcfunction(L, doNothing);
    return 1;
}

// Sets each name of the table at the top of the stack to doNothing.
void setStubs(lua_State* L, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        lua_pushcfunction(L, doNothing);
        lua_setfield(L, -2, name);
    }
}

// A restricted state for a test run: the functions left out for
// restricted scripts are there, but do nothing, so that a script using them
// can be tried without touching files, processes or modules.
void addTestStubs(lua_State* L)
{
    for (const char* name : {"dofile", "loadfile", "load", "require", "module", "newproxy"}) {
        lua_pushcfunction(L, doNothing);
        lua_setglobal(L, name);
    }
    lua_getglobal(L, LUA_OSLIBNAME);
    setStubs(L, {"execute", "exit", "getenv", "remove", "rename", "setlocale", "tmpname"});
    lua_pop(L, 1);

    lua_newtable(L);
    setStubs(L, {"close", "flush", "input", "open", "output", "popen", "read", "tmpfile", "type", "write"});
    lua_pushcfunction(L, noLines);
    lua_setfield(L, -2, "lines");
    for (const char* handle : {"stdin", "stdout", "stderr"}) {
        lua_newtable(L);
        setStubs(L, {"close", "flush", "read", "seek", "setvbuf", "write"});
        lua_pushcfunction(L, noLines);
        lua_setfield(L, -2, "lines");
        lua_setfield(L, -2, handle);
    }
    lua_setglobal(L, LUA_IOLIBNAME);

    lua_newtable(L);
    setStubs(L, {"loadlib", "seeall"});
    for (const char* table : {"loaded", "preload", "loaders"}) {
        lua_newtable(L);
        lua_setfield(L, -2, table);
    }
    for (const char* path : {"path", "cpath"}) {
        lua_pushliteral(L, "");
        lua_setfield(L, -2, path);
    }
    lua_setglobal(L, LUA_LOADLIBNAME);

    lua_newtable(L);
    setStubs(L, {"debug", "getfenv", "gethook", "getinfo", "getlocal", "getmetatable", "getregistry", "getupvalue",
                 "setfenv", "sethook", "setlocal", "setmetatable", "setupvalue", "traceback"});
    lua_setglobal(L, LUA_DBLIBNAME);
}

// Runs through lua_cpcall at state creation; the argument points to the rights.
int openLibraries(lua_State* L)
{
    const int rights = *static_cast<const int*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    if (rights == TLuaDraft::rightsFull) {
        luaL_openlibs(L);
    } else {
        openLibrary(L, luaopen_base, "");
        openLibrary(L, luaopen_table, LUA_TABLIBNAME);
        openLibrary(L, luaopen_string, LUA_STRLIBNAME);
        openLibrary(L, luaopen_math, LUA_MATHLIBNAME);
        // luaopen_base opened coroutine as well. Of os only the clock and dates.
        openLibrary(L, luaopen_os, LUA_OSLIBNAME);
        lua_getglobal(L, LUA_OSLIBNAME);
        lua_newtable(L);
        for (const char* keep : {"clock", "time", "date", "difftime"}) {
            lua_getfield(L, -2, keep);
            lua_setfield(L, -2, keep);
        }
        lua_setglobal(L, LUA_OSLIBNAME);
        lua_pop(L, 1);
        for (const char* gone : {"dofile", "loadfile", "load", "require", "module", "newproxy"}) clearGlobal(L, gone);
        lua_pushcfunction(L, safeLoadString);
        lua_setglobal(L, "loadstring");
        OpenBoundedStringFunctions(L);
        // Without newproxy no userdata with a finalizer can be made, so no
        // script code runs while the collector works outside a call.
        if (rights == TLuaDraft::rightsTest) addTestStubs(L);
    }
    for (const luaL_Reg& f : kScriptFunctions) {
        lua_pushcfunction(L, f.func);
        lua_setglobal(L, f.name);
    }
    return 0;
}

} // namespace

int32_t ScriptInt(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(std::trunc(value));
}

lua_State* NewScriptState(int rights)
{
    auto* mem = new TScriptMemory;
    if (rights != TLuaDraft::rightsFull) mem->cap = TLuaDraft::kRestrictedMemory;
    lua_State* L = lua_newstate(scriptAlloc, mem);
    if (!L) {
        delete mem;
        return nullptr;
    }
    lua_atpanic(L, atPanic);
    if (lua_cpcall(L, openLibraries, &rights) != 0) {
        DebugLog("Cannot prepare a Lua state: " + ScriptErrorText(L));
        CloseScriptState(L);
        return nullptr;
    }
    lua_settop(L, 0);
    lua_sethook(L, limitHook, LUA_MASKCOUNT, kHookCount);
    return L;
}

int ScriptPCall(lua_State* L, int nargs, int nresults, int errfunc)
{
    const Clock::time_point outerDeadline = callDeadline;
    if (callDepth == 0) callDeadline = Clock::now() + std::chrono::milliseconds(TLuaDraft::kMaxCallMs);
    lua_sethook(L, limitHook, LUA_MASKCOUNT, kHookCount);
    ++callDepth;
    const int r = lua_pcall(L, nargs, nresults, errfunc);
    --callDepth;
    if (callDepth == 0) callDeadline = outerDeadline;
    return r;
}

std::string ScriptErrorText(lua_State* L)
{
    if (lua_gettop(L) < 1) return "";
    const int t = lua_type(L, -1);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return "";
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    return s ? Latin1ToUtf8(std::string(s, len)) : "";
}

void PushScriptText(lua_State* L, const std::string& utf8)
{
    const std::string bytes = Utf8ToLatin1(utf8);
    lua_pushlstring(L, bytes.data(), bytes.size());
}

void CloseScriptState(lua_State* L)
{
    if (!L) return;
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    lua_close(L);
    delete static_cast<TScriptMemory*>(ud);
}

size_t ScriptMemoryInUse(lua_State* L)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return ud ? static_cast<TScriptMemory*>(ud)->used : 0;
}

void ScriptCheckDeadline(lua_State* L)
{
    if (callDepth == 0 || Clock::now() < callDeadline) return;
    limitHook(L, nullptr);
}

size_t ScriptMemoryCap(lua_State* L)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return ud ? static_cast<TScriptMemory*>(ud)->cap : 0;
}
