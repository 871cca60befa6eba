// Every operator of Lua on the largest objects a restricted script may make,
// under the "C" locale and under a UTF-8 collation: each operation is one
// instruction (or one call of a C function) that the time limit cannot cut
// short, so each must end within its call's deadline plus a small margin, or
// be refused with an error.
#include "script/LuaDraft.h"

#include "tests/circuit/FileTestSupport.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/ScratchLocale.h"

#include "script/LuaScriptApi.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The frame's budget while the operations run; each runs alone in its frame.
constexpr int64_t kFrameMs = 25;

// The longest text the caps allow: the text cap, and room for the pairs of
// texts below beside each other within the memory cap.
constexpr size_t kLongest = std::min(kScriptMaxText, TLuaDraft::kRestrictedMemory / 8);

// Makes the objects (globals) the operations work on, given the longest text:
// pairs of texts of that length that differ only in their last byte (digits,
// zero bytes, the ligature U+FB03 in UTF-8), a table keyed by one of them,
// texts of a quarter of that length that share one hash (Lua hashes some
// bytes of a long text) filling a quarter of the memory cap, and short texts
// of 32 bytes that share one hash, with a subject made of more such texts.
constexpr const char* kMakeObjectsLua = R"lua(
local n, memory = ...
local function pair(unit)
  local s = string.rep(unit, math.floor((n - 1) / #unit))
  s = s .. string.rep('x', n - 1 - #s)
  return s .. 'a', s .. 'b'
end
d1, d2 = pair('7')
z1, z2 = pair('\0')
l1, l2 = pair('\239\172\131')
keyed = {[d1] = 1}
-- Texts of m bytes that differ only in byte m - 1, which the hash skips.
local m = n / 4
local stem = string.rep('q', m - 2)
chain = {}
for i = 1, math.min(250, memory / 4 / m) do chain[i] = stem .. string.char(i) .. 'z' end
longStem = stem
-- Texts of 32 bytes whose hashed bytes (every other one) are all 'A'.
local function short(i)
  local b = {}
  for j = 1, 32 do b[j] = 65 end
  local k, p = i, 1
  while k > 0 do b[p] = 66 + k % 26 k = math.floor(k / 26) p = p + 2 end
  return string.char(unpack(b))
end
shortChain = {}
for i = 1, 5000 do shortChain[i] = short(i) end
local pieces = {}
for i = 1, 5120 do pieces[i] = short(5000 + i) end
subject = table.concat(pieces)
thirtyTwo = string.rep('(' .. string.rep('.', 32) .. ')', 32)
)lua";

// Makes, in a call of its own (a flood of long texts takes a while to make),
// a format of many pieces that intern texts into a flooded chain.
constexpr const char* kMakeFormatObjectsLua = R"lua(
local n, memory, buffer = ...
-- A format of as many pairs of pieces as a text of n bytes holds: a text of
-- buffer - 195 bytes, three bytes of the format (others in each pair), and a
-- text of 193 bytes, which does not fit beside them into a buffer of the C
-- library's size. The first three together are a text of buffer - 192 bytes
-- that shares its length, its first bytes and its hash with the texts of
-- formatFlood, a quarter of the memory cap's worth.
local lp = buffer - 192
local fstem = string.rep('f', lp - 3)
formatFlood = {}
for i = 1, math.floor(memory / 4 / lp) do
  formatFlood[i] = fstem .. string.char(1 + i % 200, 1 + math.floor(i / 200)) .. 'f'
end
local second, f = string.rep('y', 193), {}
formatArgs = {}
for i = 1, math.floor(n / (lp + 193)) do
  formatArgs[2 * i - 1], formatArgs[2 * i] = fstem, second
  f[i] = '%s' .. string.char(240 + i % 16, 210 + math.floor(i / 16)) .. 'f%s'
end
formatOfPieces = table.concat(f)
)lua";

// The operations, one a call.
const struct {
    const char* what;
    const char* lua;
} kOperations[] = {
    {"< of digits", "return d1 < d2"},
    {"<= of digits", "return d1 <= d2"},
    {"< of zero bytes", "return z1 < z2"},
    {"<= of zero bytes", "return z2 <= z1"},
    {"< of ligatures", "return l1 < l2"},
    {"<= of ligatures", "return l1 <= l2"},
    {"== of distinct texts", "return d1 == d2, z1 == z2, l1 == l2"},
    {"~= of distinct texts", "return d1 ~= d2"},
    {".. of two texts", "return d1 .. d2"},
    {".. of a text and a byte", "return z1 .. 'c'"},
    {".. of many texts", "return d1 .. d2 .. z1 .. z2 .. l1 .. l2"},
    {"# of a text", "return #l1"},
    {"arithmetic with a text of digits", "return d1 + 1, d1 * d2, -d1, d1 % 7, d1 ^ 2"},
    {"numeric for with texts of digits", "for i = d1, d2, d1 do end"},
    {"comparison of a text with a number", "return pcall(function() return d1 < 1 end)"},
    {"table index with a long key", "return keyed[d1], keyed[d2]"},
    {"table store with a long key", "local t = {} t[z1] = 1 t[l1] = 2 return t[z2]"},
    {"rawequal of long texts", "return rawequal(d1, d2), rawequal(z1, z2)"},
    {"rawget with a long key", "return rawget(keyed, d1), rawget(keyed, l2)"},
    {"interning into a flooded chain of long texts", "return longStem .. '\\255' .. 'z'"},
    {"interning into a flooded chain of short texts", "return subject:sub(1, 32), subject:sub(33, 64)"},
    {"table.sort of long texts", "local t = {d1, d2, z1, z2, l1, l2, d2, z2, l2} table.sort(t) return t[1]"},
    {"gsub with 32 captures into a flooded chain", "return string.gsub(subject, thirtyTwo, string.len)"},
    {"gmatch with 32 captures into a flooded chain",
     "for a in string.gmatch(subject, thirtyTwo) do end"},
    {"tostring and tonumber of long texts", "return tostring(d1), tonumber(d1), tonumber(z1)"},
    {"format of many pieces into a flooded chain", "return #string.format(formatOfPieces, unpack(formatArgs))"},
};

// Runs the operations in a restricted type whose objects were made with
// room; the failures, one a line ("" when every operation ended in time or
// was refused). Independent of the test framework: a fresh process runs it
// too.
std::string operationFailures()
{
    TRegistryGuard guard;
    TCapturedLog log;
    std::string failures;
    auto type = TLuaDraft::Create("function init() setID('$operators') setMenuName('operators') end",
                                  TLuaDraft::rightsRestricted);
    if (!type) return "the type was not made\n";
    lua_State* L = type->luaState();
    LuaCurrentDraft = type.get();
    for (const char* make : {kMakeObjectsLua, kMakeFormatObjectsLua}) {
        TRoomyCallLimits roomy;
        StartScriptFrame();
        luaL_loadstring(L, make);
        lua_pushnumber(L, lua_Number(kLongest));
        lua_pushnumber(L, lua_Number(TLuaDraft::kRestrictedMemory));
        lua_pushnumber(L, lua_Number(LUAL_BUFFERSIZE));
        if (ScriptPCall(L, 3, 0, 0) != 0) failures += "making the objects failed: " + ScriptErrorText(L) + "\n";
        lua_settop(L, 0);
    }
    for (const auto& op : kOperations) {
        if (!failures.empty() && failures.rfind("making", 0) == 0) break;
        if (luaL_loadstring(L, op.lua) != 0) {
            failures += std::string(op.what) + ": " + lua_tostring(L, -1) + "\n";
            lua_settop(L, 0);
            continue;
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        LuaFrameBudgetMs = kFrameMs;
        StartScriptFrame();
        const int64_t start = ThreadUserMs();
        const int r = ScriptPCall(L, 0, LUA_MULTRET, 0);
        const int64_t ms = ThreadUserMs() - start;
        LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs;
        if (ms > kFrameMs + kScriptMarginMs)
            failures += std::string(op.what) + " took " + std::to_string(ms) + " ms of processor time (" +
                        (r ? ScriptErrorText(L) : "no error") + ")\n";
        lua_settop(L, 0);
    }
    LuaCurrentDraft = nullptr;
    return failures;
}

TEST(ScriptOperators, EachEndsWithinItsDeadlineOrIsRefusedUnderTheCLocale)
{
    const std::string failures = operationFailures();
    EXPECT_EQ(failures, "");
}

// Runs check (which ends its process with 0 when it holds) in a fresh copy
// of the test program started with an American English UTF-8 locale built
// for the test; skips the test where no such locale can be made.
void expectUnderAUtf8Locale(void (*check)())
{
    if (!MakeScratchLocale("en_US.UTF-8")) GTEST_SKIP() << "no UTF-8 locale can be made here";
    ::setenv("LANG", "en_US.UTF-8", 1);
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
    ::unsetenv("LC_ALL");
    ::unsetenv("LANG");
}

// Runs in a fresh copy of the test program, started with the UTF-8
// environment, which it adopts as the program does (the toolkit takes the
// user's locale, the program sets numbers back to "C").
[[noreturn]] void runOperationsUnderTheUsersLocale()
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const char* collation = std::setlocale(LC_COLLATE, nullptr);
    if (!collation || !std::strstr(collation, "UTF-8")) {
        std::fprintf(stderr, "the UTF-8 collation is not in effect\n");
        std::_Exit(2);
    }
    const std::string failures = operationFailures();
    std::fprintf(stderr, "%s", failures.c_str());
    std::_Exit(failures.empty() ? 0 : 1);
}

TEST(ScriptOperators, EachEndsWithinItsDeadlineOrIsRefusedUnderAUtf8Collation)
{
    expectUnderAUtf8Locale(runOperationsUnderTheUsersLocale);
}

// Texts compare byte by byte in scripts whatever the user's locale, while
// the program keeps it: a UTF-8 collation orders "a" before "B", bytes put
// "B" first.
[[noreturn]] void compareUnderTheUsersLocale()
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    if (std::strcoll("a", "B") >= 0) std::_Exit(2);   // the collation is not the user's
    TRegistryGuard guard;
    TCapturedLog log;
    auto type = TLuaDraft::Create("function init() setID('$order') end\n"
                                  "function order() return 'B' < 'a' and not ('a' < 'B') and ('\\228'):upper() "
                                  "== '\\228' and not ('\\228'):find('%a') and tostring(1.5) == '1.5' end",
                                  TLuaDraft::rightsRestricted);
    if (!type) std::_Exit(3);
    lua_State* L = type->luaState();
    StartScriptFrame();
    PushRawGlobal(L, "order");
    const bool byBytes = ScriptPCall(L, 0, 1, 0) == 0 && lua_toboolean(L, -1);
    const bool keptOutside = std::strcoll("a", "B") < 0;
    std::_Exit(byBytes && keptOutside ? 0 : 1);
}

TEST(ScriptOperators, TextsCompareByteByByteWhileTheProgramKeepsTheUsersLocale)
{
    expectUnderAUtf8Locale(compareUnderTheUsersLocale);
}

// Lua 5.1's hash of a text: its length mixed with every step-th byte from
// the end, step growing with the length (1 up to 31 bytes, 2 for 32).
uint32_t luaTextHash(const std::string& s)
{
    uint32_t h = uint32_t(s.size());
    const size_t step = (s.size() >> 5) + 1;
    for (size_t l1 = s.size(); l1 >= step; l1 -= step) h = h ^ ((h << 5) + (h >> 2) + uint8_t(s[l1 - 1]));
    return h;
}

// A text of `length` bytes (32 to 63) whose hash agrees with the target's
// in its low `bits` bits: it lies in the target's chain of every string
// table of up to 2^bits chains. Its bytes at even places are not hashed, so
// every text that differs from it only there lies in that chain too.
std::string chainMateOf(const std::string& target, size_t length, int bits)
{
    const uint32_t mask = (uint32_t(1) << bits) - 1;
    const uint32_t want = luaTextHash(target) & mask;
    std::string s(length, 'A');
    // The last bytes are hashed whatever the length's parity.
    const size_t last = length - 1;
    for (uint32_t i = 0; i < 26u * 26 * 26 * 26 * 26 * 26; ++i) {
        for (uint32_t k = i, n = 0; n < 6; k /= 26, ++n) s[last - 2 * n] = char('A' + k % 26);
        if ((luaTextHash(s) & mask) == want) return s;
    }
    return "";
}

// The functions that convert each of many values (print calls tostring on
// each of up to 8000, and tostring looks up "__tostring" in the metatable
// of texts, interning that key) against a string table whose chain of that
// key holds 10,000 texts made after it: the call ends within its deadline
// plus a margin, or is refused.
TEST(ScriptOperators, PrintOfTheMostValuesIntoAFloodedChainEndsWithinItsDeadline)
{
    TRegistryGuard guard;
    TCapturedLog log;
    auto type = TLuaDraft::Create("function init() setID('$printer') end", TLuaDraft::rightsRestricted);
    ASSERT_TRUE(type);
    lua_State* L = type->luaState();
    LuaCurrentDraft = type.get();
    // The string table grows to 2^15 chains first (more than 2^14 texts
    // held), so that it does not grow again, which would reverse the chains;
    // the key stays at the end of its chain, behind the texts made later.
    // These are of 32 lengths, so that making them compares few of them.
    {
        TRoomyCallLimits roomy;
        StartScriptFrame();
        ASSERT_EQ(luaL_loadstring(L, R"lua(
local mates, count = ...
key = '__tostring'
fill = {}
for i = 1, 2^14 + 1000 do fill[i] = tostring(i) end
flood = {}
for i = 0, count - 1 do
  local b = {mates[32 + i % 32]:byte(1, -1)}
  local k, p = math.floor(i / 32) + 1, #b % 2 == 0 and 1 or 2
  while k > 0 do b[p] = 97 + k % 26 k = math.floor(k / 26) p = p + 2 end
  flood[i + 1] = string.char(unpack(b))
end
values = {}
for i = 1, 7990 do values[i] = 'x' end
)lua"),
                  0);
        lua_createtable(L, 64, 0);
        for (size_t length = 32; length < 64; ++length) {
            const std::string mate = chainMateOf("__tostring", length, 15);
            ASSERT_EQ(mate.size(), length);
            lua_pushlstring(L, mate.data(), mate.size());
            lua_rawseti(L, -2, int(length));
        }
        lua_pushinteger(L, 10000);
        ASSERT_EQ(ScriptPCall(L, 2, 0, 0), 0) << ScriptErrorText(L);
    }
    ASSERT_EQ(luaL_loadstring(L, "print(unpack(values))"), 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    LuaFrameBudgetMs = kFrameMs;
    StartScriptFrame();
    const int64_t start = ThreadUserMs();
    const int r = ScriptPCall(L, 0, 0, 0);
    const int64_t ms = ThreadUserMs() - start;
    LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs;
    EXPECT_LE(ms, kFrameMs + kScriptMarginMs) << (r ? ScriptErrorText(L) : "no error");
    LuaCurrentDraft = nullptr;
}

TEST(ScriptOperators, ALongerTextIsRefusedWhereItWouldBeMade)
{
    TRoomyCallLimits roomy;
    TRegistryGuard guard;
    TCapturedLog log;
    auto type = TLuaDraft::Create("function init() setID('$long') end\n"
                                  "function try(f) local ok, e = pcall(f) return ok, e end",
                                  TLuaDraft::rightsRestricted);
    ASSERT_TRUE(type);
    lua_State* L = type->luaState();
    LuaCurrentDraft = type.get();
    const struct {
        const char* lua;
        const char* error;   // "": made
    } cases[] = {
        {"local s = string.rep('x', 2^20) return #s", ""},
        {"local s = string.rep('x', 2^19) return #(s .. s)", ""},
        {"local s = string.rep('x', 2^19) return s .. s .. 'y'", ":1: text longer than 1048576 bytes"},
        {"return string.rep('x', 2^20 + 1)", "text longer than 1048576 bytes"},
        {"local s = string.rep('x', 2^19) return table.concat({s, s, s})", "text longer than 1048576 bytes"},
        {"local s = string.rep('x', 2^19) return string.format('%s%s%s', s, s, s)", "text longer than 1048576 bytes"},
        {"local s = string.rep('x', 2^19) return (string.gsub(s .. 'yy', 'y', s))", "text longer than 1048576 bytes"},
        {"local s = string.rep('x', 2^19) return (string.gsub(s, 'x', 'xxx'))", "text longer than 1048576 bytes"},
        {"local s = string.rep('x', 2^19) local t = {} for i = 1, 100 do t[i] = s .. i end return #t", ""},
        {"local t = {} for i = 0, 2^20 - 1 do t[i] = i end return #t", ""},
        {"local co = coroutine.wrap(function() local s = string.rep('x', 2^20) return s .. s end) return co()",
         "text longer than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        StartScriptFrame();
        PushRawGlobal(L, "try");
        ASSERT_EQ(luaL_loadstring(L, c.lua), 0) << c.lua;
        ASSERT_EQ(ScriptPCall(L, 1, 2, 0), 0) << c.lua << ": " << ScriptErrorText(L);
        const bool made = lua_toboolean(L, -2);
        const std::string error = made ? "" : ScriptErrorText(L);
        EXPECT_EQ(made, !*c.error) << c.lua << ": " << error;
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.lua << ": " << error;
        }
        lua_settop(L, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    LuaCurrentDraft = nullptr;
    // The user's own scripts may hold longer texts.
    auto own = TLuaDraft::Create("s = string.rep('x', 2^20) s = s .. s .. s", TLuaDraft::rightsFull);
    EXPECT_TRUE(own);
}

} // namespace
