// The bounded library functions of restricted script states: the same results,
// captures, positions and errors as Lua's own string library on generated
// patterns and subjects, the reference manual's examples, the inputs that
// make Lua's own functions recurse without end or run for minutes, and the
// costly inputs the other library functions refuse beside the honest ones
// they serve as Lua does.
#include "script/LuaPatterns.h"
#include "script/LuaLibraryBounds.h"

#include "script/LuaDraft.h"
#include "script/LuaScriptApi.h"
#include "tests/script/ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Helpers every compared state has: show() writes its arguments with their
// types, collect() the captures of every gmatch round; a table and a function
// for gsub replacements.
const char* kHelpers = R"(
function show(...)
  local t = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    t[i] = type(v) .. ':' .. tostring(v)
  end
  return table.concat(t, ' ')
end
function collect(it)
  local t = {}
  for n = 1, 100 do
    local r = show(it())
    if r == '' then break end
    t[n] = r
  end
  return table.concat(t, ' | ')
end
-- A table of 30 elements whose length is 2^29 (all keys in the hash part).
function sparse()
  local src = 'return {'
  for i = 0, 29 do src = src .. '[' .. 2^i .. ']=' .. i .. ',' end
  return loadstring(src .. '}')()
end
replTable = {a = 'T', ab = 1, [''] = 'E', b = false, ['1'] = 'one'}
function replFunction(a, b)
  if a == 'b' then return nil end
  if a == 'a' then return false end
  return '<' .. tostring(a) .. ',' .. tostring(b) .. '>'
end
)";

// A state of the given rights with the helpers loaded. While any is alive,
// the frame budget of carried scripts is out of the way: these tests are about
// what stops one call (its own time limit), not about sharing a frame.
struct TState {
    // The wrapped state; null when NewScriptState gave none or the helpers failed to load, which
    // every test checks with ASSERT_TRUE before using it.
    lua_State* L;
    // The live count goes up even when L ends up null, so the destructor's decrement always
    // balances it. Only the first of a group of overlapping states raises the frame budget to an
    // hour.
    explicit TState(int rights) : L(NewScriptState(rights))
    {
        if (live++ == 0) LuaFrameBudgetMs = 3600 * 1000;
        if (L && luaL_dostring(L, kHelpers) != 0) {
            CloseScriptState(L);
            L = nullptr;
        }
    }
    // When the last live state closes, the frame budget goes back to TLuaDraft::kFrameBudgetMs.
    // States created later in other tests then run under the normal budget again.
    ~TState()
    {
        CloseScriptState(L);
        if (--live == 0) LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs;
    }
    // Shared by every TState. It counts how many are alive at once, so the budget changes only at
    // the edges of a group.
    static inline int live = 0;
    // Copying is deleted because each object closes its state in the destructor. A copy would
    // close the same lua_State twice and upset the live count.
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    // Runs code under the time limit, as the one call of a frame: its first
    // result as text, or "error: " and the message.
    std::string run(const std::string& code)
    {
        // The chunk name "t" is what error messages show as [string "t"], and the deadline test
        // expects exactly that prefix. A load failure is marked "syntax: " so it cannot be
        // mistaken for a runtime "error: ".
        if (luaL_loadbuffer(L, code.data(), code.size(), "t") != 0) return "syntax: " + pop();
        // The frame is started right before the protected call, so the call's time limit counts
        // only the script's own run, not the load.
        StartScriptFrame();
        // No arguments are passed and exactly one result is kept. On failure the message is the
        // only value left to pop.
        if (ScriptPCall(L, 0, 1, 0) != 0) return "error: " + pop();
        // With one result requested, Lua pads with nil. A chunk that returns nothing therefore
        // yields "nil", as the format-values setup expects.
        return pop();
    }
    void setText(const char* name, const std::string& value)
    {
        // The explicit length keeps embedded zero bytes, which generated subjects and patterns
        // contain.
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }
    // An absent value becomes a nil global. The call then passes nil in that position, which Lua's
    // optional-argument checks treat the same as leaving the argument out.
    void setNumber(const char* name, std::optional<int> value)
    {
        if (value)
            lua_pushinteger(L, *value);
        else
            lua_pushnil(L);
        lua_setglobal(L, name);
    }

private:
    // Strings and numbers come back as their text. Any other value (nil, boolean, table) comes
    // back as its type name, e.g. "nil" or "table". The value is always removed from the stack.
    std::string pop()
    {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        std::string r = s ? std::string(s, len) : std::string(lua_typename(L, lua_type(L, -1)));
        lua_pop(L, 1);
        return r;
    }
};

// ---- generated patterns ------------------------------------------------------------------------

// Random subjects and patterns over a small alphabet, so that items match
// often; patterns have few quantifiers, so Lua's own matcher ends quickly.
// subject() comes first: a long one makes the next pattern simpler.
class TPatternMaker {
public:
    // A fixed seed gives the same sequence of subjects, patterns and arguments on every run. The
    // seed is printed with each failure so a reported round can be rebuilt.
    explicit TPatternMaker(uint32_t seed) : rnd_(seed) {}

    // Builds the subject and also decides how many quantifiers the next pattern may have. 'a'
    // appears twice in the alphabet so it comes up about twice as often, and about one character
    // in 60 is a zero byte.
    std::string subject()
    {
        static const std::string chars = "aab1 ()[].%-xY_\n\t,=$^";
        std::string s;
        // Now and then a long subject, matched with at most one quantifier.
        maxQuantifiers_ = chance(1, 8) ? 1 : 3;
        const int n = maxQuantifiers_ == 1 ? pick(60, 240) : pick(0, 18);
        for (int i = 0; i < n; ++i) s += chance(1, 60) ? '\0' : chars[size_t(pick(0, int(chars.size()) - 1))];
        return s;
    }

    // Resets the counts, then adds an optional anchor and 0 to 7 items. Some open captures may be
    // left unclosed, so malformed patterns such as unfinished captures, a trailing '%' or an inner
    // zero byte occur along with valid ones.
    std::string pattern()
    {
        std::string p;
        quantifiers_ = 0;
        open_ = 0;
        if (chance(1, 5)) p += '^';
        const int items = pick(0, 7);
        for (int i = 0; i < items; ++i) p += item();
        // Each pass stops with chance 1 in 8, so of two open captures both get closed with chance
        // (7/8)^2, about 77%. The remaining patterns end with an unfinished capture.
        while (open_ > 0 && !chance(1, 8)) {
            p += ')';
            --open_;
        }
        if (chance(1, 6)) p += '$';
        if (chance(1, 30)) p += '%';                       // malformed: ends with '%'
        // pick's bounds are inclusive, so the zero byte can also go after the last character.
        if (chance(1, 80)) p.insert(size_t(pick(0, int(p.size()))), 1, '\0');
        return p;
    }

    // Mixes literal text, whole-match and capture references, an escaped percent, and forms that
    // may name missing captures ("%2", "%9") or end in a bare '%', so gsub's replacement errors
    // are compared too.
    std::string replacement()
    {
        static const char* forms[] = {"%0", "%1", "<%2>", "%%", "x", "[%1|%0]", "", "%", "%a", "%9"};
        return forms[pick(0, 9)];
    }

    // Half the time the start is nil. Otherwise it lies in -22 to 22, which reaches past both ends
    // of a short subject of up to 18 characters.
    std::optional<int> start() { return chance(1, 2) ? std::nullopt : std::optional<int>(pick(-22, 22)); }
    // Two times in three the limit is nil. Otherwise it is -1 to 3, so zero and negative
    // replacement counts are tried.
    std::optional<int> limit() { return chance(2, 3) ? std::nullopt : std::optional<int>(pick(-1, 3)); }
    // Both bounds are inclusive, as std::uniform_int_distribution defines them.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd_); }
    // True with probability n/of, e.g. chance(1, 4) is true when pick(1, 4) gives 1.
    bool chance(int n, int of) { return pick(1, of) <= n; }

private:
    std::mt19937 rnd_;
    // Quantifiers placed in the pattern being built; reset by pattern().
    int quantifiers_ = 0;
    // Cap set by the preceding subject() call.
    int maxQuantifiers_ = 3;
    // Captures opened and not yet closed in the pattern being built. A stray ')' does not lower it
    // below zero.
    int open_ = 0;

    // One single-character item. Six of the ten cases give a literal character. The sets include
    // edge forms such as "[]]", "[^]", "[-a]", a reversed range "[b-a]" and the unclosed "[x".
    std::string single()
    {
        static const char* classes[] = {"%a", "%d", "%s", "%w", "%p", "%l", "%u", "%x", "%c", "%z",
                                        "%A", "%D", "%S", "%W", "%P", "%L", "%U", "%X", "%C", "%Z"};
        static const char* sets[] = {"[ab]", "[^a]", "[a-c]", "[%d_]", "[a-]", "[]]",  "[^%s%p]", "[%]]",
                                     "[-a]", "[^]",  "[.]",  "[%a1]", "[b-a]", "[^^]", "[(%)]",   "[x"};
        static const char* escapes[] = {"%.", "%%", "%(", "%)", "%[", "%-", "%$", "%^", "%q"};
        switch (pick(0, 9)) {
        case 0: return ".";
        case 1: return classes[pick(0, 19)];
        case 2: return sets[pick(0, 15)];
        case 3: return escapes[pick(0, 8)];
        default: {
            static const std::string chars = "aab1 x,=Y-.";
            return std::string(1, chars[size_t(pick(0, int(chars.size()) - 1))]);
        }
        }
    }

    // One of 14 item kinds. Only the default branch (7 of 14) can carry a quantifier, so captures,
    // balances, frontiers and back-references are never quantified.
    std::string item()
    {
        switch (pick(0, 13)) {
        case 0:
            ++open_;
            return "(";
        case 1:
            // With no capture open, three times in four this gives a plain item instead. The
            // remaining quarter gives a stray ')', which exercises the invalid pattern capture
            // error.
            if (open_ == 0 && !chance(1, 4)) return single();
            if (open_ > 0) --open_;
            return ")";
        // An empty capture, which yields a position instead of text.
        case 2: return "()";
        case 3: return chance(1, 2) ? "%b()" : "%bab";
        case 4: return chance(1, 2) ? "%f[%w]" : "%f[^a]";
        // References %0 to %3 may name a capture that is missing or still open, so both matches
        // and capture-index errors arise.
        case 5: return "%" + std::to_string(pick(0, 3));
        // A bare "%b" at the end of a pattern has no delimiters, which Lua reports as an
        // unbalanced pattern.
        case 6: return chance(1, 3) ? "%b" : single();
        default: {
            std::string s = single();
            // Quantifiers are added only below the cap taken from subject(), which keeps Lua's own
            // matcher fast on every generated input.
            if (quantifiers_ < maxQuantifiers_ && chance(1, 2)) {
                ++quantifiers_;
                s += "*+-?"[pick(0, 3)];
            }
            return s;
        }
        }
    }
};

// Lua text for the calls, reading S, P, R, I, N and PLAIN from globals.
const char* kCalls[] = {
    "return show(string.find(S, P, I))",
    "return show(string.find(S, P, I, true))",
    "return show(S:find(P, I, PLAIN))",
    "return show(string.match(S, P, I))",
    "return collect(string.gmatch(S, P))",
    "return show(string.gsub(S, P, R, N))",
    "return show(string.gsub(S, P, replTable, N))",
    "return show(string.gsub(S, P, replFunction))",
};

// Keeps printable ASCII as it is and writes every other byte, and the backslash itself, as a
// backslash and its decimal code. A zero byte shows as "\0" and a tab as "\9" in failure messages.
std::string printable(const std::string& s)
{
    std::string r;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\')
            r += char(c);
        else
            r += "\\" + std::to_string(int(c));
    }
    return r;
}

} // namespace

// Each generated input goes to a full-rights state and to a restricted one. Each of the eight
// calls must give the same text in both: results with their types, or the same error message.
TEST(LuaPatterns, AgreeWithLuasOwnLibraryOnGeneratedCalls)
{
    TState lua(TLuaDraft::rightsFull), ours(TLuaDraft::rightsRestricted);
    ASSERT_TRUE(lua.L && ours.L);
    // Fixed so that a failure message's round number is enough to rebuild the inputs.
    const uint32_t seed = 20261215;
    TPatternMaker make(seed);
    int differences = 0;
    int errors = 0, misses = 0, results = 0;
    const int kRounds = 4000;
    for (int round = 0; round < kRounds; ++round) {
        // subject() must run before pattern() because it sets the quantifier cap the pattern uses.
        const std::string s = make.subject(), p = make.pattern(), r = make.replacement();
        const std::optional<int> init = make.start(), limit = make.limit();
        const bool plain = make.chance(1, 4);
        // Both states get identical globals, so the only difference between the runs is the
        // library functions each state has.
        for (TState* st : {&lua, &ours}) {
            st->setText("S", s);
            st->setText("P", p);
            st->setText("R", r);
            st->setNumber("I", init);
            st->setNumber("N", limit);
            lua_pushboolean(st->L, plain);
            lua_setglobal(st->L, "PLAIN");
        }
        for (const char* call : kCalls) {
            // Outcomes are sorted by Lua's result. A miss is an empty collect, "nil:nil", or text
            // containing " number:0", i.e. gsub with no replacements or an empty match such as
            // find('', '') giving 1 and 0.
            const std::string want = lua.run(call), got = ours.run(call);
            if (want.rfind("error:", 0) == 0)
                ++errors;
            else if (want.empty() || want == "nil:nil" || want.find(" number:0") != std::string::npos)
                ++misses;
            else
                ++results;
            // Every difference is counted, but only the first ten are reported in detail, so one
            // bad case cannot flood the log.
            if (want != got && ++differences <= 10)
                ADD_FAILURE() << "seed " << seed << " round " << round << ": " << call << "\n  S=\"" << printable(s)
                              << "\" P=\"" << printable(p) << "\" R=\"" << printable(r)
                              << "\" I=" << (init ? std::to_string(*init) : "nil")
                              << " N=" << (limit ? std::to_string(*limit) : "nil") << "\n  Lua:  " << printable(want)
                              << "\n  ours: " << printable(got);
        }
    }
    // The counts below show that the comparison also covered errors, misses and real results.
    EXPECT_EQ(differences, 0);
    // The generator reaches every kind of outcome.
    EXPECT_GT(errors, kRounds / 4);
    // With 8 calls per round there are 32000 outcomes, so each of misses and results must be more
    // than one in eight of them.
    EXPECT_GT(misses, kRounds);
    EXPECT_GT(results, kRounds);
}

// Runs only in the restricted state and checks it against fixed texts: examples from Lua's
// reference manual plus the exact wording of each pattern error.
TEST(LuaPatterns, ReferenceManualExamples)
{
    TState st(TLuaDraft::rightsRestricted);
    ASSERT_TRUE(st.L);
    struct TCase {
        const char* code;
        const char* want;
    } cases[] = {
        {"return show(string.gsub('hello world', '(%w+)', '%1 %1'))", "string:hello hello world world number:2"},
        {"return show(string.gsub('hello world', '%w+', '%0 %0', 1))", "string:hello hello world number:1"},
        {"return show(string.gsub('hello world from Lua', '(%w+)%s*(%w+)', '%2 %1'))",
         "string:world hello Lua from number:2"},
        {"return show(string.gsub('4+5 = $return 4+5$', '%$(.-)%$', function (s) return loadstring(s)() end))",
         "string:4+5 = 9 number:1"},
        {"local t = {name='lua', version='5.1'} return show(string.gsub('$name-$version.tar.gz', '%$(%w+)', t))",
         "string:lua-5.1.tar.gz number:2"},
        {"return collect(string.gmatch('hello world from Lua', '%a+'))",
         "string:hello | string:world | string:from | string:Lua"},
        {"return collect(string.gmatch('from=world, to=Lua', '(%w+)=(%w+)'))", "string:from string:world | string:to string:Lua"},
        {"return show(string.find('hello', '()ll()'))", "number:3 number:4 number:3 number:5"},
        {"return show(string.match(' x = (a(b)c) ', '%b()'))", "string:(a(b)c)"},
        {"return show(string.find('THE (quick) fox', '%f[%a]%a+', 5))", "number:6 number:10"},
        {"return show(string.match('key = value', '(%w+)%s*=%s*(%w+)'))", "string:key string:value"},
        {"return show(string.match('  trim me  ', '^%s*(.-)%s*$'))", "string:trim me"},
        {"return show(string.match('[[x]]', '%[(=*)%[(.-)%]%1%]'))", "string: string:x"},
        {"return show(string.find('a+b', '+', 1, true))", "number:2 number:2"},
        {"return show(string.find('abc', 'b', -1))", "nil:nil"},
        {"return show(string.find('abc', '', 10))", "number:4 number:3"},
        {"return show(string.rep('ab', 3), string.rep('x', 0), string.rep('', 5), string.rep('y', -2))",
         "string:ababab string: string: string:"},
        {"return show(pcall(string.find, 'a', '%'))", "boolean:false string:malformed pattern (ends with '%')"},
        {"return show(pcall(string.find, 'a', '[a'))", "boolean:false string:malformed pattern (missing ']')"},
        {"return show(pcall(string.find, 'a', '(a)%2'))", "boolean:false string:invalid capture index"},
        {"return show(pcall(string.match, 'a', 'a)'))", "boolean:false string:invalid pattern capture"},
        {"return show(string.find('a)', 'a)'))", "number:1 number:2"},
        {"return show(pcall(string.find, 'a', '(a'))", "boolean:false string:unfinished capture"},
        {"return show(pcall(string.find, 'a', '%b'))", "boolean:false string:unbalanced pattern"},
        {"return show(pcall(string.gsub, 'a', '(a)', '%2'))", "boolean:false string:invalid capture index"},
        {"return show(pcall(string.gsub, 'a', 'a', {a = {}}))",
         "boolean:false string:invalid replacement value (a table)"},
    };
    // The code is printed with a failure so the case can be found.
    for (const TCase& c : cases) EXPECT_EQ(st.run(c.code), c.want) << c.code;
}

// ---- inputs that take Lua's own functions out of bounds -------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// Measures wall time with a steady clock, which changes to the system clock cannot skew.
double secondsOf(const std::function<void()>& f)
{
    const Clock::time_point t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

// Each case must end within the call limit plus the margin with an error containing the given
// text. The case without an error must finish in under 50 ms with an empty result, which is
// string.rep of an empty text 2^31 - 1 times.
TEST(LuaPatterns, HostileCallsEndWithAnErrorWithinTheCallLimit)
{
    // The call limit plus a margin for the sanitizer build and a busy machine.
    const double kLimit = double(TLuaDraft::kMaxCallMs) / 1000 + 1.5;
    struct TCase {
        const char* name;
        const char* code;
        // Matched as a substring, since the message carries the script position in front.
        const char* error;   // part of the error text; null: no error
    } cases[] = {
        {"deep recursion", "return string.find(string.rep('a', 300), string.rep('a?', 100000))", "pattern too complex"},
        {"deep recursion of optional items", "return string.match(string.rep('a', 300), string.rep('.?', 1000))",
         "pattern too complex"},
        {"nested captures", "return string.match(string.rep('a', 300), string.rep('(a', 300))", "too many captures"},
        {"deep recursion in gsub", "return string.gsub(string.rep('a', 300), string.rep('a-', 300) .. 'b', '')",
         "pattern too complex"},
        {"backtracking", "return string.find(string.rep('a', 30000), string.rep('a*', 40) .. 'b')",
         TLuaDraft::kTooLong},
        {"backtracking in gmatch", "for x in string.gmatch(string.rep('a', 30000), string.rep('a-', 30) .. 'b') do end",
         TLuaDraft::kTooLong},
        {"backtracking caught by pcall",
         "local ok = pcall(string.match, string.rep('a', 30000), string.rep('a*', 40) .. 'b') return ok", TLuaDraft::kTooLong},
        {"a huge count of nothing", "return string.rep('', 2^31 - 1)", nullptr},
        {"a result beyond the longest text", "return string.rep('x', 2^30)", kScriptTextTooLong},
        {"a sparse table's length", "local t = sparse() assert(#t == 2^29) table.insert(t, 1, 'x')",
         TLuaDraft::kTooLong},
        {"a position far below the table", "table.insert({}, -2^31 + 1, 'x')", TLuaDraft::kTooLong},
        {"remove from a sparse table", "table.remove(sparse(), 1)",
         TLuaDraft::kTooLong},
        {"foreachi with a C function", "table.foreachi(sparse(), getmetatable)",
         TLuaDraft::kTooLong},
        {"many calls over a long text", "local s = ('x'):rep(2^20) while true do local u = s:sub(2, -2) end",
         TLuaDraft::kTooLong},
        {"an endless loop in a coroutine", "coroutine.wrap(function() while true do end end)()", TLuaDraft::kTooLong},
        {"sort with a C function", "table.sort(sparse(), rawequal)",
         TLuaDraft::kTooLong},
        // Library functions whose one call works through a long input.
        {"case of long texts", "local s = ('a'):rep(2^20) while true do s:upper() s:lower() s:reverse() end",
         TLuaDraft::kTooLong},
        {"long repeats", "while true do local s = ('ab'):rep(2^19) end", TLuaDraft::kTooLong},
        {"concat and maxn of a long table",
         "local t = {} for i = 1, 2^18 do t[i] = 'x' end while true do table.concat(t, ', ') table.maxn(t) end",
         TLuaDraft::kTooLong},
        {"collecting a large heap", "local t = {} for i = 1, 2^18 do t[i] = {} end while true do collectgarbage() end",
         TLuaDraft::kTooLong},
        {"dumping a large function",
         "local f = loadstring('return {' .. ('1,'):rep(2^16) .. '}') while true do string.dump(f) end",
         TLuaDraft::kTooLong},
        {"replacing with long texts", "local r = ('%%'):rep(2^19) while true do string.gsub('a', 'a', r) end",
         TLuaDraft::kTooLong},
    };
    for (const TCase& c : cases) {
        // A fresh state for each case, so memory and globals left by one hostile call do not
        // affect the next.
        TState st(TLuaDraft::rightsRestricted);
        ASSERT_TRUE(st.L);
        std::string result;
        const double seconds = secondsOf([&] { result = st.run(c.code); });
        // A case that expects no error must be near instant. One that expects an error may run up
        // to the call limit.
        EXPECT_LT(seconds, c.error ? kLimit : 0.05) << c.name;
        if (c.error)
            EXPECT_NE(result.find(c.error), std::string::npos) << c.name << ": " << result;
        else
            EXPECT_EQ(result, "") << c.name;
    }
}

// Reads function pointers directly to show which states have Lua's own C functions and which have
// the bounded ones.
TEST(LuaPatterns, OnlyRestrictedStatesGetTheBoundedFunctions)
{
    // Lua's own functions are the same C functions in every state that has them.
    auto functionOf = [](lua_State* L, const char* lib, const char* name) {
        // The library table and its field are both pushed, so two values are popped afterwards.
        lua_getglobal(L, lib);
        lua_getfield(L, -1, name);
        // Gives null for anything that is not a C function, so a missing function would compare
        // unequal to a real one.
        lua_CFunction f = lua_tocfunction(L, -1);
        lua_pop(L, 2);
        return f;
    };
    TState full1(TLuaDraft::rightsFull), full2(TLuaDraft::rightsFull), restricted(TLuaDraft::rightsRestricted),
        test(TLuaDraft::rightsTest);
    for (const char* name : {"find", "match", "gmatch", "gsub", "rep"}) {
        // Two full states share the same C functions, the restricted state has different ones, and
        // the test-rights state has the restricted ones.
        EXPECT_EQ(functionOf(full1.L, "string", name), functionOf(full2.L, "string", name)) << name;
        EXPECT_NE(functionOf(restricted.L, "string", name), functionOf(full1.L, "string", name)) << name;
        EXPECT_EQ(functionOf(test.L, "string", name), functionOf(restricted.L, "string", name)) << name;
    }
    // Methods of strings reach them through the string metatable.
    EXPECT_EQ(restricted.run("return show(('a?'):rep(300):find('x'), ('ab'):rep(2))"), "nil:nil string:abab");
}

// ---- the other library functions -------------------------------------------------------------------------

// grow (ScriptTestSupport.h) and a line end before the code that uses it.
const std::string kGrow = std::string(kGrowArgumentsLua) + "\n";

// Every case runs in one state and must fail with the given text. Each input is meant to be
// refused by a check on its size or count, not by running into the time limit.
TEST(LibraryBounds, CostlyInputsAreRefusedBeforeTheyStart)
{
    struct TCase {
        const char* code;
        const char* error;
    } const cases[] = {
        {"return os.date(string.rep('%s', 1.5e5))", "bad argument #1 to 'date' (format longer than 256 bytes)"},
        {"return os.date(string.rep('%Y', 129))", "format longer than 256 bytes"},
        {"return string.format(string.rep('x', 2^16 + 1))", "bad argument #1 to 'format' (format longer than 65536 bytes)"},
        {"local t = {} for i = 1, 7900 do t[i] = 1e308 end return string.format(string.rep('%99.99f', 7900), unpack(t))",
         "more than 256 conversions"},
        {"return string.format('%s %q %q', 'x', string.rep('\\0', 2^15), string.rep('\\0', 2^15 + 1))",
         "more than 65536 bytes to quote"},
        {"return grow(string.char, 8001)", "too many arguments (at most 8000)"},
        {"return grow(math.max, 8001)", "too many arguments (at most 8000)"},
        {"return grow(math.min, 9000)", "too many arguments (at most 8000)"},
        {"return grow(print, 8001)", "too many arguments (at most 8000)"},
        {"local t = {} return unpack(t, 1, 1e6)", "too many results to unpack"},
        {"return string.byte(string.rep('x', 2^20), 1, -1)", "string slice too long"},
        {"return string.rep('x', 2^30)", kScriptTextTooLong},
        {"local t = {} for i = 1, 80 do t[i] = string.rep('x', 2^20 - i) end", "not enough memory"},
    };
    // Making the large inputs takes its time under the sanitizer.
    TRoomyCallLimits roomy;
    // One state serves all cases, so memory the earlier cases left unreleased is still counted
    // when the last case builds its 80 texts of about 1 MB each.
    TState st(TLuaDraft::rightsRestricted);
    ASSERT_TRUE(st.L);
    for (const TCase& c : cases) {
        // The grow helper is prepended to each chunk so cases can call it.
        const std::string result = st.run(kGrow + c.code);
        EXPECT_NE(result.find(c.error), std::string::npos) << c.code << ": " << result;
    }
    // Beyond the length tonumber converts a text is no number; a bad base is still an error.
    EXPECT_EQ(st.run("return show(tonumber(string.rep('1', 2^16 + 1)), tonumber(string.rep(' ', 2^17) .. '5'),\n"
                     "tonumber(string.rep(' ', 2^15) .. '5'), tonumber(string.rep(' ', 512) .. '5'))"),
              "nil:nil nil:nil nil:nil nil:nil");
    // A text far beyond the convertible length still reports a bad base, so the base check runs
    // before the length one.
    EXPECT_NE(st.run("return tonumber(string.rep('1', 2^17), 99)").find("base out of range"), std::string::npos);
    // The collector's step multiplier stays within its bounds.
    EXPECT_EQ(st.run("local a = collectgarbage('setstepmul', 0) local b = collectgarbage('setstepmul', 2^30)\n"
                     "local c = collectgarbage('setstepmul', 200) return show(a, b, c)"),
              "number:200 number:1 number:" + std::to_string(kMaxGcStepMultiplier));
}

// Ordinary calls must give exactly Lua's own results. Each call is first checked to succeed in the
// full-rights state, so the comparison is between real results.
TEST(LibraryBounds, HonestCallsGiveLuasOwnResults)
{
    const char* const calls[] = {
        "return os.date('!%Y-%m-%d %H:%M:%S', 86400 * 365)",
        "return os.date('!' .. string.rep('%Y', 127), 0)",
        "return #os.date('%H:%M:%S')",
        "return show(os.date('!*t', 3600).hour, os.time{year = 2020, month = 1, day = 1} > 0, os.difftime(5, 3))",
        "return string.format('%5.2f|%q|%s|%d|%x|%%|%-4s|', 3.14159, 'a\\nb\\0', 'x', 42, 255, 'ab')",
        "local t = {} for i = 1, 256 do t[i] = i end return string.format(string.rep('%d,', 256), unpack(t))",
        "return string.format('%q', string.rep('\\0', 2^14))",
        "return #string.rep('ab', 1000) .. string.rep('xyz', 3)",
        "return ('Hello, World \\200\\255'):upper() .. ('Hello, World'):lower() .. ('abc'):reverse() .. (''):upper()",
        "local s = string.rep('aB', 2^17) .. 'z' return s:upper():sub(-3) .. #s:lower() .. s:reverse():sub(1, 3)",
        "return table.concat({1, 2, 3}, ', ') .. table.concat({'a', 'b', 'c'}, '', 2) .. table.concat({}, 'x')",
        "return show(pcall(table.concat, {1, 2, nil, 4}, ',', 1, 4))",
        "return show(pcall(table.concat, {1, {}, 3}))",
        "return show(table.maxn({1, 2, [7.5] = 1, x = 3}), table.maxn({}))",
        "local t = {} for i = 1, 100 do t[i] = i end return show(select('#', unpack(t)), select(100, unpack(t)))",
        "return show(select('#', 1, nil, 3), select(2, 'a', 'b', 'c'))",
        "return show(string.byte('abc', 1, -1))",
        "local t = {} for i = 1, 7999 do t[i] = 65 end return #string.char(unpack(t)) .. string.char(104, 105)",
        "return grow(math.max, 7990) .. math.max(3, 9, 1) .. math.min(3, 9, 1)",
        "return show(tonumber(' 12 '), tonumber('ff', 16), tonumber('z', 36), tonumber('0x10'), tonumber('1e3'))",
        "return show(tonumber(string.rep(' ', 500) .. '5' .. string.rep(' ', 6)), tonumber('abc'), tonumber(7))",
        "return show(type(collectgarbage('count')), collectgarbage('setpause', 100), collectgarbage('setpause', 200))",
        "local f = string.dump(function() return 1 end) return show(type(f), #f > 10, loadstring(f))",
        "return show(pcall(string.dump, print))",
        "return show(pcall(collectgarbage, 'nonsense'))",
    };
    TRoomyCallLimits roomy;
    TState lua(TLuaDraft::rightsFull), ours(TLuaDraft::rightsRestricted);
    ASSERT_TRUE(lua.L && ours.L);
    for (const char* call : calls) {
        const std::string code = kGrow + call;
        const std::string want = lua.run(code);
        // rfind with position 0 tests for the prefix only.
        EXPECT_EQ(want.rfind("error:", 0), std::string::npos) << call << ": " << want;
        // The same prepended chunk runs in both states, so grow is defined in each.
        EXPECT_EQ(ours.run(code), want) << call;
    }
    // A full collection frees what nothing holds any more.
    EXPECT_EQ(ours.run("local before = collectgarbage('count') junk = {} for i = 1, 2^16 do junk[i] = {} end\n"
                       "junk = nil local r = collectgarbage() return show(r, collectgarbage('count') < before + 64,\n"
                       "collectgarbage('step', 2^20))"),
              "number:0 boolean:true boolean:true");
}

// Values string.format is given below: numbers at the edges of the integer
// types, NaN, infinities and -0; texts of numbers, texts with zero bytes,
// quotes and line breaks, texts around the length %s takes whole; values of
// other types.
constexpr const char* kFormatValuesLua = R"lua(
values = {n = 0}
local function add(v) values.n = values.n + 1 values[values.n] = v end
local zero = 0
for _, v in ipairs{0, 1, -1, 7.5, -7.5, 3.14159, 65, 255, 256, 0.5, -0.5, 1e15, 1e-300, 2^31 - 1, 2^31, -2^31,
                   -2^31 - 1, 2^32 + 65, 2^53, 2^63, -2^63, 2^63 + 2^12, 2^64, 1e20, -1e20, 1e308, -1e308, 1/0, -1/0,
                   '12', ' 0x1F ', '3.5e2', '-7', 'abc', '', 'a\0b', 'q"\\\n\r\0\1\255', string.rep('x', 99),
                   string.rep('w', 99) .. '\0',
                   string.rep('y', 100), string.rep('z', 101) .. '\0end', true, {}, print} do
  add(v)
end
add(-zero) add(0/0) add(-(0/0)) add(nil)
function formatAll(spec)
  local t = {}
  for i = 1, values.n do t[i] = show(pcall(string.format, spec, values[i])) end
  return table.concat(t, '|')
end
)lua";

// Builds the same value list in both states, then compares every format specification applied to
// every value, including which ones fail and with what message.
TEST(LibraryBounds, FormatWritesLuasOwnTextsAndErrors)
{
    TRoomyCallLimits roomy;
    TState lua(TLuaDraft::rightsFull), ours(TLuaDraft::rightsRestricted);
    ASSERT_TRUE(lua.L && ours.L);
    // The setup chunk returns nothing, so run gives "nil" when it loaded and ran without error.
    ASSERT_EQ(lua.run(kFormatValuesLua), "nil");
    ASSERT_EQ(ours.run(kFormatValuesLua), "nil");
    // Every conversion with flags, widths and precisions.
    int differences = 0;
    // 8 flag sets × 4 widths × 5 precisions × 14 letters give 2240 specifications, each applied to
    // all the values.
    for (const char* flags : {"", "-", "+", " ", "#", "0", "-+ #0", "0-"})
        for (const char* width : {"", "1", "7", "99"})
            for (const char* precision : {"", ".", ".0", ".3", ".99"})
                for (const char letter : std::string("cdiouxXeEfgGqs")) {
                    // E.g. flags "-+ #0", width "7", precision ".3" and letter 'd' give "%-+
                    // #07.3d". Long combinations test the limits of a single conversion.
                    const std::string spec = std::string("%") + flags + width + precision + letter;
                    const std::string call = "return formatAll('" + spec + "')";
                    const std::string want = lua.run(call), got = ours.run(call);
                    // formatAll wraps each string.format in pcall, so its own result must still
                    // start with a boolean. If it does not, the setup or formatAll itself failed,
                    // and the test stops.
                    ASSERT_EQ(want.rfind("boolean:", 0), 0u) << call << ": " << want;
                    // As in the generated-pattern test, all differences are counted and only ten
                    // are reported.
                    if (got != want && ++differences <= 10)
                        ADD_FAILURE() << spec << "\n  Lua:  " << printable(want) << "\n  ours: " << printable(got);
                }
    EXPECT_EQ(differences, 0);
    // Formats with text around and between conversions, bad formats, missing
    // and wrong arguments, calls as methods, long results.
    const char* const calls[] = {
        "return string.format('%5.2f|%q|%s|%d|%x|%%|%-4s|', 3.14159, 'a\\nb\\0', 'x', 42, 255, 'ab')",
        "return string.format('a\\0b%dc\\0%%', 5)",
        "return string.format('%%%d%%%%', 7)",
        "return string.format('%s %s %s %q', 1, 2.5, -1e300, 1/3)",
        "return string.format('%5.1s|%-5s|%.0s|%3c|%-3c|', 'abc', 'ab', 'xyz', 65, 66)",
        "return string.format(12)",
        "return string.format('')",
        "return ('%d and %s'):format(5, 'x')",
        "return string.format('%')",
        "return string.format('abc%')",
        "return string.format('%5', 1)",
        "return string.format('%5.', 1)",
        "return string.format('%-----d', 1)",
        "return string.format('%------d', 1)",
        "return string.format('%100d', 1)",
        "return string.format('%1.100f', 1)",
        "return string.format('%.123d', 1)",
        "return string.format('%z', 1)",
        "return string.format('%a', 1)",
        "return string.format('%ld', 1)",
        "return string.format('%5\\0d', 1)",
        "return string.format('%d %d', 1)",
        "return string.format('%d', 'x')",
        "return string.format('%s')",
        "return string.format('%s', {})",
        "return string.format('%q', nil)",
        "return string.format()",
        "return string.format({})",
        "return ('%d'):format('x')",
        "return ('%d %s'):format(5)",
        "local t = {} for i = 1, 256 do t[i] = i / 7 end return string.format(string.rep('%s,', 256), unpack(t))",
        "local t = {} for i = 1, 200 do t[i] = string.rep(string.char(64 + i % 26), 5000) end\n"
        "return string.format(string.rep('%s', 200), unpack(t))",
        "return string.format('%q', string.rep('\\0\"\\n', 2^12))",
    };
    // Both texts go through printable, so zero bytes and line breaks in a failure message can be
    // read.
    for (const char* call : calls) EXPECT_EQ(printable(ours.run(call)), printable(lua.run(call))) << call;
}

namespace {

// A C function that waits past the call limit, then looks at the deadline.
int sleepPastDeadline(lua_State* L)
{
    // Sleeps 20 ms past the call limit, so the deadline has passed by the time it is checked
    // whenever a timed call is running.
    std::this_thread::sleep_for(std::chrono::milliseconds(TLuaDraft::kMaxCallMs + 20));
    // Within a timed call this raises the time error. Outside one it returns, and the function
    // goes on to push its result.
    ScriptCheckDeadline(L);
    lua_pushliteral(L, "went on");
    return 1;
}

} // namespace

TEST(ScriptDeadline, StopsACallWhoseTimeIsUpAndNothingOutsideACall)
{
    TState st(TLuaDraft::rightsRestricted);
    ASSERT_TRUE(st.L);
    // Made a global so the script chunks can call it by name.
    lua_register(st.L, "sleepPastDeadline", sleepPastDeadline);
    // Within a call: the error names the script line, and catching it does not let the script go on.
    EXPECT_EQ(st.run("return sleepPastDeadline()"), std::string("error: [string \"t\"]:1: ") + TLuaDraft::kTooLong);
    const std::string caught = st.run("local ok = pcall(sleepPastDeadline)\nreturn 'went on after ' .. tostring(ok)");
    EXPECT_EQ(caught, std::string("error: [string \"t\"]:2: ") + TLuaDraft::kTooLong);
    // Outside a call there is no deadline.
    lua_getglobal(st.L, "sleepPastDeadline");
    ASSERT_EQ(lua_pcall(st.L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(st.L, -1), "went on");
    lua_pop(st.L, 1);
}

// Restricted and test-rights states share the restricted memory cap, and a full-rights state
// reports a cap of 0.
TEST(ScriptDeadline, MemoryCapIsTheRestrictedOneOrNone)
{
    TState restricted(TLuaDraft::rightsRestricted), test(TLuaDraft::rightsTest), full(TLuaDraft::rightsFull);
    EXPECT_EQ(ScriptMemoryCap(restricted.L), TLuaDraft::kRestrictedMemory);
    EXPECT_EQ(ScriptMemoryCap(test.L), TLuaDraft::kRestrictedMemory);
    EXPECT_EQ(ScriptMemoryCap(full.L), 0u);
}
