// The runtime of script states: the memory caps, the time limits with the
// watchdog, protected calls and the frame budget, and compiling script text.
// The functions scripts call are in LuaScriptApi.cpp.
#include "script/ScriptRuntime.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"
#include "platform/ThreadTimes.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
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
    int rights = kScriptRightsFull;
    lua_State* L = nullptr;   // the state's main thread
    // The state's concatenation buffer (see learnConcatBuffer), null before
    // it is known or while it has no block.
    void* concatBuffer = nullptr;
    bool learning = false;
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
void refuseLongText();

// ---- texts of restricted states ----------------------------------------------------------
// Lua makes every text longer than its pieces in one place: the `..`
// operator and lua_concat (which the library's buffers use for their
// results) copy the pieces into the state's concatenation buffer, grown to
// the whole length first, and intern the text from there. The other
// functions that make texts give at most what they were given, or are ours
// and bound their results beforehand (LuaLibraryBounds.cpp). So a restricted
// state holds no text longer than kScriptMaxText when its concatenation
// buffer may not grow beyond that: a concatenation is refused before any
// byte is copied.
//
// The buffer is one block of the allocator's, known by its size when a state
// is made: the first concatenation of a fresh state (kLearnedLength bytes)
// allocates it, and from then on the allocator follows it as it moves.
constexpr size_t kLearnedLength = 977;
int learnConcatBuffer(lua_State* L)
{
    static const char piece[kLearnedLength] = {};
    lua_pushlstring(L, piece, 500);
    lua_pushlstring(L, piece, kLearnedLength - 500);
    lua_concat(L, 2);
    return 0;
}

// Whether a block of `before` bytes may grow to `after` now: a capped state
// is refused beyond its own cap or the one of all restricted states, and
// only within a call (see callDepth).
bool mayGrow(const TScriptMemory& mem, size_t before, size_t after)
{
    if (!mem.cap || callDepth == 0 || after <= before) return true;
    const size_t grow = after - before;
    return mem.used + grow <= mem.cap && restrictedInUse + grow <= kScriptRestrictedMemoryTotal;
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
    const bool concatBuffer = ptr && ptr == mem->concatBuffer;
    if (nsize == 0) {
        std::free(ptr);
        recount(*mem, before, 0);
        if (concatBuffer) mem->concatBuffer = nullptr;
        return nullptr;
    }
    if (!mayGrow(*mem, before, nsize)) return nullptr;
    if (concatBuffer && mem->cap && callDepth > 0 && nsize > kScriptMaxText && nsize > osize) {
        refuseLongText();
        return nullptr;
    }
    if (nsize >= kLargeAllocation && mem->L) checkDeadlineOnLargeAllocation(mem->L);
    void* p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    recount(*mem, before, nsize);
    if (concatBuffer || (mem->learning && !ptr && nsize == kLearnedLength)) {
        mem->concatBuffer = p;
        mem->learning = false;
    }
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

int64_t nanos(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
// The processor time of this thread, read beside the clock's time wall (a
// test's clock stands for both and is looked at once).
int64_t cpuBeside(Clock::time_point wall) { return clockSource ? nanos(wall) : ThreadCpuNanoSecs(); }
// The time this thread waited for a core so far (0 under a test's clock),
// -1 where the system does not tell.
int64_t waitedNs() { return clockSource ? 0 : ThreadWaitNanoSecs(); }
// The clock's time at wall less the turns this thread did not get (waited).
int64_t givenBeside(Clock::time_point wall, int64_t waited) { return nanos(wall) - waited; }
constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();

// The end of the running outermost call by the clock, and while types load
// also by the processor time it may use (kNoCpuDeadline: none).
constexpr int64_t kNoCpuDeadline = std::numeric_limits<int64_t>::max();
Clock::time_point callDeadline;
int64_t callCpuDeadline = kNoCpuDeadline;
// While types load, the clock's deadline moves on by the time the thread
// waited for a core since the call began (callWaitedAtStart), from
// callGivenDeadline (where it lay without waits) up to callCeiling at most.
bool callStretches = false;
Clock::time_point callGivenDeadline, callCeiling;
int64_t callWaitedAtStart = 0;
// Time the calls into carried scripts took since the frame began.
Clock::duration frameSpent{};
int64_t frameNumber = 0;
TScriptCallReport lastCall;
// The time of the types being loaded (TScriptLoading): the end of their
// processor time, the clock's ceiling and the longest one call may use.
bool loading = false;
int64_t loadingCpuEnd = 0;
int64_t loadingWallEnd = 0;
int64_t loadingGivenEnd = kNoEnd;
int64_t loadingStageMs = 0;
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
        static const thread_local int64_t callerClock = ThreadCpuClock();
        std::lock_guard lock(m_);
        callerClock_ = callerClock;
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
    // The running call's deadline has moved to limit from now (a load that
    // waited for a core): the watchdog waits for it, and the threads of the
    // call look at the clock at their usual pace again.
    void rearm(Clock::duration limit)
    {
        std::lock_guard lock(m_);
        expired_ = false;
        due_ = Clock::now() + limit;
        armed_ = true;
        for (lua_State* thread : chain_) lua_sethook(thread, limitHook, LUA_MASKCOUNT, kHookCount);
        if (due_ < waitingUntil_) cv_.notify_one();
    }
    // Whether the deadline of the running call has passed by the real clock.
    bool expired() const { return expired_; }
    // The processor time of the calling thread when the deadline passed (-1:
    // unknown).
    int64_t cpuAtExpiry() const { return cpuAtExpiry_; }
    // The Lua thread that runs now: the innermost of the call's chain (null
    // outside calls).
    lua_State* running()
    {
        std::lock_guard lock(m_);
        return chain_.empty() ? nullptr : chain_.back();
    }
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
            cpuAtExpiry_ = ThreadCpuNanoSecsOf(callerClock_);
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
    int64_t callerClock_ = -1;
    std::atomic<int64_t> cpuAtExpiry_{-1};
};

// Made once and never destroyed: its thread waits for the program's end,
// and no script call can meet a watchdog already gone while statics end.
TWatchdog& watchdog()
{
    static TWatchdog& dog = *new TWatchdog;
    return dog;
}

bool pastDeadline()
{
    if (callDepth == 0) return false;
    const Clock::time_point wall = now();
    if (callCpuDeadline != kNoCpuDeadline && cpuBeside(wall) >= callCpuDeadline) return true;
    if (!watchdog().expired() && wall < callDeadline) return false;
    if (!callStretches || wall >= callCeiling) return true;
    // A load's deadline by the clock moves on by the turns a busy machine
    // did not give this thread since the call began (read now, while it
    // runs, the count is up to date).
    const int64_t waited = waitedNs();
    if (waited < 0) return true;
    const Clock::time_point stretched =
        std::min(callCeiling, callGivenDeadline + std::chrono::nanoseconds(std::max<int64_t>(0, waited - callWaitedAtStart)));
    if (wall >= stretched) return true;
    callDeadline = stretched;
    watchdog().rearm(stretched - wall);
    return false;
}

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
        luaL_error(L, "%s:%d: %s", ar->short_src, ar->currentline, kScriptTooLong);
    luaL_error(L, "%s", kScriptTooLong);
}

// The hook looks at the clock every kHookCount instructions, but a single
// instruction can be costly when it makes a large string or table. So a large
// allocation looks too, and once the call's time is up the hook fires at the
// next instruction.
void checkDeadlineOnLargeAllocation(lua_State* L)
{
    if (pastDeadline()) lua_sethook(L, limitHook, LUA_MASKCOUNT, 1);
}

// A concatenation of a restricted state would make a text longer than
// kScriptMaxText: the error is raised in the thread that runs it, before
// anything is copied (the allocator is where Lua raises its own memory
// errors, so every caller leaves the state whole). Returns only when no Lua
// thread runs, for a refusal as a memory error.
void refuseLongText()
{
    lua_State* T = watchdog().running();
    if (!T) return;
    lua_checkstack(T, 4);
    luaL_where(T, 0);
    lua_pushstring(T, kScriptTextTooLong);
    lua_concat(T, 2);
    lua_error(T);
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
} // namespace

void TrackScriptCoroutines(lua_State* L)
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

lua_State* NewLimitedScriptState(int rights, lua_CFunction open)
{
    auto* mem = new TScriptMemory;
    mem->rights = rights;
    if (rights != kScriptRightsFull) mem->cap = kScriptRestrictedMemory;
    lua_State* L = lua_newstate(scriptAlloc, mem);
    if (!L) {
        delete mem;
        return nullptr;
    }
    mem->L = L;
    lua_atpanic(L, atPanic);
    if (mem->cap) {
        mem->learning = true;
        if (lua_cpcall(L, learnConcatBuffer, nullptr) != 0 || !mem->concatBuffer) {
            DebugLog("Cannot prepare a Lua state: its concatenation buffer is not where expected");
            CloseScriptState(L);
            return nullptr;
        }
    }
    if (lua_cpcall(L, open, &rights) != 0) {
        DebugLog("Cannot prepare a Lua state: " + ScriptErrorText(L));
        CloseScriptState(L);
        return nullptr;
    }
    lua_settop(L, 0);
    lua_sethook(L, limitHook, LUA_MASKCOUNT, kHookCount);
    return L;
}

int64_t LuaCallLimitMs = kScriptCallMs;
int64_t LuaFrameBudgetMs = kScriptFrameBudgetMs;

namespace {
std::vector<void (*)()>& frameStartWork()
{
    static std::vector<void (*)()> work;
    return work;
}
} // namespace

void AtScriptFrameStart(void (*work)())
{
    auto& all = frameStartWork();
    if (std::find(all.begin(), all.end(), work) == all.end()) all.push_back(work);
}

void StartScriptFrame()
{
    frameSpent = Clock::duration::zero();
    ++frameNumber;
    for (void (*work)() : frameStartWork()) work();
}

int64_t ScriptFrameNumber() { return frameNumber; }

int64_t ScriptCpuClockNs() { return cpuBeside(now()); }

TScriptBudget TScriptBudget::starting(int64_t ms)
{
    const int64_t ns = std::max<int64_t>(ms, 0) * 1000000;
    const Clock::time_point wall = now();
    const int64_t waited = waitedNs();
    return {cpuBeside(wall) + ns, nanos(wall) + ns * kScriptWallCeiling,
            waited < 0 ? kNoEnd : givenBeside(wall, waited) + ns};
}

bool TScriptBudget::spent() const
{
    const Clock::time_point wall = now();
    if (nanos(wall) >= wallEndNs || cpuBeside(wall) >= cpuEndNs) return true;
    if (givenEndNs == kNoEnd) return false;
    const int64_t waited = waitedNs();
    return waited >= 0 && givenBeside(wall, waited) >= givenEndNs;
}

int64_t TScriptBudget::cpuLeftMs() const { return std::max<int64_t>(0, (cpuEndNs - ScriptCpuClockNs()) / 1000000); }

TScriptLoading::TScriptLoading(int64_t allMs, int64_t stageMs) : TScriptLoading(TScriptBudget::starting(allMs), stageMs)
{
}

TScriptLoading::TScriptLoading(const TScriptBudget& budget, int64_t stageMs)
    : previousCpuEnd_(loadingCpuEnd), previousWallEnd_(loadingWallEnd), previousGivenEnd_(loadingGivenEnd),
      previousStageMs_(loadingStageMs), previousActive_(loading)
{
    loadingCpuEnd = loading ? std::min(loadingCpuEnd, budget.cpuEndNs) : budget.cpuEndNs;
    loadingWallEnd = loading ? std::min(loadingWallEnd, budget.wallEndNs) : budget.wallEndNs;
    loadingGivenEnd = loading ? std::min(loadingGivenEnd, budget.givenEndNs) : budget.givenEndNs;
    if (stageMs > 0) loadingStageMs = stageMs;
    else if (!loading) loadingStageMs = LuaCallLimitMs;
    loading = true;
}

TScriptLoading::~TScriptLoading()
{
    loadingCpuEnd = previousCpuEnd_;
    loadingWallEnd = previousWallEnd_;
    loadingGivenEnd = previousGivenEnd_;
    loadingStageMs = previousStageMs_;
    loading = previousActive_;
}

bool TScriptLoading::spent() { return loading && TScriptBudget{loadingCpuEnd, loadingWallEnd, loadingGivenEnd}.spent(); }

namespace {
// The locale of script calls: "C" in every category.
locale_t scriptLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// The time the running outermost call went on past its deadline at end, as
// far as the thread had the processor then (see TScriptCallReport).
int64_t overrunAt(Clock::time_point end)
{
    if (end <= callDeadline) return 0;
    int64_t overrun = std::chrono::duration_cast<std::chrono::nanoseconds>(end - callDeadline).count();
    if (!clockSource && watchdog().expired()) {
        const int64_t cpuAtDeadline = watchdog().cpuAtExpiry();
        if (cpuAtDeadline >= 0) overrun = std::clamp<int64_t>(ThreadCpuNanoSecs() - cpuAtDeadline, 0, overrun);
    }
    return overrun;
}

// The end of a call made by ScriptPCall, on every way out of it.
class TCallScope {
public:
    TCallScope(lua_State* L, Clock::time_point outerDeadline, int64_t outerCpuDeadline, bool outermost, bool budgeted,
               Clock::time_point start)
        : outerDeadline_(outerDeadline), outerCpuDeadline_(outerCpuDeadline), outermost_(outermost),
          budgeted_(budgeted), timed_(!loading), start_(start), place_(watchdog().enter(L)),
          previousLocale_(outermost ? uselocale(scriptLocale()) : locale_t(nullptr))
    {
        ++callDepth;
    }
    ~TCallScope()
    {
        --callDepth;
        watchdog().leave(place_);
        if (!outermost_) return;
        if (previousLocale_) uselocale(previousLocale_);
        const Clock::time_point end = now();
        lastCall.overrunNs = timed_ ? overrunAt(end) : 0;
        watchdog().disarm();
        const Clock::duration ran = end - start_;
        if (budgeted_) frameSpent += ran;
        lastCall.ranNs = std::chrono::duration_cast<std::chrono::nanoseconds>(ran).count();
        callDeadline = outerDeadline_;
        callCpuDeadline = outerCpuDeadline_;
        callStretches = false;
    }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;

private:
    Clock::time_point outerDeadline_;
    int64_t outerCpuDeadline_;
    bool outermost_, budgeted_, timed_;
    Clock::time_point start_;
    size_t place_;
    locale_t previousLocale_;
};
} // namespace

int ScriptPCall(lua_State* L, int nargs, int nresults, int errfunc)
{
    const bool outermost = callDepth == 0;
    // The frame's budget holds for the calls into carried scripts, except
    // while types load.
    const bool budgeted = outermost && !loading && memoryOf(L).rights == kScriptRightsRestricted;
    const Clock::time_point start = now();
    const Clock::time_point outerDeadline = callDeadline;
    const int64_t outerCpuDeadline = callCpuDeadline;
    if (outermost) {
        Clock::duration limit = std::chrono::milliseconds(LuaCallLimitMs);
        lastCall = {};
        callCpuDeadline = kNoCpuDeadline;
        callStretches = false;
        if (loading) {
            // Loading counts the time the machine gave this thread, so that
            // other programs' turns on a busy machine do not refuse honest
            // content: its processor time, and the clock's time less the
            // time it waited for a core (a call that waits for anything
            // else pays for it). The clock's ceiling, kScriptWallCeiling
            // times the stage and the read's, keeps a busy machine from
            // freezing the program for longer.
            const int64_t stageNs = loadingStageMs * 1000000;
            const int64_t cpuStart = cpuBeside(start);
            const int64_t cpuLimit = std::clamp<int64_t>(loadingCpuEnd - cpuStart, 0, stageNs);
            callCpuDeadline = cpuStart + cpuLimit;
            const int64_t ceilingLeft = std::max<int64_t>(0, loadingWallEnd - nanos(start));
            const int64_t waited = loadingGivenEnd == kNoEnd ? -1 : waitedNs();
            if (waited < 0) {
                // Where the system does not tell the waits: the clock may run
                // kScriptWallCeiling times as long as the stage.
                limit = std::chrono::nanoseconds(std::min(ceilingLeft, stageNs * kScriptWallCeiling));
            } else {
                const int64_t givenLeft = std::clamp<int64_t>(loadingGivenEnd - givenBeside(start, waited), 0, stageNs);
                limit = std::chrono::nanoseconds(std::min(ceilingLeft, givenLeft));
                callStretches = true;
                callWaitedAtStart = waited;
                callGivenDeadline = start + limit;
                callCeiling = start + std::chrono::nanoseconds(std::min(ceilingLeft, stageNs * kScriptWallCeiling));
            }
        }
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
    const TCallScope scope(L, outerDeadline, outerCpuDeadline, outermost, budgeted, start);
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

std::string ScriptErrorText(lua_State* L)
{
    if (lua_gettop(L) < 1) return "";
    const int t = lua_type(L, -1);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return "";
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    return s ? BoundedScriptText({s, len}, kScriptMaxTextChars) : "";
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
    const size_t othersRoom = kScriptRestrictedMemoryTotal - std::min(kScriptRestrictedMemoryTotal, restrictedInUse);
    return std::min(mem.cap, mem.used + othersRoom);
}
