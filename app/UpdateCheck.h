// The update check: the build number and its version text, the question to
// the update server, the update question and the hand-over to the updater
// program. Owned by the application (TApp's updateCheck); the console and the
// about window see it as a TUpdateReport.
#pragma once

#include "app/UpdateReport.h"

#include <functional>
#include <string>

class TSettings;

// What the update question and the hand-over need of the application.
class TUpdateHost {
public:
    virtual ~TUpdateHost() = default;
    // Silences the current board's tone devices while a question is open.
    virtual void silenceBoard() = 0;
    // Asks about every tab with unsaved changes; -1 when one was cancelled.
    virtual int askToSaveChangedTabs() = 0;
    // True while the main window is shown (only then its placement is sampled).
    virtual bool mainWindowShown() = 0;
    // Lets go of this copy's undo-history folder (the program ends cleanly).
    virtual void releaseHistory() = 0;
};

class TUpdateCheck : public TUpdateReport {
public:
    // settings: the proxy the questions go through and what is written
    // before the hand-over; host: the boards, the main window and the history
    // folder. Both outlive the check.
    TUpdateCheck(TSettings& settings, TUpdateHost& host) : settings_(settings), host_(host) {}
    TUpdateCheck(const TUpdateCheck&) = delete;
    TUpdateCheck& operator=(const TUpdateCheck&) = delete;

    // The embedded build number, read once (logged and -1 when it cannot be
    // read). The build number file of a build folder is never written.
    static int getBuildNumber();
    // The build number as a version: "." before its last three digits, "0."
    // before a number of fewer than four digits (5535 "5.535", 42 "0.42");
    // "unknown build" for a build number that could not be read (below 0).
    static std::string getVersionNumber();
    static std::string VersionText(int build);

    // Asks the update server for its newest build (through the current
    // proxy): -1 no usable answer, 0 this build is up to date, 1 a newer
    // build exists (logged). Keeps the result in lastUpdateCheck.
    int checkForNewVersion();
    // check 1: asks the server first and goes on only when it has a newer
    // build (nothing is shown otherwise, also when it cannot be reached).
    // Then the question whether to update now, the save question for every
    // tab with unsaved changes (a cancel stops), and onUpdate.
    int askForNewVersion(int check);
    // Writes the settings (so the updater sees the current proxy; the window
    // placement only when the main window was shown, else the one read at
    // start stays), starts the updater from the installation folder and
    // ends the program as a clean exit does: the undo history is deleted and
    // this copy's history folder released (every board was saved or
    // discarded by the questions before), so nothing is offered for
    // recovery. Returns (-1, logged) only when the updater cannot be started.
    int onUpdate();
    // The update check of the Info menu: the result as a notice, or the
    // update question when a newer build exists.
    int menUpdate();
    // Started again by the updater after a failed update (the command line
    // held updateFailedSwitch and why, kept in updateFailure; run calls this
    // first): logs it and shows the notice that the update did not happen.
    void reportFailedUpdate();

    // The console's report asks for the codes 1 (Windows), 0 (MacOS) and
    // 2 (Linux): newer build (1), not (0) or no answer (-1); 10 s in all.
    void logAvailableBuilds() override;
    std::string updateResultText() const override;
    std::string versionText() const override { return getVersionNumber(); }

    // Starts the updater at program with working directory dir; false when
    // it could not be started. Tests put a recorder here.
    static std::function<bool(const std::string& program, const std::string& dir)> handOverToUpdater;
    // Ends the process once the updater runs (exit code 0, nothing more torn
    // down). Tests put a recorder here.
    static std::function<void()> endForUpdater;

    // The last check: -2 none yet, else as checkForNewVersion; and the build
    // number the server named.
    int lastUpdateCheck = -2, lastOnlineBuild = 0;
    // Why the update that started this copy failed ("": no such update).
    std::string updateFailure;

private:
    TSettings& settings_;
    TUpdateHost& host_;
};
