// What the application's parts (speed window, update check, debug console,
// Info windows) ask of it.
#include "app/AppPartHost.h"

#include "app/App.h"
#include "app/FileCommands.h"

#include "platform/qt/Gui.h"

// Checks Freed as well as null, so a main window the GUI has already freed is never handed to a
// part as its parent.
TGadgetPtr TAppPartHost::parentWindow()
{
    const TGadgetPtr& window = app_.Window;
    return window && !window->Freed() ? window : nullptr;
}

std::shared_ptr<TBoardEngine> TAppPartHost::hostBoard() { return app_.hostBoard(); }

void TAppPartHost::silenceBoard()
{
    // Does nothing unless a board is current and at least one tab is open.
    if (app_.board && !app_.tabBoards.empty()) app_.board->muteDevices();
}

int TAppPartHost::askToSaveChangedTabs() { return askToSaveEveryTab(app_); }

bool TAppPartHost::mainWindowShown() { return app_.Window && !app_.Window->Hidden(); }

void TAppPartHost::releaseHistory() { app_.ownHistory.release(); }

void TAppPartHost::dropHeldKeys() { app_.FlushKeys(); }

void TAppPartHost::focusCanvas()
{
    // A canvas that was freed is skipped, the same check parentWindow makes.
    if (app_.canvas && !app_.canvas->Freed()) app_.canvas->Activate();
}

void TAppPartHost::showNotice(const std::string& text) { app_.Notify(text, 0); }

std::string TAppPartHost::pictureFolder() { return app_.resourceDir; }
