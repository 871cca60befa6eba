// The wireless network against a peer written from the protocol alone
// (data/wireless_peer.py): a server of ours in each of the three modes with
// the peer as its client, and a client of ours with the peer as its server.
#include "circuit/WirelessChannels.h"
#include "platform/Socket.h"

#include "WirelessTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The peer script as a child process with its standard output in a pipe.
class TPeerProcess {
public:
    explicit TPeerProcess(std::vector<std::string> args)
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            std::string python = "python3", script = std::string(QV_SOURCE_DIR) + "/tests/circuit/data/wireless_peer.py";
            argv.push_back(python.data());
            argv.push_back(script.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
        ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    }
    ~TPeerProcess()
    {
        if (running()) ::kill(pid_, SIGKILL);
        if (pid_ > 0 && status_ < 0) ::waitpid(pid_, nullptr, 0);
        if (out_ >= 0) ::close(out_);
    }
    bool started() const { return pid_ > 0; }
    bool running()
    {
        if (pid_ <= 0 || status_ >= 0) return false;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
            readOutput();
            return false;
        }
        return true;
    }
    void readOutput()
    {
        char buf[512];
        ssize_t n;
        while ((n = ::read(out_, buf, sizeof buf)) > 0) output.append(buf, size_t(n));
    }
    int status() const { return status_; }
    std::string output;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
};

void frame() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// At most a minute of frames; only a broken run gets there.
constexpr int maxFrames = 30000;

} // namespace

class WirelessPeer : public ::testing::TestWithParam<std::string> {};

TEST_P(WirelessPeer, OurServerWithThePeerAsClient)
{
    const std::string mode = GetParam();
    TWirelessSide server;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, mode[0] - '0', mode[1] - '0'), 1);
    TPeerProcess peer({"client", std::to_string(port), mode});
    ASSERT_TRUE(peer.started());
    std::array<int, maxChannels> seen{};
    int frames = 0;
    for (; peer.running() && frames < maxFrames; ++frames) {
        // A frame: the network's upkeep, the board's roll, then the steps
        // (a sender of the server's on channel 7).
        server.net.updateNetwork();
        server.net.updateStates();
        server.written[7] = 1;
        for (int c = 0; c < maxChannels; ++c) seen[size_t(c)] |= server.net.getClientState(c);
        frame();
    }
    ASSERT_LT(frames, maxFrames);
    EXPECT_EQ(peer.status(), 0) << peer.output;
    EXPECT_EQ(peer.output, "ok\n");
    for (int c : {3, 11, 12, 20}) EXPECT_EQ(seen[size_t(c)], 1) << "channel " << c;
    EXPECT_EQ(seen[13], 0);   // under an unknown tag
    // The peer has gone: it is dropped and its channels stop counting.
    for (int i = 0; i < 1000 && !server.net.WirelessClients.empty(); ++i, frame()) server.net.updateNetwork();
    EXPECT_TRUE(server.net.WirelessClients.empty());
    EXPECT_EQ(server.net.getClientState(3), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, WirelessPeer, ::testing::Values("11", "10", "01"));

TEST(WirelessPeerServer, OurClientWithThePeerAsServer)
{
    TWirelessSide client;
    const int port = freeTcpPort();
    TPeerProcess peer({"server", std::to_string(port)});
    ASSERT_TRUE(peer.started());
    for (int i = 0; i < maxFrames && peer.running() && peer.output.find("ready") == std::string::npos; ++i, frame())
        peer.readOutput();
    ASSERT_NE(peer.output.find("ready"), std::string::npos) << peer.output;

    client.written[2] = 1;
    ASSERT_EQ(client.net.ConnectServer("127.0.0.1", port), 1);
    int frames = 0;
    for (; !client.net.WirelessConnectionLost && frames < maxFrames; ++frames) {
        // Channel 2 stays on until the server's channel 5 arrives.
        if (client.received[5] != 1) client.written[2] = 1;
        client.net.updateNetwork();
        if (client.net.WirelessConnectionLost) break;
        client.net.updateStates();
        frame();
    }
    ASSERT_LT(frames, maxFrames);
    EXPECT_EQ(client.received[4], 1);
    EXPECT_EQ(client.received[5], 1);
    EXPECT_FALSE(client.net.networkExists());
    for (int i = 0; i < 1000 && peer.running(); ++i) frame();
    EXPECT_EQ(peer.status(), 0) << peer.output;
}
