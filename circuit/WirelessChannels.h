// The program-wide wireless channels: 64 numbered one-bit channels shared by
// every open board, by scripted devices and, over TCP, by other running
// copies. Senders OR into the current array during the steps of a frame and
// receivers read it; the board's update rolls the arrays once per frame.
//
// Everything here runs on the program's one thread.
#pragma once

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
