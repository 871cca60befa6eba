// Script states with their rights: the libraries of each rights level, the
// loaders that refuse precompiled chunks and the functions every script finds
// registered (in this order): setMenuName, setMenuCaption,
// setMenuKind, setMenuIcon, setID, setSize, setColor, setTurnable, setName,
// addInput, addInputLeft/Right/Top/Bottom, addOutput,
// addOutputLeft/Right/Top/Bottom, setMouseSensitive, getData, setData,
// getChannel, setChannel, connectTCP, sendTCP, closeTCP, console; in
// restricted states also print.
#include "script/LuaScriptApi.h"

#include "circuit/Device.h"
#include "circuit/WirelessChannels.h"
#include "script/LuaDraft.h"
#include "script/LuaLibraryBounds.h"
#include "script/LuaPatterns.h"

#include "platform/Stream.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// ---- arguments ----------------------------------------------------------------------
// A Lua error is a longjmp, which skips the destructors of C++ objects alive
// at that point. So every registered function checks all its arguments and
// that a type is loading first, and builds strings and objects only after
// that, when nothing can raise any more.

std::string_view checkBytes(lua_State* L, int arg)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, arg, &len);
    return {s, len};
}

int checkInt(lua_State* L, int arg)
{
    CheckNumberText(L, arg);
    return ScriptInt(luaL_checknumber(L, arg));
}

TLuaDraft& current(lua_State* L)
{
    if (!LuaCurrentDraft) luaL_error(L, "no device type is loading");
    return *LuaCurrentDraft;
}

// ---- texts handed to the host -----------------------------------------------------------
// A script's string may be as large as its memory cap; the host copies at
// most a name's or a caption's worth of it (BoundedScriptText), and what the
// type keeps counts against the state's cap. Without these bounds 1,024 pins
// with 16 MiB captions would ask the host for 32 GiB.

// The UTF-8 size of BoundedScriptText(bytes, most).
size_t boundedSize(std::string_view bytes, size_t most)
{
    const std::string_view kept = bytes.substr(0, most);
    size_t n = kept.size() + (bytes.size() > most ? 3 : 0);
    for (const char c : kept) n += uint8_t(c) >= 0x80 ? 1 : 0;
    return n;
}

// Counts a text the type will keep in place of one of oldBytes against the
// state's cap; a Lua error when the state has no room for it. Call it before
// anything is copied.
void holdText(lua_State* L, size_t oldBytes, std::string_view bytes, size_t most)
{
    if (!ScriptHoldHostBytes(L, oldBytes, boundedSize(bytes, most))) luaL_error(L, "not enough memory");
}

// ---- the registered functions ------------------------------------------------------------

// setMenuName, setMenuCaption, setMenuKind, setID: a text field of the type,
// at most Most characters.
template <auto Field, size_t Most> int fSetText(lua_State* L)
{
    const std::string_view text = checkBytes(L, 1);
    TLuaDraft& d = current(L);
    holdText(L, (d.*Field).size(), text, Most);
    d.*Field = BoundedScriptText(text, Most);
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
    const std::string_view name = checkBytes(L, 1);
    TLuaDraft& d = current(L);
    holdText(L, d.Name.size(), name, TLuaDraft::kMaxNameChars);
    d.Name = BoundedScriptText(name, TLuaDraft::kMaxNameChars);
    if (LuaCurrentDevice) LuaCurrentDevice->_n = d.Name;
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
    const std::string_view cap = checkBytes(L, 1);
    const int x = pinCoord(L, 2), y = pinCoord(L, 3), inv = checkInt(L, 4);
    TPinLists p = roomForPin(L, current(L), Output);
    holdText(L, 0, cap, TLuaDraft::kMaxTextChars);
    p.cap.push_back(BoundedScriptText(cap, TLuaDraft::kMaxTextChars));
    p.x.push_back(x);
    p.y.push_back(y);
    p.inv.push_back(inv);
    return 0;
}
// addInputLeft ... addOutputBottom: caption, place on the side, inv.
template <bool Output, int Side> int fAddPinOnSide(lua_State* L)
{
    const std::string_view cap = checkBytes(L, 1);
    const int index = pinCoord(L, 2), inv = checkInt(L, 3);
    TLuaDraft& d = current(L);
    TPinLists p = roomForPin(L, d, Output);
    holdText(L, 0, cap, TLuaDraft::kMaxTextChars);
    if (Output)
        d._AddConOutput(index, BoundedScriptText(cap, TLuaDraft::kMaxTextChars), Side);
    else
        d._AddConInput(index, BoundedScriptText(cap, TLuaDraft::kMaxTextChars), Side);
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

// A connection attempt (name lookup and connect) gives up after this, a
// send waiting for room after that; either ends with its call's time too
// (ScriptTimeLeft), and a call whose time is up then ends at once.
constexpr int kConnectTimeoutMs = 3000;
constexpr int kSendTimeoutMs = 250;

int fConnectTCP(lua_State* L)
{
    const std::string_view host = checkBytes(L, 1);
    const int port = checkInt(L, 2);
    TLuaDraft& d = current(L);
    int handle = 0;
    const int timeoutMs = ScriptTimeLeft(kConnectTimeoutMs);
    // No host name is longer than a name may be.
    if (!LuaTestMode && timeoutMs > 0 && host.size() <= TLuaDraft::kMaxNameChars && d.socketRoom()) {
        const bool restricted = d.rights() == TLuaDraft::rightsRestricted;
        const auto reach = restricted ? TTcpSocket::reachLoopback : TTcpSocket::reachAny;
        if (TTcpSocketPtr s = TTcpSocket::ConnectTo(std::string(host), port, timeoutMs, reach))
            handle = d.keepSocket(std::move(s));
    }
    ScriptCheckDeadline(L);
    lua_pushinteger(L, handle);
    return 1;
}
int fSendTCP(lua_State* L)
{
    const int handle = checkInt(L, 1);
    const std::string_view text = checkBytes(L, 2);
    TLuaDraft& d = current(L);
    auto it = d.sockets.find(handle);
    int sent = 0;
    if (!LuaTestMode && it != d.sockets.end()) {
        sent = it->second->SendWithin(text.data(), text.size(), ScriptTimeLeft(kSendTimeoutMs));
        if (sent < 0) d.closeSocket(handle);
    }
    ScriptCheckDeadline(L);
    lua_pushinteger(L, sent == 1 ? 1 : 0);
    return 1;
}
int fCloseTCP(lua_State* L)
{
    const int handle = checkInt(L, 1);
    TLuaDraft& d = current(L);
    if (!LuaTestMode) d.closeSocket(handle);
    return 0;
}
int fConsole(lua_State* L)
{
    const std::string_view text = checkBytes(L, 1);
    TLuaDraft& d = current(L);
    if (!LuaTestMode && !text.empty()) d.consoleLine(text);
    return 0;
}
// print in restricted states: the values, converted by the script's
// tostring and joined by tabs as Lua's print does, go to the log as one
// console() line, never to standard output. At most one line's worth of
// them is copied. A conversion may intern a text (a number's, the key
// "__tostring"), which walks the texts of its hash, so the watchdog's flag is
// looked at after each.
int fPrint(lua_State* L)
{
    const int n = lua_gettop(L);
    TLuaDraft& d = current(L);
    char line[TLuaDraft::kConsoleLineBytes + 1];
    size_t used = 0;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        if (!s) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1 && used < sizeof line) line[used++] = '\t';
        const size_t k = std::min(len, sizeof line - used);
        std::memcpy(line + used, s, k);
        used += k;
        lua_pop(L, 1);
        ScriptCheckWatchdog(L);
    }
    if (!LuaTestMode && used > 0) d.consoleLine({line, used});
    return 0;
}

constexpr size_t kName = TLuaDraft::kMaxNameChars;
constexpr size_t kText = TLuaDraft::kMaxTextChars;

const luaL_Reg kScriptFunctions[] = {
    {"setMenuName", ScriptGuarded<fSetText<&TLuaDraft::_name, kName>>},
    {"setMenuCaption", ScriptGuarded<fSetText<&TLuaDraft::_desc, kText>>},
    {"setMenuKind", ScriptGuarded<fSetText<&TLuaDraft::_kind, kName>>},
    {"setMenuIcon", ScriptGuarded<fSetNumber<&TLuaDraft::_icon>>},
    {"setID", ScriptGuarded<fSetText<&TLuaDraft::id, kName>>},
    {"setSize", ScriptGuarded<fSetSize>},
    {"setColor", ScriptGuarded<fSetColor>},
    {"setTurnable", ScriptGuarded<fSetNumber<&TLuaDraft::turnable>>},
    {"setName", ScriptGuarded<fSetName>},
    {"addInput", ScriptGuarded<fAddPin<false>>},
    {"addInputLeft", ScriptGuarded<fAddPinOnSide<false, TDraft::SIDE_LEFT>>},
    {"addInputRight", ScriptGuarded<fAddPinOnSide<false, TDraft::SIDE_RIGHT>>},
    {"addInputTop", ScriptGuarded<fAddPinOnSide<false, TDraft::SIDE_TOP>>},
    {"addInputBottom", ScriptGuarded<fAddPinOnSide<false, TDraft::SIDE_BOTTOM>>},
    {"addOutput", ScriptGuarded<fAddPin<true>>},
    {"addOutputLeft", ScriptGuarded<fAddPinOnSide<true, TDraft::SIDE_LEFT>>},
    {"addOutputRight", ScriptGuarded<fAddPinOnSide<true, TDraft::SIDE_RIGHT>>},
    {"addOutputTop", ScriptGuarded<fAddPinOnSide<true, TDraft::SIDE_TOP>>},
    {"addOutputBottom", ScriptGuarded<fAddPinOnSide<true, TDraft::SIDE_BOTTOM>>},
    {"setMouseSensitive", ScriptGuarded<fSetNumber<&TLuaDraft::_clickable>>},
    {"getData", ScriptGuarded<fGetData>},
    {"setData", ScriptGuarded<fSetData>},
    {"getChannel", ScriptGuarded<fGetChannel>},
    {"setChannel", ScriptGuarded<fSetChannel>},
    {"connectTCP", ScriptGuarded<fConnectTCP>},
    {"sendTCP", ScriptGuarded<fSendTCP>},
    {"closeTCP", ScriptGuarded<fCloseTCP>},
    {"console", ScriptGuarded<fConsole>},
};

// ---- libraries --------------------------------------------------------------------------

// loadstring for every script: text only. A precompiled chunk is not
// checked by Lua 5.1 and could break the interpreter's memory.
int textLoadString(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, s);
    if (LoadScriptText(L, s, len, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// load(reader [, name]) for scripts with full rights: the pieces the reader
// returns are joined first, then loaded as text.
int textLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
        if (lua_objlen(L, -1) == 0) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    if (LoadScriptText(L, text, len, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// loadfile and dofile for scripts with full rights: as Lua's own (a first
// line starting with "#" is skipped), but the file must hold text.
int textLoadFileAt(lua_State* L, int arg)
{
    const char* path = luaL_checkstring(L, arg);
    lua_pushfstring(L, "@%s", path);
    TBank bank;
    if (!LoadBank(path, bank)) {
        lua_pushfstring(L, "cannot open %s", path);
        return LUA_ERRFILE;
    }
    std::string_view text(reinterpret_cast<const char*>(bank.data()), bank.size());
    if (!text.empty() && text[0] == '#') {
        const size_t eol = text.find('\n');
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol);
    }
    return LoadScriptText(L, text.data(), text.size(), lua_tostring(L, -1));
}
int textLoadFile(lua_State* L)
{
    if (textLoadFileAt(L, 1) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}
int textDoFile(lua_State* L)
{
    lua_settop(L, 1);
    if (textLoadFileAt(L, 1) != 0) lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 2;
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
        lua_pushcfunction(L, textLoadFile);
        lua_setglobal(L, "loadfile");
        lua_pushcfunction(L, textDoFile);
        lua_setglobal(L, "dofile");
        lua_pushcfunction(L, textLoad);
        lua_setglobal(L, "load");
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
        TrackScriptCoroutines(L);
        lua_pushcfunction(L, ScriptGuarded<fPrint>);
        lua_setglobal(L, "print");
        OpenBoundedLibraryFunctions(L);
        lua_getglobal(L, LUA_STRLIBNAME);
        SetBoundedPatternFunctions(L);
        lua_pop(L, 1);
        // Without newproxy no userdata with a finalizer can be made, so no
        // script code runs while the collector works outside a call.
        if (rights == TLuaDraft::rightsTest) addTestStubs(L);
    }
    lua_pushcfunction(L, textLoadString);
    lua_setglobal(L, "loadstring");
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

lua_State* NewScriptState(int rights) { return NewLimitedScriptState(rights, openLibraries); }

void PushRawGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

void PushScriptText(lua_State* L, const std::string& utf8)
{
    const std::string bytes = Utf8ToLatin1(utf8);
    lua_pushlstring(L, bytes.data(), bytes.size());
}
