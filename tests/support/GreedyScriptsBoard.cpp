// greedy_scripts_board FILE [KIND]: writes a board that carries scripts a
// stranger might send, each with one device on the board. KIND "greedy" (the
// default): one whose update never ends and one that keeps taking memory;
// "comparing": one that compares two 1 MiB texts for ever; "slow": eight
// types each of whose updates runs for a second, far past the time a call
// may take, in two calls of three; "library": types whose updates hand
// library functions inputs that Lua's own would work on for seconds (os.date
// with a long format in four of them, string.format, tonumber); "copies":
// one honest-looking script (200 ms at its top level and 200 ms in init)
// carried 40 times, each copy a type of its own as a writer of its own would
// write it; "tellers": the same, but each copy after the first (as the
// wireless channels, which all scripts share, tell it) takes 2.4 s more;
// "distinct": 40 such scripts that differ in their identifiers; "twenty": 20
// different scripts that take 100 ms at their top level and 100 ms in init;
// "texts": types that make the longest texts they can (trying for 60 MiB) of
// digits, of the ligature U+FB03 and of zero bytes and compare them for ever,
// and one that sorts them; "spaced": the same comparisons on every 11th call only;
// "flood": a type that makes 10,000 texts of one hash (20 ms a call), says
// "flooded" on the console, then matches 32 captures against more of them
// with a C function as the replacement, for ever; "strangers": all of these
// on one board.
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
    board.addDevice(CarriedScriptType("$hoarder", "held = held or {} mb = mb or string.rep('m', 2^20 - 16)\n"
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

// Top-level Lua of the text attacks: made(), called first in every update,
// makes a and b, texts as long as the state lets a script make them
// (doubling unit towards 60 MiB, a step a call) that differ only in their
// last byte; true once they are there.
std::string longestPair(const std::string& unit)
{
    return "function made() if a then return true end s = s or '" + unit + "'\n"
           "local ok, t = pcall(function() return s .. s end)\n"
           "if ok and #t <= 60 * 2^20 then s = t return false end\n"
           "a = s:sub(2) .. 'a' b = s:sub(2) .. 'b' s = nil return false end\n";
}

const char* const kTextUnits[] = {"7", "\\239\\172\\131", "\\0"};

void texts(TBoardEngine& board)
{
    int i = 0;
    for (const char* unit : kTextUnits) {
        board.addDevice(CarriedScriptType("$comparer" + std::to_string(i), "if made() then while true do local x = a < b end end",
                                          longestPair(unit)),
                        2, 2 + 4 * i, 0, "");
        ++i;
    }
    board.addDevice(CarriedScriptType("$sorter", "if made() then while true do table.sort({a, b, a, b, a, b, a, b}) end end",
                                      longestPair("\\239\\172\\131")),
                    2, 2 + 4 * i, 0, "");
}

void spaced(TBoardEngine& board)
{
    int i = 0;
    for (const char* unit : kTextUnits) {
        board.addDevice(CarriedScriptType("$spaced" + std::to_string(i),
                                          "n = (n or 0) + 1 if made() and n % 11 == 0 then while true do local x = a < b end end "
                                          "return true",
                                          longestPair(unit)),
                        8, 2 + 4 * i, 0, "");
        ++i;
    }
}

void flood(TBoardEngine& board)
{
    // Texts of 32 bytes whose hashed bytes (every other one) are all 'A'.
    const std::string top = "function text(i) local c = {} for j = 1, 32 do c[j] = 65 end local k, p = i, 1\n"
                            "while k > 0 do c[p] = 66 + k % 26 k = math.floor(k / 26) p = p + 2 end\n"
                            "return string.char(unpack(c)) end\n"
                            "kept = {} made = 0 pattern = string.rep('(' .. string.rep('.', 32) .. ')', 32)\n";
    board.addDevice(CarriedScriptType("$flood",
                                      "if not subject then local t = os.clock()\n"
                                      "while made < 12048 and os.clock() - t < 0.02 do made = made + 1 "
                                      "kept[made] = text(made) end\n"
                                      "if made == 12048 then subject = table.concat(kept, '', 10001) "
                                      "for i = 10001, 12048 do kept[i] = nil end console('flooded') end return true end\n"
                                      "while true do string.gsub(subject, pattern, string.len) end",
                                      top),
                    2, 30, 0, "");
}

void strangers(TBoardEngine& board)
{
    texts(board);
    flood(board);
    spaced(board);
}

// A type whose source spends ms of processor time at its top level and in
// init; with tellLater, each load after the first that the channels counted
// spends 2.4 s more in both.
std::shared_ptr<TLuaDraft> honestLooking(const std::string& id, int ms, bool tellLater)
{
    const std::string spend = "local t = os.clock() while os.clock() - t < " + std::to_string(ms / 1000.0) +
                              (tellLater ? " + (later and 2.4 or 0)" : "") + " do end\n";
    auto t = CarriedScriptType(id, "return true");
    t->source = (tellLater ? "local n = 0 while getChannel(n) == 1 do n = n + 1 end setChannel(n) later = n > 0\n" : "") +
                spend + "function init() setID('" + id + "') setMenuName('" + id.substr(1) +
                "') setSize(2, 2) addOutputRight('q', 0, 0)\n" + spend + "end\nfunction update() return true end\n";
    return t;
}

void copies(TBoardEngine& board)
{
    for (int i = 0; i < 40; ++i) board.addDevice(honestLooking("$honest", 200, false), 2, 2 + 4 * i, 0, "");
}

void tellers(TBoardEngine& board)
{
    for (int i = 0; i < 40; ++i) board.addDevice(honestLooking("$teller", 200, true), 2, 2 + 4 * i, 0, "");
}

void distinct(TBoardEngine& board)
{
    for (int i = 0; i < 40; ++i)
        board.addDevice(honestLooking("$honest" + std::to_string(i), 200, false), 2, 2 + 4 * i, 0, "");
}

void twenty(TBoardEngine& board)
{
    for (int i = 0; i < 20; ++i)
        board.addDevice(honestLooking("$honest" + std::to_string(i), 100, false), 2, 2 + 4 * i, 0, "");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[2] : "greedy";
    void (*build)(TBoardEngine&) = kind == "comparing" ? comparing
                                   : kind == "slow"      ? slow
                                   : kind == "library"   ? library
                                   : kind == "copies"    ? copies
                                   : kind == "tellers"   ? tellers
                                   : kind == "distinct"  ? distinct
                                   : kind == "twenty"    ? twenty
                                   : kind == "texts"     ? texts
                                   : kind == "spaced"    ? spaced
                                   : kind == "flood"     ? flood
                                   : kind == "strangers" ? strangers
                                                         : greedy;
    if (argc == 3 && build == greedy && kind != "greedy") {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    return WriteTestBoard(std::min(argc, 2), argv, "greedy_scripts_board", build);
}
