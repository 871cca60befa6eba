// The update check: the build number, the question to the update server, the
// update question and the hand-over to the updater program.
#include "app/UpdateCheck.h"

#include "app/Settings.h"
#include "circuit/BoardEngine.h"

#include "platform/BuildNumber.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/qt/Gui.h"
#include "update/StartProgram.h"
#include "update/UpdateServer.h"

#include <cstdio>
#include <cstdlib>

// The default starts the program through StartProgram and passes its success on.
std::function<bool(const std::string&, const std::string&)> TUpdateCheck::handOverToUpdater =
    [](const std::string& program, const std::string& dir) { return StartProgram(program, dir); };

std::function<void()> TUpdateCheck::endForUpdater = [] {
    // _Exit ends the process at once without atexit handlers or static destructors, so all C
    // streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(0);
};

int TUpdateCheck::getBuildNumber()
{
    // -1 marks "not read yet"; a read that returns -1 is therefore repeated on the next call,
    // while any other negative result stays cached.
    static int cache = -1;
    if (cache != -1) return cache;
    cache = EmbeddedBuildNumber();
    if (cache < 0) DebugLog("Error in reading build version (" + std::to_string(cache) + ")!");
    return cache;
}

std::string TUpdateCheck::VersionText(int build)
{
    if (build < 0) return "unknown build";   // the build number could not be read
    const std::string digits = std::to_string(build);
    // Short numbers are not padded: 5 gives "0.5", 42 "0.42", while 123456 gives "123.456".
    if (digits.size() < 4) return "0." + digits;
    return digits.substr(0, digits.size() - 3) + "." + digits.substr(digits.size() - 3);
}

std::string TUpdateCheck::getVersionNumber() { return VersionText(getBuildNumber()); }

int TUpdateCheck::checkForNewVersion()
{
    const TProxyPtr proxy = settings_.getCurrentProxy();
    const int n = GetOnlineVersion(updateOSCode, proxy.get(), OnlineVersionAddress());
    const int own = getBuildNumber();
    lastOnlineBuild = n;
    // A server answer of 0 counts as no usable answer.
    if (n == 0) return lastUpdateCheck = -1;
    // An online build equal to or older than this one counts as up to date.
    if (n <= own) return lastUpdateCheck = 0;
    DebugLog("Update available: from " + std::to_string(own) + " to " + std::to_string(n));
    return lastUpdateCheck = 1;
}

int TUpdateCheck::askForNewVersion(int check)
{
    // check 0 is for a caller that has already found a newer build, as menUpdate does.
    if (check && checkForNewVersion() != 1) return 0;
    host_.silenceBoard();
    // Only an answer of 1 goes on; any other answer stops without updating.
    if (Confirm("{{up_newVAvail}}") != 1) return 0;
    if (host_.askToSaveChangedTabs() == -1) return 0;
    return onUpdate();
}

int TUpdateCheck::onUpdate()
{
    DebugLog("Try to update");
    // The settings are written only when iniSettings is set.
    if (settings_.iniSettings) {
        // Before the main window was shown there is no placement to sample.
        if (host_.mainWindowShown()) settings_._saveWindowData();
        settings_.Save();
    }
    const std::string dir = ProgramDir();
    // The updater is the "update" program in the program folder and runs with that folder as its
    // working directory.
    if (!handOverToUpdater(dir + "/update", dir)) {
        DebugLog("Cannot start the updater!");
        return -1;
    }
    // Change garbage and history are cleared only after the updater has started; on failure the
    // program keeps running with both.
    TBoardEngine::collectChangeGarbage();
    host_.releaseHistory();
    DebugLog("Goodbye");
    endForUpdater();
    return 0;
}

void TUpdateCheck::reportFailedUpdate()
{
    // Nothing is shown unless a failure reason was set.
    if (updateFailure.empty()) return;
    DebugLog("The update did not happen: " + updateFailure);
    ::Notify(ReplacePlaceholder(LocalizeString("{{up_failed}}"), "why", updateFailure), true);
}

int TUpdateCheck::menUpdate()
{
    host_.silenceBoard();
    switch (checkForNewVersion()) {
    case -1:
        DebugLog("Checking for new version failed!");
        ::Notify("{{up_error}}", true);
        break;
    case 0:
        DebugLog("Found no new version");
        ::Notify("{{up_noVAvail}}", false);
        break;
    default:
        DebugLog("New version available");
        askForNewVersion(0);
        break;
    }
    return 0;
}

void TUpdateCheck::logAvailableBuilds()
{
    const TProxyPtr proxy = settings_.getCurrentProxy();
    const std::string url = OnlineVersionAddress();
    const int own = getBuildNumber();
    DebugLog("There are available..");
    const struct {
        int os;
        const char* name;
    } systems[] = {{1, "Windows"}, {0, "MacOS"}, {2, "Linux"}};
    // One time limit for all three questions: the program waits for them.
    const int64_t deadline = MilliSecs() + versionTotalMs;
    for (const auto& s : systems) {
        const int64_t left = deadline - MilliSecs();
        // Each question gets what is left of the shared deadline; once it is used up, the
        // remaining systems count as no answer.
        const int n = left > 0 ? GetOnlineVersion(s.os, proxy.get(), url, long(left)) : 0;
        // 0 (no answer) gives -1, a newer build 1, anything else 0.
        const int code = n == 0 ? -1 : n > own ? 1 : 0;
        DebugLog("  ..build " + std::to_string(code) + " for " + s.name);
    }
    DebugLog("  (own build: " + std::to_string(own) + ")");
}

std::string TUpdateCheck::updateResultText() const
{
    // -2 (no check yet) and any other value give an empty text.
    switch (lastUpdateCheck) {
    case -1: return "The update server could not be reached";
    case 0: return "This build is up to date";
    case 1: return "Build " + std::to_string(lastOnlineBuild) + " is available";
    default: return "";
    }
}
