// The one rig of the application's tests: a bare application (no start-up,
// no window, an 800 x 600 canvas), the log kept in memory, fake system
// dialogs and, when the fixture asks for it, a scratch folder, made the
// working folder or the boards' history folder for the test.
//
//   class SavingTest : public AppRig {
//   protected:
//       SavingTest() : AppRig({.scratch = TScratchUse::workingFolder}) {}
//   };
//
// Everything is undone in TearDown, the application destroyed first.
#pragma once

#include "app/App.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/Scratch.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// The next queued event that is not a window's own move, resize or
// activation, nor the canvas losing or getting the keyboard (which the
// windowing system sends when windows come and go).
inline TEventPtr NextQueuedEvent()
{
    while (TEventPtr e = PollEvent())
        if (e->id != EVENT_WINDOWMOVE && e->id != EVENT_WINDOWSIZE && e->id != EVENT_WINDOWACTIVATE &&
            e->id != EVENT_GADGETLOSTFOCUS && e->id != EVENT_GADGETGOTFOCUS)
            return e;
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

// How a test uses its scratch folder (ScratchDir): not at all, as a folder of
// its own, as the working folder, or as the folder of the boards' history.
enum class TScratchUse { none, folder, workingFolder, historyFolder };

struct TAppRigOptions {
    // false: the test makes its application itself (bareApp()); app is null until then.
    bool makeApp = true;
    TScratchUse scratch = TScratchUse::none;
    // The fake dialogs' answers once their queues are empty (TFakeDialogs).
    int confirmAnswer = 0;
    int proceedAnswer = -1;
};

class AppRig : public ::testing::Test {
protected:
    explicit AppRig(TAppRigOptions options = {}) : options_(options) {}

    void SetUp() override
    {
        if (options_.scratch != TScratchUse::none) dir = ScratchDir();
        if (options_.scratch == TScratchUse::workingFolder) {
            oldDir_ = CurrentDir();
            ASSERT_TRUE(ChangeDir(dir));
        }
        if (options_.scratch == TScratchUse::historyFolder) {
            oldHistoryBase_ = TBoardEngine::historyBase;
            TBoardEngine::historyBase = dir + "/";
        }
        dialogs = std::make_shared<TFakeDialogs>(options_.confirmAnswer, options_.proceedAnswer);
        SetSystemDialogs(dialogs);
        SetCurrentLog(&log);
        if (options_.makeApp) app = bareApp();
    }
    void TearDown() override
    {
        while (!copies.empty()) endCopy(copies.back());
        endApp();
        SetSystemDialogs(nullptr);
        SetCurrentLog(nullptr);
        if (options_.scratch == TScratchUse::historyFolder) TBoardEngine::historyBase = oldHistoryBase_;
        if (!oldDir_.empty()) {
            EXPECT_TRUE(ChangeDir(oldDir_));
        }
    }

    // A bare application as the rig makes it; the caller destroys it.
    static TApp* bareApp()
    {
        TApp* made = TApp::CreateBare();
        made->lastWidth = 800;   // no window: the frame takes this size
        made->lastHeight = 600;
        return made;
    }
    // Another copy of the program in this process beside app: a bare
    // application as the rig makes it, which is current (currentApp) after
    // this, as a copy is in its own process. It lives until endCopy, or
    // TearDown destroys it before app.
    TApp* startCopy()
    {
        copies.push_back(bareApp());
        return copies.back();
    }
    // Destroys a copy made by startCopy, with no more cleaning up than a copy
    // that crashed does.
    void endCopy(TApp* copy)
    {
        const auto it = std::find(copies.begin(), copies.end(), copy);
        ASSERT_NE(it, copies.end());
        copies.erase(it);
        copy->Destroy();
    }
    // Destroys the application, if there is one (TearDown does it too).
    void endApp()
    {
        if (app) app->Destroy();
        app = nullptr;
    }
    // The program's own loop, one pass: the queued events to the dispatcher
    // (a bounded number), then a frame without drawing.
    void runLoop()
    {
        for (int i = 0; i < 100; ++i) {
            TEventPtr e = PollEvent();
            if (!e) break;
            app->OnEvent(e);
        }
        app->redrawCanvas(0, 0);
    }
    // A new board of type Board (made with args) in a new tab, made current.
    template <class Board, class... Args>
    std::shared_ptr<Board> addBoardOf(const std::string& file, Args&&... args)
    {
        auto b = std::make_shared<Board>(std::forward<Args>(args)...);
        app->setNewBoard(app->_addTab(b, file, 0, 0, 1, 1), 0, 1);
        return b;
    }
    bool logHas(const std::string& text) const { return log.debugData.find(text) != std::string::npos; }
    // How often a text occurs in the log.
    int logCount(const std::string& text) const
    {
        int n = 0;
        for (size_t p = log.debugData.find(text); p != std::string::npos; p = log.debugData.find(text, p + 1)) ++n;
        return n;
    }

    TLog log;
    TApp* app = nullptr;
    std::vector<TApp*> copies;   // startCopy's, live
    std::shared_ptr<TFakeDialogs> dialogs;
    std::string dir;   // the scratch folder; empty without one

private:
    TAppRigOptions options_;
    std::string oldDir_, oldHistoryBase_;
};
