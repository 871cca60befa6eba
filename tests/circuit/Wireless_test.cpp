// Wireless channels: the transmitter and receiver types, the roll of the
// channel arrays, and two network sides in this process talking over
// loopback (server and client each with arrays of their own).
#include "circuit/BuiltInDrafts.h"
#include "circuit/WirelessChannels.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Socket.h"

#include "CircuitTestUtil.h"
#include "WirelessTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <thread>

namespace {

// Runs frames of the given sides until done holds, at most 2000 frames with
// a short pause each (the bound only stops a broken test).
bool pumpUntil(std::initializer_list<TWirelessNetwork*> sides, const std::function<bool()>& done)
{
    for (int i = 0; i < 2000; ++i) {
        for (auto* s : sides) s->updateNetwork();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::string msg(const char* tag, int32_t ch)
{
    std::string m(tag, 4);
    for (int i = 0; i < 4; ++i) m.push_back(char((uint32_t(ch) >> (8 * i)) & 0xff));
    return m;
}

// A raw peer: reads what a side sent it.
struct TRawPeer {
    TTcpSocketPtr s;
    std::string in;
    size_t read() { return s ? s->Receive(in, 1 << 20) : 0; }
    void send(const std::string& bytes) { s->Send(bytes.data(), bytes.size()); }
};

void resetProgramChannels()
{
    std::memset(WirelessChannelsWritten, 0, sizeof WirelessChannelsWritten);
    std::memset(WirelessChannelsPrevious, 0, sizeof WirelessChannelsPrevious);
    std::memset(WirelessChannelsReceived, 0, sizeof WirelessChannelsReceived);
}

} // namespace

// ---- the device type -------------------------------------------------------------------------

TEST(WirelessType, ShapeNamesAndIdentifiers)
{
    auto s = TWireless::Create(1, 4);
    auto r = TWireless::Create(0, 63);
    EXPECT_EQ(s->width, 2);
    EXPECT_EQ(s->Height, 2);
    EXPECT_EQ(s->invisibleOutput, 1);
    EXPECT_EQ(s->turnable, 0);
    EXPECT_EQ(s->countInputs(), 4);
    EXPECT_EQ(s->countOutputs(), 0);
    EXPECT_EQ(r->countInputs(), 0);
    EXPECT_EQ(r->countOutputs(), 4);
    EXPECT_EQ(r->output_xpos, (std::vector<int>{1, 0, -1, 0}));
    EXPECT_EQ(r->output_ypos, (std::vector<int>{0, 1, 0, -1}));
    EXPECT_EQ(s->getID(), "$wireless1|4");
    EXPECT_EQ(r->getID(), "$wireless0|63");
    EXPECT_EQ(s->GetName(), "S");
    EXPECT_EQ(r->GetName(), "R");
    EXPECT_EQ(s->clickAble(), 0);
}

TEST(WirelessType, BoardsNameItByItsIdentifier)
{
    for (const char* id : {"$wireless1|0", "$wireless0|63", "$comport0", "$comport6"}) {
        auto t = MakeBuiltInDraft(id);
        ASSERT_TRUE(t) << id;
        EXPECT_EQ(t->getID(), id);
    }
    for (const char* id : {"$wireless2|0", "$wireless1|64", "$wireless1|-1", "$wireless1", "$comport7", "$comport-1"})
        EXPECT_FALSE(MakeBuiltInDraft(id)) << id;
}

// A sender ORs into its channel; a receiver on the same board follows it in
// the same step when it comes later in the device list, and reads the
// previous frame's rebuilt array (0) when it comes earlier.
TEST(WirelessType, SenderAndReceiverOnOneBoard)
{
    resetProgramChannels();
    TTestBoard tb;
    auto src = TTestSource::Create(1);
    TWireComplex* in = tb.net();
    TWireComplex* early = tb.net();
    TWireComplex* late = tb.net();
    TDevice* recvEarly = tb.place(TWireless::Create(0, 5));
    TDevice* source = tb.place(src);
    TDevice* sender = tb.place(TWireless::Create(1, 5));
    TDevice* recvLate = tb.place(TWireless::Create(0, 5), 4, 0);
    TTestBoard::out(source, 0, in);
    TTestBoard::in(sender, 2, in);
    TTestBoard::out(recvEarly, 0, early);
    TTestBoard::out(recvLate, 0, late);
    source->data = 1;
    for (int frame = 0; frame < 3; ++frame) {
        TWireless::updateStates();   // the board's roll, once per frame
        tb.step();
    }
    EXPECT_EQ(WirelessChannelsWritten[5], 1);
    EXPECT_EQ(late->GetState, 1);
    EXPECT_EQ(early->GetState, 0);
    // Several steps in a frame: the early receiver sees it from the second on.
    TWireless::updateStates();
    tb.step(2);
    EXPECT_EQ(early->GetState, 1);
    resetProgramChannels();
}

TEST(WirelessType, RollWithoutNetworkKeepsThePreviousAndClears)
{
    TWirelessSide a;
    a.written[3] = 1;
    a.net.updateStates();
    EXPECT_EQ(a.previous[3], 1);
    EXPECT_EQ(a.written[3], 0);
    a.net.updateStates();
    EXPECT_EQ(a.previous[3], 0);
}

// ---- ports ---------------------------------------------------------------------------------------

TEST(WirelessNetwork, PortsOutsideTheRangeAreRefused)
{
    TWirelessSide a;
    for (int port : {0, -1, 65536, 100000}) {
        EXPECT_EQ(a.net.CreateServer(port, 1, 1), 0) << port;
        EXPECT_FALSE(a.net.networkExists());
        EXPECT_EQ(a.net.ConnectServer("127.0.0.1", port), 0) << port;
        EXPECT_FALSE(a.net.networkExists());
    }
    EXPECT_EQ(a.net.WirelessPort, 0);
}

TEST(WirelessNetwork, ConnectingToNobodyFails)
{
    TWirelessSide a;
    const int port = freeTcpPort();
    EXPECT_EQ(a.net.ConnectServer("127.0.0.1", port), 0);
    EXPECT_FALSE(a.net.networkExists());
    EXPECT_EQ(a.net.ConnectServer("no-such-host.invalid", port), 0);
    EXPECT_FALSE(a.net.networkExists());
}

// ---- two sides over loopback --------------------------------------------------------------------

struct TModeCase {
    int send, take;
};
void PrintTo(const TModeCase& m, std::ostream* os) { *os << "mode " << m.send << m.take; }

class WirelessModes : public ::testing::TestWithParam<TModeCase> {};

// Client sets channel 3, server sets channel 7: who sees what in each mode.
TEST_P(WirelessModes, ChannelsTravelAsTheModeSays)
{
    const TModeCase m = GetParam();
    TWirelessSide server, client;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, m.send, m.take), 1);
    server.written[7] = 1;   // set before the client comes: its greeting carries it
    ASSERT_EQ(client.net.ConnectServer("127.0.0.1", port), 1);
    ASSERT_TRUE(pumpUntil({&server.net, &client.net}, [&] { return server.net.WirelessClients.size() == 1; }));
    // The greeting: channel 7 on only when the server reports.
    pumpUntil({&server.net, &client.net}, [&] { return client.received[7] == m.send; });
    EXPECT_EQ(client.received[7], m.send);

    // Frames: both roll, the senders write again each frame.
    for (int frame = 0; frame < 30; ++frame) {
        server.written[7] = 1;
        client.written[3] = 1;
        server.net.updateStates();
        client.net.updateStates();
        pumpUntil({&server.net, &client.net}, [] { return true; });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pumpUntil({&server.net, &client.net}, [&] { return server.net.getClientState(3) == 1; });
    EXPECT_EQ(server.net.getClientState(3), 1);   // stored in every mode
    server.written[7] = 1;
    server.net.updateStates();
    EXPECT_EQ(server.written[3], m.take);   // used only with take
    EXPECT_EQ(server.written[7], 0);        // a roll starts from the clients' channels only
    // The server echoes the client's channel back in mode 11 only.
    pumpUntil({&server.net, &client.net}, [&] { return client.received[3] == (m.send && m.take); });
    EXPECT_EQ(client.received[3], m.send && m.take ? 1 : 0);
    EXPECT_EQ(client.received[7], m.send);
}

INSTANTIATE_TEST_SUITE_P(Modes, WirelessModes, ::testing::Values(TModeCase{1, 1}, TModeCase{1, 0}, TModeCase{0, 1}),
                         [](const auto& info) { return std::to_string(info.param.send) + std::to_string(info.param.take); });

// A new client sends its 64 channels first; the server greets it with 64.
TEST(WirelessNetwork, GreetingsAreSixtyFourMessagesEachWay)
{
    TWirelessSide server, client;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    server.written[0] = 1;
    server.written[63] = 1;
    TRawPeer peer{TTcpSocket::Connect("127.0.0.1", port, 3000), {}};
    ASSERT_TRUE(peer.s);
    ASSERT_TRUE(pumpUntil({&server.net}, [&] {
        peer.read();
        return peer.in.size() >= 64 * 8;
    }));
    ASSERT_EQ(peer.in.size(), 64u * 8);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(peer.in.substr(size_t(i) * 8, 8), msg(i == 0 || i == 63 ? "ston" : "soff", i)) << i;

    // And a client of ours sends its current array at once on connecting.
    TWirelessSide listener;
    const int port2 = freeTcpPort();
    auto raw = TTcpSocket::Listen(port2, 4);
    ASSERT_TRUE(raw);
    client.written[2] = 1;
    ASSERT_EQ(client.net.ConnectServer("127.0.0.1", port2), 1);
    TTcpSocketPtr accepted;
    ASSERT_TRUE(pumpUntil({}, [&] { return (accepted = raw->Accept()) != nullptr; }));
    TRawPeer seen{std::move(accepted), {}};
    ASSERT_TRUE(pumpUntil({}, [&] {
        seen.read();
        return seen.in.size() >= 64 * 8;
    }));
    EXPECT_EQ(seen.in.substr(0, 8), msg("soff", 0));
    EXPECT_EQ(seen.in.substr(16, 8), msg("ston", 2));
    EXPECT_EQ(client.net.WirelessHost, "127.0.0.1");
    EXPECT_EQ(client.net.WirelessPort, port2);
}

// Whole messages only: two in one packet, one split in three, a bad channel
// and an unknown tag are all taken as the protocol says.
TEST(WirelessNetwork, PartialJoinedAndBadMessages)
{
    TWirelessSide server;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    TRawPeer peer{TTcpSocket::Connect("127.0.0.1", port, 3000), {}};
    ASSERT_TRUE(pumpUntil({&server.net}, [&] { return server.net.WirelessClients.size() == 1; }));
    auto& c = *server.net.WirelessClients[0];

    peer.send(msg("ston", 1) + msg("ston", 2));
    ASSERT_TRUE(pumpUntil({&server.net}, [&] { return c.State[1] == 1 && c.State[2] == 1; }));

    const std::string split = msg("ston", 9);
    peer.send(split.substr(0, 3));
    pumpUntil({&server.net}, [&] { return c.partial.size() == 3; });
    EXPECT_EQ(c.State[9], 0);
    peer.send(split.substr(3, 2));
    pumpUntil({&server.net}, [&] { return c.partial.size() == 5; });
    EXPECT_EQ(c.State[9], 0);
    peer.send(split.substr(5));
    ASSERT_TRUE(pumpUntil({&server.net}, [&] { return c.State[9] == 1; }));

    peer.send(msg("ston", 64) + msg("ston", -1) + msg("ston", 0x7fffffff) + msg("xxxx", 4) + msg("soff", 1));
    ASSERT_TRUE(pumpUntil({&server.net}, [&] { return c.State[1] == 0; }));
    EXPECT_EQ(c.State[4], 0);
    EXPECT_TRUE(c.partial.empty());
    int on = 0;
    for (int i = 0; i < maxChannels; ++i) on += c.State[i];
    EXPECT_EQ(on, 2);   // channels 2 and 9
}

// A peer that floods is read a bounded amount per frame, and its last word counts.
TEST(WirelessNetwork, FloodIsReadInBoundedSlices)
{
    TWirelessSide server;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    TRawPeer peer{TTcpSocket::Connect("127.0.0.1", port, 3000), {}};
    ASSERT_TRUE(pumpUntil({&server.net}, [&] { return server.net.WirelessClients.size() == 1; }));
    std::string flood;
    for (int i = 0; i < 20000; ++i) flood += msg("soff", 1);
    flood += msg("ston", 1);
    peer.send(flood);
    for (int i = 0; i < 50 && peer.s->Pending() > 0; ++i) {
        peer.s->Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server.net.updateNetwork();
    auto& c = *server.net.WirelessClients[0];
    EXPECT_EQ(c.State[1], 0);   // one frame cannot have reached the end
    int frames = 1;
    ASSERT_TRUE(pumpUntil({&server.net}, [&] {
        peer.s->Flush();
        ++frames;
        return c.State[1] == 1;
    }));
    EXPECT_GE(frames * TWirelessClient::maxReadPerFrame, flood.size());
}

// A client that goes is dropped and its channels stop counting; a server
// that goes leaves its clients with the lost flag.
TEST(WirelessNetwork, DisconnectsOnBothSides)
{
    TWirelessSide server, client;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    client.written[6] = 1;
    ASSERT_EQ(client.net.ConnectServer("127.0.0.1", port), 1);
    ASSERT_TRUE(pumpUntil({&server.net, &client.net}, [&] { return server.net.getClientState(6) == 1; }));
    client.net.closeNetwork();
    EXPECT_FALSE(client.net.networkExists());
    EXPECT_EQ(client.net.WirelessConnectionLost, 0);   // a close of one's own is no loss
    ASSERT_TRUE(pumpUntil({&server.net}, [&] { return server.net.WirelessClients.empty(); }));
    EXPECT_EQ(server.net.getClientState(6), 0);

    TWirelessSide other;
    ASSERT_EQ(other.net.ConnectServer("127.0.0.1", port), 1);
    ASSERT_TRUE(pumpUntil({&server.net, &other.net}, [&] { return server.net.WirelessClients.size() == 1; }));
    server.net.closeNetwork();
    ASSERT_TRUE(pumpUntil({&other.net}, [&] { return other.net.WirelessConnectionLost == 1; }));
    EXPECT_FALSE(other.net.networkExists());

    // The port can be taken again at once.
    EXPECT_EQ(server.net.CreateServer(port, 1, 1), 1);
}

// Runs server frames while peers connect one by one; returns the peers.
std::vector<TLoopbackPeerPtr> connectPeers(TWirelessNetwork& server, int port, const std::vector<int>& hosts)
{
    std::vector<TLoopbackPeerPtr> peers;
    for (int host : hosts) {
        peers.push_back(std::make_unique<TLoopbackPeer>(host, port));
        EXPECT_GE(peers.back()->fd, 0) << host;
        // One accept per frame: give each its frames.
        for (int k = 0; k < 10; ++k) {
            server.updateNetwork();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return peers;
}

bool closedByServer(TWirelessNetwork& server, const TLoopbackPeer& peer)
{
    return pumpUntil({&server}, [&] { return peer.closedByPeer(); });
}

// 35 hosts with one connection each: 32 are kept, the others closed.
TEST(WirelessNetwork, ClientsAreCapped)
{
    TWirelessSide server;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    std::vector<int> hosts;
    for (size_t i = 0; i < TWirelessNetwork::maxClients + 3; ++i) hosts.push_back(int(10 + i));
    auto peers = connectPeers(server.net, port, hosts);
    EXPECT_EQ(server.net.WirelessClients.size(), TWirelessNetwork::maxClients);
    EXPECT_TRUE(closedByServer(server.net, *peers.back()));
    EXPECT_FALSE(peers.front()->closedByPeer());
}

// One host gets four places; the fifth connection from it is refused and
// logged while other hosts still get in, and a place freed is taken again.
TEST(WirelessNetwork, ClientsPerAddressAreCapped)
{
    TLog log;
    SetCurrentLog(&log);
    TWirelessSide server;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    auto peers = connectPeers(server.net, port, {2, 2, 2, 2, 2, 3});
    EXPECT_EQ(server.net.WirelessClients.size(), 5u);
    EXPECT_TRUE(closedByServer(server.net, *peers[4]));
    EXPECT_NE(log.debugData.find("A wireless client from 127.0.0.2 was refused: 4 are connected from there"),
              std::string::npos)
        << log.debugData;
    std::vector<std::string> addresses;
    for (const auto& c : server.net.WirelessClients) addresses.push_back(c->Address);
    EXPECT_EQ(addresses, (std::vector<std::string>{"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3"}));

    peers[0]->close();
    ASSERT_TRUE(pumpUntil({&server.net}, [&] { return server.net.WirelessClients.size() == 4; }));
    auto again = connectPeers(server.net, port, {2});
    EXPECT_EQ(server.net.WirelessClients.size(), 5u);
    EXPECT_FALSE(again[0]->closedByPeer());
    SetCurrentLog(nullptr);
}

// A burst of connects waits in the listen queue instead of timing out.
TEST(WirelessNetwork, ABurstOfConnectsWaitsForItsTurn)
{
    TWirelessSide server;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    std::vector<TLoopbackPeerPtr> peers;
    for (int i = 0; i < TWirelessNetwork::listenBacklog; ++i) {
        peers.push_back(std::make_unique<TLoopbackPeer>(20 + i, port));
        ASSERT_GE(peers.back()->fd, 0) << i;
    }
    EXPECT_TRUE(pumpUntil({&server.net}, [&] { return server.net.WirelessClients.size() == peers.size(); }));
}

// Sending to a peer that reset its connection must not end the program
// (SIGPIPE) nor report anything.
TEST(WirelessNetwork, SendingToAResetPeerIsHarmless)
{
    TWirelessSide server;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 0), 1);
    {
        TRawPeer peer{TTcpSocket::Connect("127.0.0.1", port, 3000), {}};
        ASSERT_TRUE(pumpUntil({&server.net}, [&] { return server.net.WirelessClients.size() == 1; }));
    }
    for (int i = 0; i < 20; ++i) {
        server.written[i] = 1;
        server.net.updateStates();
        server.net.updateNetwork();
    }
    EXPECT_TRUE(server.net.WirelessClients.empty());
}

// Idle connections cannot hold the server's places: a peer that has sent
// nothing for a minute is dropped (logged), while a client of ours with no
// channel to report keeps itself alive and stays.
TEST(WirelessNetwork, IdlePeersAreDroppedAndQuietClientsStay)
{
    TLog log;
    SetCurrentLog(&log);
    int64_t now = 1000000;
    SetMilliSecsSource([&] { return now; });
    TWirelessSide server, ours;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    auto silent = connectPeers(server.net, port, {40});
    ASSERT_EQ(ours.net.ConnectServer("127.0.0.1", port), 1);
    auto heard = [&](const char* address) {
        for (const auto& c : server.net.WirelessClients)
            if (c->Address == address) return c->lastHeard;
        return int64_t(-1);
    };
    ASSERT_TRUE(pumpUntil({&server.net}, [&] { return heard("127.0.0.1") == now; }));

    // Our client reports nothing but its keep-alive; the silent peer nothing at all.
    for (const int64_t step : {25000, 25000}) {
        now += step;
        ours.net.updateStates();
        EXPECT_TRUE(pumpUntil({&server.net}, [&] { return heard("127.0.0.1") == now; })) << now;
        EXPECT_EQ(server.net.WirelessClients.size(), 2u);
    }
    now += 15000;   // 65 s after the silent peer's connect, 15 s after our last message
    ours.net.updateStates();
    server.net.updateNetwork();
    ASSERT_EQ(server.net.WirelessClients.size(), 1u);
    EXPECT_EQ(server.net.WirelessClients[0]->Address, "127.0.0.1");
    EXPECT_NE(log.debugData.find("A wireless client from 127.0.0.40 was dropped: it sent nothing for 60 s"),
              std::string::npos)
        << log.debugData;
    SetMilliSecsSource({});
    SetCurrentLog(nullptr);
}
