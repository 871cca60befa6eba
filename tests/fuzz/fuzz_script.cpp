// Script text carried by a board: whatever it holds, a restricted state loads
// it, runs init, a few update calls and the click callbacks and closes it
// without a crash, a leak or a call that outlives its time limit. Each call
// is timed: one that runs far longer than its deadline, or longer than its
// deadline plus a margin in two runs of the input, stops the run, so that
// libFuzzer keeps the input.
#include "FuzzSupport.h"

#include "platform/Stream.h"
#include "script/LuaDraft.h"
#include "script/ScriptRuntime.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kUpdates = 3;

// Time a call may run beyond its deadline: the instruction or the piece of
// library work under way when the deadline passes, with the sanitizers' own
// work on a large text (a copy as large as the memory cap is one
// instruction). The processor time counted is the thread's time in user
// mode: the kernel's time to map fresh memory, a few hundred milliseconds for
// the largest texts in the sanitizer build on a virtual machine, is bounded
// by the memory cap. The clock's time, which sees a call that waits, gets a
// larger margin, as it includes that kernel time.
constexpr int64_t kMarginMs = 250;
constexpr int64_t kWaitMarginMs = 1000;
// An overrun of this much more is a finding at once; a smaller one only when
// a second run of the input overruns too (see LLVMFuzzerTestOneInput).
constexpr int64_t kSureOverrunMs = 2000;

int64_t clockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The time this thread has run in user mode, in nanoseconds.
int64_t userNs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (int64_t(u.ru_utime.tv_sec) * 1000000 + u.ru_utime.tv_usec) * 1000;
}

// Nanoseconds this thread has waited for a core while others ran on it (the
// kernel's scheduler statistics); 0 where the kernel keeps none.
int64_t runQueueNs()
{
    unsigned long long running = 0, waiting = 0;
    if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(f, "%llu %llu", &running, &waiting) != 2) waiting = 0;
        std::fclose(f);
    }
    return int64_t(waiting);
}

// The time a piece of work took, in ms: this thread's time in user mode, and
// the clock's time less the time the thread waited for a core (a call that
// waits uses little processor time; other programs' turns on a busy machine
// are not the script's).
struct TRunTime {
    int64_t cpuMs, wallMs;
};
TRunTime runTime(const std::function<void()>& work)
{
    const int64_t cpu0 = userNs(), wall0 = clockNs(CLOCK_MONOTONIC) - runQueueNs();
    work();
    const int64_t cpu = userNs() - cpu0;
    const int64_t wall = clockNs(CLOCK_MONOTONIC) - runQueueNs() - wall0;
    return {cpu / 1000000, wall / 1000000};
}

// Runs `work`, which makes `calls` calls into the script in a frame of its
// own; when they took longer than their deadlines plus the margin, appends
// what ran too long to `overrun`. A call's deadline is LuaCallLimitMs of the
// clock's time; while a type loads, of processor time, with the clock's
// time kScriptWallCeiling times as long as its ceiling.
struct TOverrun {
    std::string what;
    int64_t mostMs = 0;   // the largest time beyond what was allowed
};
void timed(TOverrun& overrun, const char* what, int calls, bool loading, const std::function<void()>& work)
{
    StartScriptFrame();
    const TRunTime t = runTime(work);
    const int64_t cpuAllowed = calls * LuaCallLimitMs + kMarginMs;
    const int64_t wallAllowed = calls * LuaCallLimitMs * (loading ? kScriptWallCeiling : 1) + kWaitMarginMs;
    overrun.mostMs = std::max({overrun.mostMs, t.cpuMs - cpuAllowed, t.wallMs - wallAllowed});
    if (t.cpuMs > cpuAllowed || t.wallMs > wallAllowed)
        overrun.what += std::string(what) + " took " + std::to_string(t.cpuMs) + " ms of processor time in user mode and " +
                   std::to_string(t.wallMs) + " ms of the clock's, more than " + std::to_string(cpuAllowed) +
                   " ms and " + std::to_string(wallAllowed) + " ms\n";
}

// Loads the script, runs its calls and closes it; what ran too long (empty
// when nothing did).
TOverrun runScript(const std::string& text)
{
    TOverrun overrun;
    std::shared_ptr<TLuaDraft> type;
    // Loading: the compile, the top level and init.
    timed(overrun, "loading (compile, top level, init)", 3, true,
          [&] { type = TLuaDraft::Create(text, TLuaDraft::rightsRestricted); });
    if (type) {
        std::vector<int> in(size_t(type->countInputs()), 1);
        std::vector<int> out(size_t(type->countOutputs()), 0);
        for (int i = 0; i < kUpdates; ++i) timed(overrun, "update", 1, false, [&] { type->Update(in, out, nullptr); });
        timed(overrun, "onClick", 1, false, [&] { type->onClickFunc(nullptr); });
        timed(overrun, "whileClick", 1, false, [&] { type->whileClickFunc(nullptr); });
        timed(overrun, "noClick", 1, false, [&] { type->noClickFunc(nullptr); });
        timed(overrun, "close", 1, false, [&] { type->Destroy(); });
    }
    type.reset();
    FuzzResetAfterInput();
    return overrun;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput) return -1;
    // The script sees the input's bytes as they are.
    const std::string text = Latin1ToUtf8(std::string(reinterpret_cast<const char*>(data), size));
    // A call that ran a little too long is a finding when it does so again:
    // the sanitizers' allocator now and then takes a few hundred milliseconds
    // over what earlier inputs freed, which no script asked for.
    const TOverrun first = runScript(text);
    if (first.what.empty()) return 0;
    if (first.mostMs >= kSureOverrunMs) FuzzFail("a script call ran too long: " + first.what);
    const TOverrun again = runScript(text);
    if (!again.what.empty()) FuzzFail("a script call ran too long, twice: " + first.what + again.what);
    return 0;
}
