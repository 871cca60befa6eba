// A listening socket on 127.0.0.1 at a port the system picks, for tests of
// what scripts do with connections: the system completes connections into its
// backlog, and nothing reads what they send until a test accepts one.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct TLoopbackListener {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    explicit TLoopbackListener(int backlog = 512)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, backlog);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~TLoopbackListener() { close(fd); }
    TLoopbackListener(const TLoopbackListener&) = delete;
    TLoopbackListener& operator=(const TLoopbackListener&) = delete;
    // The next waiting connection, or -1 when none arrives within ms.
    int accept(int ms = 1000)
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) == 1 ? ::accept(fd, nullptr, nullptr) : -1;
    }
};
