// TCP for scripted device types: lookup in a helper thread bounded by a
// timeout, non-blocking connect, sends that wait a bounded time.
#include "circuit/ScriptSockets.h"

#include "platform/DebugLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The lookup result, shared with the helper thread, which may outlive the
// wait when the name server is slow.
struct TLookup {
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    int rc = 0;
    addrinfo* list = nullptr;
    ~TLookup()
    {
        if (list) freeaddrinfo(list);
    }
};

// numericOnly: addresses only, no name server asked.
std::shared_ptr<TLookup> lookUp(const std::string& host, const std::string& port, int timeoutMs, bool numericOnly)
{
    auto job = std::make_shared<TLookup>();
    std::thread([job, host, port, numericOnly] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        if (numericOnly) hints.ai_flags = AI_NUMERICHOST;
        addrinfo* list = nullptr;
        int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
        std::lock_guard<std::mutex> lock(job->m);
        job->rc = rc;
        job->list = list;
        job->finished = true;
        job->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(job->m);
    if (!job->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return job->finished; })) return nullptr;
    return job;
}

bool isLoopback(const sockaddr* a)
{
    if (a->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    if (a->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        // 127.x.x.x written as an IPv4-mapped address.
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

// A non-blocking connect to one address, waiting until deadline.
int connectOne(const addrinfo* ai, Clock::time_point deadline)
{
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
    if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int r;
        do r = poll(&p, 1, msLeft(deadline));
        while (r < 0 && errno == EINTR);
        int err = 0;
        socklen_t len = sizeof err;
        if (r == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
    }
    close(fd);
    return -1;
}

} // namespace

int ScriptConnectTCP(const std::string& host, int port, bool loopbackOnly)
{
    if (port <= 0 || port > 65535 || host.empty() || host.find('\0') != std::string::npos) return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    // Loopback only: no name lookups either (a lookup reaches the name server
    // and could carry data out); "localhost" is the one name allowed.
    const bool numericOnly = loopbackOnly && host != "localhost";
    auto job = lookUp(host, std::to_string(port), kConnectTimeoutMs, numericOnly);
    if (!job) {
        DebugLog("Script connection to '" + host + "' gave up: the name lookup took too long");
        return -1;
    }
    if (job->rc != 0) {
        if (numericOnly) DebugLog("Script from a board file may only connect to this machine, not to '" + host + "'");
        return -1;
    }
    bool refused = false;
    for (const addrinfo* ai = job->list; ai; ai = ai->ai_next) {
        if (loopbackOnly && !isLoopback(ai->ai_addr)) {
            refused = true;
            continue;
        }
        if (msLeft(deadline) == 0) break;
        int fd = connectOne(ai, deadline);
        if (fd >= 0) return fd;
    }
    if (refused) DebugLog("Script from a board file may only connect to this machine, not to '" + host + "'");
    return -1;
}

int ScriptSendTCP(int fd, const std::string& bytes)
{
    if (fd < 0) return -1;
    // A peer that has closed its side reads as end of data: the connection is gone.
    pollfd probe{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&probe, 1, 0) == 1) {
        if (probe.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return -1;
        char c;
        ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0) return -1;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (msLeft(deadline) == 0 || poll(&p, 1, msLeft(deadline)) != 1) return 0;
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
            continue;
        }
        return -1;
    }
    return 1;
}

void ScriptCloseTCP(int fd)
{
    if (fd >= 0) close(fd);
}
