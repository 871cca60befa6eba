// The wireless network: a server with its clients, or one client, over TCP.
#include "circuit/WirelessChannels.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The channel of a message: bytes 4..7, little-endian.
int channelOf(const char* m)
{
    // Each byte goes through uint8_t before widening, so a byte of 0x80 or more adds its own value
    // instead of sign-extending into the higher bits.
    const auto b = [m](int i) { return uint32_t(uint8_t(m[i])); };
    // The bytes are put together unsigned and then cast to int32_t, so bytes 03 00 00 00 give
    // channel 3 and ff ff ff ff give -1, which validChannel then rejects.
    return int32_t(b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24);
}

// Channels run from 0 to maxChannels - 1; every received channel number is checked against this
// before it indexes a state array.
bool validChannel(int channel) { return channel >= 0 && channel < maxChannels; }

} // namespace

// Hands each whole messageSize block at the front of the buffer to handle, as its 4-byte text and
// its channel. A buffer holding two and a half messages gives two calls, and the half message
// stays for the next read to complete.
template <class F> void TWirelessNetwork::takeMessages(std::string& buffer, F&& handle)
{
    size_t at = 0;
    for (; at + messageSize <= buffer.size(); at += messageSize)
        handle(buffer.substr(at, 4), channelOf(buffer.data() + at));
    // Only the messages that were handled are erased, so a message that TCP split across reads is
    // kept at the front and completed by the next Receive.
    buffer.erase(0, at);
}

// ---------------------------------------------------------------- TWirelessClient

std::shared_ptr<TWirelessClient> TWirelessClient::Create(TTcpSocketPtr socket)
{
    auto c = std::make_shared<TWirelessClient>();
    c->Socket = std::move(socket);
    return c;
}

void TWirelessClient::Update()
{
    if (!Socket) return;
    // lastHeard moves on any received bytes, even ones that do not complete a message;
    // updateNetwork compares it with idleDropMS to drop silent clients.
    if (Socket->Receive(partial, maxReadPerFrame) > 0) lastHeard = MilliSecs();
    TWirelessNetwork::takeMessages(partial, [this](const std::string& text, int ch) { proceedMSG(text, ch); });
}

// Only the exact texts "ston" and "soff" on a valid channel change State; anything else is
// ignored.
void TWirelessClient::proceedMSG(const std::string& text, int channel)
{
    if (!validChannel(channel)) return;
    if (text == "ston") State[channel] = 1;
    else if (text == "soff") State[channel] = 0;
}

int TWirelessClient::Connected() { return Socket && Socket->Connected() ? 1 : 0; }

// After this the client counts as not connected, and Update does nothing.
void TWirelessClient::Close()
{
    if (Socket) Socket->Close();
    Socket = nullptr;
}

// ---------------------------------------------------------------- TWirelessNetwork

int TWirelessNetwork::CreateServer(int port, int sendFlag, int takeFlag)
{
    // Any earlier server or connection is torn down first, so a call that fails below leaves the
    // network closed.
    closeNetwork();
    if (port < 1 || port > 65535) {
        DebugLog("Cannot create a server on port " + std::to_string(port) + ": no valid port");
        return 0;
    }
    TTcpSocketPtr s = TTcpSocket::Listen(port, listenBacklog);
    if (!s) return 0;
    WirelessSocket = std::move(s);
    WirelessIsServer = 1;
    WirelessClients.clear();
    WirelessSendFlag = sendFlag;
    WirelessTakeFlag = takeFlag;
    WirelessPort = port;
    WirelessHost.clear();
    return 1;
}

int TWirelessNetwork::ConnectServer(const std::string& host, int port)
{
    closeNetwork();
    if (port < 1 || port > 65535) {
        DebugLog("Cannot connect to port " + std::to_string(port) + ": no valid port");
        return 0;
    }
    TTcpSocketPtr s = TTcpSocket::Connect(host, port, connectTimeoutMS);
    if (!s) return 0;
    WirelessSocket = std::move(s);
    WirelessIsServer = 0;
    // Received states from an earlier connection are cleared before any message of this one can
    // arrive.
    std::fill(arrays_.received, arrays_.received + maxChannels, 0);
    partial_.clear();
    // Right after connecting, the server gets the current written state of every channel, queued
    // one message per channel and sent as one batch.
    for (int i = 0; i < maxChannels; ++i) prepMsg(arrays_.written[i] == 1 ? "ston" : "soff", i);
    SendMsg(nullptr);
    WirelessHost = host;
    WirelessPort = port;
    return 1;
}

void TWirelessNetwork::closeNetwork()
{
    // With nothing open there is nothing to clear; otherwise unsent messages and half-read input
    // are discarded along with the sockets.
    if (!WirelessSocket) return;
    for (auto& c : WirelessClients)
        if (c) c->Close();
    WirelessClients.clear();
    WirelessSocket->Close();
    WirelessSocket = nullptr;
    outBuffer_.clear();
    partial_.clear();
}

// Builds one message: up to 4 text bytes padded with zeros, then the channel in bytes 4..7, least
// significant first, which is how channelOf reads it back. For example, ("soff", 2) gives s o f f
// 02 00 00 00. The message is only queued; SendMsg sends it.
void TWirelessNetwork::prepMsg(const std::string& text, int channel)
{
    char m[messageSize];
    std::memset(m, 0, sizeof m);
    std::memcpy(m, text.data(), std::min<size_t>(text.size(), 4));
    const uint32_t c = uint32_t(channel);
    for (int i = 0; i < 4; ++i) m[4 + i] = char((c >> (8 * i)) & 0xff);
    outBuffer_.append(m, sizeof m);
}

void TWirelessNetwork::SendMsg(TWirelessClient* client)
{
    // A client sends to its server and stamps lastSent_ for the keep-alive. A server sends to the
    // given client, or to every client when given null.
    if (outBuffer_.empty()) return;
    if (WirelessSocket) {
        if (!WirelessIsServer) {
            WirelessSocket->Send(outBuffer_.data(), outBuffer_.size());
            lastSent_ = MilliSecs();
        } else if (client) {
            if (client->Socket) client->Socket->Send(outBuffer_.data(), outBuffer_.size());
        } else {
            for (auto& c : WirelessClients)
                if (c && c->Socket) c->Socket->Send(outBuffer_.data(), outBuffer_.size());
        }
    }
    // The queue is cleared whether or not anything was sent, so messages queued without a socket
    // are dropped.
    outBuffer_.clear();
}

int TWirelessNetwork::getClientState(int i) const
{
    // A channel reads 1 when at least one client reports it on.
    if (!validChannel(i)) return 0;
    for (const auto& c : WirelessClients)
        if (c && c->State[i] == 1) return 1;
    return 0;
}

void TWirelessNetwork::updateNetwork()
{
    if (!WirelessSocket) return;
    if (WirelessIsServer) {
        // At most one new connection is accepted per call.
        if (TTcpSocketPtr s = WirelessSocket->Accept()) {
            const std::string address = s->PeerAddress();
            const auto fromThere = size_t(std::count_if(WirelessClients.begin(), WirelessClients.end(),
                                                        [&](const TWirelessClientPtr& c) { return c && c->Address == address; }));
            // The total limit is tested before the per-address limit, so a full server logs the
            // total even when the address is also over its limit.
            if (WirelessClients.size() >= maxClients) {
                DebugLog("A wireless client was refused: " + std::to_string(maxClients) + " are connected");
                s->Close();
            } else if (fromThere >= maxClientsPerAddress) {
                DebugLog("A wireless client from " + address + " was refused: " + std::to_string(maxClientsPerAddress) +
                         " are connected from there");
                s->Close();
            } else {
                auto client = TWirelessClient::Create(std::move(s));
                client->Address = address;
                client->lastHeard = MilliSecs();
                // The new client first receives the server's written states, or all "soff" without
                // WirelessSendFlag. It is added to the list only after that send, so the send
                // reaches it alone.
                for (int i = 0; i < maxChannels; ++i)
                    prepMsg(arrays_.written[i] == 1 && WirelessSendFlag ? "ston" : "soff", i);
                SendMsg(client.get());
                WirelessClients.push_back(client);
            }
        }
        const int64_t now = MilliSecs();
        // The index moves on only when a client is kept, because erasing shifts the next client
        // into slot i.
        for (size_t i = 0; i < WirelessClients.size();) {
            auto& c = WirelessClients[i];
            if (c && c->Connected()) c->Update();
            // Idle means connected but nothing received for idleDropMS, measured from the now
            // taken before the loop.
            const bool idle = c && c->Connected() && now - c->lastHeard >= idleDropMS;
            if (idle)
                DebugLog("A wireless client from " + c->Address + " was dropped: it sent nothing for " +
                         std::to_string(idleDropMS / 1000) + " s");
            if (c && c->Connected() && !idle) {
                ++i;
                continue;
            }
            if (c) c->Close();
            WirelessClients.erase(WirelessClients.begin() + std::ptrdiff_t(i));
        }
        return;
    }
    // Client mode: incoming ston/soff messages set the received state of their channel.
    if (WirelessSocket->Connected()) {
        WirelessSocket->Receive(partial_, TWirelessClient::maxReadPerFrame);
        takeMessages(partial_, [this](const std::string& text, int ch) {
            if (!validChannel(ch)) return;
            if (text == "ston") arrays_.received[ch] = 1;
            else if (text == "soff") arrays_.received[ch] = 0;
        });
        // A close seen while reading counts from the next frame on, once
        // what arrived before it has been handled.
        return;
    }
    // The server connection is gone: the network closes and WirelessConnectionLost is raised.
    closeNetwork();
    WirelessConnectionLost = 1;
}

void TWirelessNetwork::queueChangedChannels()
{
    // Only channels whose written value differs from the previous frame are queued, so an
    // unchanged channel sends nothing.
    for (int i = 0; i < maxChannels; ++i)
        if (arrays_.written[i] != arrays_.previous[i]) prepMsg(arrays_.written[i] == 1 ? "ston" : "soff", i);
}

void TWirelessNetwork::updateStates()
{
    int* cur = arrays_.written;
    int* prev = arrays_.previous;
    // Without a network, written moves to previous and is cleared, so written only ever holds what
    // was written during the current frame.
    if (!WirelessSocket) {
        std::copy(cur, cur + maxChannels, prev);
        std::fill(cur, cur + maxChannels, 0);
        return;
    }
    if (WirelessIsServer) {
        if (WirelessSendFlag) {
            queueChangedChannels();
            SendMsg(nullptr);
        }
        std::copy(cur, cur + maxChannels, prev);
        // The server does not clear written. It refills it with the clients' combined states, or
        // with zeros when WirelessTakeFlag is off.
        for (int i = 0; i < maxChannels; ++i) cur[i] = WirelessTakeFlag ? getClientState(i) : 0;
        return;
    }
    queueChangedChannels();
    // When nothing has changed for keepAliveMS, channel 0's current state is resent, so the server
    // keeps hearing from this client and does not drop it as idle.
    if (outBuffer_.empty() && MilliSecs() - lastSent_ >= keepAliveMS) prepMsg(cur[0] == 1 ? "ston" : "soff", 0);
    SendMsg(nullptr);
    // previous is copied after the send, so the next frame compares against the values just sent.
    std::copy(cur, cur + maxChannels, prev);
    std::fill(cur, cur + maxChannels, 0);
}
