// The library functions of restricted script states whose one call Lua lets
// run as long as its input asks, made to refuse a costly input before they
// start or to look at the call's deadline as they work.
#include "script/LuaLibraryBounds.h"

#include "script/ScriptRuntime.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

static_assert(kMaxScriptArguments == LUAI_MAXCSTACK);

// ---- looks at the deadline -----------------------------------------------------------------------

// Bytes one of our loops converts or copies, and elements or pieces it
// handles, between two looks at the call's deadline: well under a
// millisecond of work.
constexpr size_t kBytesPerCheck = size_t(1) << 16;
constexpr int kIterationsPerCheck = 1 << 12;

inline void countIteration(lua_State* L, int& count)
{
    if (++count == kIterationsPerCheck) {
        count = 0;
        ScriptCheckDeadline(L);
    }
}

// The standard function this wrapper stands for (upvalue 1), run in the
// wrapper's frame, so that its argument errors name it as before.
int callOriginal(lua_State* L) { return lua_tocfunction(L, lua_upvalueindex(1))(L); }

// Wraps the named C functions of the table at the top of the stack: the
// wrapper gets the original as its upvalue 1.
void wrapFunctions(lua_State* L, lua_CFunction wrapper, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        lua_getfield(L, -1, name);
        if (!lua_iscfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushcclosure(L, wrapper, 1);
        lua_setfield(L, -2, name);
    }
}

void setFunction(lua_State* L, const char* name, lua_CFunction f)
{
    lua_pushcfunction(L, f);
    lua_setfield(L, -2, name);
}

// ---- arguments converted to numbers ---------------------------------------------------------

// A number argument of our own functions, as luaL_checkint and luaL_optint
// give it, after CheckNumberText.
int checkInt(lua_State* L, int arg)
{
    CheckNumberText(L, arg);
    return luaL_checkint(L, arg);
}
int optInt(lua_State* L, int arg, int otherwise)
{
    CheckNumberText(L, arg);
    return luaL_optint(L, arg, otherwise);
}

// What checkedCall looks at before it runs the standard function: a bit per
// argument (1 to 30) it converts to a number, kEveryArgument for all of them,
// and kArgumentCount for a function that works on each of its arguments: at
// most kMaxScriptArguments of them.
constexpr uint32_t kEveryArgument = uint32_t(1) << 30;
constexpr uint32_t kArgumentCount = uint32_t(1) << 31;
constexpr uint32_t numberAt(int arg) { return uint32_t(1) << (arg - 1); }

// A standard function (upvalue 1) run after the checks of upvalue 2 and a
// further check of its own (upvalue 3, a C function run in this frame, or
// nil), which may raise an error or mend the arguments.
int checkedCall(lua_State* L)
{
    const auto checks = uint32_t(lua_tointeger(L, lua_upvalueindex(2)));
    const int n = lua_gettop(L);
    if ((checks & kArgumentCount) && n > kMaxScriptArguments)
        return luaL_error(L, "too many arguments (at most %d)", kMaxScriptArguments);
    const int numbers = (checks & kEveryArgument) ? n : std::min(n, 30);
    for (int i = 1; i <= numbers; ++i)
        if ((checks & kEveryArgument) || (checks & numberAt(i))) CheckNumberText(L, i);
    if (const lua_CFunction before = lua_tocfunction(L, lua_upvalueindex(3))) before(L);
    return callOriginal(L);
}

// Wraps the named C function of the table at the top of the stack in
// checkedCall with these checks.
void wrapChecked(lua_State* L, const char* name, uint32_t checks, lua_CFunction before = nullptr)
{
    lua_getfield(L, -1, name);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushinteger(L, lua_Integer(checks));
    if (before)
        lua_pushcfunction(L, before);
    else
        lua_pushnil(L);
    lua_pushcclosure(L, checkedCall, 3);
    lua_setfield(L, -2, name);
}

// Wraps every C function of the table at the top of the stack that is not
// wrapped yet (math, whose functions take numbers only).
void wrapAllChecked(lua_State* L, uint32_t checks)
{
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != checkedCall)
            names.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    for (const std::string& name : names) wrapChecked(L, name.c_str(), checks);
}

// Text functions cheaper than a look at the clock below this length.
constexpr size_t kLongText = 4096;

// string.sub: one call is bounded by its input, but a loop could call it
// often within the instructions between two looks of the instruction hook,
// so it looks at the deadline first when its text is long.
int longTextFirst(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING && lua_objlen(L, 1) >= kLongText) ScriptCheckDeadline(L);
    return 0;
}

// select(n, ...): n is a number unless it is a text starting with '#'.
int selectIndex(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING || *lua_tostring(L, 1) != '#') CheckNumberText(L, 1);
    return 0;
}

// ---- results made outside the state ------------------------------------------------------------------

// A text result whose length is known before any work: beyond the room left
// under the state's memory cap it fails at once. It is made in a scratch block
// of the host's and copied into its string, so that the state holds it once
// (a block of the state's own would count twice against the cap). The block
// is released before the next result is made, also when a call failed.
std::unique_ptr<char[]> scratch;

// A scratch block for a result of count * len bytes, or an error: "text
// longer than ..." beyond kScriptMaxText, "not enough memory" when the state
// has no room for it.
char* resultBlock(lua_State* L, size_t len, size_t count)
{
    scratch.reset();
    if (count > 0 && len > kScriptMaxText / count) luaL_error(L, "%s", kScriptTextTooLong);
    const size_t cap = ScriptMemoryCap(L);
    const size_t room = cap ? cap - std::min(cap, ScriptMemoryInUse(L)) : std::numeric_limits<size_t>::max() / 2;
    if (count > 0 && len > room / count) luaL_error(L, "not enough memory");
    scratch.reset(new char[std::max<size_t>(1, len * count)]);
    return scratch.get();
}

int pushResult(lua_State* L, size_t len)
{
    lua_pushlstring(L, scratch.get(), len);
    scratch.reset();
    return 1;
}

// ---- string ------------------------------------------------------------------------------------------------

// string.rep(s, n): an empty text or a count below 1 gives "".
int boundedRep(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const int n = checkInt(L, 2);
    if (len == 0 || n <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    char* out = resultBlock(L, len, size_t(n));
    const size_t total = len * size_t(n);
    std::memcpy(out, s, len);
    for (size_t done = len; done < total;) {
        // out holds the text repeated up to done; a copy from done % len on
        // continues it for as many bytes as lie before that.
        const size_t k = std::min({done - done % len, total - done, kBytesPerCheck});
        std::memcpy(out + done, out + done % len, k);
        done += k;
        ScriptCheckDeadline(L);
    }
    return pushResult(L, total);
}

char lowerAt(const char* s, size_t, size_t i) { return char(std::tolower(static_cast<unsigned char>(s[i]))); }
char upperAt(const char* s, size_t, size_t i) { return char(std::toupper(static_cast<unsigned char>(s[i]))); }
char reversedAt(const char* s, size_t len, size_t i) { return s[len - 1 - i]; }

// string.lower, upper and reverse: byte i of the result is At(s, len, i).
template <char (*At)(const char*, size_t, size_t)> int mappedText(lua_State* L)
{
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    char* out = resultBlock(L, len, 1);
    for (size_t from = 0; from < len; from += kBytesPerCheck) {
        const size_t to = std::min(len, from + kBytesPerCheck);
        for (size_t i = from; i < to; ++i) out[i] = At(s, len, i);
        ScriptCheckDeadline(L);
    }
    return pushResult(L, len);
}

// string.format: the format and what it asks for are bounded first (a long
// format, many conversions, long texts to quote or long texts to convert to
// numbers cost time in proportion).
int formatChecks(lua_State* L)
{
    size_t len = 0;
    const char* f = luaL_checklstring(L, 1, &len);
    if (len > kMaxFormat) return luaL_argerror(L, 1, lua_pushfstring(L, "format longer than %d bytes", int(kMaxFormat)));
    int conversions = 0;
    size_t quoted = 0;
    for (size_t i = 0; i < len; ++i) {
        if (f[i] != '%') continue;
        if (++i < len && f[i] == '%') continue;
        if (++conversions > kMaxFormatConversions)
            return luaL_argerror(L, 1, lua_pushfstring(L, "more than %d conversions", kMaxFormatConversions));
        while (i < len && f[i] != '\0' && std::strchr("-+ #0123456789.", f[i])) ++i;
        const int arg = conversions + 1;
        if (i >= len || f[i] == '\0') continue;
        if (f[i] == 'q' && lua_type(L, arg) == LUA_TSTRING) quoted += lua_objlen(L, arg);
        if (std::strchr("cdiouxXeEfgG", f[i])) CheckNumberText(L, arg);
    }
    if (quoted > kMaxQuoted)
        return luaL_argerror(L, 1, lua_pushfstring(L, "more than %d bytes to quote", int(kMaxQuoted)));
    return 0;
}

// The integer a C cast of value to T gives on this machine (x86-64), without
// the cast's undefined behaviour: a value out of T's range, or NaN, gives
// T's lowest value.
template <typename T> T castToSigned(double value)
{
    constexpr double limit = -double(std::numeric_limits<T>::min());
    return value >= -limit && value < limit ? T(value) : std::numeric_limits<T>::min();
}
// The same for the unsigned type of T: below 2^63 (or NaN) as the signed
// cast, from there on as the signed cast of value - 2^63 with the top bit
// flipped.
template <typename T> std::make_unsigned_t<T> castToUnsigned(double value)
{
    using U = std::make_unsigned_t<T>;
    constexpr double half = -double(std::numeric_limits<T>::min());
    if (!(value >= half)) return U(castToSigned<T>(value));
    return U(castToSigned<T>(value - half)) ^ (U(1) << (std::numeric_limits<U>::digits - 1));
}

// What string.format writes for one conversion at most: a %99.99f of
// -1e308 has 410 bytes.
constexpr size_t kMaxFormatItem = 512;
// The flags of a conversion (at most five of them).
constexpr char kFormatFlags[] = "-+ #0";

// The text string.format makes, in a block of the host's: a script's state
// would intern every piece it joined on the way. No script code runs while a
// format works, so one block serves every call; it is emptied when a call
// starts and let go of when it held a long text.
std::string formatted;

// Adds to `formatted`, refusing a text longer than kScriptMaxText before it
// grows past that, and looks at the deadline every kBytesPerCheck bytes.
struct TFormatted {
    lua_State* L;
    size_t unchecked = 0;
    void add(const char* s, size_t n)
    {
        if (n > kScriptMaxText - formatted.size()) luaL_error(L, "%s", kScriptTextTooLong);
        formatted.append(s, n);
        unchecked += n;
        if (unchecked >= kBytesPerCheck) {
            unchecked = 0;
            ScriptCheckDeadline(L);
        }
    }
};

// Reads the conversion at p (behind its '%') as Lua 5.1 does: flags, a width
// and a precision of at most two digits each; writes it with its '%' and its
// letter into spec (at least 16 bytes) and returns the place of the letter.
// The format ends with a zero byte, as every text of a state does.
const char* scanConversion(lua_State* L, const char* p, char* spec)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* const start = p;
    while (*p != '\0' && std::strchr(kFormatFlags, *p)) ++p;
    if (size_t(p - start) >= sizeof kFormatFlags) luaL_error(L, "invalid format (repeated flags)");
    for (int i = 0; i < 2 && digit(*p); ++i) ++p;
    if (*p == '.') {
        ++p;
        for (int i = 0; i < 2 && digit(*p); ++i) ++p;
    }
    if (digit(*p)) luaL_error(L, "invalid format (width or precision too long)");
    const size_t n = size_t(p - start) + 1;
    spec[0] = '%';
    std::memcpy(spec + 1, start, n);
    spec[n + 1] = '\0';
    return p;
}

// Puts the length modifier of the library's integers before the letter at
// the end of spec.
void addIntegerLength(char* spec)
{
    const size_t n = std::strlen(spec);
    const char letter = spec[n - 1];
    std::strcpy(spec + n - 1, LUA_INTFRMLEN);
    const size_t m = std::strlen(spec);
    spec[m] = letter;
    spec[m + 1] = '\0';
}

// %q: the text of argument arg in double quotes; '"', '\\' and a line break
// behind a backslash, a carriage return as \r, a zero byte as \000.
void addQuoted(TFormatted& out, int arg)
{
    size_t len = 0;
    const char* s = luaL_checklstring(out.L, arg, &len);
    out.add("\"", 1);
    size_t from = 0;
    for (size_t i = 0; i < len; ++i) {
        const char* escaped = nullptr;
        switch (s[i]) {
        case '"': escaped = "\\\""; break;
        case '\\': escaped = "\\\\"; break;
        case '\n': escaped = "\\\n"; break;
        case '\r': escaped = "\\r"; break;
        case '\0': escaped = "\\000"; break;
        default: continue;
        }
        out.add(s + from, i - from);
        out.add(escaped, std::strlen(escaped));
        from = i + 1;
    }
    out.add(s + from, len - from);
    out.add("\"", 1);
}

// string.format(f, ...): the text and the errors of Lua 5.1's own, made in
// `formatted` and interned once, whole. Each conversion may intern a text
// (the number given to %s or %q), so the watchdog's flag is looked at after
// each; the work is bounded by the format's and the result's length.
int boundedFormat(lua_State* L)
{
    formatChecks(L);
    if (formatted.capacity() > kBytesPerCheck) std::string().swap(formatted);
    formatted.clear();
    const int top = lua_gettop(L);
    size_t len = 0;
    const char* f = luaL_checklstring(L, 1, &len);
    const char* const end = f + len;
    TFormatted out{L};
    int arg = 1;
    while (f < end) {
        if (*f != '%') {
            const void* next = std::memchr(f, '%', size_t(end - f));
            const char* to = next ? static_cast<const char*>(next) : end;
            out.add(f, size_t(to - f));
            f = to;
            continue;
        }
        if (*++f == '%') {
            out.add(f++, 1);
            continue;
        }
        if (++arg > top) luaL_argerror(L, arg, "no value");
        char spec[16];
        f = scanConversion(L, f, spec);
        char item[kMaxFormatItem];
        switch (*f++) {
        case 'c': std::snprintf(item, sizeof item, spec, castToSigned<int>(luaL_checknumber(L, arg))); break;
        case 'd':
        case 'i':
            addIntegerLength(spec);
            std::snprintf(item, sizeof item, spec, castToSigned<LUA_INTFRM_T>(luaL_checknumber(L, arg)));
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            addIntegerLength(spec);
            std::snprintf(item, sizeof item, spec, castToUnsigned<LUA_INTFRM_T>(luaL_checknumber(L, arg)));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': std::snprintf(item, sizeof item, spec, double(luaL_checknumber(L, arg))); break;
        case 'q':
            addQuoted(out, arg);
            ScriptCheckWatchdog(L);
            continue;
        case 's': {
            size_t n = 0;
            const char* s = luaL_checklstring(L, arg, &n);
            ScriptCheckWatchdog(L);
            // A text of 100 bytes or more without a precision goes in whole,
            // whatever the width.
            if (!std::strchr(spec, '.') && n >= 100) {
                out.add(s, n);
                continue;
            }
            std::snprintf(item, sizeof item, spec, s);
            break;
        }
        default: return luaL_error(L, "invalid option '%%%c' to 'format'", *(f - 1));
        }
        // As written up to its first zero byte (a %c of 0 adds nothing).
        out.add(item, std::strlen(item));
    }
    lua_pushlstring(L, formatted.data(), formatted.size());
    if (formatted.capacity() > kBytesPerCheck) std::string().swap(formatted);
    return 1;
}

// string.dump(f): the writer looks at the deadline every so many pieces (a
// large function is written in many small ones).
struct TDumpBuffer {
    luaL_Buffer b;
    int count = 0;
};
int dumpWriter(lua_State* L, const void* p, size_t size, void* ud)
{
    auto* d = static_cast<TDumpBuffer*>(ud);
    luaL_addlstring(&d->b, static_cast<const char*>(p), size);
    countIteration(L, d->count);
    return 0;
}
int boundedDump(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    TDumpBuffer d;
    luaL_buffinit(L, &d.b);
    if (lua_dump(L, dumpWriter, &d) != 0) return luaL_error(L, "unable to dump given function");
    luaL_pushresult(&d.b);
    return 1;
}

// ---- table ---------------------------------------------------------------------------------------------------

// The length operator of a table with holes may name a border far beyond its
// elements (t[1], t[2], t[4] ... t[2^30] give #t == 2^30), and insert takes any
// position below it; concat and maxn walk whole tables. These loops look at the
// deadline as they go; their results are those of the standard functions.

int tableLength(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    return int(lua_objlen(L, 1));
}

// table.insert(t, [pos,] value)
int boundedInsert(lua_State* L)
{
    int last = tableLength(L) + 1;
    int pos = last;
    if (lua_gettop(L) == 3) {
        pos = checkInt(L, 2);
        last = std::max(last, pos);
        int count = 0;
        // Moves t[pos .. last-1] up by one (an int loop: pos may be INT_MIN).
        for (int64_t i = last; i > pos; --i) {
            lua_rawgeti(L, 1, int(i - 1));
            lua_rawseti(L, 1, int(i));
            countIteration(L, count);
        }
    } else if (lua_gettop(L) != 2) {
        return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_rawseti(L, 1, pos);
    return 0;
}

// table.remove(t [, pos])
int boundedRemove(lua_State* L)
{
    const int last = tableLength(L);
    int pos = optInt(L, 2, last);
    if (last == 0 || pos < 1 || pos > last) return 0;
    lua_rawgeti(L, 1, pos);
    int count = 0;
    for (; pos < last; ++pos) {
        lua_rawgeti(L, 1, pos + 1);
        lua_rawseti(L, 1, pos);
        countIteration(L, count);
    }
    lua_pushnil(L);
    lua_rawseti(L, 1, last);
    return 1;
}

// table.foreachi(t, f): f may be a C function, during which no instruction
// counts towards the time limit, and which may intern a text at every call
// (tostring), so the watchdog's flag is looked at after each.
int boundedForeachi(lua_State* L)
{
    const int last = tableLength(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    int count = 0;
    for (int i = 1; i <= last; ++i) {
        lua_pushvalue(L, 2);
        lua_pushinteger(L, i);
        lua_rawgeti(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
        ScriptCheckWatchdog(L);
        countIteration(L, count);
    }
    return 0;
}

// table.foreach(t, f), for the same reason as foreachi.
int boundedForeach(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 2);
        ScriptCheckWatchdog(L);
        countIteration(L, count);
    }
    return 0;
}

// The order function table.sort gets from boundedSort: the script's (upvalue
// 1) or '<', with a look at the deadline every so many comparisons and at the
// watchdog's flag at every one (two long texts take milliseconds to compare).
int sortSteps = 0;
int countedLess(lua_State* L)
{
    ScriptCheckWatchdog(L);
    countIteration(L, sortSteps);
    if (lua_isnil(L, lua_upvalueindex(1))) {
        lua_pushboolean(L, lua_lessthan(L, 1, 2));
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}
// table.sort(t [, less]) runs the standard sort (upvalue 1) in this frame
// with countedLess as its order function.
int boundedSort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    lua_pushcclosure(L, countedLess, 1);
    return callOriginal(L);
}

// table.concat(t [, sep [, i [, j]]])
int boundedConcat(lua_State* L)
{
    size_t lsep = 0;
    luaL_optlstring(L, 2, "", &lsep);
    luaL_checktype(L, 1, LUA_TTABLE);
    const int first = optInt(L, 3, 1);
    const int last = lua_isnoneornil(L, 4) ? int(lua_objlen(L, 1)) : checkInt(L, 4);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    int count = 0;
    // Bytes joined since the last look at the deadline (long pieces).
    size_t joined = 0;
    for (int64_t i = first; i <= last; ++i) {
        lua_rawgeti(L, 1, int(i));
        if (!lua_isstring(L, -1))
            return luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1), int(i));
        joined += lua_objlen(L, -1) + lsep;
        luaL_addvalue(&b);
        // The separator as one piece (luaL_addlstring copies byte by byte).
        if (i != last && lsep > 0) {
            lua_pushvalue(L, 2);
            luaL_addvalue(&b);
        }
        // Each piece the buffer lets go of is interned (pushCapture in
        // LuaPatterns.cpp says why that may take long).
        ScriptCheckWatchdog(L);
        countIteration(L, count);
        if (joined >= kBytesPerCheck) {
            joined = 0;
            ScriptCheckDeadline(L);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

// table.maxn(t)
int boundedMaxn(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_Number most = 0;
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) most = std::max(most, lua_tonumber(L, -1));
        countIteration(L, count);
    }
    lua_pushnumber(L, most);
    return 1;
}

// ---- base ------------------------------------------------------------------------------------------------------

// Longest error text of a stopped call: the chunk's name (at most
// LUA_IDSIZE), a line number and kScriptTooLong.
constexpr size_t kMaxStopMessage = 256;

// tonumber(e [, base]): a text longer than kMaxNumberText is no number (its
// conversion would take time in proportion to its length): nil, as for any
// text that is no number.
int boundedToNumber(lua_State* L)
{
    CheckNumberText(L, 2);
    if (lua_type(L, 1) != LUA_TSTRING || lua_objlen(L, 1) <= kMaxNumberText) return callOriginal(L);
    const int base = luaL_optint(L, 2, 10);
    luaL_argcheck(L, base == 10 || (2 <= base && base <= 36), 2, "base out of range");
    lua_pushnil(L);
    return 1;
}

// The error handler boundedXpcall gives Lua: the script's (upvalue 1),
// except for the error of a call stopped for running too long. That error is
// raised in the instruction hook, where Lua allows no hook until the error
// has reached its protected call: the script's handler would run unseen by
// the time limit, a handler that loops for ever.
int guardedHandler(lua_State* L)
{
    size_t len = 0;
    const char* message = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &len) : nullptr;
    if (message && len <= kMaxStopMessage && std::strstr(message, kScriptTooLong)) {
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// xpcall(f, err) with err behind guardedHandler; otherwise as Lua's.
int boundedXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, guardedHandler, 1);
    lua_insert(L, 1);
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// Kilobytes of allocation one collection step of ours stands for: a few
// dozen of the collector's own steps.
constexpr int kGcStepKb = 64;

// Runs the collector in steps until it ends a cycle; false when it did not
// get there within `kb` kilobytes' worth of steps (a negative kb: no limit).
bool collectSteps(lua_State* L, int64_t kb)
{
    for (;;) {
        const int piece = int(kb < 0 ? kGcStepKb : std::min<int64_t>(kb, kGcStepKb));
        if (lua_gc(L, LUA_GCSTEP, piece)) return true;
        if (kb >= 0 && (kb -= piece) <= 0) return false;
        ScriptCheckDeadline(L);
    }
}

// The longest option of collectgarbage ("setstepmul").
constexpr size_t kLongestGcOption = 10;

// collectgarbage([opt [, arg]]): a full collection ("collect") and a large
// "step" run in steps that look at the deadline (the standard ones are one
// pass over the whole heap); "setstepmul" is kept within
// [1, kMaxGcStepMultiplier] (0 or a larger one lets one allocation run a
// whole cycle). The other options are the standard function's.
int boundedCollectGarbage(lua_State* L)
{
    static const char* const options[] = {"stop", "restart", "collect", "count", "step", "setpause", "setstepmul",
                                          nullptr};
    // A long text is no option (its error message would copy it twice).
    if (lua_type(L, 1) == LUA_TSTRING && lua_objlen(L, 1) > kLongestGcOption)
        return luaL_argerror(L, 1, "invalid option");
    const int option = luaL_checkoption(L, 1, "collect", options);
    const int arg = optInt(L, 2, 0);
    switch (option) {
    case 2:
        // The cycle under way ends, then a whole one runs, as a full collection does.
        collectSteps(L, -1);
        collectSteps(L, -1);
        lua_pushnumber(L, 0);
        return 1;
    case 4: lua_pushboolean(L, collectSteps(L, std::max(arg, 0))); return 1;
    case 6: lua_pushnumber(L, lua_gc(L, LUA_GCSETSTEPMUL, std::clamp(arg, 1, kMaxGcStepMultiplier))); return 1;
    default: return callOriginal(L);
    }
}

// ---- os --------------------------------------------------------------------------------------------------------

// os.date([format [, time]]): at most kMaxDateFormat bytes of format.
int dateFormat(lua_State* L)
{
    size_t len = 0;
    luaL_optlstring(L, 1, "%c", &len);
    if (len > kMaxDateFormat)
        return luaL_argerror(L, 1, lua_pushfstring(L, "format longer than %d bytes", int(kMaxDateFormat)));
    return 0;
}

// os.time([table]): the fields it reads are copied into a table of their
// own, each read once (a metamethod could give another value at a second
// read), and a field that is a text longer than kMaxNumberText is refused;
// the standard function reads the copy.
int timeFields(lua_State* L)
{
    if (lua_isnoneornil(L, 1)) return 0;
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    lua_createtable(L, 0, 7);
    for (const char* field : {"sec", "min", "hour", "day", "month", "year", "isdst"}) {
        lua_getfield(L, 1, field);
        if (lua_type(L, -1) == LUA_TSTRING && lua_objlen(L, -1) > kMaxNumberText)
            return luaL_error(L, "field '%s' is a text longer than %d bytes, no number", field, int(kMaxNumberText));
        lua_setfield(L, 2, field);
        // Each field's name is interned twice here (and once more by the
        // standard function).
        ScriptCheckWatchdog(L);
    }
    lua_replace(L, 1);
    return 0;
}

} // namespace

// What each C function a restricted script reaches costs (Lua 5.1; n: the
// size of its inputs, which the memory cap keeps at most 64 MiB and a text at
// most kScriptMaxText, 1 MiB; "a copy": one allocation and copy of at most n
// bytes or values, as the `..` operator makes, a few milliseconds for the
// largest), and its bound. A text a function would make longer than 1 MiB
// is refused ("text longer than 1048576 bytes"): by string.rep, lower, upper
// and reverse before any work, by string.format as its text grows, by the
// others where Lua joins the pieces (ScriptRuntime.cpp). Interning a text
// walks the texts that share its hash, which a script can make many (Lua
// hashes at most 32 bytes of a text): the functions that intern many texts
// in one call (the pattern functions, the pieces of table.concat, the
// numbers string.format converts to texts, the values print converts) look
// at the watchdog's flag after each. Keep this list and the README's paragraph on limits in step with
// the code.
//
// Every argument or table field a function converts to a number costs time
// in proportion to its length when it is a text (about 1.1 ms per MiB of
// digits), so a function taking k such arguments costs k times the longest:
// 8000 references to one 16 MiB text once made one call of math.max last
// minutes. Such a text is refused beyond kMaxNumberText (512 bytes) before
// any conversion, marked "numbers" below (ours: CheckNumberText, checkedCall).
//
// function                      worst cost                       bound
// ---- base ----
// assert, type, rawequal,       constant                         none needed
//  rawget, rawset,
//  getmetatable, setmetatable,
//  pcall, gcinfo, ipairs,
//  pairs
// xpcall                        its handler: for an error of the ours: the handler is not run for
//                               time limit Lua runs it with no  a stopped call's error
//                               instruction hook, unseen
// error                         a copy of its message; level a   numbers: level
//                               number
// getfenv, setfenv              constant; a level number         numbers: the level
// next                          a scan of the table's empty      none needed (the cap)
//                               slots, at most 4M
// select                        constant (the values are already numbers: the index (not a text
//                               on the stack, nothing interned); starting with '#')
//                               the index a number
// unpack                        one push per value, nothing      Lua's: 8000 values ("too many
//                               interned; i, j numbers           results to unpack"); numbers: i, j
// tostring                      constant (a number's text has at none needed
//                               most 24 bytes; a text is itself;
//                               __tostring is script code); at
//                               most two texts interned
// tonumber                      O(n), about 1 ns per byte; base  ours: nil beyond 512 bytes;
//                               a number                         numbers: base
// print                         a tostring per argument (which   ours: 8000 arguments; one line of 4
//                               may intern a text: the number's, KiB is kept; the watchdog's flag
//                               the key "__tostring")            after every conversion
// collectgarbage                O(heap) for collect, a large     ours: runs in steps that look at the
//                               step or a large step multiplier; deadline; setstepmul 1..1000; a
//                               an unknown option is copied      long option text refused at once;
//                               into the error twice             numbers: its argument
// loadstring                    O(n^2) on and/or/break chains    the parser gets 16-byte pieces and
//                                                                looks at the deadline before each
// ---- coroutine ----
// create, running, status,      constant (the values passed: a   resume and wrap put the coroutine
//  yield, resume, wrap          copy)                            into the watchdog's chain
//                                                                (ScriptRuntime.cpp)
// ---- string ----
// len                           constant                         none needed
// byte                          one push per byte; i, j numbers  Lua's: 8000 values ("string slice
//                                                                too long"); numbers: i, j
// char                          a conversion per argument        ours: 8000 arguments; numbers: all
// sub                           a copy; i, j numbers             deadline first (long texts);
//                                                                numbers: i, j
// lower, upper, reverse         O(n), up to 30 ns per byte       ours: deadline every 64 KiB
// rep                           O(result); the count a number    ours: refused beyond 1 MiB or the
//                                                                cap, deadline every 64 KiB; numbers:
//                                                                count
// format                        O(format); per conversion up to  ours: format at most 64 KiB, 256
//                               50 us (%f of 1e308) and a        conversions, 64 KiB quoted by %q;
//                               conversion of its argument for   numbers: the arguments of
//                               %c %d %i %o %u %x %X %e %E %f %g %c..%G; made outside the state,
//                               %G; O(n) for %q and %s; Lua's    refused beyond 1 MiB as it grows,
//                               buffer interns a piece per 8 KiB the watchdog's flag after every
//                               and per long text                conversion, interned once whole
// dump                          O(function size)                 ours: deadline every 4096 pieces
// find, match, gmatch, gfind,   backtracking, deep recursion,    ours (LuaPatterns.cpp): depth 200,
//  gsub                         long replacements, the text      deadline every 64K steps,
//                               between matches copied byte by   replacement bytes and spans copied
//                               byte; a text interned per        counted, long spans copied as one
//                               capture pushed; find and         piece, the watchdog's flag after
//                               match's init, gsub's count       every capture and replacement;
//                               numbers                          numbers: init, count
// ---- table ----
// getn                          a binary search (as the #        none needed
//                               operator)
// setn                          fails                            numbers: n
// insert, remove, foreachi,     a loop over a length or place    ours: deadline every 4096 elements
//  foreach, sort, concat, maxn  the script chooses (a sparse     and, in concat, every 64 KiB
//                               table's length may be 2^29) or   joined (sort, foreach, foreachi:
//                               over a whole table; C functions  and the watchdog's flag after every
//                               the hook does not count, each    call); numbers: the positions of
//                               may intern texts; positions are  insert, remove and concat
//                               numbers
// ---- math ----
// max, min                      a conversion per argument        ours: 8000 arguments; numbers: all
// the others                    a conversion per argument (at    numbers: all
//                               most two are read)
// ---- os ----
// clock                         constant                         none needed
// time                          a conversion per field of its    ours: the six fields are read once
//                               table (six); 21 interned names   into a table of ours, the watchdog's
//                                                                flag after each; numbers: each
// difftime                      two conversions                  numbers: both
// date                          per format byte; a mktime        ours: format at most 256 bytes;
//                               (microseconds) per %s; the time  numbers: the time; "*t": nine
//                               a number; "*t" interns nine      interned names, as nine stores of a
//                               field names                      script's own
// ---- ours (LuaScriptApi.cpp) ----
// setMenuName ... console       O(text), cut at 4 KiB before the texts cut, pins at most kMaxPins;
//                               host copies it; sizes, places,   numbers: every number argument
//                               channels, handles numbers        (checkInt)
// connectTCP, sendTCP           waits                            what is left of the call (at most 3
//                                                                s / 250 ms)
//
// The operators are the interpreter's own, not bounded here: a comparison or
// concatenation of two texts and the conversion of a text to a number in
// arithmetic or a numeric for are O(n), a few milliseconds for the longest
// text (comparisons byte by byte: script calls run in the "C" locale; two
// texts of zero bytes compare by a call of the C library per byte, about 10
// ms for 1 MiB), interning a new text walks the texts of its hash (O(texts of
// the state), a few milliseconds), a table's growth rehashes it (O(table),
// tens of milliseconds for a table of 2^20 elements where fresh memory is
// slow); once the deadline has passed the watchdog stops the script at the
// next instruction, and a type whose calls went on long past their deadlines
// is stopped (TLuaDraft::kOverrunBudgetMs).
void CheckNumberText(lua_State* L, int arg)
{
    if (lua_type(L, arg) == LUA_TSTRING && lua_objlen(L, arg) > kMaxNumberText)
        luaL_argerror(L, arg, lua_pushfstring(L, "number expected, got a text longer than %d bytes", int(kMaxNumberText)));
}

void OpenBoundedLibraryFunctions(lua_State* L)
{
    lua_getglobal(L, LUA_STRLIBNAME);
    setFunction(L, "rep", ScriptGuarded<boundedRep>);
    setFunction(L, "lower", ScriptGuarded<mappedText<lowerAt>>);
    setFunction(L, "upper", ScriptGuarded<mappedText<upperAt>>);
    setFunction(L, "reverse", ScriptGuarded<mappedText<reversedAt>>);
    setFunction(L, "dump", boundedDump);
    wrapChecked(L, "sub", numberAt(2) | numberAt(3), longTextFirst);
    wrapChecked(L, "byte", numberAt(2) | numberAt(3));
    setFunction(L, "format", ScriptGuarded<boundedFormat>);
    wrapChecked(L, "char", kEveryArgument | kArgumentCount);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_TABLIBNAME);
    setFunction(L, "insert", boundedInsert);
    setFunction(L, "remove", boundedRemove);
    setFunction(L, "foreachi", boundedForeachi);
    setFunction(L, "foreach", boundedForeach);
    setFunction(L, "concat", boundedConcat);
    setFunction(L, "maxn", boundedMaxn);
    wrapFunctions(L, boundedSort, {"sort"});
    wrapChecked(L, "setn", numberAt(2));
    lua_pop(L, 1);

    lua_getglobal(L, LUA_MATHLIBNAME);
    wrapChecked(L, "max", kEveryArgument | kArgumentCount);
    wrapChecked(L, "min", kEveryArgument | kArgumentCount);
    wrapAllChecked(L, kEveryArgument);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_OSLIBNAME);
    wrapChecked(L, "date", numberAt(2), dateFormat);
    wrapChecked(L, "time", 0, timeFields);
    wrapChecked(L, "difftime", numberAt(1) | numberAt(2));
    lua_pop(L, 1);

    lua_pushvalue(L, LUA_GLOBALSINDEX);
    wrapFunctions(L, boundedToNumber, {"tonumber"});
    wrapFunctions(L, boundedCollectGarbage, {"collectgarbage"});
    setFunction(L, "xpcall", boundedXpcall);
    wrapChecked(L, "print", kArgumentCount);
    wrapChecked(L, "select", 0, selectIndex);
    wrapChecked(L, "unpack", numberAt(2) | numberAt(3));
    wrapChecked(L, "error", numberAt(2));
    wrapChecked(L, "getfenv", numberAt(1));
    wrapChecked(L, "setfenv", numberAt(1));
    lua_pop(L, 1);
}
