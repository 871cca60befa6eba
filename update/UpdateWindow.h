// The updater's window: the updater picture with a progress bar over it and a
// status line under it. It runs the update client over the installation it
// belongs to, says how many files were updated and how many failed, and
// starts the main program again. A failed update is reported: the status
// line says why, the exit code is 1, and the main program is told with
// updateFailedSwitch. While another updater works on the installation, this
// one says so and ends (exit code 2) without touching a file.
#pragma once
#include "update/Updater.h"

#include <memory>

class TGadget;
using TGadgetPtr = std::shared_ptr<TGadget>;
class TTimer;

class TUpdateWindow {
public:
    // Takes the installation's updater lock, builds the client (which hashes
    // the installation) and, with gui, the window; shows the window. Null
    // when the client cannot be made.
    static std::unique_ptr<TUpdateWindow> New(bool gui);
    ~TUpdateWindow();

    // The proxy of cfg.ini in the working directory; null when the file
    // cannot be read (the update then runs without a proxy).
    static TProxyPtr getProxyConfig();
    // The client's per-file progress: status line and bar, then the window
    // gets to handle what the user did meanwhile.
    void UpdateWindow(const TFile* entry, double fraction);
    // Runs the update, shows its result (and keeps it on screen for a few
    // seconds, or until the window is closed, when it failed), then starts
    // the main program from the installation folder. Returns the exit code
    // of the updater: 0 done, 1 failed, 2 another updater is running.
    int run();
    // The result's counts: "Files updated: u, failed: f".
    static std::string ResultText(const TUpdateResult& result);
    // The status line's last text: the counts, or "Update failed: " and why.
    static std::string FinalText(const TUpdateResult& result);

    TGadgetPtr MainWindow, panel, ProgBar, status;
    std::unique_ptr<TUpdater> Updater;

private:
    // Handles the window's pending events without waiting; a close request
    // is remembered.
    void pumpEvents();
    // Shows text as the window's last line for a few seconds or until the
    // window is closed.
    void holdText(const std::string& text);
    std::unique_ptr<TFileLock> lock_;
    bool busy_ = false;
    std::vector<uint8_t> picture_;
    int pictureW_ = 0, pictureH_ = 0;
    bool closeRequested_ = false;
    int64_t lastPump_ = 0;
};
