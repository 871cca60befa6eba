// greedy_scripts_board FILE: writes a board that carries two scripts a
// stranger might send: one whose update never ends and one that keeps taking
// memory, each with one device on the board.
#include "BoardWriter.h"

int main(int argc, char** argv)
{
    return WriteTestBoard(argc, argv, "greedy_scripts_board", [](TBoardEngine& board) {
        board.addDevice(CarriedScriptType("$looper", "while true do end"), 2, 2, 0, "");
        // 2 MiB more in every call, until the memory cap stops it.
        board.addDevice(CarriedScriptType("$hoarder",
                                          "held = held or {} mb = mb or string.rep(string.rep('m', 1024), 1024)\n"
                                          "for i = 1, 2 do held[#held + 1] = mb .. #held end"),
                        2, 8, 0, "");
    });
}
