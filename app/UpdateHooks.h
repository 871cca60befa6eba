// Where the update check plugs into the console and the about window. The
// functions are empty until the update check installs them; the console's
// "checkupdate" then says that this program has no update check, and the
// about window shows no update line.
#pragma once

#include <functional>
#include <string>

class TApp;

struct TUpdateHooks {
    // Logs the newest build the update server has for each platform (the
    // console's "checkupdate").
    std::function<void(TApp& app)> logAvailableBuilds;
    // The result of the last update check as one line of the about window
    // ("" when there was none).
    std::function<std::string(const TApp& app)> updateResultText;
    // The version text shown after "quorvex v2." in the about window and by
    // the console's "build"; empty: the build number.
    std::function<std::string()> versionText;
};

TUpdateHooks& UpdateHooks();
// The version text: UpdateHooks().versionText() or the build number.
std::string ShownVersion();
