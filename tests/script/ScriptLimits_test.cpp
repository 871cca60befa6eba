// Boards from strangers: whatever the scripts a board carries try, reading the
// board and the frames after it stay within bounds of time, memory and
// descriptors. One case per kind of attack, each a small board made here and
// read through the board reader with the script engine's scripted types.
#include "script/LuaDraft.h"

#include "tests/circuit/CircuitTestUtil.h"
#include "tests/circuit/FileTestSupport.h"
#include "tests/support/LoopbackListener.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/Scratch.h"

#include "circuit/BoardEngine.h"
#include "circuit/BoardFile.h"
#include "circuit/Device.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/WirelessChannels.h"
#include "script/LuaScriptApi.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Drains the sanitizer's quarantine, so that resident memory shows what is
// held (absent without the sanitizer).
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

namespace {

// Limits in CPU time and in wall-clock time alike: a script that blocks
// uses little CPU, one that computes uses little else.
constexpr double kMaxOpenSeconds = 2.0;
// 100 ms of script calls and the frame's own work. The address sanitizer
// makes every byte a script allocates and frees cost more outside the
// scripts' budget (poisoning, quarantine), so that build gets room for it.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kMaxFrameSeconds = 0.300;
#else
constexpr double kMaxFrameSeconds = 0.150;
#endif
constexpr size_t kMaxGrowth = size_t(512) << 20;
constexpr int kMaxDescriptors = 100;
// Frames run after the board was read, and the first of them that are not
// measured: a script may set up its data in its first calls, and one large
// allocation (an 8 MiB text) is a single step no limit can cut short.
constexpr int kFrames = 20;
constexpr int kSetUpFrames = 6;

double clockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds this thread has spent ready to run while others ran on its core
// (the kernel's scheduler statistics); 0 where the kernel keeps none.
double runQueueSeconds()
{
    unsigned long long running = 0, waiting = 0;
    if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(f, "%llu %llu", &running, &waiting) != 2) waiting = 0;
        std::fclose(f);
    }
    return double(waiting) * 1e-9;
}

// CPU time of this thread and wall-clock time at one moment. The wall-clock
// time leaves out the time the thread waited for a core: on a busy machine
// the program is not to blame for other programs' turns.
struct TTimes {
    double cpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
    double wall = clockSeconds(CLOCK_MONOTONIC) - runQueueSeconds();
    // The larger of the two spans since start.
    double since(const TTimes& start) const { return std::max(cpu - start.cpu, wall - start.wall); }
};

size_t residentBytes()
{
    if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

int openDescriptors()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n - 3;   // ".", ".." and the listing's own descriptor
}

// The Lua 5.1 bytecode of a chunk.
std::string precompiled(const char* text)
{
    lua_State* L = luaL_newstate();
    std::string out;
    if (luaL_loadstring(L, text) == 0)
        lua_dump(
            L,
            [](lua_State*, const void* p, size_t n, void* ud) {
                static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
                return 0;
            },
            &out);
    lua_close(L);
    return out;
}

// A script of type id whose update runs body; init gives it one output.
std::string scriptWithUpdate(const std::string& id, const std::string& body, const std::string& top = "")
{
    return top + "\nfunction init() setID('" + id + "') setMenuName('" + id.substr(1) +
           "') addOutput('q', 1, 0, 0) end\nfunction update() " + body + " end\n";
}

// n copies of one script that differ only in their type identifier.
std::vector<std::string> copies(int n, const std::string& body, const std::string& top = "")
{
    std::vector<std::string> list;
    for (int i = 0; i < n; ++i) list.push_back(scriptWithUpdate("$copy" + std::to_string(i), body, top));
    return list;
}

struct TAttack {
    const char* name;
    // The scripts the board carries (Latin-1 bytes); the port of a local listener.
    std::function<std::vector<std::string>(int port)> scripts;
    // A text the log shows once the frames ran ("" for none).
    const char* logged;
};

const TAttack kAttacks[] = {
    {"ValidBytecode",
     [](int) { return std::vector<std::string>{precompiled("function init() setID('$dump') end")}; },
     "precompiled chunks are not allowed"},
    {"CorruptedBytecode",
     [](int) {
         std::string dump = precompiled("function init() setID('$dump') end function update() return 1 end");
         for (size_t i = 12; i < dump.size(); i += 7) dump[i] = char(dump[i] ^ 0x5a);
         return std::vector<std::string>{dump};
     },
     "precompiled chunks are not allowed"},
    {"ErroringIndexOnGlobals",
     [](int) {
         return std::vector<std::string>{"function init() setID('$meta') addOutput('q', 1, 0, 0) end\n"
                                         "setmetatable(_G, {__index = function(t, k) error('no ' .. k) end})"};
     },
     "attempt to call a nil value"},
    {"LoopingIndexOnGlobals",
     [](int) {
         return std::vector<std::string>{"function init() setID('$meta') addOutput('q', 1, 0, 0) end\n"
                                         "setmetatable(_G, {__index = function() while true do end end})"};
     },
     "attempt to call a nil value"},
    {"DeepPatternRecursion",
     [](int) {
         return std::vector<std::string>{
             scriptWithUpdate("$deep", "return string.find(string.rep('a', 100000), string.rep('a?', 100000))",
                              "pcall(string.find, string.rep('a', 100000), string.rep('a?', 100000))")};
     },
     "pattern too complex"},
    {"BacktrackingPattern",
     [](int) {
         return std::vector<std::string>{
             scriptWithUpdate("$backtrack", "return string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')")};
     },
     ""},
    {"HugeEmptyRep",
     [](int) {
         return std::vector<std::string>{scriptWithUpdate("$rep", "return string.rep('', 2^31 - 1)",
                                                          "local s = string.rep('', 2^31 - 1)")};
     },
     ""},
    {"HundredEndlessLoops", [](int) { return copies(100, "while true do end"); }, kFrameSpent},
    // How far the copies get depends on the machine's speed (their calls
    // share the frame's time); the shared cap itself is tested with the type.
    {"FortyCopiesHoldingFiftyMB",
     [](int) {
         // 10 MB more in every call, up to 50 MB.
         return copies(40,
                       "held = held or {} mb = mb or string.rep('x', 2^20)\n"
                       "for i = 1, 10 do if #held < 50 then held[#held + 1] = mb .. #held end end return 1");
     },
     ""},
    {"AlternatingTimeouts",
     [](int) { return copies(8, "n = (n or 0) + 1 if n % 3 ~= 0 then while true do end end return 1"); },
     "is stopped: it ran too long"},
    {"TwoHundredConnectsPerStep",
     [](int port) {
         return copies(2, "for i = 1, 200 do connectTCP('127.0.0.1', " + std::to_string(port) + ") end return 1");
     },
     "cannot open more connections"},
    {"TheLongestTextToTheConsolePerStep",
     [](int) {
         // The text doubles in the first call to the longest a text may
         // be; then the garbage of its making is collected.
         return copies(1,
                       "big = big or string.rep('x', 2^19)\n"
                       "if #big < 2^20 then big = big .. big if #big == 2^20 then collectgarbage() end end\n"
                       "console(big) for i = 1, 150 do console('line ' .. i) end return 1");
     },
     "xxx..."},
    {"MoreScriptsThanABoardMayCarry", [](int) { return copies(kMaxCarriedScripts + 1, "return 1"); },
     "carries more than 256 scripts"},
    // What scripts hand to the host and what they make it wait for.
    {"SendsToAListenerThatNeverReads",
     [](int port) {
         return copies(2, "while true do sendTCP(h, chunk) end",
                       "h = connectTCP('127.0.0.1', " + std::to_string(port) + ") chunk = string.rep('s', 2^16)");
     },
     TLuaDraft::kTooLong},
    {"HugeTitlesAndCaptions",
     [](int) {
         // 40 pins with 16 MiB captions and a 16 MiB title, set again in every call.
         return copies(1, "setName(big) setMenuCaption(big) return 1",
                       "big = string.rep('c', 2^24) for i = 1, 40 do addInput(big, 0, i, 0) end setName(big)");
     },
     ""},
    {"HugeErrorTexts",
     [](int) {
         return copies(1, "n = (n or 0) + 1 error(n .. big)", "big = string.rep('e', 2^20 - 256)");
     },
     "e...]!"},
    {"PrintFloods",
     [](int) {
         return copies(1, "big = big or string.rep('p', 2^20) for i = 1, 150 do print(big, i) end return 1");
     },
     "ppp..."},
};

// Ways past the call's deadline: one costly instruction repeated, coroutines
// with instruction counts of their own, compiles that take quadratic time, and
// a type that lets another use what is left of each frame.
const TAttack kDeadlineAttacks[] = {
    {"LongStringComparisons",
     [](int) {
         return copies(1, "for i = 1, 2^30 do local x = s < u end return 1",
                       "s = string.rep('a', 2^20) u = s");
     },
     "is stopped: it ran too long"},
    {"NestedCoroutines",
     [](int) {
         return copies(1, "while true do pcall(coroutine.wrap(function() while true do\n"
                          "coroutine.resume(coroutine.create(function() for i = 1, 5000 do end end)) end end)) end");
     },
     "is stopped: it ran too long"},
    {"QuadraticCompileOfACarriedScript",
     [](int) {
         std::string chain = "local a = a";
         for (int i = 0; i < 40000; ++i) chain += " or a";
         return copies(1, "return 1", chain);
     },
     "took longer than 250 ms to load"},
    {"QuadraticCompileThroughLoadstring",
     [](int) {
         return copies(1, "loadstring(chain) return 1", "chain = 'local a = a' .. string.rep(' or a', 40000)");
     },
     "is stopped: it ran too long"},
    {"HalfTheFrameThenLongCalls",
     [](int) {
         return std::vector<std::string>{
             scriptWithUpdate("$copy0", "local t = os.clock() while os.clock() - t < 0.055 do end return 1"),
             scriptWithUpdate("$copy1", "while true do local x = s < u end",
                              "s = string.rep('a', 2^20) u = s")};
     },
     "(copy1) is stopped: it ran too long"},
};

// Library functions whose one call works through a long input: a long
// format, a long text, a long table, a large heap, many arguments. One call
// of each is refused before it starts or stops at the call's deadline. The
// honest row beside them uses the same functions as scripts normally do.
// A body that fills the global table t by 2^16 elements of `element` per
// call up to n, then runs `use`.
std::string fillThen(const char* element, int n, const std::string& use)
{
    return "t = t or {} if #t < " + std::to_string(n) + " then for i = #t + 1, #t + 2^16 do t[i] = " + element +
           " end return 1 end " + use + " return 1";
}

const TAttack kLibraryAttacks[] = {
    // 2^16 conversions: Lua's own os.date takes a quarter of a second for them.
    {"LongDateFormatsInUpdate",
     [](int) { return copies(1, "os.date(f) return 1", "f = string.rep('%s', 2^16)"); },
     "format longer than 256 bytes"},
    {"LongDateFormatsAtLoad", [](int) { return copies(1, "return 1", "os.date(string.rep('%s', 2^16))"); },
     "format longer than 256 bytes"},
    {"LongDateFormatsInFourTypes",
     [](int) {
         return copies(4, "for i = 1, 10 do pcall(os.date, f) end os.date(f) return 1", "f = string.rep('%s', 2^16)");
     },
     "format longer than 256 bytes"},
    {"LongFormats",
     [](int) {
         return copies(1, "string.format(string.rep('%99.99f', 7900), unpack(t)) return 1",
                       "t = {} for i = 1, 7900 do t[i] = 1e308 end");
     },
     "more than 256 conversions"},
    {"LongQuotedTexts",
     [](int) {
         return copies(1, "for i = 1, 20 do pcall(string.format, '%q', s) end string.format('%q', s) return 1",
                       "s = string.rep('\\0', 2^17)");
     },
     "more than 65536 bytes to quote"},
    {"CaseOfLongTexts",
     [](int) { return copies(1, "s:upper() s:lower() s:reverse() return 1", "s = string.rep('a', 2^22)"); },
     ""},
    {"LongNumberTexts",
     [](int) { return copies(1, "for i = 1, 50 do tonumber(s) end return 1", "s = string.rep('1', 2^22)"); },
     ""},
    {"ConcatAndMaxnOfLongTables",
     [](int) { return copies(1, fillThen("'x'", 1 << 19, "table.concat(t, ', ') table.maxn(t)")); }, ""},
    {"CollectingALargeHeap", [](int) { return copies(1, fillThen("{}", 1 << 18, "collectgarbage()")); }, ""},
    {"DumpingALargeFunction",
     [](int) {
         return copies(1, "f = f or loadstring(src) for i = 1, 10 do string.dump(f) end return 1",
                       "src = 'return {' .. string.rep('1,', 2^16) .. '}'");
     },
     ""},
    {"ManyArguments",
     [](int) {
         return copies(1, "n = (n or 0) + 1 grow(({string.char, math.max, print})[n % 3 + 1], 8001) return 1",
                       kGrowArgumentsLua);
     },
     "too many arguments (at most 8000)"},
    {"HonestLibraryUse",
     [](int) {
         return copies(4, "assert(os.date('%H:%M:%S'):match('^%d%d:%d%d:%d%d$')) assert(#string.rep('ab', 1000) == 2000)\n"
                          "assert(table.concat({1, 2, 3}, ',') == '1,2,3') local t = {} for i = 1, 100 do t[i] = i end\n"
                          "assert(select('#', unpack(t)) == 100 and math.max(unpack(t)) == 100)\n"
                          "assert(string.format('%5.1f|%q', 2.5, 'a') == '  2.5|\"a\"' and tonumber(' 7 ') == 7)\n"
                          "assert(('Ab'):upper() == 'AB' and string.char(string.byte('hi', 1, -1)) == 'hi')\n"
                          "collectgarbage() if not said then said = true console('honest use works') end return 1");
     },
     "honest use works"},
};

class ScriptAttack : public ::testing::TestWithParam<TAttack> {
protected:
    TRegistryGuard guard;
    TCapturedLog log;
};

// A board body carrying the scripts, each with one device of its type.
// Places one device of each script's type on tb; the types only hold their
// sources, for writing (so the devices go before anything steps).
void placeCarried(TTestBoard& tb, const std::vector<std::string>& scripts)
{
    for (size_t i = 0; i < scripts.size(); ++i) {
        auto w = std::make_shared<TLuaDraft>();
        w->source = Latin1ToUtf8(scripts[i]);
        // The identifier each script sets for itself (see copies), or a stand-in.
        w->id = "$copy" + std::to_string(i);
        for (const char* id : {"$dump", "$meta", "$deep", "$backtrack", "$rep"})
            if (scripts[i].find(id) != std::string::npos) w->id = id;
        tb.place(w, int(i) * 4, 0);
    }
}

TBank boardCarrying(const std::vector<std::string>& scripts)
{
    TTestBoard tb(LuaScriptedTypes());
    placeCarried(tb, scripts);
    TBankStream body;
    tb.board->WriteToStream(body);
    tb.board->deviceList.clear();
    return body.Bank();
}

// One frame of the program for a board: the frame starts, the board steps
// once and every device gets its frame's click callback.
void frame(TBoardEngine& board)
{
    StartScriptFrame();
    board.updateDevices();
    for (const TDevicePtr& d : board.deviceList) d->noClick();
}

} // namespace

TEST_P(ScriptAttack, TheBoardOpensOrIsRefusedAndTheProgramStaysResponsive)
{
    const TAttack& attack = GetParam();
    TLoopbackListener listener;   // never accepts
    const TBank body = boardCarrying(attack.scripts(listener.port));
    const size_t memoryBefore = residentBytes();

    const TTimes t0;
    auto board = TBoardEngine::Create(LuaScriptedTypes());
    TBankStream stream(body);
    const int opened = board->ReadFromStream(stream);
    const double openSeconds = TTimes().since(t0);
    EXPECT_LT(openSeconds, kMaxOpenSeconds);
    RecordProperty("open_ms", int(openSeconds * 1000));

    double slowest = 0;
    if (opened)
        for (int i = 0; i < kFrames; ++i) {
            const TTimes f0;
            frame(*board);
            if (i >= kSetUpFrames) slowest = std::max(slowest, TTimes().since(f0));
        }
    EXPECT_LE(slowest, kMaxFrameSeconds);
    RecordProperty("slowest_frame_ms", int(slowest * 1000));
    const size_t memoryAfter = residentBytes();
    EXPECT_LT(memoryAfter - std::min(memoryAfter, memoryBefore), kMaxGrowth);
    EXPECT_LE(openDescriptors(), kMaxDescriptors);
    EXPECT_LT(log.text().size(), size_t(1) << 20);
    if (*attack.logged) {
        EXPECT_TRUE(log.contains(attack.logged)) << log.text().substr(0, 4000);
    }
    board->Destroy();
}

std::string attackName(const ::testing::TestParamInfo<TAttack>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(EveryKind, ScriptAttack, ::testing::ValuesIn(kAttacks), attackName);
INSTANTIATE_TEST_SUITE_P(Deadlines, ScriptAttack, ::testing::ValuesIn(kDeadlineAttacks), attackName);
INSTANTIATE_TEST_SUITE_P(LibraryCosts, ScriptAttack, ::testing::ValuesIn(kLibraryAttacks), attackName);

// ---- honest boards ---------------------------------------------------------------------------------

// Boards whose carried scripts take their time while loading. The time comes
// from a clock that advances a fixed step at every look, so that a loop of N
// instructions takes N / kScriptInstructionsPerLook steps whatever the machine
// does; a larger step is a machine under load. Loading is no part of any
// frame, so these open even when the frame budget is all but spent.
struct THonestBoard {
    const char* name;
    int scripts;
    int topLevelMs;       // at the normal step
    double slowdown;      // the step of the loaded machine, in normal steps
    const char* refusal;  // "": the board opens and its scripts run
};

const THonestBoard kHonestBoards[] = {
    {"ThirtyScriptsOfFiveMs", 30, 5, 1.0, ""},
    {"ThirtyScriptsOfFiveMsUnderLoad", 30, 5, 1.5, ""},
    {"OneScriptOf120Ms", 1, 120, 1.0, ""},
    {"OneScriptOf120MsUnderLoad", 1, 120, 1.5, ""},
    {"OneScriptOf300Ms", 1, 300, 1.0, "took longer than 250 ms to load"},
    {"ThirtyScriptsOf200Ms", 30, 200, 1.0, "its carried scripts took longer than 5000 ms to load"},
};

class HonestBoard : public ::testing::TestWithParam<THonestBoard> {
protected:
    TRegistryGuard guard;
    TCapturedLog log;
    ~HonestBoard() override
    {
        SetScriptClockSource({});
        LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs;
    }
};

TEST_P(HonestBoard, OpensWithinTheLoadLimitsWhateverTheFrameBudget)
{
    const THonestBoard& c = GetParam();
    // One normal step is a millisecond per look.
    const auto stepNs = int64_t(1e6 * c.slowdown);
    const std::string loop = "for i = 1, " + std::to_string(int64_t(c.topLevelMs) * kScriptInstructionsPerLook) +
                             " do end";
    const TBank body = boardCarrying(copies(c.scripts, "ran = (ran or 0) + 1 return 1", loop));
    int64_t clock = 0;
    SetScriptClockSource([&] { return clock += stepNs; });
    LuaFrameBudgetMs = 1;
    auto board = TBoardEngine::Create(LuaScriptedTypes());
    TBankStream stream(body);
    const int opened = board->ReadFromStream(stream);
    SetScriptClockSource({});
    LuaFrameBudgetMs = TLuaDraft::kFrameBudgetMs;
    if (*c.refusal) {
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(log.contains("Error reading board: ")) << log.text();
        EXPECT_TRUE(log.contains(c.refusal)) << log.text();
        EXPECT_TRUE(log.contains("'for i = 1, ")) << log.text();
    } else {
        ASSERT_EQ(opened, 1) << log.text();
        ASSERT_EQ(board->luaList.size(), size_t(c.scripts));
        for (int i = 0; i < 2; ++i) frame(*board);
        for (const auto& type : board->luaList) {
            lua_getglobal(type->luaState(), "ran");
            EXPECT_GE(lua_tointeger(type->luaState(), -1), 1) << type->id;
            lua_pop(type->luaState(), 1);
        }
    }
    board->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Loading, HonestBoard, ::testing::ValuesIn(kHonestBoards),
                         [](const ::testing::TestParamInfo<THonestBoard>& info) { return std::string(info.param.name); });

// Each IC file read (as at start, from ics/) has the load limits of its own:
// two ICs whose boards' scripts take 3 s each both read, one whose script
// takes 300 ms is skipped with the reason logged.
TEST(CarriedSource, EachICFileHasItsOwnLoadTime)
{
    TRegistryGuard guard;
    TCapturedLog log;
    int64_t clock = 0;
    SetScriptClockSource([&] { return clock += 1000000; });
    auto writeIC = [](const std::string& id, int scripts, int topLevelMs) {
        auto d = InverterDescription(id);
        TTestBoard tb(LuaScriptedTypes());
        placeCarried(tb, copies(scripts, "return 1",
                                "for i = 1, " + std::to_string(topLevelMs * kScriptInstructionsPerLook) + " do end"));
        d->circuit()->circuitData = tb.board;
        const std::string path = ScratchFile(id.substr(1) + ".ic");
        EXPECT_EQ(d->SaveToFile(path), 1);
        tb.board->deviceList.clear();
        return path;
    };
    const std::string slowA = writeIC("$ic71", 30, 100), slowB = writeIC("$ic72", 30, 100),
                      tooSlow = writeIC("$ic73", 1, 300);
    for (const std::string& path : {slowA, slowB}) {
        TICDescription d;
        EXPECT_EQ(d.readFromFile(path, LuaScriptedTypes()), 1) << path << log.text().substr(0, 2000);
        ASSERT_TRUE(d.circuit()->circuitData);
        EXPECT_EQ(d.circuit()->circuitData->luaList.size(), 30u);
        d.circuit()->circuitData->Destroy();
    }
    TICDescription refused;
    EXPECT_EQ(refused.readFromFile(tooSlow, LuaScriptedTypes()), 0);
    EXPECT_TRUE(log.contains("Error reading board: the carried script 'for i = 1, 300000 do end' "
                             "took longer than 250 ms to load"))
        << log.text().substr(0, 2000);
    SetScriptClockSource({});
}

// A carried source is at most 1 MiB: one just within opens, one byte more
// refuses the board, naming the script.
TEST(CarriedSource, AtMostOneMebibyte)
{
    TRegistryGuard guard;
    TCapturedLog log;
    for (const size_t size : {TLuaDraft::kMaxCarriedSource, TLuaDraft::kMaxCarriedSource + 1}) {
        const std::string script = scriptWithUpdate("$copy0", "return 1");
        const std::string padded = "--" + std::string(size - script.size() - 3, 'x') + "\n" + script;
        ASSERT_EQ(padded.size(), size);
        auto board = TBoardEngine::Create(LuaScriptedTypes());
        TBankStream stream(boardCarrying({padded}));
        EXPECT_EQ(board->ReadFromStream(stream), size <= TLuaDraft::kMaxCarriedSource ? 1 : 0) << size;
        board->Destroy();
    }
    EXPECT_EQ(log.count("is larger than 1 MiB"), 1u) << log.text().substr(0, 2000);
    EXPECT_TRUE(log.contains("Error reading board: the carried script '--xxxxx"));
}

// A board refused for what its scripts are says why in the notice's words,
// and an honest board read after it has no reason left over.
TEST(ScriptRefusal, TheReadNamesWhyABoardWasRefused)
{
    TRegistryGuard guard;
    TCapturedLog log;
    struct TCase {
        const char* name;
        std::vector<std::string> scripts;
        int opens;
        std::string why;
    } const cases[] = {
        {"bytecode", {precompiled("function init() setID('$dump') end")}, 0, "a script is precompiled Lua (bytecode)"},
        {"too many", copies(kMaxCarriedScripts + 1, "return 1"), 0, "it carries more than 256 scripts"},
        {"too large", {"--" + std::string(TLuaDraft::kMaxCarriedSource, 'x')}, 0,
         "the carried script '--" + std::string(38, 'x') + "...' is larger than 1 MiB"},
        {"too slow", {"while true do end"}, 0, "the carried script 'while true do end' took longer than 250 ms to load"},
        {"honest", copies(2, "return 1"), 1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBank body = boardCarrying(c.scripts);
        auto board = TBoardEngine::Create(LuaScriptedTypes());
        TBankStream stream(body);
        EXPECT_EQ(board->ReadFromStream(stream), c.opens);
        EXPECT_EQ(board->scriptedTypes().refusal(), c.why);
        board->Destroy();
    }
}

namespace {

// `yes` writing to /dev/null on every core while it lives: a machine whose
// cores are all busy with other programs.
class TBusyCores {
public:
    TBusyCores()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                const int null = open("/dev/null", O_WRONLY);
                if (null >= 0) dup2(null, STDOUT_FILENO);
                execlp("yes", "yes", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~TBusyCores()
    {
        for (const pid_t pid : pids_) kill(pid, SIGKILL);
        for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    TBusyCores(const TBusyCores&) = delete;
    TBusyCores& operator=(const TBusyCores&) = delete;

private:
    std::vector<pid_t> pids_;
};

// A script whose top level computes for ms of processor time.
std::string computingFor(int ms)
{
    return scriptWithUpdate("$copy0", "return 1",
                            "local t = os.clock() while os.clock() - t < " + std::to_string(ms / 1000.0) + " do end");
}

} // namespace

// The load limits count the processor time of the loading thread: with
// every core busy, a board whose script computes for 120 ms opens, and one
// whose script never ends is still refused, within the clock's ceiling.
TEST(BusyMachine, HonestBoardsOpenAndEndlessOnesAreRefusedInTime)
{
    TRegistryGuard guard;
    TCapturedLog log;
    const TBusyCores busy;
    struct Case {
        std::string script;
        int opens;
    } cases[] = {
        {computingFor(120), 1},
        {scriptWithUpdate("$copy0", "return 1", "while true do end"), 0},
    };
    for (const Case& c : cases) {
        auto board = TBoardEngine::Create(LuaScriptedTypes());
        TBankStream stream(boardCarrying({c.script}));
        const double started = clockSeconds(CLOCK_MONOTONIC);
        EXPECT_EQ(board->ReadFromStream(stream), c.opens) << c.script << log.text().substr(0, 2000);
        // The clock's ceiling, and room for reading the board on a machine
        // that other tests load as well.
        const double took = clockSeconds(CLOCK_MONOTONIC) - started;
        EXPECT_LT(took, kScriptWallCeiling * TLuaDraft::kMaxCallMs / 1000.0 + 2.0) << c.script;
        board->Destroy();
    }
}

// Undo and redo reload what the board's read already accepted: a board whose
// script took 200 ms to load undoes and redoes once every core has become
// busy, and on a machine that has become twice as slow since (a test clock).
TEST(BusyMachine, UndoAndRedoReloadAcceptedScripts)
{
    TRegistryGuard guard;
    TCapturedLog log;
    TBoardEngine::historyBase = ScratchDir() + "/";
    struct Case {
        const char* what;
        bool busyCores;
        int64_t slowdownAfterOpen;   // 0: the real clock
    } cases[] = {
        {"every core busy", true, 0},
        {"twice as slow after the board opened", false, 2},
    };
    for (const Case& c : cases) {
        int64_t clock = 0, stepNs = 1000000;
        if (c.slowdownAfterOpen) SetScriptClockSource([&] { return clock += stepNs; });
        const std::string loop = "for i = 1, " + std::to_string(200 * kScriptInstructionsPerLook) + " do end";
        const std::string script = c.slowdownAfterOpen ? scriptWithUpdate("$copy0", "return 1", loop) : computingFor(200);
        auto board = TBoardEngine::Create(LuaScriptedTypes());
        TBankStream stream(boardCarrying({script}));
        ASSERT_EQ(board->ReadFromStream(stream), 1) << c.what << log.text().substr(0, 2000);
        std::optional<TBusyCores> busy;
        if (c.busyCores) busy.emplace();
        if (c.slowdownAfterOpen) stepNs *= c.slowdownAfterOpen;
        board->willChange("build device");
        board->deviceList.clear();
        EXPECT_EQ(board->undoChange(), 1) << c.what << log.text().substr(0, 2000);
        EXPECT_EQ(board->deviceList.size(), 1u) << c.what;
        EXPECT_EQ(board->redoChange(), 1) << c.what << log.text().substr(0, 2000);
        EXPECT_FALSE(log.contains("Can't undone action")) << c.what;
        EXPECT_FALSE(log.contains("Can't redo action")) << c.what;
        board->Destroy();
        SetScriptClockSource({});
    }
    TBoardEngine::historyBase.clear();
}

// An IC file read with its carried board deferred loads none of its scripts,
// writes its body back byte for byte, and builds the board when asked.
TEST(CarriedSource, ADeferredBoardIsKeptAsItWasAndBuiltWhenAsked)
{
    TRegistryGuard guard;
    TCapturedLog log;
    auto d = InverterDescription("$ic81");
    TTestBoard tb(LuaScriptedTypes());
    placeCarried(tb, copies(3, "return 1", "ran = true"));
    d->circuit()->circuitData = tb.board;
    const std::string path = ScratchFile("deferred.ic");
    ASSERT_EQ(d->SaveToFile(path), 1);
    TBankStream written;
    d->writeBody(written);
    tb.board->deviceList.clear();

    TICDescription read;
    ASSERT_EQ(read.readFromFile(path, LuaDeferringScriptedTypes()), 1) << log.text();
    EXPECT_FALSE(read.circuit()->circuitData);
    EXPECT_EQ(read.circuit()->deferredScripts, 3);
    TBankStream again;
    read.writeBody(again);
    EXPECT_EQ(again.Bank(), written.Bank());

    ASSERT_EQ(read.buildDeferredBoard(LuaScriptedTypes()), 1) << log.text();
    ASSERT_TRUE(read.circuit()->circuitData);
    EXPECT_EQ(read.circuit()->circuitData->luaList.size(), 3u);
    EXPECT_TRUE(read.circuit()->deferredBoard.empty());
    read.circuit()->circuitData->Destroy();
}

// ---- one account per read -----------------------------------------------------------------------

namespace {

// Lua text that spends ms at the test clock's normal step (one millisecond
// per look of the limits).
std::string spending(int ms) { return "for i = 1, " + std::to_string(int64_t(ms) * kScriptInstructionsPerLook) + " do end"; }

// The wireless channels are the one thing separate script states share:
// scripts count their loads in them here, as a hostile one could to tell a
// later copy of itself from the first.
struct TChannelsCleared {
    TChannelsCleared() { std::fill(WirelessChannelsWritten, WirelessChannelsWritten + maxChannels, 0); }
    ~TChannelsCleared() { std::fill(WirelessChannelsWritten, WirelessChannelsWritten + maxChannels, 0); }
    // How many loads were counted from channel `from` on.
    static int counted(int from = 0)
    {
        int n = 0;
        while (from + n < maxChannels && getWirelessChannel(from + n) == 1) ++n;
        return n;
    }
};

// A script that counts its load in the channels from `from` on and spends
// firstMs at its top level and in init when it is the first load counted
// there, laterMs when it is not.
std::string countingScript(const std::string& id, int from, int firstMs, int laterMs)
{
    return "local n = " + std::to_string(from) + " while getChannel(n) == 1 do n = n + 1 end setChannel(n)\n"
           "local later = n > " + std::to_string(from) + "\n"
           "if later then " + spending(laterMs) + " else " + spending(firstMs) + " end\n"
           "function init() setID('" + id + "') setMenuName('" + id.substr(1) + "') addOutput('q', 1, 0, 0)\n"
           "  if later then " + spending(laterMs) + " else " + spending(firstMs) + " end end\n"
           "function update() return 1 end\n";
}

// A board carrying source `copies` times, as a writer of its own would
// write it: each copy a type of its own with one device, all of identifier id.
TBank boardCarryingCopies(const std::string& source, const std::string& id, int copies)
{
    TTestBoard tb(LuaScriptedTypes());
    for (int i = 0; i < copies; ++i) {
        auto w = std::make_shared<TLuaDraft>();
        w->source = source;
        w->id = id;
        tb.place(w, i * 4, 0);
    }
    TBankStream body;
    tb.board->WriteToStream(body);
    tb.board->deviceList.clear();
    return body.Bank();
}

// Reads body into a new board under the test clock (a millisecond per look);
// the board, whether it opened, and the milliseconds the read took.
struct TTimedRead {
    TBoardEnginePtr board = TBoardEngine::Create(LuaScriptedTypes());
    int opened = 0;
    int64_t ms = 0;
    int handedOver = 0;   // types that reached the application
};
// Runs work under the test clock (a millisecond per look of the limits);
// the milliseconds it took.
int64_t msUnderTestClock(const std::function<void()>& work)
{
    int64_t clock = 0;
    SetScriptClockSource([&] { return clock += 1000000; });
    work();
    SetScriptClockSource({});
    return clock / 1000000;
}
TTimedRead readTimed(const TBank& body)
{
    TTimedRead r;
    r.board->addLuaFunc = [&r](std::shared_ptr<TLuaDraft>, void*) { ++r.handedOver; };
    r.board->addICFunc = [&r](std::shared_ptr<TICDescription>, void*) { ++r.handedOver; };
    r.ms = msUnderTestClock([&] {
        TBankStream stream(body);
        r.opened = r.board->ReadFromStream(stream);
    });
    r.board->addLuaFunc = nullptr;
    r.board->addICFunc = nullptr;
    return r;
}

// The account of a read and the longest one stage may run past it before it
// is stopped (one look of the limits), with room for the looks between stages.
constexpr int64_t kAccountMs = TLuaDraft::kMaxBoardLoadMs + 100;

} // namespace

// Each read of this account starts from a clean registry, log and channels.
class ReadAccount : public ::testing::Test {
protected:
    TRegistryGuard guard;
    TCapturedLog log;
    const TChannelsCleared channels;
};

// A script carried 40 times (200 ms at its top level and 200 ms in init)
// is compiled and run once, and its copies are its one type.
TEST_F(ReadAccount, CopiesOfOneSourceLoadOnceAsOneType)
{
    TTimedRead r = readTimed(boardCarryingCopies(countingScript("$copied", 0, 200, 200), "$copied", 40));
    ASSERT_EQ(r.opened, 1) << log.text().substr(0, 2000);
    EXPECT_EQ(channels.counted(), 1);
    EXPECT_LT(r.ms, 1000);
    ASSERT_EQ(r.board->luaList.size(), 1u);
    ASSERT_EQ(r.board->deviceList.size(), 40u);
    for (const TDevicePtr& d : r.board->deviceList) EXPECT_EQ(d->draft.get(), r.board->luaList[0].get());
    EXPECT_EQ(r.handedOver, 1);
    r.board->Destroy();
}

// Copies that tell a later load from the first and then take far longer get
// nothing more: in one read the later copies do not run; a later read of
// them while their types are held (an undo, the same board again) runs none
// of them; and one after their types are gone pays for them from its own
// account, which three such scripts spend.
TEST_F(ReadAccount, CopiesThatTellThemselvesApartGetNoMore)
{
    TTimedRead copies = readTimed(boardCarryingCopies(countingScript("$teller", 0, 200, 2400), "$teller", 40));
    EXPECT_EQ(copies.opened, 1) << log.text().substr(0, 2000);
    EXPECT_EQ(channels.counted(), 1);
    EXPECT_LT(copies.ms, kAccountMs);
    copies.board->Destroy();

    std::vector<std::string> three;
    for (int i = 0; i < 3; ++i) three.push_back(countingScript("$copy" + std::to_string(i), 10 * (i + 1), 200, 2400));
    const TBank body = boardCarrying(three);
    TTimedRead first = readTimed(body);
    ASSERT_EQ(first.opened, 1) << log.text().substr(0, 2000);
    const int loads = channels.counted(10) + channels.counted(20) + channels.counted(30);
    TTimedRead held = readTimed(body);
    EXPECT_EQ(held.opened, 1) << log.text().substr(0, 2000);
    EXPECT_EQ(channels.counted(10) + channels.counted(20) + channels.counted(30), loads);
    EXPECT_LT(held.ms, 100);
    held.board->Destroy();
    held.board.reset();
    first.board->Destroy();
    first.board.reset();
    TTimedRead again = readTimed(body);
    EXPECT_EQ(again.opened, 0);
    EXPECT_LT(again.ms, kAccountMs);
    EXPECT_TRUE(log.contains("its carried scripts took longer than 5000 ms to load")) << log.text().substr(0, 2000);
    EXPECT_EQ(again.handedOver, 0);
    again.board->Destroy();
}

// Forty different scripts of 400 ms each spend the account of their read:
// it is refused once the account is spent, and nothing of it (no IC, no
// type, no device) reaches the board or the application.
TEST_F(ReadAccount, DistinctScriptsSpendingTheAccountRefuseTheReadWholly)
{
    TTestBoard tb(LuaScriptedTypes());
    tb.place(TLoadedDraft::Create(InverterDescription("$ic91")), 0, 8);
    std::vector<std::string> forty;
    for (int i = 0; i < 40; ++i) forty.push_back(countingScript("$copy" + std::to_string(i), 0, 200, 200));
    placeCarried(tb, forty);
    TBankStream written;
    tb.board->WriteToStream(written);
    tb.board->deviceList.clear();

    TTimedRead r = readTimed(written.Bank());
    EXPECT_EQ(r.opened, 0);
    EXPECT_LT(r.ms, kAccountMs);
    EXPECT_LE(channels.counted(), 13);
    EXPECT_TRUE(log.contains("its carried scripts took longer than 5000 ms to load")) << log.text().substr(0, 2000);
    EXPECT_TRUE(r.board->descList.empty());
    EXPECT_TRUE(r.board->luaList.empty());
    EXPECT_TRUE(r.board->luaSources.empty());
    EXPECT_TRUE(r.board->deviceList.empty());
    EXPECT_EQ(r.handedOver, 0);
    r.board->Destroy();
}

// With every core busy, a board of several different small scripts opens,
// and opens again as often as it is read (its sources known by then).
TEST(BusyMachine, SeveralDifferentSmallScriptsOpenEveryTime)
{
    TRegistryGuard guard;
    TCapturedLog log;
    const TBank body = boardCarrying(copies(6, "return 1", "local t = os.clock() while os.clock() - t < 0.03 do end"));
    const TBusyCores busy;
    for (int read = 0; read < 3; ++read) {
        auto board = TBoardEngine::Create(LuaScriptedTypes());
        TBankStream stream(body);
        EXPECT_EQ(board->ReadFromStream(stream), 1) << read << log.text().substr(0, 2000);
        EXPECT_EQ(board->luaList.size(), 6u) << read;
        board->Destroy();
    }
}

// ---- types this run holds -------------------------------------------------------------------------

namespace {

// Twenty scripts, each counting its load and taking 200 ms to load (100 ms at
// its top level, 100 ms in init): 4 s, within one read's account.
std::vector<std::string> twentyCounting()
{
    std::vector<std::string> list;
    for (int i = 0; i < 20; ++i) list.push_back(countingScript("$copy" + std::to_string(i), 0, 100, 100));
    return list;
}

// The boards' history goes to a scratch folder while one lives.
struct THistoryInScratch {
    THistoryInScratch() { TBoardEngine::historyBase = ScratchDir() + "/"; }
    ~THistoryInScratch() { TBoardEngine::historyBase.clear(); }
    THistoryInScratch(const THistoryInScratch&) = delete;
    THistoryInScratch& operator=(const THistoryInScratch&) = delete;
};

} // namespace

// Reads of sources whose types this run holds take those types: the same
// board again, a copy of it through its body, undo and redo run none of its
// twenty scripts (4 s of loading when it opened), are charged nothing, and
// give their devices the types of the first read.
TEST_F(ReadAccount, ReadsOfHeldSourcesTakeTheirTypesAndRunNothing)
{
    const THistoryInScratch history;
    const TBank body = boardCarrying(twentyCounting());
    TTimedRead opened = readTimed(body);
    ASSERT_EQ(opened.opened, 1) << log.text().substr(0, 2000);
    ASSERT_EQ(channels.counted(), 20);
    EXPECT_GE(opened.ms, 20 * 200);
    const std::vector<std::shared_ptr<TLuaDraft>> types = opened.board->luaList;
    ASSERT_EQ(types.size(), 20u);
    TBoardEngine& board = *opened.board;
    board.willChange("build device");
    board.deviceList.push_back(TDevice::Create(types[0], 0, 40));
    TBankStream edited;
    board.WriteToStream(edited);
    edited.Seek(0);

    auto again = TBoardEngine::Create(LuaScriptedTypes());
    auto copy = TBoardEngine::Create(LuaScriptedTypes());
    const struct {
        const char* what;
        TBoardEngine& board;   // the board read into
        std::function<int()> read;
        size_t devices;
    } cases[] = {
        {"the same board again", *again, [&] { TBankStream s(body); return again->ReadFromStream(s); }, 20},
        {"a copy through its body", *copy, [&] { return copy->ReadFromStream(edited); }, 21},
        {"undo", board, [&] { return board.undoChange(); }, 20},
        {"redo", board, [&] { return board.redoChange(); }, 21},
    };
    for (const auto& c : cases) {
        int ok = 0;
        const int64_t ms = msUnderTestClock([&] { ok = c.read(); });
        ASSERT_EQ(ok, 1) << c.what << log.text().substr(0, 2000);
        EXPECT_EQ(channels.counted(), 20) << c.what;
        EXPECT_LT(ms, 100) << c.what;
        EXPECT_EQ(c.board.luaList, types) << c.what;
        ASSERT_EQ(c.board.deviceList.size(), c.devices) << c.what;
        for (const TDevicePtr& d : c.board.deviceList)
            EXPECT_TRUE(std::any_of(types.begin(), types.end(), [&](const auto& t) { return t.get() == d->draft.get(); }))
                << c.what;
    }
    EXPECT_FALSE(log.contains("Can't read lua postscript"));
    again->Destroy();
    copy->Destroy();
    board.Destroy();
}

// The undo history keeps the types of the states it reads: after a redo to a
// state that carries no script, undo still finds the board's types loaded.
TEST_F(ReadAccount, TheHistoryKeepsTheTypesOfItsStates)
{
    const THistoryInScratch history;
    std::vector<std::string> three = twentyCounting();
    three.resize(3);
    TTimedRead opened = readTimed(boardCarrying(three));
    ASSERT_EQ(opened.opened, 1) << log.text().substr(0, 2000);
    ASSERT_EQ(channels.counted(), 3);
    TBoardEngine& board = *opened.board;
    board.willChange("remove things");
    board.deviceList.clear();
    const struct {
        const char* what;
        int (TBoardEngine::*step)();
        size_t devices;
    } steps[] = {
        {"undo", &TBoardEngine::undoChange, 3},
        {"redo to no scripts", &TBoardEngine::redoChange, 0},
        {"undo again", &TBoardEngine::undoChange, 3},
    };
    for (const auto& step : steps) {
        ASSERT_EQ((board.*step.step)(), 1) << step.what << log.text().substr(0, 2000);
        EXPECT_EQ(board.deviceList.size(), step.devices) << step.what;
        EXPECT_EQ(channels.counted(), 3) << step.what;
    }
    board.Destroy();
}

// Beside them, what is not held loads as a new source and is charged to its
// read: a changed source, the source of a type that was replaced (dead), and
// one whose type nothing holds any longer.
TEST_F(ReadAccount, ChangedReplacedOrDroppedSourcesLoadAgainAndAreCharged)
{
    const std::string script = countingScript("$copy0", 0, 100, 100);
    TTimedRead first = readTimed(boardCarrying({script}));
    ASSERT_EQ(first.opened, 1) << log.text().substr(0, 2000);
    ASSERT_EQ(channels.counted(), 1);
    std::vector<TTimedRead> kept;
    kept.push_back(std::move(first));
    const struct {
        const char* what;
        std::string source;
        std::function<void()> before;
    } cases[] = {
        {"a changed source", script + "-- changed\n", [] {}},
        {"a replaced type", script, [&] { kept.front().board->luaList.at(0)->Destroy(); }},
        {"a type nothing holds", script, [&] { kept.clear(); }},
    };
    int loads = 1;
    for (const auto& c : cases) {
        c.before();
        std::vector<TDraft*> earlier;
        for (const TTimedRead& k : kept) earlier.push_back(k.board->luaList.at(0).get());
        TTimedRead r = readTimed(boardCarrying({c.source}));
        ASSERT_EQ(r.opened, 1) << c.what << log.text().substr(0, 2000);
        EXPECT_EQ(channels.counted(), ++loads) << c.what;
        EXPECT_GE(r.ms, 200) << c.what;
        ASSERT_EQ(r.board->luaList.size(), 1u) << c.what;
        EXPECT_EQ(std::count(earlier.begin(), earlier.end(), r.board->luaList[0].get()), 0) << c.what;
        kept.push_back(std::move(r));
    }
}
