// greedy_scripts_board FILE [KIND]: writes a board that carries scripts a
// stranger might send, each with one device on the board. KIND "greedy" (the
// default): one whose update never ends and one that keeps taking memory;
// "comparing": one that compares two 1 MiB texts for ever.
#include "BoardWriter.h"

#include "script/LuaDraft.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// A scripted type as a board file carries it: its source, its identifier and
// the pins its init adds.
std::shared_ptr<TLuaDraft> carried(const std::string& id, const std::string& update, const std::string& top = "")
{
    auto t = std::make_shared<TLuaDraft>();
    t->id = id;
    t->source = top + "function init() setID('" + id + "') setMenuName('" + id.substr(1) +
                "') setSize(2, 2) addOutputRight('q', 0, 0) end\n"
                "function update() " + update + " end\n"
                "function onClick() end function whileClick() end function noClick() end\n";
    t->width = 2;
    t->Height = 2;
    t->_AddConOutput(0, "q", TDraft::SIDE_RIGHT);
    return t;
}

void greedy(TBoardEngine& board)
{
    board.addDevice(carried("$looper", "while true do end"), 2, 2, 0, "");
    // 2 MiB more in every call, until the memory cap stops it.
    board.addDevice(carried("$hoarder", "held = held or {} mb = mb or string.rep(string.rep('m', 1024), 1024)\n"
                                        "for i = 1, 2 do held[#held + 1] = mb .. #held end"),
                    2, 8, 0, "");
}

void comparing(TBoardEngine& board)
{
    board.addDevice(carried("$comparer", "while true do local x = s < u end",
                            "s = string.rep('a', 2^20) u = s\n"),
                    2, 2, 0, "");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[2] : "greedy";
    void (*build)(TBoardEngine&) = kind == "comparing" ? comparing : greedy;
    if (argc == 3 && build == greedy && kind != "greedy") {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    return WriteTestBoard(std::min(argc, 2), argv, "greedy_scripts_board", build);
}
