// What the application's parts (the speed window, the update check, the
// debug console and the Info windows) ask of the application, answered by
// one small object the application owns and hands to each of them.
#pragma once
#include "app/DebugConsole.h"
#include "app/InfoWindows.h"
#include "app/SpeedWindow.h"
#include "app/UpdateCheck.h"

#include <memory>
#include <string>

class TApp;

class TAppPartHost final : public TSpeedHost, public TUpdateHost, public TConsoleHost, public TInfoHost {
public:
    // app outlives this object (it is one of app's members).
    explicit TAppPartHost(TApp& app) : app_(app) {}
    TAppPartHost(const TAppPartHost&) = delete;
    TAppPartHost& operator=(const TAppPartHost&) = delete;

    // The main window while it lives, else null.
    TGadgetPtr parentWindow() override;
    // The current board (the application's hostBoard).
    std::shared_ptr<TBoardEngine> hostBoard() override;
    void silenceBoard() override;
    int askToSaveChangedTabs() override;
    bool mainWindowShown() override;
    void releaseHistory() override;
    void dropHeldKeys() override;
    void focusCanvas() override;
    void showNotice(const std::string& text) override;
    std::string pictureFolder() override;

private:
    TApp& app_;
};
