// The program-wide wireless channels: 64 numbered one-bit channels shared by
// every open board, by scripted devices and, over TCP, by other running
// copies. Senders OR into the current array during the steps of a frame and
// receivers read it; the board's update rolls the arrays once per frame.
//
// The network (TWirelessNetwork, circuit/WirelessNetwork.cpp): one copy
// creates a server on a port, others connect to it. Each side sends the
// channels that changed since the last roll as 8-byte messages: "ston" or
// "soff", then the channel as a 32-bit little-endian int. There is no
// handshake: a new client first sends its 64 channels, the server answers
// with its 64. A server listens on every interface without any check of
// its peers, so any host that reaches the port can read and set channels;
// it keeps at most maxClients clients and maxClientsPerAddress from one
// address, so that no single host can take every place, and drops a client
// that has sent nothing for idleDropMS, so that idle connections do not hold
// the places either.
//
// The device type TWireless (a transmitter or a receiver on one channel)
// and the network's type functions; the transmitter and receiver are drawn
// in circuit/WirelessDrawing.cpp.
//
// Everything here runs on the program's one thread.
#pragma once

#include "circuit/Draft.h"
#include "platform/Socket.h"

#include <memory>
#include <string>
#include <vector>

constexpr int maxChannels = 64;

// The current array: what senders wrote this frame (0 or 1 per channel).
extern int WirelessChannelsWritten[maxChannels];
// The current array as it was at the last roll (to find changed channels).
extern int WirelessChannelsPrevious[maxChannels];
// On a client: the channel states last reported by the server.
extern int WirelessChannelsReceived[maxChannels];

// The current value of channel i (0 or 1), or -1 outside 0..63.
int getWirelessChannel(int i);
// Sets channel i of the current array to 1; does nothing outside 0..63.
void setWirelessChannel(int i);

// The three channel arrays one network side works on.
struct TWirelessArrays {
    int* written;
    int* previous;
    int* received;
};

// One connection the server accepted, with the channels this client has set.
class TWirelessClient {
public:
    // Bytes read from one client in one frame at most: a peer that floods
    // the server slows its own messages down, never the program.
    static constexpr size_t maxReadPerFrame = 4096;

    static std::shared_ptr<TWirelessClient> Create(TTcpSocketPtr socket);

    TTcpSocketPtr Socket;
    // The peer's address (dotted IPv4 text) as it was when accepted.
    std::string Address;
    int State[maxChannels] = {};
    // Bytes of a message that has not arrived whole yet.
    std::string partial;
    // When the client last sent anything (MilliSecs), from its accept on.
    int64_t lastHeard = 0;

    // Reads what has arrived (at most maxReadPerFrame) and handles every
    // whole message in it; the rest waits for the next call. Anything read
    // renews lastHeard.
    void Update();
    // "ston" sets State[channel] to 1, "soff" to 0; any other text, or a
    // channel outside 0..63, changes nothing.
    void proceedMSG(const std::string& text, int channel);
    int Connected();
    void Close();
};
using TWirelessClientPtr = std::shared_ptr<TWirelessClient>;

// One side of the wireless network over its channel arrays. The program has
// one over the program-wide arrays (WirelessNetwork()); tests make others.
class TWirelessNetwork {
public:
    // Clients a server keeps at once, in all and from one address; more
    // are refused (closed, with a log line) when they connect.
    static constexpr size_t maxClients = 32;
    static constexpr size_t maxClientsPerAddress = 4;
    // Connections the system holds for the server until it accepts them
    // (one per frame): a burst of connects waits instead of timing out.
    static constexpr int listenBacklog = 16;
    // How long ConnectServer may take in all, resolving included.
    static constexpr int connectTimeoutMS = 3000;
    // A server drops a client from which nothing arrived for this long (a
    // client sends its channels when it connects and whenever one changes;
    // one with no changes to send for this long is dropped too).
    static constexpr int64_t idleDropMS = 60000;
    // A client with no changed channel to report for this long sends one
    // channel's state again, so that an idle but living client is not dropped.
    static constexpr int64_t keepAliveMS = 20000;
    static constexpr int messageSize = 8;

    explicit TWirelessNetwork(TWirelessArrays arrays) : arrays_(arrays) {}
    ~TWirelessNetwork() { closeNetwork(); }
    TWirelessNetwork(const TWirelessNetwork&) = delete;
    TWirelessNetwork& operator=(const TWirelessNetwork&) = delete;

    // Listens on every interface at port (1..65535) and becomes the server
    // with the flags (send: report channels to the clients; take: take
    // channels from them). 1, or 0 with nothing changed (any network there
    // was is closed first).
    int CreateServer(int port, int sendFlag, int takeFlag);
    // Connects to host:port (1..65535) within connectTimeoutMS and becomes a
    // client: Received is cleared and the 64 current channels are sent.
    // 1, or 0 with no network.
    int ConnectServer(const std::string& host, int port);
    void closeNetwork();
    // Once per frame: the server accepts at most one connection (refused
    // beyond the caps above), greets it with its 64 channels and reads every
    // client (dropping closed ones and, with a log line, idle ones); a
    // client reads the server's messages, and on a lost connection closes
    // the network and sets WirelessConnectionLost.
    void updateNetwork();
    // Once per board update, before its steps: reports the changed channels
    // (a client with nothing to report for keepAliveMS reports channel 0),
    // keeps the current array as the previous one and starts the current
    // array anew (from the clients' channels on a server that takes them).
    void updateStates();
    // Appends one message to the outgoing buffer.
    void prepMsg(const std::string& text, int channel);
    // Sends the outgoing buffer (a client to the server; a server to the
    // given client, or to every client with null) and empties it.
    void SendMsg(TWirelessClient* client);
    // 1 when any client has channel i set.
    int getClientState(int i) const;

    bool networkExists() const { return WirelessSocket != nullptr; }
    bool isClient() const { return WirelessSocket && !WirelessIsServer; }
    const TWirelessArrays& arrays() const { return arrays_; }

    // The listening socket (server) or the connection (client); null: no network.
    TTcpSocketPtr WirelessSocket;
    int WirelessIsServer = 0;
    std::vector<TWirelessClientPtr> WirelessClients;
    int WirelessSendFlag = 0, WirelessTakeFlag = 0;
    std::string WirelessHost;
    int WirelessPort = 0;
    // Set when a client's connection to the server broke; the application
    // reads and clears it.
    int WirelessConnectionLost = 0;

private:
    // Messages of every whole 8 bytes at the start of buffer, handed to
    // handle(text, channel); the incomplete rest stays in buffer.
    template <class F> static void takeMessages(std::string& buffer, F&& handle);
    void queueChangedChannels();

    TWirelessArrays arrays_;
    std::string outBuffer_;
    // When a client last sent to the server (MilliSecs).
    int64_t lastSent_ = 0;
    // Bytes of a message from the server that has not arrived whole yet.
    std::string partial_;
    friend class TWirelessClient;
};

// The program's network, over the program-wide arrays.
TWirelessNetwork& WirelessNetwork();

// A transmitter (sender 1: four inputs ORed into its channel) or a receiver
// (sender 0: four outputs carrying its channel), 2 x 2, acting without wires.
class TWireless : public TFeatureDraft {
public:
    static std::shared_ptr<TWireless> Create(int sender, int channel);
    void generate(int sender, int channel);

    int sender = 0;
    int channel = 0;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override { return sender ? "S" : "R"; }
    // "$wireless" + sender + "|" + channel.
    std::string getID() override { return "$wireless" + std::to_string(sender) + "|" + std::to_string(channel); }
    // The default look and the channel number (1..64) under the title.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;

    // The network's type functions, on the program's network.
    static int CreateServer(int port, int sendFlag, int takeFlag) { return WirelessNetwork().CreateServer(port, sendFlag, takeFlag); }
    static int ConnectServer(const std::string& host, int port) { return WirelessNetwork().ConnectServer(host, port); }
    static void closeNetwork() { WirelessNetwork().closeNetwork(); }
    static void updateNetwork() { WirelessNetwork().updateNetwork(); }
    static void updateStates() { WirelessNetwork().updateStates(); }
};
