// TCP for the wireless channels (IPv4) and the connections of scripts: a
// listening socket, connections, all of them non-blocking so that the
// program's one thread never waits on the network longer than a connect's or
// a send's time limit.
//
// A TTcpSocket owns its descriptor and closes it when it goes. Sending never
// raises SIGPIPE (MSG_NOSIGNAL); what the kernel does not take at once waits
// in the socket's own outgoing buffer and goes out with the next send or
// Flush. A peer that takes nothing for long enough to fill that buffer
// (maxPending) is treated as gone: the connection is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TTcpSocket;
using TTcpSocketPtr = std::unique_ptr<TTcpSocket>;

class TTcpSocket {
public:
    // Outgoing bytes a connection may hold back before it counts as broken.
    static constexpr size_t maxPending = 256 * 1024;

    // A socket listening on every interface at port (1..65535), with
    // SO_REUSEADDR, no-delay and the given backlog. Null (with a log line)
    // when the port is out of range or the bind or listen fails.
    static TTcpSocketPtr Listen(int port, int backlog);
    // Resolves host (IPv4) and connects to port (1..65535), waiting at most
    // timeoutMS in all; the connection has no-delay. Null (with a log line)
    // on any failure, including the time limit.
    static TTcpSocketPtr Connect(const std::string& host, int port, int timeoutMS);

    // Where ConnectTo may go: an IPv4 address (Connect), any address, or only
    // this machine's loopback addresses (127.0.0.0/8, ::1), with no name but
    // "localhost" looked up.
    enum TReach { reachIPv4, reachAny, reachLoopback };
    // Connect with a choice of reach. The two script reaches log no failure
    // (a script may try often) except an address outside the loopback.
    static TTcpSocketPtr ConnectTo(const std::string& host, int port, int timeoutMS, TReach reach);

    ~TTcpSocket();
    TTcpSocket(const TTcpSocket&) = delete;
    TTcpSocket& operator=(const TTcpSocket&) = delete;

    // Listening sockets: one pending connection without waiting (no-delay
    // set), or null when none is waiting.
    TTcpSocketPtr Accept();

    // Connections: queues the bytes and sends what the kernel takes now.
    // Errors close the connection (Connected() turns false); nothing is
    // reported to the caller.
    void Send(const void* data, size_t size);
    // Sends all bytes at once, waiting at most timeoutMS for room, without
    // the outgoing buffer. 1 when all were sent; 0 when they could not be sent
    // in time (the connection stays); -1 when the connection is closed or
    // broke (it is closed then).
    int SendWithin(const void* data, size_t size, int timeoutMS);
    // Sends what waits in the outgoing buffer.
    void Flush();
    // Reads without waiting at most maxBytes of what has arrived and appends
    // it to into. Returns the number of bytes read; 0 when nothing was there.
    // The end of the stream or an error closes the connection.
    size_t Receive(std::string& into, size_t maxBytes);
    // False once the connection was closed by either side or broke. A peer's
    // close is seen here even before Receive reads it.
    bool Connected();
    void Close();

    // The local port (for a socket listening on a port chosen by the system).
    int LocalPort() const;
    // Connections: the peer's IPv4 address as dotted text; "" when unknown.
    std::string PeerAddress() const;
    int Fd() const { return fd_; }
    size_t Pending() const { return out_.size(); }

private:
    explicit TTcpSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
    std::string out_;
};

// Sending on a connection the peer has reset must not end the program:
// SIGPIPE is ignored from then on. Both programs call this at start.
void IgnoreBrokenPipeSignal();
