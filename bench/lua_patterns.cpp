// Ordinary patterns over a 1 KiB text: our bounded matcher (a restricted
// state) beside Lua's own string library (a state with full rights). Arg 0:
// Lua's library, arg 1: ours.
#include "script/LuaDraft.h"
#include "script/LuaScriptApi.h"

#include <benchmark/benchmark.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <string>

namespace {

// Words, runs of blanks, numbers and nested brackets: about 1 KiB.
std::string sampleText()
{
    std::string s;
    // Whole lines are appended until the text reaches at least 1024 bytes.
    for (int i = 0; s.size() < 1024; ++i)
        s += "gate " + std::to_string(i * 37) + " (in (a b) out)  \t wires=" + std::to_string(i) + "\n";
    // The text is trimmed to exactly 1024 bytes, so both states process the same input.
    return s.substr(0, 1024);
}

// One function each for gsub over blanks, gmatch with captures, and %b balanced brackets.
const char* kFunctions = R"(
function spaces(s) return (s:gsub('%s+', ' ')) end
function digits(s)
  local n = 0
  for d in s:gmatch('(%d+)') do n = n + #d end
  return n
end
function brackets(s)
  local n = 0
  for b in s:gmatch('%b()') do n = n + 1 end
  return n
end
)";

void runFunction(benchmark::State& state, const char* function)
{
    // range(0) selects the state's rights: 0 for full, 1 for restricted.
    lua_State* L = NewScriptState(state.range(0) ? TLuaDraft::rightsRestricted : TLuaDraft::rightsFull);
    // A non-zero return from luaL_dostring means the functions failed to load or run.
    if (!L || luaL_dostring(L, kFunctions) != 0) {
        state.SkipWithError("no Lua state");
        return;
    }
    const std::string text = sampleText();
    lua_pushlstring(L, text.data(), text.size());
    // luaL_ref pops the string and keeps it in the registry, so every iteration pushes the same
    // string instead of building a new one.
    const int textRef = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_getglobal(L, function);
        lua_rawgeti(L, LUA_REGISTRYINDEX, textRef);
        // One argument, one result, and no error handler; on failure the message is left on top of
        // the stack.
        if (ScriptPCall(L, 1, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        // Popping the result keeps the stack at the same depth across iterations.
        lua_pop(L, 1);
    }
    state.SetLabel(state.range(0) ? "ours" : "Lua");
    // Bytes processed is iterations times 1024.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    CloseScriptState(L);
}

void BM_GsubSpaces(benchmark::State& state) { runFunction(state, "spaces"); }
void BM_GmatchDigitCaptures(benchmark::State& state) { runFunction(state, "digits"); }
void BM_GmatchBalanced(benchmark::State& state) { runFunction(state, "brackets"); }

} // namespace

BENCHMARK(BM_GsubSpaces)->Arg(0)->Arg(1);
BENCHMARK(BM_GmatchDigitCaptures)->Arg(0)->Arg(1);
BENCHMARK(BM_GmatchBalanced)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
