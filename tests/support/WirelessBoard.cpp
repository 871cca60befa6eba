// wireless_board FILE: writes the board of the wireless end-to-end test: a
// switch held by the K key drives a transmitter on channel 5, and a receiver
// on channel 3 drives a red lamp. Each pair is joined by one wire.
#include "BoardWriter.h"

#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/Lamps.h"
#include "circuit/Switches.h"
#include "circuit/WireComplex.h"
#include "circuit/WirelessChannels.h"

namespace {

// Places from and to with a wire from output 0 of from to input 0 of to.
void joined(TBoardEngine& board, const TDraftPtr& from, int fx, int fy, const TDraftPtr& to, int tx, int ty)
{
    auto net = TWireComplex::Create();
    net->lineList.push_back(TLine::Create(fx + from->getOutputXPos(0), fy + from->getOutputYPos(0),
                                          tx + to->getInputXPos(0), ty + to->getInputYPos(0)));
    board.wireComplexList.push_back(net);
    board.addDevice(from, fx, fy, 0, "");
    board.addDevice(to, tx, ty, 0, "");
}

} // namespace

int main(int argc, char** argv)
{
    return WriteTestBoard(argc, argv, "wireless_board", [](TBoardEngine& board) {
        joined(board, TSwich::Create(0, 0, 'K'), 2, 2, TWireless::Create(1, 5), 8, 2);
        joined(board, TWireless::Create(0, 3), 2, 8, TLed::Create(255, 100, 100), 8, 8);
    });
}
