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
