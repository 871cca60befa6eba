// error_text_board FILE: writes a board that carries a script whose update
// fails in every call with a new error text of 1 MiB, with one device of it.
#include "BoardWriter.h"

int main(int argc, char** argv)
{
    return WriteTestBoard(argc, argv, "error_text_board", [](TBoardEngine& board) {
        board.addDevice(CarriedScriptType("$shouter", "big = big or string.rep('e', 2^20)\n"
                                                      "n = (n or 0) + 1 error(n .. big)"),
                        2, 2, 0, "");
    });
}
