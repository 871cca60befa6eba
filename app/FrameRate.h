// The frame rate of the main loop: when a drawn frame is shown, the smoothed
// rate the canvas reports, and the wireless line drawn under it (AppFrame.cpp
// calls them once per frame).
#pragma once
#include <cstdint>
#include <string>

// Show rule of a drawn frame: false when the frame would come more than
// ten per second above the target rate.
bool frameShown(int64_t now, int64_t lastMS, int targetFPS);
// The smoothed frame rate after a drawn frame.
double smoothFPS(int64_t now, int64_t lastMS, double fps);
// The wireless line under the frame rate: the server's port and client
// count, or the server a client is connected to; "" without a network.
std::string networkStatusText();
