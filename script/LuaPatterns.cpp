// Our matcher of Lua 5.1 patterns for the string functions of restricted
// script states.
//
// The matcher walks the pattern item by item. A plain item or a zero-width
// item (%b, %f, a back-reference) advances in a loop; only quantifiers,
// captures and the optional item recurse, once per pattern item, so the depth
// follows the pattern, never the subject. Captures live in a fixed array of
// the matcher; a match allocates nothing.
#include "script/LuaPatterns.h"

#include "script/LuaLibraryBounds.h"
#include "script/ScriptRuntime.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Most captures one pattern may open, as in the standard library.
constexpr int kMaxCaptures = LUA_MAXCAPTURES;
// Matcher steps (items tried, subject bytes scanned) between two looks at the
// call's deadline: a few hundred microseconds of work.
constexpr size_t kStepsPerCheck = size_t(1) << 16;

// ---- character classes (the "C" locale, as Lua uses by default) ------------------------

enum : uint8_t {
    kAlpha = 1,
    kDigit = 2,
    kLower = 4,
    kUpper = 8,
    kSpace = 16,
    kCntrl = 32,
    kPunct = 64,
    kHex = 128,
};

constexpr std::array<uint8_t, 256> makeClassTable()
{
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t m = 0;
        if (c >= 'a' && c <= 'z') m |= kAlpha | kLower;
        if (c >= 'A' && c <= 'Z') m |= kAlpha | kUpper;
        if (c >= '0' && c <= '9') m |= kDigit | kHex;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) m |= kHex;
        if (c == ' ' || (c >= '\t' && c <= '\r')) m |= kSpace;
        if (c < 32 || c == 127) m |= kCntrl;
        if (c > 32 && c < 127 && !(m & (kAlpha | kDigit))) m |= kPunct;
        t[size_t(c)] = m;
    }
    return t;
}
constexpr std::array<uint8_t, 256> kClassOf = makeClassTable();

inline unsigned char uc(char c) { return static_cast<unsigned char>(c); }

// Whether c belongs to the class named by the letter after '%'; an upper-case
// letter is the complement, any other character stands for itself.
bool classMatches(unsigned char c, unsigned char letter)
{
    uint8_t mask = 0;
    bool in = false;
    switch (letter | 0x20) {
    case 'a': mask = kAlpha; break;
    case 'c': mask = kCntrl; break;
    case 'd': mask = kDigit; break;
    case 'l': mask = kLower; break;
    case 'p': mask = kPunct; break;
    case 's': mask = kSpace; break;
    case 'u': mask = kUpper; break;
    case 'w': mask = kAlpha | kDigit; break;
    case 'x': mask = kHex; break;
    case 'z': in = c == 0; break;
    default: return letter == c;
    }
    if (mask) in = (kClassOf[c] & mask) != 0;
    return (kClassOf[letter] & kUpper) ? !in : in;
}

// ---- the matcher -----------------------------------------------------------------------------

constexpr ptrdiff_t kCapOpen = -1;       // capture still open
constexpr ptrdiff_t kCapPosition = -2;   // position capture ()

// One match attempt over one subject with one pattern. The pattern ends at
// patEnd (its first zero byte, as Lua 5.1 reads patterns).
class TMatcher {
public:
    TMatcher(lua_State* L, const char* subject, size_t length, const char* patEnd)
        : L_(L), src_(subject), srcEnd_(subject + length), patEnd_(patEnd)
    {
    }

    // The end of a match of pattern p starting at s, or null. Forgets the
    // captures of an earlier attempt.
    const char* matchAt(const char* s, const char* p)
    {
        level_ = 0;
        depth_ = 0;
        return match(s, p);
    }

    // The first position in [from, end] where pattern p (the one given to
    // matchAt) may match: positions whose character the pattern's first
    // consuming item refuses are skipped. Call it only after a matchAt with
    // p: that first attempt has raised any error the start of p holds.
    const char* nextCandidate(const char* from, const char* end, const char* p)
    {
        if (!firstKnown_) findFirstItem(p);
        if (from >= end || firstKind_ == kAnyFirst) return from;
        const char* at = from;
        if (firstKind_ == kCharFirst) {
            const void* hit = std::memchr(from, firstChar_, size_t(end - from));
            at = hit ? static_cast<const char*>(hit) : end;
        } else {
            while (at < end && !single(uc(*at), firstItem_, firstItemEnd_)) ++at;
        }
        step(size_t(at - from));
        return at;
    }

    // Counts n units of work done for this match (a replacement text
    // copied), towards the next look at the deadline.
    void charge(size_t n) { step(n); }

    // Pushes capture i of the match [s, e) (the whole match when the pattern
    // has no captures and i is 0). Interning a text walks the texts of the
    // state that share its hash, and a script can make many of them share
    // one (Lua hashes only some bytes of a text), so after each the call
    // ends once its time is up.
    void pushCapture(int i, const char* s, const char* e)
    {
        if (i >= level_) {
            if (i != 0) fail("invalid capture index");
            lua_pushlstring(L_, s, size_t(e - s));
        } else {
            const ptrdiff_t len = caps_[i].len;
            if (len == kCapOpen) fail("unfinished capture");
            if (len == kCapPosition)
                lua_pushinteger(L_, caps_[i].start - src_ + 1);
            else
                lua_pushlstring(L_, caps_[i].start, size_t(len));
        }
        ScriptCheckWatchdog(L_);
    }
    // Pushes every capture (or the whole match when s is set and there are
    // none); returns how many.
    int pushCaptures(const char* s, const char* e)
    {
        const int n = (level_ == 0 && s) ? 1 : level_;
        luaL_checkstack(L_, n, "too many captures");
        for (int i = 0; i < n; ++i) pushCapture(i, s, e);
        return n;
    }

private:
    struct TCapture {
        const char* start;
        ptrdiff_t len;
    };

    lua_State* L_;
    const char* src_;
    const char* srcEnd_;
    const char* patEnd_;
    // What nextCandidate knows of the pattern's first consuming item.
    enum { kAnyFirst, kCharFirst, kItemFirst };
    bool firstKnown_ = false;
    int firstKind_ = kAnyFirst;
    char firstChar_ = 0;
    const char* firstItem_ = nullptr;
    const char* firstItemEnd_ = nullptr;
    int level_ = 0;
    int depth_ = 0;
    size_t steps_ = 0;
    TCapture caps_[kMaxCaptures];

    [[noreturn]] void fail(const char* text) const
    {
        luaL_error(L_, "%s", text);
        __builtin_unreachable();
    }

    void step(size_t n)
    {
        steps_ += n;
        if (steps_ >= kStepsPerCheck) {
            steps_ = 0;
            ScriptCheckDeadline(L_);
        }
    }

    // A match at s must consume s[0] by the item after the pattern's opening
    // captures when that item is a character, a class or a set that is not
    // optional (no '*', '-' or '?'), or a %bxy (s[0] is x).
    void findFirstItem(const char* p)
    {
        firstKnown_ = true;
        while (p < patEnd_ && *p == '(') {
            ++p;
            if (p < patEnd_ && *p == ')') ++p;
        }
        if (p == patEnd_) return;
        if (*p == '%' && p + 1 < patEnd_ && p[1] == 'b') {
            if (p + 3 < patEnd_) {
                firstKind_ = kCharFirst;
                firstChar_ = p[2];
            }
            return;
        }
        if (*p == '.' || *p == ')' || (*p == '$' && p + 1 == patEnd_)) return;
        if (*p == '%' && p + 1 < patEnd_ && (p[1] == 'f' || (kClassOf[uc(p[1])] & kDigit))) return;
        const char* ep = itemEnd(p);
        if (ep < patEnd_ && (*ep == '*' || *ep == '-' || *ep == '?')) return;
        if (ep == p + 1) {
            firstKind_ = kCharFirst;
            firstChar_ = *p;
        } else {
            firstKind_ = kItemFirst;
            firstItem_ = p;
            firstItemEnd_ = ep;
        }
    }

    // The end of the single-character item at p ('.', '%x', a set or a
    // character).
    const char* itemEnd(const char* p) const
    {
        const char c = *p++;
        if (c == '%') {
            if (p == patEnd_) fail("malformed pattern (ends with '%')");
            return p + 1;
        }
        if (c == '[') {
            if (p < patEnd_ && *p == '^') ++p;
            // The first character of a set belongs to it, even a ']'.
            do {
                if (p == patEnd_) fail("malformed pattern (missing ']')");
                if (*p++ == '%' && p < patEnd_) ++p;
            } while (p == patEnd_ || *p != ']');
            return p + 1;
        }
        return p;
    }

    // Whether c is in the set from '[' at p to its ']' at close.
    static bool setMatches(unsigned char c, const char* p, const char* close)
    {
        bool in = true;
        if (p[1] == '^') {
            in = false;
            ++p;
        }
        while (++p < close) {
            if (*p == '%') {
                ++p;
                if (classMatches(c, uc(*p))) return in;
            } else if (p[1] == '-' && p + 2 < close) {
                if (uc(p[0]) <= c && c <= uc(p[2])) return in;
                p += 2;
            } else if (uc(*p) == c) {
                return in;
            }
        }
        return !in;
    }

    // Whether the character c matches the single-character item [p, ep).
    static bool single(unsigned char c, const char* p, const char* ep)
    {
        switch (*p) {
        case '.': return true;
        case '%': return classMatches(c, uc(p[1]));
        case '[': return setMatches(c, p, ep - 1);
        default: return uc(*p) == c;
        }
    }

    const char* match(const char* s, const char* p)
    {
        if (++depth_ > kMaxPatternDepth) fail("pattern too complex");
        const char* r = matchHere(s, p);
        --depth_;
        return r;
    }

    const char* matchHere(const char* s, const char* p)
    {
        for (;;) {
            step(1);
            if (p == patEnd_) return s;
            switch (*p) {
            case '(':
                if (p + 1 < patEnd_ && p[1] == ')') return openCapture(s, p + 2, kCapPosition);
                return openCapture(s, p + 1, kCapOpen);
            case ')': return closeCapture(s, p + 1);
            case '$':
                if (p + 1 == patEnd_) return s == srcEnd_ ? s : nullptr;
                break;
            case '%':
                if (p + 1 == patEnd_) break;
                if (p[1] == 'b') {
                    s = balanced(s, p + 2);
                    if (!s) return nullptr;
                    p += 4;
                    continue;
                }
                if (p[1] == 'f') {
                    p += 2;
                    if (p == patEnd_ || *p != '[') fail("missing '[' after '%f' in pattern");
                    const char* ep = itemEnd(p);
                    const unsigned char before = s == src_ ? 0 : uc(s[-1]);
                    const unsigned char here = s < srcEnd_ ? uc(*s) : 0;
                    if (setMatches(before, p, ep - 1) || !setMatches(here, p, ep - 1)) return nullptr;
                    p = ep;
                    continue;
                }
                if (kClassOf[uc(p[1])] & kDigit) {
                    s = backReference(s, uc(p[1]));
                    if (!s) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default: break;
            }
            const char* ep = itemEnd(p);
            const bool hit = s < srcEnd_ && single(uc(*s), p, ep);
            switch (ep < patEnd_ ? *ep : '\0') {
            case '?':
                if (hit) {
                    if (const char* r = match(s + 1, ep + 1)) return r;
                }
                p = ep + 1;
                continue;
            case '*': return longest(s, p, ep);
            case '+': return hit ? longest(s + 1, p, ep) : nullptr;
            case '-': return shortest(s, p, ep);
            default:
                if (!hit) return nullptr;
                ++s;
                p = ep;
                continue;
            }
        }
    }

    // Item [p, ep) repeated as often as it matches from s, then the rest,
    // giving back one character at a time.
    const char* longest(const char* s, const char* p, const char* ep)
    {
        ptrdiff_t n = 0;
        while (s + n < srcEnd_ && single(uc(s[n]), p, ep)) ++n;
        step(size_t(n));
        for (; n >= 0; --n)
            if (const char* r = match(s + n, ep + 1)) return r;
        return nullptr;
    }
    // Item [p, ep) repeated as rarely as the rest allows.
    const char* shortest(const char* s, const char* p, const char* ep)
    {
        for (;;) {
            if (const char* r = match(s, ep + 1)) return r;
            if (s < srcEnd_ && single(uc(*s), p, ep))
                ++s;
            else
                return nullptr;
        }
    }

    const char* openCapture(const char* s, const char* p, ptrdiff_t what)
    {
        if (level_ >= kMaxCaptures) fail("too many captures");
        caps_[level_] = {s, what};
        ++level_;
        const char* r = match(s, p);
        if (!r) --level_;
        return r;
    }
    const char* closeCapture(const char* s, const char* p)
    {
        int open = level_ - 1;
        while (open >= 0 && caps_[open].len != kCapOpen) --open;
        if (open < 0) fail("invalid pattern capture");
        caps_[open].len = s - caps_[open].start;
        const char* r = match(s, p);
        if (!r) caps_[open].len = kCapOpen;
        return r;
    }

    // %bxy at p: a run from x to its balancing y.
    const char* balanced(const char* s, const char* p)
    {
        if (p + 1 >= patEnd_) fail("unbalanced pattern");
        if (s >= srcEnd_ || *s != p[0]) return nullptr;
        const char open = p[0], close = p[1];
        int depth = 1;
        for (const char* t = s + 1; t < srcEnd_; ++t) {
            if (*t == close) {
                if (--depth == 0) {
                    step(size_t(t - s));
                    return t + 1;
                }
            } else if (*t == open) {
                ++depth;
            }
        }
        step(size_t(srcEnd_ - s));
        return nullptr;
    }

    // %1 ... %9: the text of a closed capture again.
    const char* backReference(const char* s, unsigned char digit)
    {
        const int i = digit - '1';
        if (i < 0 || i >= level_ || caps_[i].len == kCapOpen) fail("invalid capture index");
        const ptrdiff_t len = caps_[i].len;
        if (len < 0 || srcEnd_ - s < len || std::memcmp(caps_[i].start, s, size_t(len)) != 0) return nullptr;
        step(size_t(len));
        return s + len;
    }
};

// ---- string.find, match, gmatch, gsub ------------------------------------------------------------

// Lua 5.1 reads a pattern up to its first zero byte.
const char* patternEnd(const char* p, size_t len)
{
    const void* zero = std::memchr(p, 0, len);
    return zero ? static_cast<const char*>(zero) : p + len;
}

// A position argument counted from the end when negative, as a 0-based
// offset within [0, len].
size_t startOffset(lua_State* L, int arg, size_t len)
{
    CheckNumberText(L, arg);
    lua_Integer pos = luaL_optinteger(L, arg, 1);
    if (pos < 0) pos += lua_Integer(len) + 1;
    if (pos < 1) return 0;
    return std::min(size_t(pos - 1), len);
}

bool hasSpecials(const char* p, const char* end)
{
    return std::find_if(p, end, [](char c) { return std::strchr("^$*+?.([%-", c) != nullptr; }) != end;
}

int findOrMatch(lua_State* L, bool find)
{
    size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const size_t init = startOffset(L, 3, ls);
    const char* pend = patternEnd(p, lp);
    if (find && (lua_toboolean(L, 4) || !hasSpecials(p, pend))) {
        // A plain search in linear time (the whole text, zeros included).
        const void* at = lp == 0 ? s + init : memmem(s + init, ls - init, p, lp);
        if (at) {
            const ptrdiff_t first = static_cast<const char*>(at) - s;
            lua_pushinteger(L, first + 1);
            lua_pushinteger(L, first + ptrdiff_t(lp));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    TMatcher m(L, s, ls, pend);
    const bool anchor = p < pend && *p == '^';
    if (anchor) ++p;
    const char* from = s + init;
    for (;;) {
        if (const char* e = m.matchAt(from, p)) {
            if (!find) return m.pushCaptures(from, e);
            lua_pushinteger(L, from - s + 1);
            lua_pushinteger(L, e - s);
            return m.pushCaptures(nullptr, nullptr) + 2;
        }
        if (anchor || from == s + ls) break;
        from = m.nextCandidate(from + 1, s + ls, p);
    }
    lua_pushnil(L);
    return 1;
}

int boundedFind(lua_State* L) { return findOrMatch(L, true); }
int boundedMatch(lua_State* L) { return findOrMatch(L, false); }

// The iterator of gmatch; upvalues: subject, pattern, offset of the next try.
int gmatchStep(lua_State* L)
{
    size_t ls = 0, lp = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    TMatcher m(L, s, ls, patternEnd(p, lp));
    const char* end = s + ls;
    for (const char* from = s + size_t(lua_tointeger(L, lua_upvalueindex(3))); from <= end;) {
        if (const char* e = m.matchAt(from, p)) {
            // After an empty match the next try starts one further.
            lua_pushinteger(L, (e - s) + (e == from ? 1 : 0));
            lua_replace(L, lua_upvalueindex(3));
            return m.pushCaptures(from, e);
        }
        from = from == end ? end + 1 : m.nextCandidate(from + 1, end, p);
    }
    return 0;
}
int boundedGmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatchStep, 3);
    return 1;
}

// Appends the span of len bytes at s, counted as matcher work. A long span
// goes in as one piece: luaL_addlstring copies byte by byte, and a text of
// many megabytes would take that long without a look at the deadline.
void addSpan(TMatcher& m, luaL_Buffer& b, const char* s, size_t len)
{
    m.charge(len);
    if (len < LUAL_BUFFERSIZE) {
        luaL_addlstring(&b, s, len);
        return;
    }
    lua_pushlstring(b.L, s, len);
    luaL_addvalue(&b);
}

// Appends the replacement string (argument 3) for the match [s, e): %0 the
// match, %1-%9 a capture, % before anything else that character.
void addReplacementText(TMatcher& m, luaL_Buffer& b, const char* s, const char* e)
{
    size_t len = 0;
    const char* r = lua_tolstring(b.L, 3, &len);
    m.charge(len);
    for (size_t i = 0; i < len; ++i) {
        if (r[i] != '%') {
            luaL_addchar(&b, r[i]);
            continue;
        }
        ++i;
        // A '%' at the very end stands before the string's terminating zero.
        const char c = i < len ? r[i] : '\0';
        if (!(kClassOf[uc(c)] & kDigit)) {
            luaL_addchar(&b, c);
        } else if (c == '0') {
            addSpan(m, b, s, size_t(e - s));
        } else {
            m.pushCapture(c - '1', s, e);
            luaL_addvalue(&b);
        }
    }
}

// Appends the replacement of the match [s, e) by argument 3 (a string or
// number, a table indexed by the first capture, a function of the captures);
// false or nil keeps the match.
void addReplacement(TMatcher& m, luaL_Buffer& b, const char* s, const char* e, int kind)
{
    lua_State* L = b.L;
    if (kind == LUA_TNUMBER || kind == LUA_TSTRING) {
        addReplacementText(m, b, s, e);
        return;
    }
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        lua_call(L, m.pushCaptures(s, e), 1);
    } else {
        m.pushCapture(0, s, e);
        lua_gettable(L, 3);
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, size_t(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(&b);
    // A function given as the replacement may be one of C (no instruction
    // of it counts), and each replacement may intern texts (pushCapture).
    ScriptCheckWatchdog(L);
}

int boundedGsub(lua_State* L)
{
    size_t ls = 0, lp = 0;
    const char* src = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const int kind = lua_type(L, 3);
    CheckNumberText(L, 4);
    const int maxN = luaL_optint(L, 4, lua_Integer(ls) + 1);
    const char* pend = patternEnd(p, lp);
    const bool anchor = p < pend && *p == '^';
    if (anchor) ++p;
    luaL_argcheck(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    TMatcher m(L, src, ls, pend);
    const char* end = src + ls;
    int n = 0;
    while (n < maxN) {
        const char* e = m.matchAt(src, p);
        if (e) {
            ++n;
            addReplacement(m, b, src, e, kind);
        }
        if (e && e > src) {
            src = e;
        } else if (src < end) {
            luaL_addchar(&b, *src++);
            if (!anchor) {
                // The text up to the next place a match may start stays as it is.
                const char* next = m.nextCandidate(src, end, p);
                addSpan(m, b, src, size_t(next - src));
                src = next;
            }
        } else {
            break;
        }
        if (anchor) break;
    }
    addSpan(m, b, src, size_t(end - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

} // namespace

void SetBoundedPatternFunctions(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"find", boundedFind}, {"match", boundedMatch}, {"gmatch", boundedGmatch}, {"gsub", boundedGsub},
    };
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    lua_getfield(L, -1, "gfind");
    const bool oldGmatchName = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (oldGmatchName) {
        lua_pushcfunction(L, boundedGmatch);
        lua_setfield(L, -2, "gfind");
    }
}
