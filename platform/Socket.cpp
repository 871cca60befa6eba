/*
 * Non-blocking TCP sockets: helpers make each descriptor close-on-exec, non-blocking and no-delay.
 * Connecting takes three steps: resolve the host (a name lookup runs on a detached thread so a
 * slow resolver cannot outlast the limit), optionally keep only loopback addresses, then try each
 * address in turn with a non-blocking connect. All of these steps share one deadline taken from
 * the steady clock. After that, Send queues bytes in out_ and Flush drains what the kernel takes.
 * Receive and Connected read with MSG_DONTWAIT, and an end of stream or a hard error closes the
 * descriptor, so fd_ < 0 means closed.
 */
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
#include <vector>

namespace {

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    // F_GETFL first so the existing status flags are kept and only O_NONBLOCK is added.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void setNoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int newSocket(int family)
{
    // SOCK_CLOEXEC keeps the descriptor out of any program started with exec.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (!setNonBlocking(fd)) {
        ::close(fd);
        return -1;
    }
    setNoDelay(fd);
    return fd;
}

std::string errorText() { return std::strerror(errno); }

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point until)
{
    const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    // Negative time (deadline passed) becomes 0, and the upper bound keeps the value inside int
    // for poll's timeout argument.
    return int(std::clamp<int64_t>(left, 0, 1 << 30));
}

struct TAddress {
    sockaddr_storage addr{};
    socklen_t len = 0;
};

struct TAnswer {
    int rc = EAI_FAIL;
    std::vector<TAddress> list;
};

// Returns the getaddrinfo code in rc and a copy of each address, so the addrinfo list can be freed
// here and the result can cross threads.
TAnswer lookUp(const std::string& host, int family, int flags)
{
    TAnswer a;
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    a.rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    for (const addrinfo* ai = a.rc == 0 ? found : nullptr; ai; ai = ai->ai_next) {
        // An entry that would overflow sockaddr_storage is skipped rather than truncated.
        if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
        TAddress t;
        std::memcpy(&t.addr, ai->ai_addr, ai->ai_addrlen);
        t.len = ai->ai_addrlen;
        a.list.push_back(t);
    }
    // A success with no usable address is reported as EAI_NONAME, so callers always have a reason
    // for an empty list.
    if (a.rc == 0 && a.list.empty()) a.rc = EAI_NONAME;
    if (found) ::freeaddrinfo(found);
    return a;
}

// The addresses of host (family AF_INET or AF_UNSPEC; numericOnly: no name
// server is asked). A name is looked up on a thread of its own so that a slow
// resolver holds the caller up at most timeoutMS; a late answer is dropped.
// Empty with the reason in why on failure.
std::vector<TAddress> resolve(const std::string& host, int family, bool numericOnly, int64_t timeoutMS,
                              std::string& why)
{
    // An address written as such needs no name server: no thread, no wait.
    TAnswer numeric = lookUp(host, family, AI_NUMERICHOST);
    if (numeric.rc == 0 || numericOnly) {
        if (numeric.rc != 0) why = ::gai_strerror(numeric.rc);
        return std::move(numeric.list);
    }
    // The promise is shared with the thread, so it stays alive when this function returns after a
    // timeout; the late set_value then lands in an abandoned promise and is dropped.
    auto promise = std::make_shared<std::promise<TAnswer>>();
    std::future<TAnswer> answer = promise->get_future();
    std::thread([host, family, promise] { promise->set_value(lookUp(host, family, 0)); }).detach();
    // A negative limit is treated as 0, so the lookup gets no wait at all.
    if (answer.wait_for(std::chrono::milliseconds(std::max<int64_t>(timeoutMS, 0))) != std::future_status::ready) {
        why = "no answer in time";
        return {};
    }
    TAnswer a = answer.get();
    if (a.rc != 0) why = ::gai_strerror(a.rc);
    return std::move(a.list);
}

// An address of this machine's loopback interface (127.0.0.0/8, ::1, or
// 127.x.x.x written as an IPv4-mapped IPv6 address).
bool isLoopback(const sockaddr* a)
{
    if (a->sa_family == AF_INET) return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    if (a->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    }
    return false;
}

void setPort(TAddress& a, int port)
{
    if (a.addr.ss_family == AF_INET) reinterpret_cast<sockaddr_in*>(&a.addr)->sin_port = htons(uint16_t(port));
    if (a.addr.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6*>(&a.addr)->sin6_port = htons(uint16_t(port));
}

// A non-blocking connect to one address, waiting until `until`. The
// descriptor, or -1 with the reason in why.
int connectAddress(const TAddress& a, Clock::time_point until, std::string& why)
{
    const int fd = newSocket(a.addr.ss_family);
    if (fd < 0) {
        why = errorText();
        return -1;
    }
    // A non-blocking connect can still succeed at once, which is common on loopback.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.len) == 0) return fd;
    // EINPROGRESS means the handshake continues in the background; any other error fails this
    // address.
    if (errno != EINPROGRESS) {
        why = errorText();
        ::close(fd);
        return -1;
    }
    for (;;) {
        const int left = msLeft(until);
        if (left <= 0) {
            why = "no answer in time";
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, left);
        if (r <= 0) continue;   // EINTR or time: the check above ends the wait
        int err = 0;
        socklen_t len = sizeof err;
        // Writability only says the attempt finished; SO_ERROR holds its outcome, 0 for connected
        // or for example ECONNREFUSED.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err == 0) return fd;
        why = std::strerror(err);
        break;
    }
    ::close(fd);
    return -1;
}

} // namespace

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

TTcpSocketPtr TTcpSocket::Listen(int port, int backlog)
{
    if (port < 0 || port > 65535) {
        DebugLog("Cannot listen on port " + std::to_string(port) + ": out of range");
        return nullptr;
    }
    const int fd = newSocket(AF_INET);
    if (fd < 0) {
        DebugLog("Cannot make a socket: " + errorText());
        return nullptr;
    }
    // The descriptor is owned by s from here, so each early return below closes it through the
    // destructor.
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
    return ConnectTo(host, port, timeoutMS, reachIPv4);
}

TTcpSocketPtr TTcpSocket::ConnectTo(const std::string& host, int port, int timeoutMS, TReach reach)
{
    // Scripts may try often: only the wireless client's failures are logged.
    const bool quiet = reach != reachIPv4;
    const std::string where = host + ":" + std::to_string(port);
    if (port < 1 || port > 65535 || host.empty() || host.find('\0') != std::string::npos) {
        if (!quiet) DebugLog("Cannot connect to " + where + ": no such host or port");
        return nullptr;
    }
    // The real clock: a clock replaced for a test must not stretch this wait.
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMS);
    // Loopback only: no name lookups either (a lookup reaches the name server
    // and could carry data out); "localhost" is the one name allowed.
    const bool numericOnly = reach == reachLoopback && host != "localhost";
    std::string why;
    // Only reachIPv4 restricts the lookup to AF_INET; the other reaches accept IPv6 answers too.
    std::vector<TAddress> list = resolve(host, reach == reachIPv4 ? AF_INET : AF_UNSPEC, numericOnly, timeoutMS, why);
    if (list.empty()) {
        // With numericOnly, an empty list means host was not an address literal, so the refusal
        // message is logged even for the quiet script reaches.
        if (numericOnly) DebugLog("Script from a board file may only connect to this machine, not to '" + host + "'");
        else if (!quiet) DebugLog("Cannot resolve '" + host + "': " + why);
        return nullptr;
    }
    bool refused = false;
    for (TAddress& a : list) {
        // Addresses outside the loopback are skipped, not tried. The refusal is reported only if
        // no other address connects.
        if (reach == reachLoopback && !isLoopback(reinterpret_cast<const sockaddr*>(&a.addr))) {
            refused = true;
            continue;
        }
        if (msLeft(until) <= 0) {
            why = "no answer in time";
            break;
        }
        // The lookup was made without a service, so the port is written into each address here.
        setPort(a, port);
        const int fd = connectAddress(a, until, why);
        // The first address that connects wins; why keeps the last failure for the log line.
        if (fd >= 0) return TTcpSocketPtr(new TTcpSocket(fd));
    }
    // If any address was refused, the refusal message is logged instead of the connect error.
    if (refused) DebugLog("Script from a board file may only connect to this machine, not to '" + host + "'");
    else if (!quiet) DebugLog("Cannot connect to " + where + ": " + why);
    return nullptr;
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
    // New bytes always go behind the bytes already queued, so order is kept when the kernel took
    // only part of an earlier send.
    out_.append(static_cast<const char*>(data), size);
    Flush();
}

void TTcpSocket::Flush()
{
    size_t done = 0;
    while (fd_ >= 0 && done < out_.size()) {
        // MSG_NOSIGNAL stops this send from raising SIGPIPE; MSG_DONTWAIT keeps it from blocking
        // even if the descriptor were blocking.
        const ssize_t n = ::send(fd_, out_.data() + done, out_.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // A return of 0 or a hard error closes the connection; Close also empties out_.
        Close();
        return;
    }
    // The sent prefix is erased once, after the loop, rather than after each partial send.
    out_.erase(0, done);
    // Example: 300 KB is queued and the kernel takes 40 KB; the 260 KB left is more than
    // maxPending (256 KB), so the peer counts as gone.
    if (out_.size() > maxPending) {
        DebugLog("A network peer takes no data; its connection is closed");
        Close();
    }
}

int TTcpSocket::SendWithin(const void* data, size_t size, int timeoutMS)
{
    // Connected() also flushes out_ first, and an error during that flush closes the socket, so -1
    // is returned.
    if (!Connected()) return -1;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMS);
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd_, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            // Deadline reached or poll timed out or was interrupted: 0, and the socket stays open.
            if (msLeft(until) <= 0 || ::poll(&p, 1, msLeft(until)) != 1) return 0;
            // Writable with a hangup or error flag: leaves the loop with sent < size, so the
            // socket is closed and -1 returned.
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) break;
            continue;
        }
        break;
    }
    if (sent == size) return 1;
    Close();
    return -1;
}

size_t TTcpSocket::Receive(std::string& into, size_t maxBytes)
{
    size_t total = 0;
    char buf[4096];
    while (fd_ >= 0 && total < maxBytes) {
        // Never reads more than maxBytes in total; for example maxBytes 5000 reads 4096 and then
        // 904.
        const size_t want = std::min(sizeof buf, maxBytes - total);
        const ssize_t n = ::recv(fd_, buf, want, MSG_DONTWAIT);
        if (n > 0) {
            into.append(buf, size_t(n));
            total += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // recv returned 0 (the peer closed) or an error other than EINTR or EAGAIN.
        Close();   // end of stream or a broken connection
        break;
    }
    return total;
}

bool TTcpSocket::Connected()
{
    if (fd_ < 0) return false;
    // Flushing first lets a write error surface here as a closed connection.
    if (!out_.empty()) Flush();
    if (fd_ < 0) return false;
    char c;
    for (;;) {
        // MSG_PEEK looks at one byte without consuming it, so Receive still gets it; a return of 0
        // means the peer closed in order.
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
    // The address is read as sockaddr_in, which matches the AF_INET sockets that Listen makes; 0
    // on any failure.
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

std::string TTcpSocket::PeerAddress() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // Only an IPv4 peer gives text; otherwise the result is "".
    if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return "";
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text) ? text : "";
}
