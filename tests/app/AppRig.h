// The application object without its start-up, for tests of the frame
// function, dispatch and commands: no window, an 800 x 600 canvas, the log
// kept in memory.
#pragma once

#include "app/App.h"
#include "platform/DebugLog.h"

#include <utility>

#include <gtest/gtest.h>

// The next queued event that is not a window's own move, resize or
// activation (which the windowing system sends when windows come and go).
inline TEventPtr NextQueuedEvent()
{
    while (TEventPtr e = PollEvent())
        if (e->id != EVENT_WINDOWMOVE && e->id != EVENT_WINDOWSIZE && e->id != EVENT_WINDOWACTIVATE) return e;
    return nullptr;
}

// What cfg.ini holds on disk for a key of the application's settings (read
// afresh from the file the settings were read from).
inline std::string SettingOnDisk(const TSettings& settings, TINIKeyPtr TSettings::*key)
{
    TSettings disk;
    disk.readIniFile(settings.iniSettings->GetFilename());
    return (disk.*key)->getValue();
}

class AppRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLog(&log);
        app = TApp::CreateBare();
        app->lastWidth = 800;   // no window: the frame takes this size
        app->lastHeight = 600;
    }
    void TearDown() override
    {
        app->Destroy();
        SetCurrentLog(nullptr);
    }
    // A new board of type Board (made with args) in a new tab, made current.
    template <class Board, class... Args>
    std::shared_ptr<Board> addBoardOf(const std::string& file, Args&&... args)
    {
        auto b = std::make_shared<Board>(std::forward<Args>(args)...);
        app->setNewBoard(app->_addTab(b, file, 0, 0, 1, 1), 0, 1);
        return b;
    }
    TLog log;
    TApp* app = nullptr;
};
