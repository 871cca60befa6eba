#include "platform/Socket.h"

#include "platform/DebugLog.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void setNoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int newSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (!setNonBlocking(fd)) {
        ::close(fd);
        return -1;
    }
    setNoDelay(fd);
    return fd;
}

std::string errorText() { return std::strerror(errno); }

// The IPv4 address of host, looked up on a thread of its own so that a slow
// resolver holds the caller up at most timeoutMS; a late answer is dropped.
bool resolve(const std::string& host, in_addr& address, int64_t timeoutMS)
{
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
    struct TAnswer {
        int rc = EAI_FAIL;
        in_addr address{};
    };
    auto promise = std::make_shared<std::promise<TAnswer>>();
    std::future<TAnswer> answer = promise->get_future();
    std::thread([host, promise] {
        TAnswer a;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        a.rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (a.rc == 0 && found) a.address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        else if (a.rc == 0) a.rc = EAI_NONAME;
        if (found) ::freeaddrinfo(found);
        promise->set_value(a);
    }).detach();
    if (answer.wait_for(std::chrono::milliseconds(std::max<int64_t>(timeoutMS, 0))) != std::future_status::ready) {
        DebugLog("Cannot resolve '" + host + "': no answer in time");
        return false;
    }
    const TAnswer a = answer.get();
    if (a.rc != 0) {
        DebugLog("Cannot resolve '" + host + "': " + ::gai_strerror(a.rc));
        return false;
    }
    address = a.address;
    return true;
}

} // namespace

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

TTcpSocketPtr TTcpSocket::Listen(int port, int backlog)
{
    if (port < 0 || port > 65535) {
        DebugLog("Cannot listen on port " + std::to_string(port) + ": out of range");
        return nullptr;
    }
    const int fd = newSocket();
    if (fd < 0) {
        DebugLog("Cannot make a socket: " + errorText());
        return nullptr;
    }
    TTcpSocketPtr s(new TTcpSocket(fd));
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        DebugLog("Cannot bind port " + std::to_string(port) + ": " + errorText());
        return nullptr;
    }
    if (::listen(fd, backlog) != 0) {
        DebugLog("Cannot listen on port " + std::to_string(port) + ": " + errorText());
        return nullptr;
    }
    return s;
}

TTcpSocketPtr TTcpSocket::Connect(const std::string& host, int port, int timeoutMS)
{
    if (port < 1 || port > 65535) {
        DebugLog("Cannot connect to port " + std::to_string(port) + ": out of range");
        return nullptr;
    }
    // The real clock: a clock replaced for a test must not stretch this wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMS);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    if (!resolve(host, a.sin_addr, timeoutMS)) return nullptr;
    const int fd = newSocket();
    if (fd < 0) {
        DebugLog("Cannot make a socket: " + errorText());
        return nullptr;
    }
    TTcpSocketPtr s(new TTcpSocket(fd));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    if (errno != EINPROGRESS) {
        DebugLog("Cannot connect to " + host + ":" + std::to_string(port) + ": " + errorText());
        return nullptr;
    }
    for (;;) {
        const int64_t left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            DebugLog("Cannot connect to " + host + ":" + std::to_string(port) + ": no answer in time");
            return nullptr;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;   // the time check above ends the wait
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) {
            DebugLog("Cannot connect to " + host + ":" + std::to_string(port) + ": " + std::strerror(err));
            return nullptr;
        }
        return s;
    }
}

TTcpSocket::~TTcpSocket() { Close(); }

TTcpSocketPtr TTcpSocket::Accept()
{
    if (fd_ < 0) return nullptr;
    for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c >= 0) {
            setNoDelay(c);
            return TTcpSocketPtr(new TTcpSocket(c));
        }
        if (errno == EINTR) continue;
        // A connection that was reset before it was taken: try the next one.
        if (errno == ECONNABORTED) continue;
        return nullptr;
    }
}

void TTcpSocket::Send(const void* data, size_t size)
{
    if (fd_ < 0) return;
    out_.append(static_cast<const char*>(data), size);
    Flush();
}

void TTcpSocket::Flush()
{
    size_t done = 0;
    while (fd_ >= 0 && done < out_.size()) {
        const ssize_t n = ::send(fd_, out_.data() + done, out_.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Close();
        return;
    }
    out_.erase(0, done);
    if (out_.size() > maxPending) {
        DebugLog("A network peer takes no data; its connection is closed");
        Close();
    }
}

size_t TTcpSocket::Receive(std::string& into, size_t maxBytes)
{
    size_t total = 0;
    char buf[4096];
    while (fd_ >= 0 && total < maxBytes) {
        const size_t want = std::min(sizeof buf, maxBytes - total);
        const ssize_t n = ::recv(fd_, buf, want, MSG_DONTWAIT);
        if (n > 0) {
            into.append(buf, size_t(n));
            total += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Close();   // end of stream or a broken connection
        break;
    }
    return total;
}

bool TTcpSocket::Connected()
{
    if (fd_ < 0) return false;
    if (!out_.empty()) Flush();
    if (fd_ < 0) return false;
    char c;
    for (;;) {
        const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        Close();
        return false;
    }
}

void TTcpSocket::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    out_.clear();
}

int TTcpSocket::LocalPort() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

std::string TTcpSocket::PeerAddress() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return "";
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text) ? text : "";
}
