// Scripted device types: loading, the script functions and callbacks, the
// test run, number and text conversion, the rights of scripts from board
// files, the time limit, the memory cap, TCP and dead types.
#include "script/LuaDraft.h"

#include "tests/circuit/CircuitTestUtil.h"
#include "tests/circuit/FileTestSupport.h"
#include "tests/script/ScriptTestSupport.h"

#include "circuit/BoardEngine.h"
#include "circuit/BoardFile.h"
#include "circuit/CircuitStep.h"
#include "circuit/Device.h"
#include "circuit/Gates.h"
#include "circuit/LoadedDraft.h"
#include "circuit/WireComplex.h"
#include "circuit/WirelessChannels.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "script/LuaScriptApi.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <limits>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A two-input AND with a coloured body and a name, everything set in init.
const char* kGate = R"(
function init()
  setID("$luaand") setMenuName("Lua AND") setMenuCaption("both") setMenuKind("logic")
  setSize(2, 3) setColor(10, 200, 30) setName("AND")
  addInputLeft("a", 0, 0) addInputLeft("b", 1, 0) addOutputRight("q", 0, 0)
end
function update(a, b) return a and b end
function close() end
function onClick() end
function whileClick() end
function noClick() end
)";

// A global of a script's state as text ("" when it is no string).
std::string globalText(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
}

std::string readAll(int fd, size_t want)
{
    std::string got;
    char buf[256];
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) != 1) break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    return got;
}

class LuaDraftTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < maxChannels; ++i) WirelessChannelsWritten[i] = 0;
        StartScriptFrame();
    }
    // A type loaded in a frame of its own.
    std::shared_ptr<TLuaDraft> make(const std::string& src, int rights = TLuaDraft::rightsFull)
    {
        StartScriptFrame();
        return TLuaDraft::Create(src, rights);
    }
    // Runs one step of a single device with the given inputs, in a frame of
    // its own; returns the outputs.
    static std::vector<int> run(TLuaDraft& t, std::vector<int> in, TDevice* device = nullptr)
    {
        StartScriptFrame();
        std::vector<int> out(size_t(t.countOutputs()), 7);
        t.Update(in, out, device);
        return out;
    }
    TCapturedLog log;
};

} // namespace

// ---- loading ---------------------------------------------------------------------

TEST_F(LuaDraftTest, AGateScriptDescribesItsType)
{
    auto t = make(kGate);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getID(), "$luaand");
    EXPECT_EQ(t->_name, "Lua AND");
    EXPECT_EQ(t->_desc, "both");
    EXPECT_EQ(t->_kind, "logic");
    EXPECT_EQ(t->GetName(), "AND");
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->Height, 3);
    EXPECT_EQ(t->turnable, 1);
    EXPECT_EQ(t->_icon, 16);
    EXPECT_EQ(std::make_tuple(t->colR, t->colG, t->colB), std::make_tuple(10, 200, 30));
    ASSERT_EQ(t->countInputs(), 2);
    ASSERT_EQ(t->countOutputs(), 1);
    // Side places go through the pin geometry of every type.
    auto ref = TTestProbe::Create(2, 1);
    EXPECT_EQ(t->input_xpos, ref->input_xpos);
    EXPECT_EQ(t->input_ypos, ref->input_ypos);
    EXPECT_EQ(t->output_xpos, ref->output_xpos);
    EXPECT_EQ(t->input_cap, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t->getInvertedInputsArr(), (std::vector<int>{0, 0}));
    EXPECT_EQ(t->source, kGate);
    for (auto [a, b] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}})
        EXPECT_EQ(run(*t, {a, b}), std::vector<int>{a & b}) << a << b;
}

TEST_F(LuaDraftTest, LoadAndRunErrorsMakeNoTypeAndKeepTheLineForm)
{
    EXPECT_FALSE(make("function init( end"));
    EXPECT_TRUE(log.contains("luaError: [string \"function init( end\"]:1:"));
    EXPECT_FALSE(make("x = 1\nerror('top level')"));
    EXPECT_TRUE(log.contains("luaError2: [string \"x = 1...\"]:2: top level"));
    // An error in init is ignored: the type is still made.
    auto t = make("function init() setID('$i') error('in init') end");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getID(), "$i");
}

// A placed device's runtime error names the script by its file (or, for a
// script without one, its identifier) and the line, not the chunk's text.
TEST_F(LuaDraftTest, ARuntimeErrorNamesTheScriptsFileAndLine)
{
    const std::string src = "function init() setID('$fails') addOutputRight('q', 0, 0) end\n"
                            "function update()\n  return nil + 1\nend\n";
    for (const std::string file : {"scripts/fails.lua", ""}) {
        auto t = make(src);
        ASSERT_TRUE(t);
        t->filePath = file;
        log.clear();
        run(*t, {});
        const std::string at = (file.empty() ? "$fails" : file) + ":3: ";
        EXPECT_TRUE(log.contains("[" + at)) << log.text();
        EXPECT_FALSE(log.contains("[string")) << log.text();
    }
}

TEST_F(LuaDraftTest, DefaultsComeAfterTheChunkAndBeforeInit)
{
    auto t = make("setSize(5, 5) setColor(1, 2, 3) setID('$top')\nfunction init() setTurnable(0) end");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getID(), "$top");
    EXPECT_EQ(t->width, 0);   // the defaults overwrite the top level's size and colour
    EXPECT_EQ(t->colR, 255);
    EXPECT_EQ(t->turnable, 0);
}

// ---- the script functions -----------------------------------------------------------

TEST_F(LuaDraftTest, EveryFunctionChecksItsArguments)
{
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"setMenuName()", "bad argument #1 to 'setMenuName' (string expected, got no value)"},
        {"setMenuCaption({})", "bad argument #1 to 'setMenuCaption' (string expected, got table)"},
        {"setMenuKind()", "bad argument #1 to 'setMenuKind'"},
        {"setMenuIcon('an icon that is no number')", "bad argument #1 to 'setMenuIcon' (number expected, got string)"},
        {"setID()", "bad argument #1 to 'setID'"},
        {"setSize(1)", "bad argument #2 to 'setSize' (number expected, got no value)"},
        {"setColor(1, 2)", "bad argument #3 to 'setColor'"},
        {"setTurnable()", "bad argument #1 to 'setTurnable'"},
        {"setName()", "bad argument #1 to 'setName'"},
        // A text argument before the wrong one is longer than a string keeps
        // inline, so that a string left alive by the error would be seen.
        {"addInput('a caption of some length', 1, 2)", "bad argument #4 to 'addInput'"},
        {"addInputLeft('a caption of some length', 1)", "bad argument #3 to 'addInputLeft'"},
        {"addInputRight(nil, 1, 0)", "bad argument #1 to 'addInputRight'"},
        {"addInputTop('a caption of some length', 'b', 0)", "bad argument #2 to 'addInputTop'"},
        {"addInputBottom('a caption of some length')", "bad argument #2 to 'addInputBottom'"},
        {"addOutput('a caption of some length', 1)", "bad argument #3 to 'addOutput'"},
        {"addOutputLeft()", "bad argument #1 to 'addOutputLeft'"},
        {"addOutputRight('a caption of some length', 0)", "bad argument #3 to 'addOutputRight'"},
        {"addOutputTop('a caption of some length', {}, 0)", "bad argument #2 to 'addOutputTop'"},
        {"addOutputBottom('a caption of some length', 0)", "bad argument #3 to 'addOutputBottom'"},
        {"setMouseSensitive()", "bad argument #1 to 'setMouseSensitive'"},
        {"setData()", "bad argument #1 to 'setData'"},
        {"getChannel()", "bad argument #1 to 'getChannel'"},
        {"setChannel('a channel that is no number')", "bad argument #1 to 'setChannel'"},
        {"connectTCP('a.host.name.of.some.length')", "bad argument #2 to 'connectTCP'"},
        {"sendTCP(1)", "bad argument #2 to 'sendTCP'"},
        {"sendTCP('no handle at all, but text', 'a text of some length')", "bad argument #1 to 'sendTCP'"},
        {"closeTCP()", "bad argument #1 to 'closeTCP'"},
        {"console()", "bad argument #1 to 'console'"},
    };
    for (const auto& c : cases) {
        const std::string src = "function init()\n" + std::string(c.call) + "\nend\nfunction update() end\n"
                                "function close() end";
        TLuaDraft t;
        std::string error;
        EXPECT_EQ(t.TestCode(src, error), 0) << c.call;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
        // The script tab finds the line in the error text.
        EXPECT_EQ(error.rfind("[string \"function init()...\"]:2: ", 0), 0u) << error;
        // On a board the same error goes to the log with the device's names.
        auto board = make("function init() setID('$x') setMenuName('N') end\nfunction update()\n" +
                          std::string(c.call) + "\nend");
        ASSERT_TRUE(board);
        board->filePath = "scripts/x.lua";
        log.clear();
        run(*board, {});
        EXPECT_TRUE(log.contains("Error in lua device 'scripts/x.lua'(N)[")) << c.call;
        EXPECT_TRUE(log.contains(c.error)) << c.call;
    }
    EXPECT_EQ(getWirelessChannel(0), 0);
}

TEST_F(LuaDraftTest, FunctionsActOnTheDeviceOnABoard)
{
    auto t = make(R"(
shared = 0
function init() setID('$dev') setMenuName('dev') setSize(2, 3)
  addInputLeft('a', 0, 0) addInputLeft('b', 1, 1) addOutputRight('q', 0, 0) addOutputRight('r', 1, 0)
  addInput('c', -1, 2, 0) addOutput('s', 1, 2, 1) end
function update(a, b, c)
  shared = shared + 1
  setData(getData() + 1)
  if a then setColor(1, 2, 3) setName('on') end
  setChannel(5) setChannel(70) setChannel(-1)
  console('step ' .. getData())
  return getChannel(6) == 1, shared, getChannel(64) == -1 and getChannel(-1) == -1
end)");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->input_xpos[2], -1);
    EXPECT_EQ(t->output_ypos[2], 2);
    EXPECT_EQ(t->getInvertedInputsArr(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(t->getInvertedOutputsArr(), (std::vector<int>{0, 0, 1}));
    TTestBoard tb(LuaScriptedTypes());
    TDevice* d1 = tb.place(t, 0, 0);
    TDevice* d2 = tb.place(t, 4, 0);
    t->onCreate(d1);
    t->onCreate(d2);
    d2->data = 100;
    WirelessChannelsWritten[6] = 1;
    EXPECT_EQ(run(*t, {1, 0, 0}, d1), (std::vector<int>{1, 1, 1}));
    WirelessChannelsWritten[6] = 0;
    EXPECT_EQ(run(*t, {0, 0, 0}, d2), (std::vector<int>{0, 1, 1}));   // the number 2 is true
    // Globals are shared, data words and colours are the device's own.
    EXPECT_EQ(d1->data, 1);
    EXPECT_EQ(d2->data, 101);
    EXPECT_EQ(std::make_tuple(d1->_r, d1->_g, d1->_b, d1->_n), std::make_tuple(1, 2, 3, std::string("on")));
    EXPECT_EQ(std::make_tuple(d2->_r, d2->_g, d2->_b, d2->_n), std::make_tuple(255, 255, 255, std::string("")));
    EXPECT_EQ(getWirelessChannel(5), 1);
    for (int i = 0; i < maxChannels; ++i) {
        if (i != 5) {
            EXPECT_EQ(getWirelessChannel(i), 0) << i;
        }
    }
    EXPECT_TRUE(log.contains("lua draft 'dev': step 1"));
    EXPECT_TRUE(log.contains("lua draft 'dev': step 101"));
}

TEST_F(LuaDraftTest, ResultsFollowLuaTruthAndMissingOnesAreLow)
{
    struct Case {
        const char* results;
        std::vector<int> out;
    } cases[] = {
        {"0, 1, 2", {1, 1, 1}},     {"nil, false, true", {0, 0, 1}}, {"'x'", {1, 0, 0}},
        {"", {0, 0, 0}},            {"{}, 0/0, ''", {1, 1, 1}},      {"false, nil, nil, 1", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto t = make("function init() setID('$r') addOutput('', 1, 0, 0) addOutput('', 1, 1, 0) "
                      "addOutput('', 1, 2, 0) end\nfunction update() return " +
                      std::string(c.results) + " end");
        ASSERT_TRUE(t) << c.results;
        EXPECT_EQ(run(*t, {}), c.out) << c.results;
        EXPECT_EQ(lua_gettop(t->luaState()), 0) << c.results;
    }
}

TEST_F(LuaDraftTest, InputsArriveAsBooleansInPinOrder)
{
    auto t = make("function init() setID('$in') for i = 1, 3 do addInput('', -1, i, 0) end "
                  "addOutput('', 1, 0, 0) end\n"
                  "function update(a, b, c) seen = tostring(a) .. tostring(b) .. tostring(c) return true end");
    ASSERT_TRUE(t);
    run(*t, {1, 0, 1});
    lua_State* L = t->luaState();
    EXPECT_EQ(globalText(L, "seen"), "truefalsetrue");
}

TEST_F(LuaDraftTest, ClickCallbacksRunForTheirDevice)
{
    auto t = make(R"(
function init() setID('$click') setMouseSensitive(1) end
function onClick() setData(getData() + 100) end
function whileClick() setData(getData() + 10) end
function noClick() setData(getData() + 1) end)");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->clickAble(), 1);
    TTestBoard tb(LuaScriptedTypes());
    TDevice* d = tb.place(t);
    t->onClickFunc(d);
    t->whileClickFunc(d);
    t->noClickFunc(d);
    EXPECT_EQ(d->data, 111);
    EXPECT_EQ(LuaCurrentDraft, nullptr);
    EXPECT_EQ(LuaCurrentDevice, nullptr);
    // A script without the callbacks is called only for those it defines,
    // and nothing is logged; a callback that is no function is an error,
    // reported once, not every frame.
    auto bare = make("function init() setID('$bare') setMenuName('bare') end\n"
                     "function update() calls = (calls or 0) + 1 end");
    ASSERT_TRUE(bare);
    for (int i = 0; i < 5; ++i) {
        bare->onClickFunc(d);
        bare->whileClickFunc(d);
        bare->noClickFunc(d);
        run(*bare, {}, d);
    }
    EXPECT_EQ(globalText(bare->luaState(), "calls"), "5");
    bare->Destroy();
    EXPECT_FALSE(log.contains("(bare)[")) << log.text();
    auto odd = make("function init() setID('$odd') setMenuName('odd') end noClick = 5");
    ASSERT_TRUE(odd);
    for (int i = 0; i < 5; ++i) odd->noClickFunc(d);
    EXPECT_EQ(log.count("Error in lua device ''(odd)["), 1u);
    EXPECT_TRUE(log.contains("attempt to call a number value]!"));
}

// ---- the test run -----------------------------------------------------------------------

TEST_F(LuaDraftTest, TheTestRunTouchesNoDeviceChannelNetworkOrLog)
{
    TLoopbackListener listener(4);
    TLuaDraft t;
    std::string error;
    const std::string src = "function init() setName('renamed') setID('$t') addInput('a', -1, 0, 0)\n"
                            "  assert(getData() == 0) setData(5) assert(getChannel(3) == 0) setChannel(3)\n"
                            "  assert(connectTCP('127.0.0.1', " + std::to_string(listener.port) + ") == 0)\n"
                            "  assert(sendTCP(1, 'x') == 0) closeTCP(1) console('not logged') end\n"
                            "function update(a) assert(a == false) end\nfunction close() end";
    EXPECT_EQ(t.TestCode(src, error), 1) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(t.GetName(), "renamed");
    EXPECT_EQ(getWirelessChannel(3), 0);
    EXPECT_FALSE(log.contains("not logged"));
    EXPECT_EQ(listener.accept(100), -1);
    EXPECT_EQ(LuaTestMode, 0);
    // The run calls the callbacks the script defines, as the program does;
    // a script without update, and the first failing step, fails it.
    struct TCase {
        const char* source;
        int passes;
    } const cases[] = {
        {"function update() end", 1},
        {"function update() end function close() end", 1},
        {"function init() end function update() end", 1},
        {"function init() end function close() end", 0},
        {"function init() end\nerror('x')", 0},
    };
    for (const TCase& c : cases) {
        TLuaDraft u;
        EXPECT_EQ(u.TestCode(c.source, error), c.passes) << c.source;
        EXPECT_EQ(error.empty(), c.passes == 1) << c.source << ": " << error;
    }
}

// A three-input XOR as a new user writes it (init and update, no close)
// passes the test run; a failing callback's error names the callback and
// the script's line, also where Lua's message has no position of its own.
TEST_F(LuaDraftTest, TheTestRunNamesTheFailingCallbackAndItsLine)
{
    std::string error;
    TLuaDraft xor3;
    EXPECT_EQ(xor3.TestCode("function init()\n  setID('$xor3') setMenuName('xor3')\n"
                            "  for i = 1, 3 do addInput('', -1, 0, i - 1) end addOutput('q', 1, 0, 1)\nend\n"
                            "function update(a, b, c)\n  local n = 0\n"
                            "  for _, v in ipairs({a, b, c}) do if v then n = n + 1 end end\n"
                            "  return n % 2 == 1\nend\n",
                            error),
              1)
        << error;
    EXPECT_EQ(xor3.countInputs(), 3);
    struct TCase {
        const char* source;
        const char* expected;   // the error after the chunk's name
    } const cases[] = {
        {"function update()\n  local t = nil\n  return t.x\nend", ":3: in update: attempt to index local 't' (a nil value)"},
        {"function init()\n  setmetatable()\nend\nfunction update() end",
         ":2: in init: bad argument #1 to 'setmetatable' (table expected, got no value)"},
        {"function update() end\nfunction close()\n  error('closing', 0)\nend", ":3: in close: closing"},
        {"function update() end\nfunction close()\n  error({})\nend", ":3: in close: (error object is a table value)"},
        {"local function helper()\n  error('deep')\nend\nfunction update() helper() end",
         ":2: in update: deep"},
    };
    for (const TCase& c : cases) {
        TLuaDraft t;
        EXPECT_EQ(t.TestCode(c.source, error), 0) << c.source;
        const size_t end = error.find("\"]");
        ASSERT_NE(end, std::string::npos) << error;
        EXPECT_EQ(error.substr(end + 2), c.expected) << c.source;
    }
}

// ---- numbers and texts ------------------------------------------------------------------

TEST(ScriptNumbers, ConvertExplicitlyToInt32)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{std::nan(""), 0},  {inf, INT32_MAX},    {-inf, INT32_MIN},  {1e10, INT32_MAX},
                 {-1e10, INT32_MIN}, {2.9, 2},            {-2.9, -2},         {2147483647.5, INT32_MAX},
                 {-2147483648.0, INT32_MIN}, {-0.5, 0},   {12345.0, 12345}};
    for (const auto& c : cases) EXPECT_EQ(ScriptInt(c.in), c.out) << c.in;
}

TEST_F(LuaDraftTest, NumbersFromScriptsAreClampedAndTruncated)
{
    auto t = make("function init() setID('$n') setMenuIcon(0/0) setTurnable(1e300) setSize(2.9, -3) "
                  "setColor(300, -5, 99.9) end function update() setData(-7.8) end");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->_icon, 0);
    EXPECT_EQ(t->turnable, INT32_MAX);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->Height, 0);
    EXPECT_EQ(std::make_tuple(t->colR, t->colG, t->colB), std::make_tuple(255, 0, 99));
    TTestBoard tb(LuaScriptedTypes());
    TDevice* d = tb.place(t);
    run(*t, {}, d);
    EXPECT_EQ(d->data, -7);
}

TEST_F(LuaDraftTest, PinsAndSizeStayBounded)
{
    auto t = make("function init() setID('$big') setSize(1e6, 3) addInput('far', 1e9, -1e9, 0) "
                  "for i = 1, 2000 do addInputLeft('', i, 0) end end");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, TDraftTool::maxDraftSide + 1);   // too large to be registered
    EXPECT_EQ(TDraftTool::registerDraft(t), 0);
    EXPECT_EQ(t->countInputs(), TLuaDraft::kMaxPins);
    EXPECT_EQ(t->invInputs.size(), size_t(TLuaDraft::kMaxPins));
    EXPECT_EQ(t->input_xpos[0], TDraftTool::maxDraftSide);
    EXPECT_EQ(t->input_ypos[0], -TDraftTool::maxDraftSide);
    TLuaDraft u;
    std::string error;
    EXPECT_EQ(u.TestCode("function init() for i = 1, 2000 do addOutput('', 1, i, 0) end end", error), 0);
    EXPECT_NE(error.find("too many pins (at most 1024)"), std::string::npos) << error;
}

TEST_F(LuaDraftTest, TextsCrossAsLatin1)
{
    // The source holds "ä" (UTF-8 in the program); the script sees one byte.
    auto t = make("function init() setID('$t\xC3\xA4') setName('\xC3\xA4' .. #'\xC3\xA4' .. '\\233') "
                  "setMenuName(string.char(255)) end");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getID(), "$t\xC3\xA4");
    EXPECT_EQ(t->GetName(), "\xC3\xA4" "1\xC3\xA9");
    EXPECT_EQ(t->_name, "\xC3\xBF");
    // A character beyond Latin-1 becomes "?".
    auto u = make("function init() setID('\xE2\x82\xAC') end");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->getID(), "?");
}

// ---- rights --------------------------------------------------------------------------------

TEST_F(LuaDraftTest, RestrictedScriptsLackFilesProcessesAndModules)
{
    const std::string marker = ScratchFile("lua_restricted_marker");
    DeleteFile(marker);
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"os.execute('touch MARK')", "attempt to call field 'execute' (a nil value)"},
        {"io.open('MARK', 'w'):write('x')", "attempt to index global 'io' (a nil value)"},
        {"require('os')", "attempt to call global 'require' (a nil value)"},
        {"dofile('MARK')", "attempt to call global 'dofile' (a nil value)"},
        {"loadfile('MARK')", "attempt to call global 'loadfile' (a nil value)"},
        {"package.loadlib('MARK', 'x')", "attempt to index global 'package' (a nil value)"},
        {"debug.getinfo(1)", "attempt to index global 'debug' (a nil value)"},
        {"os.remove('MARK')", "attempt to call field 'remove' (a nil value)"},
        {"assert(loadstring(string.dump(function() end)))", "precompiled chunks are not allowed"},
        {"module('m')", "attempt to call global 'module' (a nil value)"},
        {"newproxy(true)", "attempt to call global 'newproxy' (a nil value)"},
    };
    for (const auto& c : cases) {
        std::string call = c.call;
        if (call.find("MARK") != std::string::npos) call.replace(call.find("MARK"), 4, marker);
        auto t = make("function init() setID('$h') setMenuName('h') addOutput('', 1, 0, 0) end\n"
                      "function update() " + call + " return 1 end",
                      TLuaDraft::rightsRestricted);
        ASSERT_TRUE(t) << c.call;
        log.clear();
        EXPECT_EQ(run(*t, {}), std::vector<int>{0}) << c.call;
        run(*t, {});
        EXPECT_EQ(log.count(c.error), 1u) << c.call << "\n" << log.text();
        EXPECT_FALSE(FileExists(marker)) << c.call;
    }
    // What they keep works.
    auto ok = make("function init() setID('$ok') addOutput('', 1, 0, 0) end\n"
                   "function update() return type(os.clock()) == 'number' and os.date('%Y') ~= nil and "
                   "string.rep('ab', 2) == 'abab' and table.concat({1, 2}) == '12' and math.floor(2.5) == 2 and "
                   "coroutine.wrap(function() return 1 end)() == 1 and loadstring('return 3')() == 3 end",
                   TLuaDraft::rightsRestricted);
    ASSERT_TRUE(ok);
    EXPECT_EQ(run(*ok, {}), std::vector<int>{1}) << log.text();
    // The user's own scripts keep the standard libraries.
    auto full = make("function init() setID('$f') addOutput('', 1, 0, 0) end\n"
                     "function update() return io ~= nil and os.execute ~= nil and require ~= nil end");
    ASSERT_TRUE(full);
    EXPECT_EQ(run(*full, {}), std::vector<int>{1});
}

TEST_F(LuaDraftTest, TheTestRunIsRestrictedButFindsTheLeftOutFunctionsAsNoOps)
{
    // Every function a restricted script lacks is there in a test run, does
    // nothing and returns nil: the script tries out clean and no file changes.
    const std::string dir = ScratchDir();
    const std::string keep = dir + "/keep.txt", made = dir + "/made.txt";
    ASSERT_TRUE(AtomicWriteFile(keep, TBank{'k'}));
    const char* calls[] = {
        "os.remove('KEEP')",
        "os.rename('KEEP', 'MADE')",
        "os.execute('touch MADE')",
        "assert(io.open('MADE', 'w') == nil)",
        "io.output('MADE') io.write('x') io.close()",
        "for l in io.lines('KEEP') do error('read') end",
        "io.stdout:write('x') for l in io.stdin:lines() do end",
        "assert(os.tmpname() == nil and os.getenv('HOME') == nil)",
        "assert(require('os') == nil and dofile('KEEP') == nil and loadfile('KEEP') == nil)",
        "assert(load(function() end) == nil and module('m') == nil and newproxy(true) == nil)",
        "assert(package.loadlib('KEEP', 'x') == nil)",
        "assert(debug.getinfo(1) == nil and debug.sethook() == nil and debug.getregistry() == nil)",
        "os.exit(1)",
    };
    for (const char* call : calls) {
        std::string c = call;
        for (auto [key, path] : {std::pair{"KEEP", keep}, std::pair{"MADE", made}})
            for (size_t at = c.find(key); at != std::string::npos; at = c.find(key)) c.replace(at, 4, path);
        // In the chunk, in init, update and close.
        const std::string src = c + "\nfunction init() " + c + " end\nfunction update() " + c +
                                " end\nfunction close() " + c + " end";
        TLuaDraft t;
        std::string error;
        EXPECT_EQ(t.TestCode(src, error), 1) << call << ": " << error;
        EXPECT_TRUE(FileExists(keep)) << call;
        EXPECT_FALSE(FileExists(made)) << call;
    }
    TBank bytes;
    ASSERT_TRUE(LoadBank(keep, bytes));
    EXPECT_EQ(bytes, TBank{'k'});
    // The memory cap holds too (with time enough to fill it), and a runaway
    // test run stops with its line.
    TLuaDraft t;
    std::string error;
    std::optional<TRoomyCallLimits> roomy(std::in_place);
    EXPECT_EQ(t.TestCode("local t = {} for i = 1, 100 do t[i] = string.rep('x', 2^20 - i) end\nfunction init() end",
                         error),
              0);
    EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
    roomy.reset();
    EXPECT_EQ(t.TestCode("function init()\nwhile true do end\nend", error), 0);
    EXPECT_EQ(error.rfind("[string \"function init()...\"]:2: in init: script ran too long", 0), 0u) << error;
    EXPECT_EQ(LuaTestMode, 0);
}

TEST_F(LuaDraftTest, RestrictedMemoryIsCapped)
{
    TRoomyCallLimits roomy;   // time enough to fill the memory
    auto t = make("function init() setID('$m') setMenuName('m') addOutput('', 1, 0, 0) end\n"
                  "function update() local t = {} for i = 1, 100 do t[i] = string.rep('x', 2^20 - i) end return #t end",
                  TLuaDraft::rightsRestricted);
    ASSERT_TRUE(t);
    EXPECT_EQ(run(*t, {}), std::vector<int>{0});
    EXPECT_TRUE(log.contains("not enough memory"));
    EXPECT_LT(ScriptMemoryInUse(t->luaState()), TLuaDraft::kRestrictedMemory);
    // A table that grows without end is stopped the same way.
    auto u = make("function init() setID('$m2') end\nt = {}\nfunction update() for i = 1, 1e9 do t[i] = i end end",
                  TLuaDraft::rightsRestricted);
    ASSERT_TRUE(u);
    run(*u, {});
    EXPECT_LT(ScriptMemoryInUse(u->luaState()), TLuaDraft::kRestrictedMemory);
}

// ---- time limit ------------------------------------------------------------------------------

TEST_F(LuaDraftTest, ARunawayCallIsStoppedAndTheTypeGoesOn)
{
    struct Case {
        const char* update;
    } cases[] = {
        {"while true do end"},
        // Catching the error does not help.
        {"while true do pcall(function() while true do end end) end"},
        {"local co = coroutine.wrap(function() while true do end end) co()"},
    };
    for (const auto& c : cases) {
        auto t = make("calls = 0\nfunction init() setID('$loop') setMenuName('loop') addOutput('', 1, 0, 0) end\n"
                      "function update() calls = calls + 1 if calls > 1 then " + std::string(c.update) +
                          " end return 1 end",
                      TLuaDraft::rightsRestricted);
        ASSERT_TRUE(t) << c.update;
        log.clear();
        EXPECT_EQ(run(*t, {}), std::vector<int>{1});
        EXPECT_EQ(run(*t, {}), std::vector<int>{0}) << c.update;
        EXPECT_EQ(run(*t, {}), std::vector<int>{0}) << c.update;
        EXPECT_EQ(log.count(TLuaDraft::kTooLong), 1u) << c.update << log.text();
        // The third stop suspends the type: its script is not called again.
        EXPECT_FALSE(t->suspended());
        run(*t, {});
        EXPECT_TRUE(t->suspended());
        EXPECT_TRUE(log.contains("Lua device ''(loop) is stopped: it ran too long 3 times in its last 20 calls"));
        EXPECT_EQ(run(*t, {}), std::vector<int>{0});
        EXPECT_EQ(globalText(t->luaState(), "calls"), "4") << c.update;
    }
    // Calls that return in time between the stops do not save a type that is
    // stopped again and again: 3 stops within its last 20 calls suspend it.
    struct Pattern {
        int every;        // every n-th call loops
        int callsToStop;  // calls until the type is suspended (0: never within 60)
    } patterns[] = {{2, 6}, {3, 9}, {7, 21}, {9, 27}, {10, 0}};
    LuaCallLimitMs = 20;
    for (const auto& p : patterns) {
        auto u = make("n = 0\nfunction init() setID('$some') end\nfunction update() n = n + 1 if n % " +
                      std::to_string(p.every) + " == 0 then while true do end end end");
        ASSERT_TRUE(u);
        int calls = 0;
        while (calls < 60 && !u->suspended()) {
            run(*u, {});
            ++calls;
        }
        EXPECT_EQ(u->suspended() ? calls : 0, p.callsToStop) << "every " << p.every;
    }
    LuaCallLimitMs = TLuaDraft::kMaxCallMs;
    // Loading and the test run are limited too.
    EXPECT_FALSE(make("while true do end"));
    EXPECT_TRUE(log.contains(std::string("luaError2: ")));
    TLuaDraft t;
    std::string error;
    EXPECT_EQ(t.TestCode("function init() while true do end end", error), 0);
    EXPECT_NE(error.find(TLuaDraft::kTooLong), std::string::npos);
}

namespace {
// The clock of the stop-rule test, and stall(ms): a C function that holds
// the call as one operation the time limit cannot cut short would.
int64_t stallClockNs = 0;
int stall(lua_State* L)
{
    stallClockNs += int64_t(luaL_checknumber(L, 1) * 1e6);
    return 0;
}
} // namespace

TEST_F(LuaDraftTest, ATypeIsStoppedByTheTimeItsCallsWentOnPastTheirDeadlines)
{
    // Every 11th call goes on past its deadline (too seldom for the count of
    // stopped calls); the others return at once, a frame apart. A type is
    // stopped once its overruns add up to a few seconds, or at once by one
    // call far past its end; small overruns now and then are forgiven.
    struct Case {
        const char* what;
        int64_t overrunMs;   // of every 11th call
        bool stopped;
    } cases[] = {
        {"one call far past its end", 5000, true},
        {"calls well past their ends", 400, true},
        {"calls just past their ends", 150, true},
        {"calls a few milliseconds past their ends", 5, false},
    };
    const int64_t frameNs = 16000000;
    SetScriptClockSource([] { return stallClockNs; });
    for (const Case& c : cases) {
        auto t = make("n = 0\nfunction init() setID('$spaced') setMenuName('spaced') end\n"
                      "function update() n = n + 1 if n % 11 == 0 then stall(" +
                          std::to_string(TLuaDraft::kFrameBudgetMs + c.overrunMs) + ") end end",
                      TLuaDraft::rightsRestricted);
        ASSERT_TRUE(t) << c.what;
        lua_register(t->luaState(), "stall", stall);
        log.clear();
        int64_t overrunMs = 0;
        int calls = 0;
        for (; calls < 1100 && !t->suspended(); ++calls) {
            stallClockNs += frameNs;
            run(*t, {});
            if ((calls + 1) % 11 == 0) overrunMs += c.overrunMs;
        }
        EXPECT_EQ(t->suspended(), c.stopped) << c.what;
        if (c.stopped) {
            EXPECT_LE(overrunMs, std::max<int64_t>(c.overrunMs, 3000)) << c.what;
            EXPECT_TRUE(log.contains("Lua device ''(spaced) is stopped: ")) << c.what << log.text();
            EXPECT_TRUE(log.contains("past")) << c.what << log.text();
        }
    }
    SetScriptClockSource({});
}

// ---- TCP ----------------------------------------------------------------------------------------

TEST_F(LuaDraftTest, TcpSendsAndNoticesAClosedPeer)
{
    TLoopbackListener listener(4);
    auto t = make("function init() setID('$tcp') end\n"
                  "function go(port) h = connectTCP('127.0.0.1', port) return h end\n"
                  "function send(s) return sendTCP(h, s) end\n"
                  "function stop() closeTCP(h) end");
    ASSERT_TRUE(t);
    lua_State* L = t->luaState();
    auto call = [&](const char* fn, const std::string& arg, bool number) {
        lua_getglobal(L, fn);
        if (number)
            lua_pushinteger(L, std::stoi(arg));
        else
            lua_pushlstring(L, arg.data(), arg.size());
        LuaCurrentDraft = t.get();
        lua_call(L, 1, 1);
        LuaCurrentDraft = nullptr;
        const int r = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return r;
    };
    const int handle = call("go", std::to_string(listener.port), true);
    EXPECT_NE(handle, 0);
    int peer = listener.accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(call("send", std::string("a\0b", 3), false), 1);
    EXPECT_EQ(readAll(peer, 3), std::string("a\0b", 3));
    close(peer);
    EXPECT_EQ(call("send", "x", false), 0);
    EXPECT_EQ(call("send", "x", false), 0);
    EXPECT_TRUE(t->sockets.empty());
    // An unknown handle and a refused port give 0.
    EXPECT_EQ(call("send", "x", false), 0);
    TLoopbackListener gone(4);
    const int port = gone.port;
    close(gone.fd);
    gone.fd = -1;
    EXPECT_EQ(call("go", std::to_string(port), true), 0);

    // Destroying the type closes its sockets.
    EXPECT_NE(call("go", std::to_string(listener.port), true), 0);
    peer = listener.accept();
    ASSERT_GE(peer, 0);
    t->Destroy();
    EXPECT_EQ(readAll(peer, 1), "");   // end of data
    close(peer);
}

TEST_F(LuaDraftTest, RestrictedScriptsReachOnlyThisMachine)
{
    // Four connects in one call: its time must not run out on a loaded machine.
    TRoomyCallLimits roomy;
    TLoopbackListener listener(4);
    auto t = make("function init() setID('$r') addOutput('', 1, 0, 0) end\n"
                  "function update() return connectTCP('127.0.0.1', " + std::to_string(listener.port) +
                      ") ~= 0 and connectTCP('localhost', " + std::to_string(listener.port) +
                      ") ~= 0 and connectTCP('192.0.2.1', 80) == 0 and connectTCP('example.invalid', 80) == 0 end",
                  TLuaDraft::rightsRestricted);
    ASSERT_TRUE(t);
    EXPECT_EQ(run(*t, {}), std::vector<int>{1});
    EXPECT_TRUE(log.contains("may only connect to this machine, not to '192.0.2.1'"));
    EXPECT_TRUE(log.contains("may only connect to this machine, not to 'example.invalid'"));
    EXPECT_EQ(t->sockets.size(), 2u);
}

// ---- dead types ----------------------------------------------------------------------------------

TEST_F(LuaDraftTest, ADestroyedTypeIsDeadButSafe)
{
    auto t = make("closes = 0 function init() setID('$d') addOutput('', 1, 0, 0) end\n"
                  "function update() return 1 end function close() closes = closes + 1 end");
    ASSERT_TRUE(t);
    EXPECT_EQ(run(*t, {}), std::vector<int>{1});
    t->Destroy();
    t->Destroy();
    EXPECT_TRUE(t->dead());
    EXPECT_EQ(globalText(t->luaState(), "closes"), "1");
    EXPECT_EQ(run(*t, {}), std::vector<int>{0});
    TTestBoard tb(LuaScriptedTypes());
    TDevice* d = tb.place(t);
    t->noClickFunc(d);
    tb.step();   // a holder that still has the type steps without harm
    EXPECT_EQ(t->Compare(*t), 0);
}

// ---- board files -----------------------------------------------------------------------------------

TEST_F(LuaDraftTest, ABoardCarriesItsScriptsAndReadsThemRestricted)
{
    TRegistryGuard guard;
    auto gate = make(kGate);
    ASSERT_TRUE(gate);
    TTestBoard tb(LuaScriptedTypes());
    auto src = TTestSource::Create(2);
    TDevice* s = tb.place(src, 0, 0);
    TDevice* g = tb.place(gate, 4, 0);
    auto a = tb.net(), b = tb.net(), q = tb.net();
    TTestBoard::out(s, 0, a);
    TTestBoard::out(s, 1, b);
    TTestBoard::in(g, 0, a);
    TTestBoard::in(g, 1, b);
    TTestBoard::out(g, 0, q);
    draftRegistry["$testsource"] = src;
    TBankStream body;
    tb.board->WriteToStream(body);
    body.Seek(0);

    auto read = TBoardEngine::Create(LuaScriptedTypes());
    std::vector<std::shared_ptr<TLuaDraft>> handed;
    read->addLuaFunc = [&](std::shared_ptr<TLuaDraft> d, void*) { handed.push_back(d); };
    ASSERT_EQ(read->ReadFromStream(body), 1) << log.text();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0]->rights(), TLuaDraft::rightsRestricted);
    EXPECT_EQ(handed[0]->extra, 1);
    EXPECT_EQ(handed[0]->source, kGate);
    ASSERT_EQ(read->deviceList.size(), 2u);
    EXPECT_EQ(read->deviceList[1]->draft.get(), handed[0].get());
    // It works like the original.
    read->deviceList[0]->data = 3;
    for (int i = 0; i < 3; ++i) read->updateDevices();
    TWireComplex* out = read->deviceList[1]->outputs[0];
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetState, 1);
}

TEST_F(LuaDraftTest, AHostileBoardLoadsAndDoesNothingHarmful)
{
    TRegistryGuard guard;
    const std::string marker = ScratchFile("lua_hostile_marker");
    DeleteFile(marker);
    // Written by hand as a board file would carry it: a full-rights type only
    // serves to write the body.
    const std::string hostile = "function init() setID('$evil') setMenuName('evil') addOutput('', 1, 0, 0) end\n"
                                "pcall(os.execute, 'touch " + marker + "')\n"
                                "pcall(function() io.open('" + marker + "', 'w'):write('x') end)\n"
                                "function update() os.execute('touch " + marker + "') end\n"
                                "function noClick() while true do end end";
    TLuaDraft writer;
    writer.source = hostile;
    writer.id = "$evil";
    TTestBoard tb(LuaScriptedTypes());
    auto shell = std::shared_ptr<TLuaDraft>(&writer, [](TLuaDraft*) {});
    tb.place(shell);
    TBankStream body;
    tb.board->WriteToStream(body);
    tb.board->deviceList.clear();
    body.Seek(0);
    auto read = TBoardEngine::Create(LuaScriptedTypes());
    ASSERT_EQ(read->ReadFromStream(body), 1) << log.text();
    ASSERT_EQ(read->deviceList.size(), 1u);
    TDevice* d = read->deviceList[0].get();
    read->updateDevices();
    d->draft->noClickFunc(d);
    EXPECT_FALSE(FileExists(marker));
    EXPECT_TRUE(log.contains("attempt to call field 'execute' (a nil value)]!"));
    EXPECT_TRUE(log.contains(TLuaDraft::kTooLong));
}

// ---- limits for every script and for carried ones together ------------------------------------

TEST_F(LuaDraftTest, NoLoadAcceptsAPrecompiledChunk)
{
    lua_State* dumper = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(dumper, "function init() setID('$dump') end"), 0);
    std::string dump;
    lua_dump(
        dumper,
        [](lua_State*, const void* p, size_t n, void* ud) {
            static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
            return 0;
        },
        &dump);
    lua_close(dumper);
    ASSERT_EQ(dump[0], '\x1b');
    const std::string asText = Latin1ToUtf8(dump);
    for (int rights : {TLuaDraft::rightsFull, TLuaDraft::rightsRestricted}) {
        log.clear();
        EXPECT_FALSE(make(asText, rights));
        EXPECT_TRUE(log.contains("luaError: precompiled chunks are not allowed")) << log.text();
    }
    TLuaDraft tried;
    std::string error;
    EXPECT_EQ(tried.TestCode(asText, error), 0);
    EXPECT_EQ(error, "precompiled chunks are not allowed");

    // Inside a script: loadstring for every script, load, loadfile and dofile
    // for full rights; text still loads through each of them.
    const std::string file = ScratchFile("lua_dumped_chunk");
    const std::string script = "function init() setID('$loads') end\n"
                               "local dump = string.dump(function() return 1 end)\n"
                               "a = loadstring(dump) == nil and loadstring('return 2')() == 2\n"
                               "if load then\n"
                               "  local once = dump\n"
                               "  b = load(function() local s = once once = nil return s end) == nil\n"
                               "  local f = io.open('" + file + "', 'wb') f:write(dump) f:close()\n"
                               "  c = loadfile('" + file + "') == nil and not pcall(dofile, '" + file + "')\n"
                               "  f = io.open('" + file + "', 'wb') f:write('#!/bin/lua\\nreturn 3') f:close()\n"
                               "  c = c and dofile('" + file + "') == 3\n"
                               "else b, c = true, true end";
    for (int rights : {TLuaDraft::rightsFull, TLuaDraft::rightsRestricted}) {
        auto t = make(script, rights);
        ASSERT_TRUE(t) << log.text();
        lua_State* L = t->luaState();
        for (const char* name : {"a", "b", "c"}) {
            lua_getglobal(L, name);
            EXPECT_TRUE(lua_toboolean(L, -1)) << name << " with rights " << rights;
            lua_pop(L, 1);
        }
    }
}

TEST_F(LuaDraftTest, CarriedScriptsShareOneBudgetPerFrameAndSkippedOnesKeepTheirOutputs)
{
    // The first device loops from its second call on; the second toggles.
    auto hog = make("n = 0\nfunction init() setID('$hog') setMenuName('hog') addOutput('', 1, 0, 0) end\n"
                    "function update() n = n + 1 if n > 1 then while true do end end return 1 end",
                    TLuaDraft::rightsRestricted);
    auto toggle = make("n = 0\nfunction init() setID('$toggle') setMenuName('toggle') addOutput('', 1, 0, 0) end\n"
                       "function update() n = n + 1 return n % 2 == 1 end\nfunction noClick() end",
                       TLuaDraft::rightsRestricted);
    ASSERT_TRUE(hog && toggle);
    TTestBoard tb(LuaScriptedTypes());
    TDevice* h = tb.place(hog, 0, 0);
    TDevice* t = tb.place(toggle, 4, 0);
    TWireComplex* hq = tb.net();
    TWireComplex* tq = tb.net();
    TTestBoard::out(h, 0, hq);
    TTestBoard::out(t, 0, tq);
    StartScriptFrame();
    tb.step();
    EXPECT_EQ(tq->GetState, 1);
    for (int frame = 0; frame < 2; ++frame) {
        StartScriptFrame();
        toggle->noClickFunc(t);   // quick calls before the budget is spent
        tb.step();
        // Not called: the toggle's output stays 1 instead of turning 0.
        EXPECT_EQ(tq->GetState, 1) << frame;
        EXPECT_EQ(globalText(toggle->luaState(), "n"), "1") << frame;
    }
    // Logged once for the frames it is skipped in a row.
    EXPECT_EQ(log.count("Lua device ''(toggle) was skipped: the scripts of this frame used up their time"), 1u)
        << log.text();
    // A script with full rights is not part of the budget.
    auto own = make("n = 0\nfunction init() setID('$own') addOutput('', 1, 0, 0) end\n"
                    "function update() n = n + 1 return 1 end");
    ASSERT_TRUE(own);
    StartScriptFrame();
    tb.step();
    EXPECT_EQ(run(*own, {}), std::vector<int>{1});
    // Once the hog is suspended, the toggle runs again in every frame.
    while (!hog->suspended()) {
        StartScriptFrame();
        tb.step();
    }
    StartScriptFrame();
    tb.step();
    EXPECT_EQ(globalText(toggle->luaState(), "n"), "2");
}

namespace {

// Time from a clock that advances a millisecond at every look, so that an
// update of N ms is a loop of N looks (msOfLooks), while it lives.
struct TLookClock {
    int64_t ns = 0;
    TLookClock() { SetScriptClockSource([this] { return ns += 1000000; }); }
    ~TLookClock() { SetScriptClockSource({}); }
    TLookClock(const TLookClock&) = delete;
    TLookClock& operator=(const TLookClock&) = delete;
};

std::string msOfLooks(int n) { return "for i = 1, " + std::to_string(n * kScriptInstructionsPerLook) + " do end"; }

} // namespace

// A type cut short at the frame's end because another used most of it keeps
// running; one that takes all that is left each time, beyond its share, is
// suspended.
TEST_F(LuaDraftTest, AStopAtTheFrameEndCountsOnlyAgainstATypeThatUsedItsShare)
{
    const TLookClock clock;
    auto typeTaking = [&](const std::string& id, const std::string& update) {
        return make("function init() setID('$" + id + "') setMenuName('" + id +
                        "') addOutput('', 1, 0, 0) end\nfunction update() " + update + " return 1 end",
                    TLuaDraft::rightsRestricted);
    };
    struct Case {
        int firstMs;         // the first type's every call, never stopped
        const char* second;  // the second type's update
        bool suspended;      // whether the second type ends suspended
    } cases[] = {
        {90, "for i = 1, 20000 do end", false},   // needs 20 ms, gets 10: cut short
        {90, "while true do end", false},         // takes the 10 ms left: below its share
        {50, "while true do end", true},          // takes the 50 ms left: beyond its share
        {0, "for i = 1, 20000 do end", false},    // honest alone
    };
    for (const Case& c : cases) {
        auto first = typeTaking("first", msOfLooks(c.firstMs));
        auto second = typeTaking("second", c.second);
        ASSERT_TRUE(first && second);
        TTestBoard tb(LuaScriptedTypes());
        tb.place(first, 0, 0);
        tb.place(second, 4, 0);
        for (int frame = 0; frame < 20; ++frame) {
            StartScriptFrame();
            tb.step();
        }
        EXPECT_FALSE(first->suspended()) << c.firstMs << " " << c.second;
        EXPECT_EQ(second->suspended(), c.suspended) << c.firstMs << " " << c.second;
        first->Destroy();
        second->Destroy();
    }
}

// Each type's account covers its own recent frames: a loop sheltered by a
// type whose calls all end in time, but take most of every frame, is still
// suspended within about kStopWindow frames, while short honest calls that
// only get what others leave, or are skipped, never are.
TEST_F(LuaDraftTest, ALoopBehindAHeavyTypeIsSuspendedButLeftoverTakersAreNot)
{
    const TLookClock clock;
    const std::string loop = "while true do end";
    struct Case {
        const char* what;
        std::vector<std::string> updates;   // the types' updates, in board order
        std::vector<bool> suspended;        // whether each ends suspended
        std::vector<std::string> calls;     // the calls each got in 60 frames (empty: any)
        int64_t callLimitMs = TLuaDraft::kMaxCallMs;
    } cases[] = {
        {"a loop behind two thirds of each frame", {msOfLooks(66), loop}, {false, true}, {"60", ""}},
        {"a loop behind three quarters of each frame", {msOfLooks(74), loop}, {false, true}, {"60", ""}},
        // The second is cut short in every frame, the third is never called.
        {"5 ms calls behind all but the last few ms, or skipped", {msOfLooks(95), msOfLooks(5), msOfLooks(5)},
         {false, false, false}, {"60", "60", "0"}},
        {"a loop alone", {loop}, {true}, {""}},
        {"a loop stopped by its own short limit", {msOfLooks(3), loop}, {false, true}, {"60", ""}, 20},
    };
    for (const Case& c : cases) {
        LuaCallLimitMs = c.callLimitMs;
        TTestBoard tb(LuaScriptedTypes());
        std::vector<std::shared_ptr<TLuaDraft>> types;
        for (size_t i = 0; i < c.updates.size(); ++i) {
            const std::string id = "type" + std::to_string(i);
            types.push_back(make("n = 0\nfunction init() setID('$" + id + "') setMenuName('" + id +
                                     "') addOutput('', 1, 0, 0) end\nfunction update() n = n + 1 " + c.updates[i] +
                                     " return 1 end",
                                 TLuaDraft::rightsRestricted));
            ASSERT_TRUE(types.back()) << c.what;
            tb.place(types.back(), int(4 * i), 0);
        }
        // Frames until each type was suspended (0: never within 60).
        std::vector<int> suspendedAt(types.size(), 0);
        for (int frame = 1; frame <= 60; ++frame) {
            StartScriptFrame();
            tb.step();
            for (size_t i = 0; i < types.size(); ++i)
                if (!suspendedAt[i] && types[i]->suspended()) suspendedAt[i] = frame;
        }
        for (size_t i = 0; i < types.size(); ++i) {
            EXPECT_EQ(types[i]->suspended(), c.suspended[i]) << c.what << ", type " << i;
            if (c.suspended[i]) {
                EXPECT_LE(suspendedAt[i], TLuaDraft::kStopWindow) << c.what << ", type " << i;
            }
            if (!c.calls[i].empty()) {
                EXPECT_EQ(globalText(types[i]->luaState(), "n"), c.calls[i]) << c.what << i;
            }
            types[i]->Destroy();
        }
    }
    LuaCallLimitMs = TLuaDraft::kMaxCallMs;
}

namespace {

// A board whose carried scripts run out of the frame's budget in the second
// step of each frame: one script takes the whole budget in every second call;
// behind it a toggle with an inverter on its output, and a user IC holding a
// toggle of its own. The types carry `tag` in their identifiers, so that two
// such boards share no script state.
class TBudgetBoard {
public:
    TTestBoard tb;
    std::shared_ptr<TLuaDraft> toggle;
    TWireComplex* toggled = nullptr;   // the toggle's output
    TWireComplex* fromIC = nullptr;    // the IC's output, its inner toggle's

    template <class Make>
    TBudgetBoard(Make make, const std::string& tag)
    {
        auto script = [](const std::string& id, const std::string& update) {
            return "n = 0\nfunction init() setID('" + id + "') setMenuName('s') addOutput('', 1, 0, 0) end\n"
                   "function update() n = n + 1 " + update + " end";
        };
        const std::string toggles = "return n % 2 == 1";
        auto hog = make(script("$hog" + tag, "if n % 2 == 0 then while true do end end return 1"));
        toggle = make(script("$toggle" + tag, toggles));
        auto inner = make(script("$innertoggle" + tag, toggles));
        draftRegistry[inner->getID()] = inner;
        TTestBoard innerBoard;
        TWireComplex* q = innerBoard.net();
        TTestBoard::out(innerBoard.place(inner), 0, q);
        auto ic = TLoadedDraft::Create(flatten(*innerBoard.board, {}, {q}, "$budgetic" + tag));
        innerBoard.board->Destroy();
        draftRegistry[ic->getID()] = ic;

        TTestBoard::out(tb.place(hog), 0, tb.net());
        toggled = tb.net();
        TTestBoard::out(tb.place(toggle), 0, toggled);
        TDevice* inverter = tb.place(TLogic::Create(1, TLogic::kindDelay, 1));
        TTestBoard::in(inverter, 0, toggled);
        TTestBoard::out(inverter, 0, tb.net());
        fromIC = tb.net();
        TTestBoard::out(tb.place(ic), 0, fromIC);
    }
    ~TBudgetBoard() { tb.board->Destroy(); }

    // One frame of the program at the board's speed.
    void frame()
    {
        StartScriptFrame();
        tb.board->Update(-100, -100, 0, 0, 0, 0);
    }
};

// Budgets long enough that only the script meant to take one takes it.
class LuaBudgetFrames : public LuaDraftTest {
protected:
    TRegistryGuard registry;
    void SetUp() override
    {
        LuaDraftTest::SetUp();
        LuaFrameBudgetMs = 40;
    }
    void TearDown() override { LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs; }
    std::shared_ptr<TLuaDraft> restricted(const std::string& src) { return make(src, TLuaDraft::rightsRestricted); }
};

} // namespace

TEST_F(LuaBudgetFrames, SkippedScriptsKeepTheirOutputsThroughAFrameOfSeveralSteps)
{
    TBudgetBoard b([this](const std::string& s) { return restricted(s); }, "3");
    ASSERT_TRUE(b.toggle) << log.text();
    b.tb.board->setSimulationSpeed(3);
    // Both toggles drive 1 in the first step and are skipped in the two others.
    b.frame();
    EXPECT_EQ(b.toggled->GetState, 1);
    EXPECT_EQ(b.fromIC->GetState, 1);
    EXPECT_EQ(globalText(b.toggle->luaState(), "n"), "1");
    b.frame();
    EXPECT_EQ(b.toggled->GetState, 0);
    EXPECT_EQ(b.fromIC->GetState, 0);
    EXPECT_EQ(globalText(b.toggle->luaState(), "n"), "2");
}

// A script skipped for the frame's budget keeps what its pin drove, not the
// value of its net: a diode lifts the net for one step, and the net falls
// again while the script is skipped. In every step mode and by the step's
// definition.
TEST_F(LuaBudgetFrames, ASkippedScriptKeepsWhatItDroveWhileADiodeLiftsItsNet)
{
    auto zero = restricted("function init() setID('$zero') setMenuName('z') addOutput('', 1, 0, 0) end\n"
                           "function update() return false end");
    ASSERT_TRUE(zero) << log.text();
    for (int mode : {int(stepAuto), int(stepActivity), int(stepFull), -1}) {
        SCOPED_TRACE(mode);
        TTestBoard tb(LuaScriptedTypes());
        TDevice* source = tb.place(TTestSource::Create(1));
        TWireComplex* p = tb.net();
        TTestBoard::out(source, 0, p);
        TWireComplex* q = tb.net();
        TTestBoard::out(tb.place(zero), 0, q);
        tb.board->diodeList.push_back(TDiode::Create(0, 0, 0, p, q));
        std::vector<int> seen;
        for (int frame = 0; frame < 5; ++frame) {
            // Called in the first frame only; a pulse on p in the second.
            LuaFrameBudgetMs = frame == 0 ? 40 : 0;
            source->data = frame == 1 ? 1 : 0;
            tb.board->noteStateChange();
            StartScriptFrame();
            if (mode < 0) {
                TTestBoard::stepByDefinition(*tb.board);
            } else {
                circuitStepMode = mode;
                tb.board->runSteps(1);
                circuitStepMode = stepAuto;
            }
            seen.push_back(q->GetState);
        }
        EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 0, 0}));
        tb.board->Destroy();
    }
}

TEST_F(LuaBudgetFrames, FramesWhoseBudgetRunsOutGiveTheDefinitionsValuesAtEverySpeed)
{
    auto make = [this](const std::string& s) { return restricted(s); };
    for (int speed : {1, 2, 3, 4, 7, 16, 32}) {
        TBudgetBoard framed(make, "f" + std::to_string(speed)), defined(make, "d" + std::to_string(speed));
        ASSERT_TRUE(framed.toggle && defined.toggle) << log.text();
        framed.tb.board->setSimulationSpeed(speed);
        for (int frame = 0; frame < 3; ++frame) {
            framed.frame();
            StartScriptFrame();
            for (int i = 0; i < speed; ++i) TTestBoard::stepByDefinition(*defined.tb.board);
            const auto& got = framed.tb.board->wireComplexList;
            const auto& want = defined.tb.board->wireComplexList;
            ASSERT_EQ(got.size(), want.size());
            for (size_t n = 0; n < got.size(); ++n)
                EXPECT_EQ(got[n]->GetState, want[n]->GetState)
                    << "speed " << speed << " frame " << frame << " net " << n;
            EXPECT_EQ(globalText(framed.toggle->luaState(), "n"), globalText(defined.toggle->luaState(), "n"))
                << "speed " << speed << " frame " << frame;
        }
    }
}

// A script reads its input net through its pin: after runSteps calls of
// many steps with nothing between their steps, in every step mode, what it
// counted and what it drove are what a twin board stepped by the definition
// holds.
TEST_F(LuaDraftTest, ScriptsReadTheStepsValuesThroughCallsOfManySteps)
{
    for (int mode : {stepAuto, stepActivity, stepFull}) {
        TTestBoard stepped(LuaScriptedTypes()), reference(LuaScriptedTypes());
        std::vector<std::shared_ptr<TLuaDraft>> readers;
        for (auto* tb : {&stepped, &reference}) {
            const std::string id = "$reader" + std::to_string(mode) + std::to_string(readers.size());
            readers.push_back(make("ones = 0\nfunction init() setID('" + id + "') setMenuName('r') setSize(2, 2)\n"
                                   "addInputLeft('a', 0, 0) addOutputRight('q', 0, 0) end\n"
                                   "function update(a) if a then ones = ones + 1 end return not a end"));
            ASSERT_TRUE(readers.back()) << log.text();
            // A ring of three inverters; the script reads its second node.
            std::vector<TWireComplex*> r{tb->net(), tb->net(), tb->net()};
            for (size_t i = 0; i < 3; ++i) {
                TDevice* d = tb->place(TLogic::Create(1, TLogic::kindDelay, 1));
                TTestBoard::in(d, 0, r[i]);
                TTestBoard::out(d, 0, r[(i + 1) % 3]);
            }
            r[0]->GetState = 1;
            TDevice* script = tb->place(readers.back());
            TTestBoard::in(script, 0, r[1]);
            TTestBoard::out(script, 0, tb->net());
        }
        circuitStepMode = mode;
        int total = 0;
        for (int count : {3, 1, 7, 32, 2, 32}) {
            StartScriptFrame();
            stepped.board->runSteps(count);
            StartScriptFrame();
            for (int i = 0; i < count; ++i) TTestBoard::stepByDefinition(*reference.board);
            total += count;
            const auto& got = stepped.board->wireComplexList;
            const auto& want = reference.board->wireComplexList;
            for (size_t n = 0; n < got.size(); ++n)
                EXPECT_EQ(got[n]->GetState, want[n]->GetState) << "mode " << mode << " step " << total << " net " << n;
            EXPECT_EQ(globalText(readers[0]->luaState(), "ones"), globalText(readers[1]->luaState(), "ones"))
                << "mode " << mode << " step " << total;
        }
        circuitStepMode = stepAuto;
        EXPECT_NE(globalText(readers[0]->luaState(), "ones"), "0");
        stepped.board->Destroy();
        reference.board->Destroy();
    }
}

TEST_F(LuaDraftTest, RestrictedStatesShareOneMemoryCap)
{
    // Memory alone is tested: time is no limit here.
    LuaCallLimitMs = LuaFrameBudgetMs = 60000;
    std::vector<std::shared_ptr<TLuaDraft>> types;
    int full = 0;
    for (int i = 0; i < 6; ++i) {
        types.push_back(make("function init() setID('$mem" + std::to_string(i) +
                                 "') addOutput('', 1, 0, 0) end\n"
                                 "function update() local mb = string.rep('x', 2^20 - 8) held = {}\n"
                                 "for i = 1, 50 do held[i] = mb .. i end return 1 end",
                             TLuaDraft::rightsRestricted));
        ASSERT_TRUE(types.back());
        if (run(*types.back(), {}) == std::vector<int>{1}) ++full;
        EXPECT_LE(RestrictedScriptMemoryInUse(), TLuaDraft::kRestrictedMemoryTotal);
    }
    // Each would fit alone; together they do not.
    EXPECT_GE(full, 4);
    EXPECT_LT(full, 6);
    EXPECT_TRUE(log.contains("not enough memory"));
    // Memory of closed states is free for the others.
    types[0].reset();
    types[1].reset();
    EXPECT_EQ(run(*types.back(), {}), std::vector<int>{1});
    LuaCallLimitMs = TLuaDraft::kMaxCallMs;
    LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs;
}

TEST_F(LuaDraftTest, ConsoleLinesAreCutAndCountedPerSecond)
{
    int64_t now = 5000;
    SetMilliSecsSource([&] { return now; });
    auto t = make("function init() setID('$talk') setMenuName('talk') end\n"
                  "function say(n, len) for i = 1, n do console(string.rep('y', len)) end end",
                  TLuaDraft::rightsRestricted);
    ASSERT_TRUE(t);
    lua_State* L = t->luaState();
    auto say = [&](int n, int len) {
        lua_getglobal(L, "say");
        lua_pushinteger(L, n);
        lua_pushinteger(L, len);
        LuaCurrentDraft = t.get();
        lua_call(L, 2, 0);
        LuaCurrentDraft = nullptr;
    };
    say(1, 5000);
    EXPECT_TRUE(log.contains("lua draft 'talk': " + std::string(TLuaDraft::kConsoleLineBytes, 'y') + "..."));
    EXPECT_FALSE(log.contains(std::string(TLuaDraft::kConsoleLineBytes + 1, 'y')));
    log.clear();
    say(150, 3);
    EXPECT_EQ(log.count("lua draft 'talk': yyy"), size_t(TLuaDraft::kConsoleLinesPerSecond - 1));
    now += 1000;
    say(1, 3);
    EXPECT_TRUE(log.contains("lua draft 'talk': 51 more console lines in one second were not logged"));
    EXPECT_EQ(log.count("lua draft 'talk': yyy"), size_t(TLuaDraft::kConsoleLinesPerSecond));
    SetMilliSecsSource({});
}

TEST_F(LuaDraftTest, ConnectionsAreLimitedPerTypeAndForAllScripts)
{
    TLoopbackListener listener(128);
    const std::string port = std::to_string(listener.port);
    auto connector = [&](int i) {
        return make("function init() setID('$net" + std::to_string(i) + "') setMenuName('net" + std::to_string(i) +
                        "') end\nfunction go(n) local got = 0 for i = 1, n do if connectTCP('127.0.0.1', " + port +
                        ") ~= 0 then got = got + 1 end end return got end",
                    TLuaDraft::rightsRestricted);
    };
    auto go = [&](TLuaDraft& t, int n) {
        lua_State* L = t.luaState();
        lua_getglobal(L, "go");
        lua_pushinteger(L, n);
        LuaCurrentDraft = &t;
        lua_call(L, 1, 1);
        LuaCurrentDraft = nullptr;
        const int got = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return got;
    };
    auto first = connector(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(go(*first, 12), TLuaDraft::kMaxTypeSockets);
    EXPECT_EQ(log.count("Lua device ''(net0) cannot open more connections (at most 8 per type and 64 for all scripts)"),
              1u);
    // A connection closed by the script or by its peer frees its place.
    first->closeSocket(first->sockets.begin()->first);
    EXPECT_EQ(go(*first, 2), 1);
    std::vector<int> peers;
    for (int fd; (fd = listener.accept(100)) >= 0;) peers.push_back(fd);
    for (int fd : peers) close(fd);
    EXPECT_EQ(go(*first, 8), TLuaDraft::kMaxTypeSockets);
    // Over all types at most 64.
    std::vector<std::shared_ptr<TLuaDraft>> more;
    int total = int(first->sockets.size());
    for (int i = 1; i < 9; ++i) {
        more.push_back(connector(i));
        total += go(*more.back(), TLuaDraft::kMaxTypeSockets);
    }
    EXPECT_EQ(total, TLuaDraft::kMaxScriptSockets);
    // Types that go free their connections.
    more.clear();
    auto late = connector(9);
    EXPECT_EQ(go(*late, 1), 1);
}
