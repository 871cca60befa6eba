// greedy_scripts_board FILE: writes a board that carries two scripts a
// stranger might send: one whose update never ends and one that keeps taking
// memory, each with one device on the board.
#include "BoardWriter.h"

#include "script/LuaDraft.h"

namespace {

// A scripted type as a board file carries it: its source, its identifier and
// the pins its init adds.
std::shared_ptr<TLuaDraft> carried(const std::string& id, const std::string& update)
{
    auto t = std::make_shared<TLuaDraft>();
    t->id = id;
    t->source = "function init() setID('" + id + "') setMenuName('" + id.substr(1) +
                "') setSize(2, 2) addOutputRight('q', 0, 0) end\n"
                "function update() " + update + " end\n"
                "function onClick() end function whileClick() end function noClick() end\n";
    t->width = 2;
    t->Height = 2;
    t->_AddConOutput(0, "q", TDraft::SIDE_RIGHT);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    return WriteTestBoard(argc, argv, "greedy_scripts_board", [](TBoardEngine& board) {
        board.addDevice(carried("$looper", "while true do end"), 2, 2, 0, "");
        // 2 MiB more in every call, until the memory cap stops it.
        board.addDevice(carried("$hoarder", "held = held or {} mb = mb or string.rep(string.rep('m', 1024), 1024)\n"
                                            "for i = 1, 2 do held[#held + 1] = mb .. #held end"),
                        2, 8, 0, "");
    });
}
