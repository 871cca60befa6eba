// The runtime of script states: the memory caps, the time limits with their
// watchdog, protected calls and the frame budget, and compiling script text.
// The functions scripts call are in script/LuaScriptApi.h. It knows nothing of
// device types: TLuaDraft (script/LuaDraft.h) is built on it, and the
// application starts the frames (StartScriptFrame) and tests set the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// Rights levels of a state: the user's own scripts (standard libraries), a
// script carried by a board file (restricted), the script editor's test run
// (restricted, with the left-out functions as no-ops). TLuaDraft names them.
constexpr int kScriptRightsFull = 0;
constexpr int kScriptRightsRestricted = 1;
constexpr int kScriptRightsTest = 2;

// Memory a restricted state may hold, and all restricted states together.
constexpr size_t kScriptRestrictedMemory = size_t(64) << 20;
constexpr size_t kScriptRestrictedMemoryTotal = size_t(256) << 20;
// Longest text a restricted state may hold, in bytes. The dearest single
// operation on a text (comparing two that differ only in their last byte or
// are made of zero bytes, concatenating two, converting one to a number,
// interning a new one beside others of its length) costs time in proportion
// to its length and cannot be cut short; at this length it takes at most a
// few tens of milliseconds even where fresh memory is slow to come by. An
// operation that would make a longer text fails with kScriptTextTooLong.
constexpr size_t kScriptMaxText = size_t(1) << 20;
constexpr const char* kScriptTextTooLong = "text longer than 1048576 bytes";
// Longest a single call into a script may run, in ms (LuaCallLimitMs starts so).
constexpr int64_t kScriptCallMs = 250;
// Time the calls into carried scripts may take together in one frame, in ms
// (LuaFrameBudgetMs starts so).
constexpr int64_t kScriptFrameBudgetMs = 100;
// Longest error text taken from a state (Latin-1 characters).
constexpr size_t kScriptMaxTextChars = 4096;
// The error text of a call stopped for running too long.
constexpr const char* kScriptTooLong = "script ran too long";

// Longest a single call into a script may run, in ms: kScriptCallMs; fuzz
// runs lower it. The time the calls into carried scripts may take together
// per frame: kScriptFrameBudgetMs; tests of other limits raise it.
extern int64_t LuaCallLimitMs;
extern int64_t LuaFrameBudgetMs;

// A new frame of the program begins: the calls into carried scripts have
// LuaFrameBudgetMs again, and what was registered with AtScriptFrameStart
// runs. The application calls this at the start of each frame; reading a
// board calls it too, so that loading its scripts has a budget of its own.
void StartScriptFrame();
// Adds work done at the start of every frame (once for a function given
// twice), for the layers built on the runtime.
void AtScriptFrameStart(void (*work)());

// A new state with the memory accounting of the rights level (a cap for the
// restricted ones) and the time-limit hook; open runs in a protected call
// with a pointer to the rights as its argument, to open the libraries. Null
// (logged) when no state could be made or open failed.
lua_State* NewLimitedScriptState(int rights, lua_CFunction open);
// Closes a state made by NewLimitedScriptState or NewScriptState (null: nothing).
void CloseScriptState(lua_State* L);

// ScriptPCall's result for a call into a carried script that was not made
// because the frame's budget is spent; the function and its arguments are
// replaced by the message kFrameSpent, as lua_pcall leaves an error.
constexpr int kScriptNotCalled = -1;
constexpr const char* kFrameSpent = "the scripts of this frame used up their time";

// Script calls run in the "C" locale (collation, character classes, numbers
// and dates), whatever the user's: texts compare byte by byte, the pattern
// classes and case mappings are those of ASCII, numbers are read and written
// with a point. Only the thread running the call is switched, and only while
// it runs; the program's own texts keep the user's locale.
//
// lua_pcall under the time limit (LuaCallLimitMs; for a carried script also
// what is left of the frame's budget, unless a TScriptLoading is in effect)
// and, for a restricted state, the memory caps. Returns lua_pcall's result or
// kScriptNotCalled; a call stopped for running too long fails with
// kScriptTooLong in its message.
//
// The deadline holds in wall-clock time (while types load: the time the
// machine gave the thread, see TScriptBudget, with the clock's ceiling of
// kScriptWallCeiling times the stage and the read's): besides the instruction hook, a watchdog thread makes the hook of
// every Lua thread of the running call (the state's own and the coroutines it
// resumed) fire at the next instruction once the deadline has passed, so
// neither a long C function nor a coroutine with a fresh instruction count
// outruns it by more than one instruction. A load's hook that finds the thread
// waited for a core meanwhile moves the deadline on by that wait instead.
int ScriptPCall(lua_State* L, int nargs, int nresults, int errfunc);

// Instructions between two looks of the instruction hook at the clock.
constexpr int kScriptInstructionsPerLook = 1000;

// How the last outermost call made by ScriptPCall went: the time it ran, and
// whether its deadline was the end of the frame's budget rather than its own
// limit (it may then have been stopped because other types used the frame).
// overrunNs is the time it went on after its deadline, as far as it had the
// processor then (a busy machine's turns for other programs are not the
// script's); 0 while types load, whose deadlines are processor time anyway.
struct TScriptCallReport {
    int64_t ranNs = 0;
    int64_t overrunNs = 0;
    bool cutByFrame = false;
};
TScriptCallReport ScriptLastCall();

// The number of the current script frame (StartScriptFrame counts up).
int64_t ScriptFrameNumber();

// Loading time is the time the machine gave the loading thread (its
// processor time, and the clock's time less its waits for a core), so that a
// busy machine does not refuse honest content; the clock's time may run this
// many times as long before a load is stopped anyway, so that a busy machine
// does not freeze the program for longer.
constexpr int64_t kScriptWallCeiling = 4;

// The processor time of this thread in nanoseconds, on the scale of the
// loading budgets (a test's clock, SetScriptClockSource, stands for it too).
int64_t ScriptCpuClockNs();

// A budget of loading time from when it starts: processor time up to
// cpuEndNs (ScriptCpuClockNs); the clock's time less the time the loading
// thread waited for a core (a busy machine's turns for other programs) up to
// givenEndNs (INT64_MAX where the system does not tell the waits); and the
// clock up to wallEndNs (ScriptClockNs), kScriptWallCeiling times as long,
// however long the thread waited.
struct TScriptBudget {
    int64_t cpuEndNs = 0;
    int64_t wallEndNs = 0;
    int64_t givenEndNs = INT64_MAX;
    static TScriptBudget starting(int64_t ms);
    bool spent() const;
    int64_t cpuLeftMs() const;
};

// Loading types (compiling a source, its top level and init) is no part of a
// frame: while one of these lives, calls into scripts spend nothing of the
// frame's budget and each may use stageMs of processor time (0: as the
// enclosing scope allows, LuaCallLimitMs for the outermost), but none beyond
// the budget (that of a whole board read), each within the clock's ceiling.
// Scopes nest; the innermost ends hold.
class TScriptLoading {
public:
    explicit TScriptLoading(int64_t allMs, int64_t stageMs = 0);
    explicit TScriptLoading(const TScriptBudget& budget, int64_t stageMs = 0);
    ~TScriptLoading();
    TScriptLoading(const TScriptLoading&) = delete;
    TScriptLoading& operator=(const TScriptLoading&) = delete;
    // Whether the budget of the scopes in effect is spent.
    static bool spent();

private:
    int64_t previousCpuEnd_, previousWallEnd_, previousGivenEnd_, previousStageMs_;
    bool previousActive_;
};

// Whether script text is a precompiled chunk (begins with byte 27).
bool IsPrecompiledScript(std::string_view text);

// Loads script text as a chunk named chunkName. A precompiled chunk
// (IsPrecompiledScript) is refused: LUA_ERRSYNTAX with a message on the
// stack, as for a syntax error. The parser gets the text in small pieces and
// the deadline of the running call is looked at before each (Lua 5.1's code
// generator is quadratic on long and/or/break chains): a compile that runs
// past it fails with kScriptTooLong.
int LoadScriptText(lua_State* L, const char* text, size_t len, const char* chunkName);

// LoadScriptText as a call of its own under ScriptPCall, so that the compile
// has a deadline (and a restricted state's memory caps) outside any call.
// 0 with the chunk on the stack, else the error with its message.
int CompileScript(lua_State* L, const std::string& text, const char* chunkName);

// The value at the top of the stack as UTF-8 text, at most
// kScriptMaxTextChars characters of it (BoundedScriptText); "" when it is
// neither a string nor a number.
std::string ScriptErrorText(lua_State* L);

// A text a script hands to the host, bounded before anything is copied: its
// first `most` Latin-1 characters as UTF-8, followed by "..." when it was
// longer.
std::string BoundedScriptText(std::string_view bytes, size_t most);

// Texts the host keeps for a state (titles, captions, kept error texts) count
// against its memory cap as if the state held them: the bytes counted for one
// text go from oldBytes to newBytes. False, with nothing counted, when that
// would take a restricted state within a call over its cap; with force they
// are counted anyway.
bool ScriptHoldHostBytes(lua_State* L, size_t oldBytes, size_t newBytes, bool force = false);

// Milliseconds left of the running call, 0 once its time is up, at most
// atMost (atMost outside a call). Whatever a script makes wait (a send, a
// connect) waits at most this long.
int ScriptTimeLeft(int atMost);

// Raises the error of a call stopped for running too long (as the
// instruction hook does) when the current call's time is up; nothing outside
// a call. For C functions whose work the instruction count does not see.
void ScriptCheckDeadline(lua_State* L);

// ScriptCheckDeadline as far as the watchdog has found the deadline passed:
// a look at one flag, for loops whose every step may be costly (a sort of
// long texts).
void ScriptCheckWatchdog(lua_State* L);

// The most memory in bytes the state may hold now: its own cap, lowered by
// what all restricted states together still may take; 0 for no cap.
size_t ScriptMemoryCap(lua_State* L);

// The clock of the time limits, in nanoseconds.
int64_t ScriptClockNs();
// Replaces the clock of the time limits (nanoseconds from any fixed point), so
// that tests can make a script's running time exact; the watchdog stays off
// then. An empty function restores the steady clock.
void SetScriptClockSource(std::function<int64_t()> nanoseconds);

// Bytes a state's allocator holds, and all restricted states together (tests).
size_t ScriptMemoryInUse(lua_State* L);
size_t RestrictedScriptMemoryInUse();

// Raises the Lua error "<what>" (a C++ failure at a registered function's edge).
int RaiseHostFailure(lua_State* L, const char* what);

// A C function as Lua calls it: a C++ exception thrown by F becomes a Lua
// error here, at F's edge, instead of unwinding through Lua's own frames
// (which would skip the end of the call that runs it).
template <int (*F)(lua_State*)> int ScriptGuarded(lua_State* L)
{
    char what[160] = "not enough memory";
    try {
        return F(L);
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& e) {
        std::snprintf(what, sizeof what, "%s", e.what());
    } catch (...) {
        std::snprintf(what, sizeof what, "%s", "internal failure");
    }
    return RaiseHostFailure(L, what);
}

// Replaces resume and wrap of the coroutine table of L's globals, so that the
// coroutines a call resumes are in the watchdog's reach while they run.
void TrackScriptCoroutines(lua_State* L);
