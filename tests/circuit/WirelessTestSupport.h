// Helpers of the wireless tests: one side of the network with channel arrays
// of its own, and a TCP port nobody listens on.
#pragma once

#include "circuit/WirelessChannels.h"
#include "platform/Socket.h"

#include <array>
#include <cerrno>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A plain connection to port on this machine from the loopback address
// 127.0.0.<host>, so that a test can be several hosts at once.
struct TLoopbackPeer {
    int fd = -1;
    TLoopbackPeer(int host, int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7f000000u | uint32_t(host));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close();
            return;
        }
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        // Connected within a second, or not at all (fd -1).
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return;
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        if (errno != EINPROGRESS || ::poll(&p, 1, 1000) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 ||
            err != 0)
            close();
    }
    ~TLoopbackPeer() { close(); }
    TLoopbackPeer(const TLoopbackPeer&) = delete;
    TLoopbackPeer& operator=(const TLoopbackPeer&) = delete;
    void close()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // True once the other side has closed the connection.
    bool closedByPeer() const
    {
        char c;
        const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
};
using TLoopbackPeerPtr = std::unique_ptr<TLoopbackPeer>;
