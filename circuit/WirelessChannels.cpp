/*
 * Holds the program-wide channel arrays, their range-checked accessors, the one network built over
 * them, and the wireless device's pin layout and step. A transmitter ORs its inputs into the
 * written array, and a receiver reads that array.
 */
#include "circuit/WirelessChannels.h"

int WirelessChannelsWritten[maxChannels] = {};
int WirelessChannelsPrevious[maxChannels] = {};
int WirelessChannelsReceived[maxChannels] = {};

int getWirelessChannel(int i)
{
    if (i < 0 || i >= maxChannels)
        return -1;
    return WirelessChannelsWritten[i];
}

void setWirelessChannel(int i)
{
    if (i < 0 || i >= maxChannels)
        return;
    WirelessChannelsWritten[i] = 1;
}

TWirelessNetwork& WirelessNetwork()
{
    // Built on the first call and kept for the program's life, always bound to the three
    // program-wide arrays.
    static TWirelessNetwork network({WirelessChannelsWritten, WirelessChannelsPrevious, WirelessChannelsReceived});
    return network;
}

// ---------------------------------------------------------------- TWireless

std::shared_ptr<TWireless> TWireless::Create(int sender, int channel)
{
    auto t = std::make_shared<TWireless>();
    t->generate(sender, channel);
    return t;
}

void TWireless::generate(int sender_, int channel_)
{
    sender = sender_;
    channel = channel_;
    width = 2;
    Height = 2;
    invisibleOutput = 1;
    const std::vector<int> xs = {1, 0, -1, 0}, ys = {0, 1, 0, -1};
    const std::vector<std::string> caps = {"", "", "", ""};
    // Clearing both sides first means calling generate again with the other sender value leaves no
    // pins of the old kind.
    input_xpos.clear(); input_ypos.clear(); input_cap.clear();
    output_xpos.clear(); output_ypos.clear(); output_cap.clear();
    if (sender) {
        input_xpos = xs; input_ypos = ys; input_cap = caps;
    } else {
        output_xpos = xs; output_ypos = ys; output_cap = caps;
    }
}

int TWireless::Update(std::span<const int> in, std::span<int> out, TDevice*)
{
    // The catalogue and the board reader only make channels 0..63; a type
    // made otherwise reads and writes nothing.
    if (channel < 0 || channel >= maxChannels) {
        for (int& o : out) o = 0;
        return int(out.size());
    }
    if (sender) {
        // Only ever sets a channel to 1, so inputs from every sender on that channel OR together.
        for (int v : in)
            if (v != 0) WirelessChannelsWritten[channel] = 1;
        return 0;
    }
    int v = WirelessChannelsWritten[channel];
    // On a client, local 0 with received 1 still gives 1.
    if (WirelessNetwork().isClient() && WirelessChannelsReceived[channel] == 1) v = 1;
    for (int& o : out) o = v;
    return int(out.size());
}
