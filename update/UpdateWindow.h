// The updater's window: the updater picture with a progress bar over it and a
// status line under it. It runs the update client over the installation it
// belongs to, says how many files were updated and how many failed, and
// starts the main program again.
#pragma once
#include "update/Updater.h"

#include <memory>

class TGadget;
using TGadgetPtr = std::shared_ptr<TGadget>;
class TTimer;

class TUpdateWindow {
public:
    // Builds the client (which hashes the installation) and, with gui, the
    // window; shows the window. Null when the client cannot be made.
    static std::unique_ptr<TUpdateWindow> New(bool gui);
    ~TUpdateWindow();

    // The proxy of cfg.ini in the working directory; null when the file
    // cannot be read (the update then runs without a proxy).
    static TProxyPtr getProxyConfig();
    // The client's per-file progress: status line and bar, then the window
    // gets to handle what the user did meanwhile.
    void UpdateWindow(const TFile* entry, double fraction);
    // Runs the update, shows its result (and keeps it on screen for a few
    // seconds, or until the window is closed, when something failed), then
    // starts the main program from the installation folder. Returns the
    // exit code of the updater.
    int run();
    // The status line's result text.
    static std::string ResultText(const TUpdateResult& result);

    TGadgetPtr MainWindow, panel, ProgBar, status;
    std::unique_ptr<TUpdater> Updater;

private:
    // Handles the window's pending events without waiting; a close request
    // is remembered.
    void pumpEvents();
    std::vector<uint8_t> picture_;
    int pictureW_ = 0, pictureH_ = 0;
    bool closeRequested_ = false;
    int64_t lastPump_ = 0;
};
