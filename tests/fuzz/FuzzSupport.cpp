/*
 * Holds the state that the fuzz targets share. FuzzSetUp registers a fixed set of built-in drafts,
 * keeps a copy of that registry, limits Lua call time and sends board history files to a scratch
 * stem for this process. FuzzResetAfterInput restores the copy after each input, so drafts that
 * one input registers do not carry over into the next. FuzzSetUp must run once, before any input.
 */
#include "FuzzSupport.h"

#include "circuit/BoardEngine.h"
#include "circuit/Draft.h"
#include "circuit/FlipFlops.h"
#include "circuit/Gates.h"
#include "circuit/Lamps.h"
#include "circuit/Switches.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"
#include "script/LuaDraft.h"
#include "tests/support/EditOracle.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace {

// Collects the debug output of the current input; FuzzFail prints it and FuzzResetAfterInput
// clears it.
TLog gLog;
// The registry exactly as FuzzSetUp left it, restored after every input.
std::map<std::string, TDraftPtr> gBuiltIn;

void add(const TDraftPtr& type) { TDraftTool::registerDraft(type); }

// Where this process's scratch files go: "<TMPDIR or /tmp>/qv-fuzz-<pid>".
std::string scratchStem()
{
    // An unset or empty TMPDIR falls back to /tmp, and the pid keeps parallel fuzz processes from
    // sharing files.
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/qv-fuzz-" + std::to_string(::getpid());
}

} // namespace

void FuzzSetUp()
{
    SetCurrentLog(&gLog);
    add(TSwich::Create(0, 0, -1));
    add(TSwich::Create(1, 0, -1));
    add(TSwich::Create(0, 1, -1));
    add(TSwich::Create(0, 0, 65));
    add(TTicker::Create(5));
    add(TTicker::Create(0));
    add(TTicker::Create(-5));
    add(TLogic::Create(0, TLogic::kindConst, 0));
    for (int n = 2; n <= 4; ++n) {
        add(TLogic::Create(n, TLogic::kindAnd, 0));
        add(TLogic::Create(n, TLogic::kindOr, 0));
    }
    add(TLogic::Create(2, TLogic::kindXor, 0));
    add(TLogic::Create(1, TLogic::kindDelay, 1));
    add(TLogic::Create(4, TLogic::kindDelay, 0));
    add(TLed::Create(255, 100, 100));
    add(TDigital::Create(0, 100, 255, 100));
    add(TDigital::Create(1, 100, 255, 100));
    add(TAdder::Create(0));
    add(TAdder::Create(1));
    for (int kind = 0; kind <= 5; ++kind) add(TRam::Create(kind, 0));
    add(TRam::Create(1, 1));
    for (int kind = 0; kind < 3; ++kind)
        for (int n = 1; n <= 3; ++n) add(TConverter::Create(n, kind));
    for (int n = 1; n <= 2; ++n) {
        add(TMultiplexer::Create(n, 0));
        add(TMultiplexer::Create(n, 1));
    }
    for (int n = 1; n <= 4; ++n) {
        add(TShiftRegister::Create(n));
        add(TCounter::Create(n));
    }
    // Taken after every add, so a reset brings back all the built-ins.
    gBuiltIn = draftRegistry;
    LuaCallLimitMs = kFuzzScriptCallMs;
    TBoardEngine::historyBase = scratchStem() + "-";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    return 0;
}

std::string FuzzScratchFile(const uint8_t* data, size_t size, const std::string& suffix)
{
    // The path depends only on the suffix, so each call overwrites the file that the previous call
    // with the same suffix wrote.
    std::string path = scratchStem() + suffix;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) FuzzFail("cannot write the scratch file " + path);
    // A size of zero skips the write and leaves an empty file.
    if (size && std::fwrite(data, 1, size, f) != size) FuzzFail("cannot write the scratch file " + path);
    std::fclose(f);
    return path;
}

void FuzzResetAfterInput()
{
    draftRegistry = gBuiltIn;
    gLog.debugData.clear();
    TBoardEngine::collectChangeGarbage();
}

void FuzzTakeApart(TBoardEngine& board, const uint8_t* data, size_t size)
{
    // The same input always gives the same seed, so a failing cut can be reproduced.
    uint32_t seed = 2166136261u;   // FNV-1a of the input
    for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
    std::string fault = DrawCutAndUndo(board, 1, seed);
    // The take-apart check runs only when the cut check found no fault.
    if (fault.empty()) fault = TakeApartAndUndo(board, 1);
    if (!fault.empty()) FuzzFail("the edit oracle: " + fault);
}

void FuzzFail(const std::string& what)
{
    std::fprintf(stderr, "%s\n--- log of this input ---\n%s\n", what.c_str(), gLog.debugData.c_str());
    // Aborting makes the fuzzer record this input as a crash.
    std::abort();
}
