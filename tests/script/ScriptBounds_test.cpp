// What a script hands to the host is bounded: texts are cut before they are
// copied and count against the state's memory, print and error texts share
// console()'s line limits, waits end with the call's time, closed connections
// free their places, string.rep holds its result once, and a C++ failure in a
// registered function is a Lua error.
#include "script/LuaDraft.h"

#include "tests/circuit/CircuitTestUtil.h"
#include "tests/circuit/FileTestSupport.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/LoopbackListener.h"

#include "script/LuaScriptApi.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

// A restricted type whose global run(src) runs src as a chunk.
// Lua text that defines fill(n): the state holds n more bytes, in texts
// (kept in the global table held, which must have 64 slots already) of at
// most the longest a text may be, each counted with its header of 25 bytes.
constexpr const char* kFillLua =
    "function fill(n) n = tonumber(n) local i = 1 while n > 0 do local k = math.min(n, 2^20)\n"
    "held[i] = string.rep(string.char(64 + i), k - 25) n = n - k i = i + 1 end end\n";

std::shared_ptr<TLuaDraft> restricted(const std::string& name, const std::string& more = "")
{
    StartScriptFrame();
    return TLuaDraft::Create("function init() setID('$" + name + "') setMenuName('" + name +
                                 "') end\nfunction run(src) assert(loadstring(src))() end\n" + more,
                             TLuaDraft::rightsRestricted);
}

// Calls the global function `name` of t's state with text arguments as the
// program calls a script (ScriptPCall, t current, a frame of its own); "" on
// success, else the error text.
std::string call(TLuaDraft& t, const char* name, const std::vector<std::string>& args = {})
{
    StartScriptFrame();
    lua_State* L = t.luaState();
    LuaCurrentDraft = &t;
    PushRawGlobal(L, name);
    for (const std::string& a : args) lua_pushlstring(L, a.data(), a.size());
    const int r = ScriptPCall(L, int(args.size()), 0, 0);
    LuaCurrentDraft = nullptr;
    std::string error = r ? ScriptErrorText(L) : "";
    lua_settop(L, 0);
    return error;
}

std::string run(TLuaDraft& t, const std::string& src) { return call(t, "run", {src}); }

// A fake clock for the tests of limits per second; the real one comes back.
struct TFakeClock {
    int64_t now = 7000;
    TFakeClock() { SetMilliSecsSource([this] { return now; }); }
    ~TFakeClock() { SetMilliSecsSource({}); }
};

class ScriptBounds : public ::testing::Test {
protected:
    TRegistryGuard guard;
    TCapturedLog log;
};

struct TTextCase {
    const char* call;
    std::function<std::string(TLuaDraft&)> kept;
    std::string expected;
};

} // namespace

// ---- texts handed to the host ----------------------------------------------------------------

TEST_F(ScriptBounds, TextsAreCutBeforeTheHostKeepsThem)
{
    const std::string e = "\xc3\xa9";   // the Latin-1 byte 233 as UTF-8
    std::string accents;
    for (int i = 0; i < 4096; ++i) accents += e;
    const TTextCase cases[] = {
        {"setName('AND')", [](TLuaDraft& t) { return t.Name; }, "AND"},
        {"setName(string.rep('n', 300))", [](TLuaDraft& t) { return t.Name; }, std::string(256, 'n') + "..."},
        {"setMenuName(string.rep('m', 256))", [](TLuaDraft& t) { return t._name; }, std::string(256, 'm')},
        {"setMenuKind(string.rep('k', 1000))", [](TLuaDraft& t) { return t._kind; }, std::string(256, 'k') + "..."},
        {"setID(string.rep('i', 257))", [](TLuaDraft& t) { return t.id; }, std::string(256, 'i') + "..."},
        {"setMenuCaption(string.rep('c', 5000))", [](TLuaDraft& t) { return t._desc; },
         std::string(4096, 'c') + "..."},
        {"addInput(string.rep('p', 5000), 1, 0, 0)", [](TLuaDraft& t) { return t.input_cap.back(); },
         std::string(4096, 'p') + "..."},
        {"addOutputRight(string.rep('\\233', 4096), 0, 0)", [](TLuaDraft& t) { return t.output_cap.back(); },
         accents},
        {"addInputTop('clk', 0, 0)", [](TLuaDraft& t) { return t.input_cap.back(); }, "clk"},
    };
    auto t = restricted("texts");
    ASSERT_TRUE(t);
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(run(*t, c.call), "");
        EXPECT_EQ(c.kept(*t), c.expected);
    }
}

TEST_F(ScriptBounds, KeptTextsCountAgainstTheStatesMemory)
{
    TRoomyCallLimits roomy;
    auto t = restricted("held", std::string(kFillLua) +
                                    "function small() addInput('a', 0, 0, 0) end\n"
                                    "function large() addInput(caption, 0, 1, 0) end");
    ASSERT_TRUE(t);
    lua_State* L = t->luaState();
    ASSERT_EQ(run(*t, "collectgarbage()"), "");
    const size_t before = ScriptMemoryInUse(L);
    // 4,096 characters of byte 233 are 8 KiB as UTF-8; the caption a text
    // replaces is no longer counted.
    ASSERT_EQ(run(*t, "setMenuCaption(string.rep('x', 4000)) setMenuCaption(string.rep('\\233', 4096)) "
                      "collectgarbage()"),
              "");
    const size_t held = ScriptMemoryInUse(L) - before;
    EXPECT_GE(held, size_t(8192));
    EXPECT_LT(held, size_t(8192 + 2048));

    // Filled to within 6 KB of its cap, the state may still name a pin, but
    // not hand over an 8 KiB caption.
    ASSERT_EQ(run(*t, "caption = string.rep('\\233', 4096) held = {} for i = 1, 64 do held[i] = false end "
                      "collectgarbage()"),
              "");
    const size_t room = ScriptMemoryCap(L) - ScriptMemoryInUse(L);
    ASSERT_EQ(call(*t, "fill", {std::to_string(room - 6144)}), "");
    EXPECT_EQ(call(*t, "small"), "");
    EXPECT_NE(call(*t, "large").find("not enough memory"), std::string::npos);
    EXPECT_EQ(t->countInputs(), 1);
}

// ---- C++ failures in registered functions ----------------------------------------------------

namespace {
int throwsBadAlloc(lua_State*) { throw std::bad_alloc(); }
int throwsRuntimeError(lua_State*) { throw std::runtime_error("the host broke"); }
} // namespace

TEST_F(ScriptBounds, ACppFailureInARegisteredFunctionIsALuaErrorAndLaterCallsRun)
{
    lua_State* L = NewScriptState(TLuaDraft::rightsRestricted);
    ASSERT_TRUE(L);
    lua_register(L, "throwsBadAlloc", ScriptGuarded<throwsBadAlloc>);
    lua_register(L, "throwsRuntimeError", ScriptGuarded<throwsRuntimeError>);
    ASSERT_EQ(luaL_loadstring(L, "local ok, e1 = pcall(throwsBadAlloc) local ok2, e2 = pcall(throwsRuntimeError)\n"
                                 "return e1 .. ' / ' .. e2"),
              0);
    StartScriptFrame();
    ASSERT_EQ(ScriptPCall(L, 0, 1, 0), 0) << ScriptErrorText(L);
    EXPECT_EQ(ScriptErrorText(L), "not enough memory / the host broke");
    lua_settop(L, 0);
    // Unprotected, the failure ends the call with its error, and the next
    // call runs with its full time.
    lua_getglobal(L, "throwsRuntimeError");
    EXPECT_NE(ScriptPCall(L, 0, 0, 0), 0);
    EXPECT_EQ(ScriptErrorText(L), "the host broke");
    lua_settop(L, 0);
    ASSERT_EQ(luaL_loadstring(L, "local n = 0 for i = 1, 100000 do n = n + i end return n"), 0);
    EXPECT_EQ(ScriptPCall(L, 0, 1, 0), 0) << ScriptErrorText(L);
    CloseScriptState(L);
}

// ---- print, error texts and the console's limits ---------------------------------------------

TEST_F(ScriptBounds, PrintInRestrictedStatesGoesToTheLogUnderTheConsoleLimits)
{
    TFakeClock clock;
    auto t = restricted("talk");
    ASSERT_TRUE(t);
    EXPECT_EQ(run(*t, "print('a', 1, nil, true)"), "");
    EXPECT_TRUE(log.contains("lua draft 'talk': a\t1\tnil\ttrue")) << log.text();
    EXPECT_EQ(run(*t, "print(string.rep('y', 3000), string.rep('y', 3000))"), "");
    EXPECT_TRUE(log.contains("lua draft 'talk': " + std::string(3000, 'y') + "\t" + std::string(1095, 'y') + "..."));
    EXPECT_FALSE(log.contains(std::string(1096, 'y') + "..."));
    log.clear();
    clock.now += 1000;
    EXPECT_EQ(run(*t, "for i = 1, 150 do print('line', i) end"), "");
    EXPECT_EQ(log.count("lua draft 'talk': line\t"), size_t(TLuaDraft::kConsoleLinesPerSecond));

    // A script of the user's own keeps Lua's print (standard output), and a
    // test run prints nothing anywhere.
    log.clear();
    StartScriptFrame();
    auto own = TLuaDraft::Create("function init() setID('$own') end print('to standard output')");
    ASSERT_TRUE(own);
    TLuaDraft editor;
    std::string error;
    EXPECT_EQ(editor.TestCode("function init() setID('$try') print('tried') end\n"
                              "function update() end function close() end",
                              error), 1) << error;
    EXPECT_FALSE(log.contains("to standard output"));
    EXPECT_FALSE(log.contains("tried"));
}

TEST_F(ScriptBounds, ErrorTextsAreCutAndShareTheConsolesLineLimit)
{
    TFakeClock clock;
    auto t = restricted("fails", "n = 0\nfunction update() n = n + 1 error(n .. string.rep('e', 5000)) end\n"
                                 "function say(k) for i = 1, k do console('said ' .. i) end end");
    ASSERT_TRUE(t);
    std::vector<int> out;
    StartScriptFrame();
    t->Update({}, out, nullptr);
    EXPECT_TRUE(log.contains("e...]!")) << log.text().substr(0, 300);
    EXPECT_FALSE(log.contains(std::string(TLuaDraft::kMaxTextChars, 'e')));
    // Console lines and error texts: 100 lines in one second together.
    ASSERT_EQ(call(*t, "say", {"99"}), "");
    log.clear();
    for (int i = 0; i < 3; ++i) {
        StartScriptFrame();
        t->Update({}, out, nullptr);
    }
    EXPECT_EQ(log.count("Error in lua device"), 0u);
    // Once the second is over, the frame writes the count (the type logs nothing more).
    clock.now += 1000;
    StartScriptFrame();
    EXPECT_TRUE(log.contains("lua draft 'fails': 3 more console lines in one second were not logged")) << log.text();
    // The texts refused then are logged in the next second.
    StartScriptFrame();
    t->Update({}, out, nullptr);
    EXPECT_EQ(log.count("Error in lua device"), 1u);
}

TEST_F(ScriptBounds, TheFrameWritesTheCountOnlyOnceItsSecondIsOver)
{
    TFakeClock clock;
    auto t = restricted("chatty", "function say(k) for i = 1, k do console('said ' .. i) end end");
    ASSERT_TRUE(t);
    ASSERT_EQ(call(*t, "say", {"150"}), "");
    clock.now += 999;
    StartScriptFrame();
    EXPECT_FALSE(log.contains("more console lines"));
    clock.now += 1;
    StartScriptFrame();
    StartScriptFrame();
    EXPECT_EQ(log.count("lua draft 'chatty': 50 more console lines in one second were not logged"), 1u);
}

// ---- waits and connections -------------------------------------------------------------------

TEST_F(ScriptBounds, ASendToAPeerThatNeverReadsEndsWithItsCall)
{
    TLoopbackListener deaf;
    auto t = restricted("sender", "function init() setID('$sender') setMenuName('sender') addOutput('q', 1, 0, 0)\n"
                                  "  h = connectTCP('127.0.0.1', " +
                                      std::to_string(deaf.port) +
                                      ") chunk = string.rep('s', 65536) end\n"
                                      "function update() sent = 0 while true do sent = sent + sendTCP(h, chunk) end end");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->sockets.size(), 1u);
    LuaCallLimitMs = 100;
    std::vector<int> out(1);
    const auto start = std::chrono::steady_clock::now();
    StartScriptFrame();
    t->Update({}, out, nullptr);
    const auto took = std::chrono::steady_clock::now() - start;
    LuaCallLimitMs = TLuaDraft::kMaxCallMs;
    // Each send once waited 250 ms whatever the call had left.
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_TRUE(log.contains(TLuaDraft::kTooLong)) << log.text();
    // The connection stays.
    EXPECT_EQ(t->sockets.size(), 1u);
}

TEST_F(ScriptBounds, AConnectionItsPeerClosedFreesItsPlaceForEveryType)
{
    TLoopbackListener listener;
    const std::string port = std::to_string(listener.port);
    auto connector = [&](int i) {
        return restricted("net" + std::to_string(i), "function go(n) for i = 1, tonumber(n) do connectTCP('127.0.0.1', " +
                                                         port + ") end end");
    };
    std::vector<std::shared_ptr<TLuaDraft>> types;
    std::vector<int> firstPeers;
    for (int i = 0; i < TLuaDraft::kMaxScriptSockets / TLuaDraft::kMaxTypeSockets; ++i) {
        types.push_back(connector(i));
        ASSERT_EQ(call(*types.back(), "go", {std::to_string(TLuaDraft::kMaxTypeSockets)}), "");
        ASSERT_EQ(types.back()->sockets.size(), size_t(TLuaDraft::kMaxTypeSockets));
        if (i == 0)
            for (int k = 0; k < TLuaDraft::kMaxTypeSockets; ++k) firstPeers.push_back(listener.accept());
    }
    auto late = connector(99);
    ASSERT_EQ(call(*late, "go", {"1"}), "");
    EXPECT_EQ(late->sockets.size(), 0u);
    // The first type's peers close; that type never connects again.
    for (int fd : firstPeers) close(fd);
    ASSERT_EQ(call(*late, "go", {"1"}), "");
    EXPECT_EQ(late->sockets.size(), 1u);
}

// ---- string.rep ------------------------------------------------------------------------------

TEST_F(ScriptBounds, StringRepHoldsItsResultOnce)
{
    TRoomyCallLimits roomy;
    auto t = restricted("rep", kFillLua);
    ASSERT_TRUE(t);
    lua_State* L = t->luaState();
    // Filled to within 1.5 MiB of its cap, the state may make the longest
    // text once, which a copy held twice would not fit, but not twice.
    ASSERT_EQ(run(*t, "held = {} for i = 1, 64 do held[i] = false end collectgarbage()"), "");
    const size_t room = ScriptMemoryCap(L) - ScriptMemoryInUse(L);
    ASSERT_EQ(call(*t, "fill", {std::to_string(room - (size_t(3) << 19))}), "");
    const size_t before = ScriptMemoryInUse(L);
    EXPECT_EQ(run(*t, "big = string.rep('x', 2^20) assert(#big == 2^20)"), "");
    EXPECT_LT(ScriptMemoryInUse(L) - before, (size_t(1) << 20) + 4096);
    EXPECT_NE(run(*t, "local s = string.rep('y', 2^20)").find("not enough memory"), std::string::npos);
}
