// Where the update check plugs into the console, the Info menu and the about
// window. The functions are empty until the update check installs them; the
// callers then say that this program has no update check.
#pragma once

#include <functional>
#include <string>

struct TUpdateHooks {
    // Asks the update server about the newest build for a platform code
    // (1 Windows, 0 MacOS, 2 Linux): 1 newer than ours, 0 not newer, -1 failed.
    std::function<int(int platform)> onlineVersion;
    // The manual check: 1 a newer build exists, 0 none, -1 the check failed.
    std::function<int()> checkForNewVersion;
    // Offers to start the updater for the newer build (ask: as the menu does).
    std::function<int(int ask)> askForNewVersion;
    // The version text shown after "quorvex v2." in the about window and by
    // the console's "build"; empty: the build number.
    std::function<std::string()> versionText;
};

TUpdateHooks& UpdateHooks();
// The version text: UpdateHooks().versionText() or the build number.
std::string ShownVersion();
