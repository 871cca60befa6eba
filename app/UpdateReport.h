// What the debug console and the about window ask of the update check. They
// get it when they are made (the application hands over its TUpdateCheck),
// so neither needs the update check itself.
#pragma once

#include <string>

class TUpdateReport {
public:
    virtual ~TUpdateReport() = default;
    // Logs, one line each, whether the update server has a newer build for
    // each platform, then the own build (the console's "checkupdate").
    virtual void logAvailableBuilds() = 0;
    // The last check's result as one line of the about window ("" before the
    // first check).
    virtual std::string updateResultText() const = 0;
    // The version text shown after "quorvex v2." in the about window and by
    // the console's "build".
    virtual std::string versionText() const = 0;
};
