// greedy_scripts_board FILE [KIND]: writes a board that carries scripts a
// stranger might send, each with one device on the board. KIND "greedy" (the
// default): one whose update never ends and one that keeps taking memory;
// "comparing": one that compares two 1 MiB texts for ever; "slow": eight
// types each of whose updates runs for a second, far past the time a call
// may take, in two calls of three; "library": types whose updates hand
// library functions inputs that Lua's own would work on for seconds (os.date
// with a long format in four of them, string.format, tonumber).
#include "BoardWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

void greedy(TBoardEngine& board)
{
    board.addDevice(CarriedScriptType("$looper", "while true do end"), 2, 2, 0, "");
    // 2 MiB more in every call, until the memory cap stops it.
    board.addDevice(CarriedScriptType("$hoarder", "held = held or {} mb = mb or string.rep(string.rep('m', 1024), 1024)\n"
                                        "for i = 1, 2 do held[#held + 1] = mb .. #held end"),
                    2, 8, 0, "");
}

void comparing(TBoardEngine& board)
{
    board.addDevice(CarriedScriptType("$comparer", "while true do local x = s < u end",
                            "s = string.rep('a', 2^20) u = s\n"),
                    2, 2, 0, "");
}

void slow(TBoardEngine& board)
{
    for (int i = 0; i < 8; ++i)
        board.addDevice(CarriedScriptType("$slow" + std::to_string(i),
                                          "n = (n or 0) + 1\n"
                                          "if n % 3 ~= 1 then local t = os.clock() while os.clock() - t < 1 do end end\n"
                                          "return true"),
                        2, 2 + 4 * i, 0, "");
}

void library(TBoardEngine& board)
{
    const std::string date = "f = string.rep('%s', 2^16)";
    const std::pair<std::string, std::string> types[] = {
        {date, "os.date(f)"},
        {date, "os.date(f)"},
        {date, "os.date(f)"},
        {date, "os.date(f)"},
        {"big = {} for i = 1, 7900 do big[i] = 1e308 end", "string.format(string.rep('%99.99f', 7900), unpack(big))"},
        {"zeros = string.rep('\\0', 2^17)", "string.format('%q', zeros)"},
        {"digits = string.rep('1', 2^20)", "for i = 1, 50 do tonumber(digits) end return true"},
    };
    int i = 0;
    for (const auto& [top, update] : types) {
        board.addDevice(CarriedScriptType("$library" + std::to_string(i), update, top + "\n"), 2, 2 + 4 * i, 0, "");
        ++i;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[2] : "greedy";
    void (*build)(TBoardEngine&) = kind == "comparing" ? comparing
                                   : kind == "slow"      ? slow
                                   : kind == "library"   ? library
                                                         : greedy;
    if (argc == 3 && build == greedy && kind != "greedy") {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    return WriteTestBoard(std::min(argc, 2), argv, "greedy_scripts_board", build);
}
