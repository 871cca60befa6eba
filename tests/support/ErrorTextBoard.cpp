// error_text_board FILE: writes a board that carries a script whose update
// fails in every call with one of eight error texts of about 1 MiB each (each made
// once, one in each of the first calls), with one device of it.
#include "BoardWriter.h"

int main(int argc, char** argv)
{
    return WriteTestBoard(argc, argv, "error_text_board", [](TBoardEngine& board) {
        auto shouter = CarriedScriptType("$shouter", "big = big or string.rep('e', 2^20 - 16)\n"
                                                     "if #texts < 8 then texts[#texts + 1] = #texts .. big end\n"
                                                     "n = n % #texts + 1 error(texts[n], 0)",
                                         "texts = {} n = 0\n");
        board.addDevice(shouter, 2, 2, 0, "");
    });
}
