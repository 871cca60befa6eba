// What the application's parts (speed window, update check, debug console,
// Info windows) ask of it.
#include "app/App.h"
#include "app/FileCommands.h"

#include "platform/qt/Gui.h"

TGadgetPtr TApp::parentWindow() { return Window && !Window->Freed() ? Window : nullptr; }

void TApp::silenceBoard()
{
    if (board && !tabBoards.empty()) board->muteDevices();
}

int TApp::askToSaveChangedTabs() { return askToSaveEveryTab(*this); }

bool TApp::mainWindowShown() { return Window && !Window->Hidden(); }

void TApp::releaseHistory() { ownHistory.release(); }

void TApp::dropHeldKeys() { FlushKeys(); }

void TApp::focusCanvas()
{
    if (canvas && !canvas->Freed()) canvas->Activate();
}

void TApp::showNotice(const std::string& text) { Notify(text, 0); }

std::string TApp::pictureFolder() { return resourceDir; }
