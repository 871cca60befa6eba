// The frame rate and the wireless status line (FrameRate.h).
#include "app/FrameRate.h"

#include "circuit/WirelessChannels.h"
#include "platform/Localization.h"

#include <cmath>

// The gap between frames is in milliseconds, so 1000/dt is the rate this frame would give; with a
// target of 60, dt of 14 gives about 71.4 and is not shown, while dt of 15 gives about 66.7 and
// is.
bool frameShown(int64_t now, int64_t last, int targetFPS)
{
    const double dt = double(now - last);
    if (dt <= 0) return false;   // an infinite rate is never shown
    return 1000.0 / dt <= double(targetFPS) + 10.0;
}

double smoothFPS(int64_t now, int64_t last, double fps)
{
    const double dt = double(now - last);
    // 25/dt is 0.025 of the instantaneous rate, so this is a running average that weights the new
    // rate 0.025 and the old 0.975; from fps 60 with dt 20 it gives 1.25 + 58.5 = 59.75.
    double result = (dt > 0 ? 25.0 / dt : INFINITY) + 0.975 * fps;
    // A NaN, an infinite rate (dt of zero or less) or anything outside 0 to 7000 resets the
    // average to 60.
    if (!(result >= 0 && result <= 7000)) result = 60;
    return result;
}

std::string networkStatusText()
{
    const TWirelessNetwork& net = WirelessNetwork();
    if (!net.networkExists()) return "";
    std::string text;
    if (net.WirelessIsServer) {
        text = ReplacePlaceholder(LocalizeString("{{net_showserver}}"), "dat1", std::to_string(net.WirelessPort));
        return ReplacePlaceholder(text, "dat2", std::to_string(net.WirelessClients.size()));
    }
    text = ReplacePlaceholder(LocalizeString("{{net_showclient}}"), "dat1", net.WirelessHost);
    return ReplacePlaceholder(text, "dat2", std::to_string(net.WirelessPort));
}
