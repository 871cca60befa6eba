// Every C function a restricted script can reach, called with hostile
// arguments: the functions are found by walking the script's globals, their
// tables and metatables at run time (and the functions the calls return), not
// from a list, so that no function can be forgotten. Each call ends within
// the frame's deadline plus a small margin, or is refused with an error.
#include "script/LuaDraft.h"

#include "tests/circuit/FileTestSupport.h"
#include "tests/script/ScriptTestSupport.h"

#include "script/LuaLibraryBounds.h"
#include "script/LuaScriptApi.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The frame's budget while the functions are called: shorter than the
// program's, so that the many calls that run until they are stopped keep the
// test short. The budget comes back afterwards.
constexpr int64_t kFrameMs = 25;
struct TShortFrames {
    TShortFrames() = default;
    ~TShortFrames() { LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs; }
    TShortFrames(const TShortFrames&) = delete;
    TShortFrames& operator=(const TShortFrames&) = delete;
};

// A call still running after this much processor time will not end soon (a
// conversion per argument of thousands of long texts runs for minutes): the
// test stops at once, naming it, instead of waiting for the test's time limit.
constexpr int64_t kHopelessMs = 10000;

// The functions not called, each with the reason.
const std::map<std::string, const char*> kSkipped = {
    {"connectTCP", "talks to the outside (a connection to a port of this machine); its wait ends with the call's "
                   "time (ScriptBounds.ASendToAPeerThatNeverReadsEndsWithItsCall)"},
    {"sendTCP", "talks to the outside through a connection of connectTCP"},
    {"closeTCP", "closes a connection of connectTCP"},
};

// The hostile shapes of arguments, made afresh for each function (a call may
// change the tables it gets) by a Lua function given the long and the medium
// text of digits and the most arguments a call can take; each shape is
// {name, args} with args.n arguments.
constexpr const char* kShapesLua = R"lua(
return function(D, M, most)
  local function loop() while true do end end
  local function rep(v, n) local t = {n = n} for i = 1, n do t[i] = v end return t end
  local events = {}
  for _, e in ipairs{'__index', '__newindex', '__call', '__tostring', '__lt', '__le', '__eq', '__concat', '__len',
                     '__unm', '__add', '__sub', '__mul', '__div', '__mod', '__pow'} do events[e] = loop end
  local looping = setmetatable({}, events)
  local large = {}
  for i = 1, 2^16 do large[i] = i % 2 == 0 and i or '7' end
  local sparse, k = {}, 1
  while k <= 2^29 do sparse[k] = k k = k * 2 end
  local deep = {}
  for i = 1, 10000 do deep = {deep} end
  local fields = {}
  for _, f in ipairs{'sec', 'min', 'hour', 'day', 'month', 'year', 'isdst'} do fields[f] = D end
  local numbers = rep(D, 257) numbers[1] = string.rep('%d', 256)
  local wide = rep(1e308, 257) wide[1] = string.rep('%99.99f', 256) .. string.rep('x', 65536 - 7 * 256)
  local function args(...) return {n = select('#', ...), ...} end
  return {
    {'no arguments', args()},
    {'the most arguments, each the long text of digits', rep(D, most)},
    {'a short text, then long texts of digits', args('x', D, D, D)},
    {'a table, then long texts of digits', args(large, D, D, D)},
    {'a table whose fields are long texts of digits', args(fields, D)},
    {'a format of 256 numeric conversions of long texts of digits', numbers},
    {'a format of 64 KiB with 256 wide conversions of 1e308', wide},
    {'huge numbers', args(2^31, 2^53, 1e308, math.huge, 2^31 - 1, 2^63, 1e308, math.huge)},
    {'negative numbers', args(-2^31, -1, -2^53, -1e308, -math.huge, -2^31 - 1, -2^63, -1)},
    {'NaN', rep(0/0, 8)},
    {'a sparse table whose length is 2^29, a place and a value', args(sparse, 1, D)},
    {'a sparse table, a negative place and a value', args(sparse, -2^31, 'x')},
    {'a large table and a function that loops', args(large, loop, large, loop)},
    {'a function that loops, then huge numbers', args(loop, 2^31, loop, 2^31)},
    {'a coroutine that loops', args(coroutine.create(loop), 2^31)},
    {'tables whose metatable events loop', args(looping, looping, looping, looping)},
    {'the most arguments, each a table whose metatable events loop', rep(looping, most)},
    {'a deep table', args(deep, deep, deep)},
    {'a long text of digits, a backtracking pattern and a function that loops',
     args(D, string.rep('%d-', 30) .. 'x', loop, 2^31)},
    {'the most arguments, each a medium text of digits', rep(M, most)},
    {'a medium text of digits, a pattern and a function that loops', args(M, '%d', loop, 2^31)},
    {'a medium text of digits, a backtracking pattern and a long replacement',
     args(M, string.rep('%d-', 30) .. 'x', string.rep('%0', 2^15))},
  }
end
)lua";

int64_t threadCpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Stops the test, naming the call, when one call runs past kHopelessMs.
class THopelessCallStop {
public:
    THopelessCallStop()
    {
        pthread_getcpuclockid(pthread_self(), &clock_);
        thread_ = std::thread([this] { watch(); });
    }
    ~THopelessCallStop()
    {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    void begin(const std::string& what)
    {
        std::lock_guard lock(m_);
        what_ = what;
        startMs_ = threadCpuMs(clock_);
        running_ = true;
    }
    void end()
    {
        std::lock_guard lock(m_);
        running_ = false;
    }

private:
    void watch()
    {
        std::unique_lock lock(m_);
        while (!done_) {
            cv_.wait_for(lock, std::chrono::milliseconds(100));
            if (running_ && threadCpuMs(clock_) - startMs_ > kHopelessMs) {
                std::fprintf(stderr, "FAILED: %s is still running after %lld ms of processor time\n", what_.c_str(),
                             static_cast<long long>(kHopelessMs));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    clockid_t clock_{};
    std::mutex m_;
    std::condition_variable cv_;
    std::string what_;
    int64_t startMs_ = 0;
    bool running_ = false;
    bool done_ = false;
    std::thread thread_;
};

// A C function found by the walk, with the path it was found under.
struct TFound {
    std::string name;
    int ref;   // in the registry
};

class TWalk {
public:
    explicit TWalk(lua_State* L) : L_(L) {}

    // Every C function reachable from the value at the top of the stack
    // (popped) through table fields and metatables.
    void walk(const std::string& path)
    {
        const int at = lua_gettop(L_);
        if (lua_iscfunction(L_, at)) {
            lua_pushvalue(L_, at);
            add(path, false);
        } else if (lua_istable(L_, at) && seen_.insert(lua_topointer(L_, at)).second) {
            lua_pushnil(L_);
            while (lua_next(L_, at)) {
                const std::string key = lua_type(L_, -2) == LUA_TSTRING ? lua_tostring(L_, -2) : "[?]";
                walk(path.empty() ? key : path + "." + key);
            }
        }
        if (lua_getmetatable(L_, at)) walk(path + "<metatable>");
        lua_settop(L_, at - 1);
    }

    // Keeps the C function at the top of the stack (popped) when it is new:
    // another closure, or for a function a call returned another C
    // function (a call may make a closure of the same kind each time).
    void add(const std::string& name, bool byCode)
    {
        const void* code = reinterpret_cast<const void*>(lua_tocfunction(L_, -1));
        const bool fresh = byCode ? codes_.insert(code).second : closures_.insert(lua_topointer(L_, -1)).second;
        if (!fresh) {
            lua_pop(L_, 1);
            return;
        }
        codes_.insert(code);
        found.push_back({name, luaL_ref(L_, LUA_REGISTRYINDEX)});
    }

    std::vector<TFound> found;

private:
    lua_State* L_;
    std::set<const void*> seen_, closures_, codes_;
};

// A call with time enough (making the shapes is no subject of the test).
bool roomyCall(lua_State* L, int nargs, int nresults)
{
    TRoomyCallLimits roomy;
    StartScriptFrame();
    if (ScriptPCall(L, nargs, nresults, 0) == 0) return true;
    ADD_FAILURE() << ScriptErrorText(L);
    return false;
}

} // namespace
TEST(LibraryHostileArgs, EveryReachableFunctionEndsWithinItsDeadlineOrIsRefused)
{
    TRegistryGuard guard;
    TCapturedLog log;
    auto type = TLuaDraft::Create("function init() setID('$hostile') setMenuName('hostile') end",
                                  TLuaDraft::rightsRestricted);
    ASSERT_TRUE(type);
    lua_State* L = type->luaState();
    LuaCurrentDraft = type.get();

    // The long text of digits, as long as the caps allow (the longest text,
    // and room in memory beside a medium one and the shapes for the
    // functions to work: a copy or two of it).
    ASSERT_EQ(luaL_loadstring(L, "local n = ... return string.rep('7', n * 12), string.rep('7', n)"), 0);
    lua_pushnumber(L, lua_Number(std::min(TLuaDraft::kRestrictedMemory / 16, kScriptMaxText / 12)));
    ASSERT_TRUE(roomyCall(L, 1, 2));
    const int medium = luaL_ref(L, LUA_REGISTRYINDEX);
    const int digits = luaL_ref(L, LUA_REGISTRYINDEX);
    ASSERT_EQ(luaL_loadstring(L, kShapesLua), 0);
    ASSERT_TRUE(roomyCall(L, 0, 1));
    const int makeShapes = luaL_ref(L, LUA_REGISTRYINDEX);

    // The globals as the script sees them, and the functions under them.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int globals = luaL_ref(L, LUA_REGISTRYINDEX);
    TWalk walk(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, globals);
    walk.walk("");
    lua_pushliteral(L, "");   // the string functions as methods of texts
    walk.walk("<text>");
    std::set<std::string> names;
    for (const TFound& f : walk.found) names.insert(f.name);
    for (const char* known : {"math.max", "string.char", "string.format", "os.time", "unpack", "select", "print",
                              "setSize", "coroutine.wrap"})
        EXPECT_TRUE(names.count(known)) << known << " was not found by the walk";

    // Each call is pushed from here: as many arguments as a C function may
    // get from its caller, less the room the call itself takes.
    const int most = kMaxScriptArguments - 64;
    ASSERT_TRUE(lua_checkstack(L, most + 32));
    const size_t baseMemory = ScriptMemoryInUse(L);
    THopelessCallStop stop;
    const TShortFrames shortFrames;
    int calls = 0, refused = 0;

    // The walk's list grows with the functions the calls return (iterators,
    // wrapped coroutines).
    for (size_t fi = 0; fi < walk.found.size(); ++fi) {
        const TFound f = walk.found[fi];
        const std::string bare = f.name.substr(f.name.rfind('.') == std::string::npos ? 0 : f.name.rfind('.') + 1);
        if (kSkipped.count(bare)) continue;
        lua_rawgeti(L, LUA_REGISTRYINDEX, makeShapes);
        lua_rawgeti(L, LUA_REGISTRYINDEX, digits);
        lua_rawgeti(L, LUA_REGISTRYINDEX, medium);
        lua_pushinteger(L, most);
        ASSERT_TRUE(roomyCall(L, 3, 1));
        const int shapes = lua_gettop(L);
        const int count = int(lua_objlen(L, shapes));
        for (int si = 1; si <= count; ++si) {
            lua_rawgeti(L, shapes, si);
            lua_rawgeti(L, -1, 1);
            const std::string shape = lua_tostring(L, -1);
            lua_pop(L, 1);
            lua_rawgeti(L, -1, 2);
            const int args = lua_gettop(L);
            lua_getfield(L, args, "n");
            const int n = int(lua_tointeger(L, -1));
            lua_pop(L, 1);
            const int base = lua_gettop(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, f.ref);
            for (int i = 1; i <= n; ++i) lua_rawgeti(L, args, i);

            const std::string what = f.name + " with " + shape;
            LuaFrameBudgetMs = kFrameMs;   // making the shapes had room of its own
            StartScriptFrame();
            stop.begin(what);
            const int64_t start = ThreadUserMs();
            const int r = ScriptPCall(L, n, LUA_MULTRET, 0);
            const int64_t ms = ThreadUserMs() - start;
            stop.end();
            ++calls;
            if (r != 0) ++refused;
            EXPECT_LE(ms, kFrameMs + kScriptMarginMs)
                << what << " took " << ms << " ms of processor time in user mode: " << (r ? ScriptErrorText(L) : "no error");
            // C functions among the results are called too.
            if (r == 0)
                for (int i = base + 1; i <= lua_gettop(L); ++i)
                    if (lua_iscfunction(L, i)) {
                        lua_pushvalue(L, i);
                        walk.add("(a result of " + f.name + ")", true);
                    }
            lua_settop(L, base - 2);

            // What a call may have changed for the next: the thread's
            // globals (setfenv), the collector's settings, garbage.
            lua_rawgeti(L, LUA_REGISTRYINDEX, globals);
            lua_replace(L, LUA_GLOBALSINDEX);
            lua_gc(L, LUA_GCRESTART, 0);
            lua_gc(L, LUA_GCSETPAUSE, 200);
            lua_gc(L, LUA_GCSETSTEPMUL, 200);
            if (ScriptMemoryInUse(L) > baseMemory + (size_t(8) << 20)) lua_gc(L, LUA_GCCOLLECT, 0);
        }
        lua_settop(L, shapes - 1);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    LuaCurrentDraft = nullptr;
    EXPECT_GT(calls, 1000);
    EXPECT_GT(refused, 0);
    std::printf("%d calls of %zu functions, %d refused\n", calls, walk.found.size(), refused);
}

namespace {

// A restricted type whose global run(src) runs src as a chunk, and the text
// of its error ("" when it ran).
struct TRunner {
    TRegistryGuard guard;
    TCapturedLog log;
    std::shared_ptr<TLuaDraft> type = TLuaDraft::Create(
        "function init() setID('$runner') setMenuName('runner') end\n"
        "function run(src) assert(loadstring(src))() end",
        TLuaDraft::rightsRestricted);

    std::string run(const std::string& src)
    {
        lua_State* L = type->luaState();
        StartScriptFrame();
        LuaCurrentDraft = type.get();
        PushRawGlobal(L, "run");
        lua_pushlstring(L, src.data(), src.size());
        const int r = ScriptPCall(L, 1, 0, 0);
        LuaCurrentDraft = nullptr;
        std::string error = r ? ScriptErrorText(L) : "";
        lua_settop(L, 0);
        return error;
    }
};

} // namespace

TEST(LibraryHostileArgs, NumberTextsAsLongAsANumbersTextConvertAsBefore)
{
    TRoomyCallLimits roomy;
    TRunner r;
    ASSERT_TRUE(r.type);
    // The longest text string.format writes for a number, and texts with
    // spaces, hexadecimal digits and exponents, wherever a number is taken.
    const char* cases[] = {
        "long = string.format('%.99f', -1e308) assert(#long == 410)",
        "assert(tonumber(long) == -1e308 and math.abs(long) == 1e308 and math.max(long, '  0x1F  ') == 31)",
        "assert(tonumber('  0x1F  ') == 31 and tonumber('1e308') == 1e308 and tonumber('ff', '16') == 255)",
        "assert(math.floor(' 2.5 ') == 2 and math.min('3', '1e-300') == 1e-300)",
        "assert(string.char('72', ' 105 ') == 'Hi' and ('hello'):sub('2', '3') == 'el' and ('hi'):byte('2') == 105)",
        "assert(string.rep('ab', '3') == 'ababab' and ('abc'):find('c', '2') == 3)",
        "assert(string.format('%d %5.2f %x %c', '12', '3.14159', '255', '65') == '12  3.14 ff A')",
        "assert(select('2', 'a', 'b') == 'b' and select('#', 1, 2) == 2 and select(2, unpack({1, 2, 3}, '1', '2')) == 2)",
        "local t = {1, 3} table.insert(t, '2', 2) assert(table.concat(t, ',', '1', '3') == '1,2,3')",
        "assert(os.time{year = '2020', month = ' 1', day = '1', hour = '12'} == os.time{year = 2020, month = 1, day = 1, hour = 12})",
        "assert(os.date('%Y', '0') == os.date('%Y', 0) and os.difftime('5', '3') == 2)",
        "setSize('3', ' 2 ') addInput('a', '0', '1', '0')",
    };
    for (const char* c : cases) EXPECT_EQ(r.run(c), "") << c;
}

TEST(LibraryHostileArgs, ALongerTextIsRefusedBeforeItIsConverted)
{
    TRoomyCallLimits roomy;
    TRunner r;
    ASSERT_TRUE(r.type);
    // One byte more than any number's text: every function taking a number
    // refuses it, with the argument or field named; tonumber finds no number.
    ASSERT_EQ(r.run("n = ' ' .. string.format('%.99f', -1e308) .. string.rep(' ', 513 - 411)\n"
                    "assert(#n == 513 and tonumber(n) == nil)"),
              "");
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"math.max(1, n)", "bad argument #2 to 'max' (number expected, got a text longer than 512 bytes)"},
        {"math.floor(n)", "bad argument #1 to 'floor'"},
        {"string.char(65, n)", "bad argument #2 to 'char'"},
        {"string.format('%s %d', n, n)", "bad argument #3 to 'format'"},
        {"string.rep('x', n)", "bad argument #2 to 'rep'"},
        {"('abc'):sub(n)", "bad argument #1 to 'sub'"},
        {"string.byte('abc', 1, n)", "bad argument #3 to 'byte'"},
        {"string.find('abc', 'b', n)", "bad argument #3 to 'find'"},
        {"string.gsub('abc', 'b', 'c', n)", "bad argument #4 to 'gsub'"},
        {"table.insert({}, n, 1)", "bad argument #2 to 'insert'"},
        {"table.concat({1}, '', n)", "bad argument #3 to 'concat'"},
        {"unpack({1}, 1, n)", "bad argument #3 to 'unpack'"},
        {"select(n, 1)", "bad argument #1 to 'select'"},
        {"tonumber('7', n)", "bad argument #2 to 'tonumber'"},
        {"os.time{year = n, month = 1, day = 1}", "field 'year' is a text longer than 512 bytes, no number"},
        {"os.date('%Y', n)", "bad argument #2 to 'date'"},
        {"error('x', n)", "bad argument #2 to 'error'"},
        {"setSize(2, n)", "bad argument #2 to 'setSize'"},
    };
    for (const auto& c : cases) {
        const std::string error = r.run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    // A long text starting with '#' is select's count, as before.
    EXPECT_EQ(r.run("assert(select('#' .. n, 1, 2) == 2)"), "");
}

TEST(LibraryHostileArgs, XpcallsHandlerRunsForErrorsButNotForACallStoppedForTime)
{
    TRunner r;
    ASSERT_TRUE(r.type);
    EXPECT_EQ(r.run("local ok, e = xpcall(function() error('x', 0) end, function(m) return 'handled ' .. m end)\n"
                    "assert(not ok and e == 'handled x')"),
              "");
    // Lua runs the handler of an error raised by the time limit with no
    // instruction hook: a handler that loops would run for ever.
    const auto start = std::chrono::steady_clock::now();
    const std::string error = r.run("xpcall(function() while true do end end, function() while true do end end)");
    EXPECT_NE(error.find(TLuaDraft::kTooLong), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
