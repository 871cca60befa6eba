// Helpers of the wireless tests: one side of the network with channel arrays
// of its own, and a TCP port nobody listens on.
#pragma once

#include "circuit/WirelessChannels.h"
#include "platform/Socket.h"

#include <array>

struct TWirelessSide {
    std::array<int, maxChannels> written{}, previous{}, received{};
    TWirelessNetwork net{{written.data(), previous.data(), received.data()}};
};

// A port nobody listens on right now (the system's pick, released again).
inline int freeTcpPort()
{
    auto s = TTcpSocket::Listen(0, 1);
    return s ? s->LocalPort() : 0;
}
