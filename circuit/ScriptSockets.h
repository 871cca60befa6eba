// TCP connections of scripted device types (connectTCP, sendTCP, closeTCP):
// plain sockets with the no-delay option that never stall the program for
// long. A connection attempt (name lookup and connect) gives up after
// kConnectTimeoutMs; a send waits at most kSendTimeoutMs for room; sends never
// raise SIGPIPE.
#pragma once

#include <string>

constexpr int kConnectTimeoutMs = 3000;
constexpr int kSendTimeoutMs = 250;

// A connected socket to host:port, or -1. loopbackOnly: only addresses of this
// machine's loopback interface (127.0.0.0/8, ::1) are tried, and no name but
// "localhost" is looked up.
int ScriptConnectTCP(const std::string& host, int port, bool loopbackOnly);

// Sends the bytes. 1 when all were sent; 0 when they could not be sent in
// time (the socket stays open); -1 when the peer is gone (the caller closes
// the socket).
int ScriptSendTCP(int fd, const std::string& bytes);

// Closes a socket descriptor (ignores -1).
void ScriptCloseTCP(int fd);
