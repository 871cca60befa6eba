// Script states with their rights, the time limit and the frame budget, the
// memory caps, the loaders that refuse precompiled chunks and the functions
// every script finds registered (in this order): setMenuName, setMenuCaption,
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

#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// ---- memory ------------------------------------------------------------------------

struct TScriptMemory {
    size_t used = 0;
    size_t cap = 0;   // 0: no cap (full rights)
    int rights = TLuaDraft::rightsFull;
    lua_State* L = nullptr;   // the state's main thread
};

// Bytes held by every capped (restricted) state together.
size_t restrictedInUse = 0;

// Allocations from this size on also look at the clock (see the time limit).
constexpr size_t kLargeAllocation = size_t(64) << 10;

// Calls into scripts in progress; the memory caps only refuse while one runs,
// where the error is caught (outside, a refusal would end the program).
int callDepth = 0;

TScriptMemory& memoryOf(lua_State* L)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<TScriptMemory*>(ud);
}

// See the time limit below.
void checkDeadlineOnLargeAllocation(lua_State* L);

// Whether a block of `before` bytes may grow to `after` now: a capped state
// is refused beyond its own cap or the one of all restricted states, and
// only within a call (see callDepth).
bool mayGrow(const TScriptMemory& mem, size_t before, size_t after)
{
    if (!mem.cap || callDepth == 0 || after <= before) return true;
    const size_t grow = after - before;
    return mem.used + grow <= mem.cap && restrictedInUse + grow <= TLuaDraft::kRestrictedMemoryTotal;
}

// Counts a block of `before` bytes (at most what is counted) as `after`.
void recount(TScriptMemory& mem, size_t before, size_t after)
{
    mem.used = mem.used - before + after;
    if (mem.cap) restrictedInUse = restrictedInUse - std::min(restrictedInUse, before) + after;
}

void* scriptAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* mem = static_cast<TScriptMemory*>(ud);
    const size_t before = std::min(mem->used, osize);
    if (nsize == 0) {
        std::free(ptr);
        recount(*mem, before, 0);
        return nullptr;
    }
    if (!mayGrow(*mem, before, nsize)) return nullptr;
    if (nsize >= kLargeAllocation && mem->L) checkDeadlineOnLargeAllocation(mem->L);
    void* p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    recount(*mem, before, nsize);
    return p;
}

int atPanic(lua_State* L)
{
    DebugLog("Lua state failed outside a protected call: " + ScriptErrorText(L));
    std::abort();
}

// ---- time limit ----------------------------------------------------------------------

using Clock = std::chrono::steady_clock;
// The clock of the limits: the steady clock, or the one a test put in.
std::function<int64_t()> clockSource;
Clock::time_point now()
{
    return clockSource ? Clock::time_point(std::chrono::nanoseconds(clockSource())) : Clock::now();
}

Clock::time_point callDeadline;
// Time the calls into carried scripts took since the frame began.
Clock::duration frameSpent{};
int64_t frameNumber = 0;
TScriptCallReport lastCall;
// The end of the time of the types being loaded (TScriptLoading).
bool loading = false;
Clock::time_point loadingEnd;
// Instructions between two looks at the clock. The watchdog catches what runs
// between them, so this only keeps the error close to the deadline in pure
// Lua code.
constexpr int kHookCount = kScriptInstructionsPerLook;

void limitHook(lua_State* L, lua_Debug* ar);

// ---- watchdog ----------------------------------------------------------------------------
// The instruction hook looks at the clock only between instructions of the
// thread it counts. A single C function (a comparison of two long strings, a
// sort) or a coroutine resumed with a fresh instruction count would run on
// unseen; so a thread of its own waits for the deadline of the running
// outermost call and then sets the hook of every Lua thread in the call's
// chain to fire at the next instruction (lua_sethook may be called from
// another thread for exactly this). The chain is the states entered by
// ScriptPCall and the coroutines entered through coroutine.resume and wrap of
// restricted states (trackedResume); a thread is in it only while it is
// running or waits for the one it resumed, so it cannot be collected meanwhile.

class TWatchdog {
public:
    // The outermost call begins (main thread); with a test's clock nothing is armed.
    void arm(Clock::duration limit)
    {
        expired_ = false;
        if (clockSource) return;
        std::lock_guard lock(m_);
        if (!started_) {
            std::thread([this] { run(); }).detach();
            started_ = true;
        }
        due_ = Clock::now() + limit;
        armed_ = true;
        // The thread wakes by itself at the time it waits for and then waits
        // on for a later deadline, so most calls need not wake it.
        if (due_ < waitingUntil_) cv_.notify_one();
    }
    void disarm()
    {
        std::lock_guard lock(m_);
        armed_ = false;
        expired_ = false;
    }
    // Whether the deadline of the running call has passed by the real clock.
    bool expired() const { return expired_; }
    // thread begins to run (the state of a ScriptPCall, or a coroutine
    // resumed by the running thread); its hook is set afresh, to fire at once
    // when the deadline has passed. Returns the place to give leave when it
    // has returned or yielded, which also drops whatever it entered.
    size_t enter(lua_State* thread)
    {
        std::lock_guard lock(m_);
        chain_.push_back(thread);
        lua_sethook(thread, limitHook, LUA_MASKCOUNT, expired_ ? 1 : kHookCount);
        return chain_.size() - 1;
    }
    void leave(size_t place)
    {
        std::lock_guard lock(m_);
        if (chain_.size() > place) chain_.resize(place);
    }

private:
    void run()
    {
        std::unique_lock lock(m_);
        for (;;) {
            if (!armed_) {
                waitingUntil_ = Clock::time_point::max();
                cv_.wait(lock);
                continue;
            }
            if (Clock::now() < due_) {
                waitingUntil_ = due_;
                cv_.wait_until(lock, due_);
                continue;
            }
            armed_ = false;
            expired_ = true;
            for (lua_State* thread : chain_) lua_sethook(thread, limitHook, LUA_MASKCOUNT, 1);
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    bool started_ = false;
    std::vector<lua_State*> chain_;
    Clock::time_point due_;
    // When the thread wakes next by itself (max: only when notified).
    Clock::time_point waitingUntil_ = Clock::time_point::max();
    bool armed_ = false;
    std::atomic<bool> expired_{false};
};

// Made once and never destroyed: its thread waits for the program's end,
// and no script call can meet a watchdog already gone while statics end.
TWatchdog& watchdog()
{
    static TWatchdog& dog = *new TWatchdog;
    return dog;
}

bool pastDeadline() { return callDepth > 0 && (watchdog().expired() || now() >= callDeadline); }

void limitHook(lua_State* L, lua_Debug* ar)
{
    // Outside a call (a finalizer run by the collector) an error would have
    // no protected call to end in.
    if (!pastDeadline()) return;
    // From now on every instruction fails, so a script that catches the
    // error with pcall cannot go on.
    lua_sethook(L, limitHook, LUA_MASKCOUNT, 1);
    // The message names the line the script stood in (the script editor
    // shows it), as Lua's own errors do.
    if (ar && lua_getinfo(L, "Sl", ar) && ar->currentline > 0)
        luaL_error(L, "%s:%d: %s", ar->short_src, ar->currentline, TLuaDraft::kTooLong);
    luaL_error(L, "%s", TLuaDraft::kTooLong);
}

// The hook looks at the clock every kHookCount instructions, but a single
// instruction can be costly when it makes a large string or table. So a large
// allocation looks too, and once the call's time is up the hook fires at the
// next instruction.
void checkDeadlineOnLargeAllocation(lua_State* L)
{
    if (pastDeadline()) lua_sethook(L, limitHook, LUA_MASKCOUNT, 1);
}

// coroutine.resume of a restricted state: the standard one (upvalue 1) with
// the coroutine in the watchdog's chain while it runs. Past the deadline the
// resumer fails before and after, so an error the coroutine caught does not
// end the call's stop there.
int trackedResume(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    ScriptCheckDeadline(L);
    const size_t place = watchdog().enter(co);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int r = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    watchdog().leave(place);
    if (r != 0) lua_error(L);
    ScriptCheckDeadline(L);
    return lua_gettop(L);
}
// The function coroutine.wrap returns: resumes its coroutine (upvalue 1)
// through trackedResume (upvalue 2) and raises its error with the caller's
// position, as the standard one does.
int wrappedCoroutine(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (!lua_toboolean(L, 1)) {
        lua_settop(L, 2);
        if (lua_isstring(L, 2)) {
            luaL_where(L, 1);
            lua_insert(L, 2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    lua_remove(L, 1);
    return lua_gettop(L);
}
// coroutine.wrap(f): coroutine.create (upvalue 1), then wrappedCoroutine.
int trackedWrap(lua_State* L)
{
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushcclosure(L, wrappedCoroutine, 2);
    return 1;
}
// Replaces resume and wrap of the coroutine table of L's globals.
void trackCoroutines(lua_State* L)
{
    lua_getglobal(L, LUA_COLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "resume");
    lua_pushcclosure(L, trackedResume, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "resume");
    lua_getfield(L, -2, "create");
    lua_insert(L, -2);
    lua_pushcclosure(L, trackedWrap, 2);
    lua_setfield(L, -2, "wrap");
    lua_pop(L, 1);
}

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

int checkInt(lua_State* L, int arg) { return ScriptInt(luaL_checknumber(L, arg)); }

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
// them is copied.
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
        trackCoroutines(L);
        lua_pushcfunction(L, ScriptGuarded<fPrint>);
        lua_setglobal(L, "print");
        OpenBoundedLibraryFunctions(L);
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

lua_State* NewScriptState(int rights)
{
    auto* mem = new TScriptMemory;
    mem->rights = rights;
    if (rights != TLuaDraft::rightsFull) mem->cap = TLuaDraft::kRestrictedMemory;
    lua_State* L = lua_newstate(scriptAlloc, mem);
    if (!L) {
        delete mem;
        return nullptr;
    }
    mem->L = L;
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

int64_t LuaCallLimitMs = TLuaDraft::kMaxCallMs;
int64_t LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs;

void StartScriptFrame()
{
    frameSpent = Clock::duration::zero();
    ++frameNumber;
    TLuaDraft::WriteConsoleCounts();
}

int64_t ScriptFrameNumber() { return frameNumber; }

TScriptLoading::TScriptLoading(int64_t allMs)
    : previousEnd_(loadingEnd.time_since_epoch().count()), previousActive_(loading)
{
    const Clock::time_point end = now() + std::chrono::milliseconds(allMs);
    loadingEnd = loading ? std::min(loadingEnd, end) : end;
    loading = true;
}

TScriptLoading::~TScriptLoading()
{
    loadingEnd = Clock::time_point(Clock::duration(previousEnd_));
    loading = previousActive_;
}

bool TScriptLoading::spent() { return loading && now() >= loadingEnd; }

namespace {
// The end of a call made by ScriptPCall, on every way out of it.
class TCallScope {
public:
    TCallScope(lua_State* L, Clock::time_point outerDeadline, bool outermost, bool budgeted, Clock::time_point start)
        : outerDeadline_(outerDeadline), outermost_(outermost), budgeted_(budgeted), start_(start),
          place_(watchdog().enter(L))
    {
        ++callDepth;
    }
    ~TCallScope()
    {
        --callDepth;
        watchdog().leave(place_);
        if (!outermost_) return;
        watchdog().disarm();
        const Clock::duration ran = now() - start_;
        if (budgeted_) frameSpent += ran;
        lastCall.ranNs = std::chrono::duration_cast<std::chrono::nanoseconds>(ran).count();
        callDeadline = outerDeadline_;
    }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;

private:
    Clock::time_point outerDeadline_;
    bool outermost_, budgeted_;
    Clock::time_point start_;
    size_t place_;
};
} // namespace

int ScriptPCall(lua_State* L, int nargs, int nresults, int errfunc)
{
    const bool outermost = callDepth == 0;
    // The frame's budget holds for the calls into carried scripts, except
    // while types load.
    const bool budgeted = outermost && !loading && memoryOf(L).rights == TLuaDraft::rightsRestricted;
    const Clock::time_point start = now();
    if (outermost) {
        Clock::duration limit = std::chrono::milliseconds(LuaCallLimitMs);
        lastCall = {};
        if (loading) limit = std::min(limit, std::max(Clock::duration::zero(), loadingEnd - start));
        if (budgeted) {
            const Clock::duration left = std::chrono::milliseconds(LuaFrameBudgetMs) - frameSpent;
            if (left <= Clock::duration::zero()) {
                lua_pop(L, nargs + 1);
                lua_pushstring(L, kFrameSpent);
                return kScriptNotCalled;
            }
            lastCall.cutByFrame = left < limit;
            limit = std::min(limit, left);
        }
        callDeadline = start + limit;
        watchdog().arm(limit);
    }
    const TCallScope scope(L, callDeadline, outermost, budgeted, start);
    return lua_pcall(L, nargs, nresults, errfunc);
}

TScriptCallReport ScriptLastCall() { return lastCall; }

namespace {
// The parser's pieces: small, since the time between two of them grows with
// the length of an and/or/break chain being compiled (up to about a
// millisecond per token in a 1 MiB chain).
constexpr size_t kCompilePiece = 16;

struct TPieces {
    const char* text;
    size_t left;
};

const char* nextPiece(lua_State* L, void* ud, size_t* size)
{
    auto* p = static_cast<TPieces*>(ud);
    ScriptCheckDeadline(L);
    *size = std::min(p->left, kCompilePiece);
    const char* piece = p->text;
    p->text += *size;
    p->left -= *size;
    return *size ? piece : nullptr;
}

struct TCompileArgs {
    const std::string* text;
    const char* chunkName;
};

// The compile of CompileScript, inside its call: the chunk, or the error raised.
int compileInCall(lua_State* L)
{
    const auto* args = static_cast<const TCompileArgs*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (LoadScriptText(L, args->text->data(), args->text->size(), args->chunkName) != 0) return lua_error(L);
    return 1;
}
} // namespace

bool IsPrecompiledScript(std::string_view text) { return !text.empty() && text[0] == LUA_SIGNATURE[0]; }

int LoadScriptText(lua_State* L, const char* text, size_t len, const char* chunkName)
{
    if (IsPrecompiledScript({text, len})) {
        lua_pushliteral(L, "precompiled chunks are not allowed");
        return LUA_ERRSYNTAX;
    }
    TPieces pieces{text, len};
    return lua_load(L, nextPiece, &pieces, chunkName);
}

int CompileScript(lua_State* L, const std::string& text, const char* chunkName)
{
    TCompileArgs args{&text, chunkName};
    lua_pushlightuserdata(L, &args);
    lua_pushcclosure(L, compileInCall, 1);
    return ScriptPCall(L, 0, 1, 0);
}

void PushRawGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

std::string ScriptErrorText(lua_State* L)
{
    if (lua_gettop(L) < 1) return "";
    const int t = lua_type(L, -1);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return "";
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    return s ? BoundedScriptText({s, len}, TLuaDraft::kMaxTextChars) : "";
}

std::string BoundedScriptText(std::string_view bytes, size_t most)
{
    std::string text = Latin1ToUtf8(std::string(bytes.substr(0, most)));
    if (bytes.size() > most) text += "...";
    return text;
}

bool ScriptHoldHostBytes(lua_State* L, size_t oldBytes, size_t newBytes, bool force)
{
    TScriptMemory& mem = memoryOf(L);
    const size_t before = std::min(mem.used, oldBytes);
    if (!force && !mayGrow(mem, before, newBytes)) return false;
    recount(mem, before, newBytes);
    return true;
}

int ScriptTimeLeft(int atMost)
{
    if (callDepth == 0) return atMost;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(callDeadline - now()).count();
    return int(std::clamp<int64_t>(left, 0, atMost));
}

int RaiseHostFailure(lua_State* L, const char* what) { return luaL_error(L, "%s", what); }

void PushScriptText(lua_State* L, const std::string& utf8)
{
    const std::string bytes = Utf8ToLatin1(utf8);
    lua_pushlstring(L, bytes.data(), bytes.size());
}

void CloseScriptState(lua_State* L)
{
    if (!L) return;
    TScriptMemory* mem = &memoryOf(L);
    lua_close(L);
    if (mem->cap) restrictedInUse -= std::min(restrictedInUse, mem->used);
    delete mem;
}

size_t ScriptMemoryInUse(lua_State* L) { return memoryOf(L).used; }

size_t RestrictedScriptMemoryInUse() { return restrictedInUse; }

void ScriptCheckDeadline(lua_State* L)
{
    if (pastDeadline()) limitHook(L, nullptr);
}

int64_t ScriptClockNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(now().time_since_epoch()).count(); }

void ScriptCheckWatchdog(lua_State* L)
{
    if (callDepth > 0 && watchdog().expired()) limitHook(L, nullptr);
}

void SetScriptClockSource(std::function<int64_t()> nanoseconds) { clockSource = std::move(nanoseconds); }

size_t ScriptMemoryCap(lua_State* L)
{
    const TScriptMemory& mem = memoryOf(L);
    if (!mem.cap) return 0;
    // What the state may grow to under its own cap and the one of all restricted states.
    const size_t othersRoom = TLuaDraft::kRestrictedMemoryTotal - std::min(TLuaDraft::kRestrictedMemoryTotal, restrictedInUse);
    return std::min(mem.cap, mem.used + othersRoom);
}
