// The Info menu's commands on a bare application with a main window.
#include "tests/support/AppRig.h"

#include "platform/FileSystem.h"
#include "platform/qt/Gui.h"

#include "KeyPress.h"
#include "tests/support/ModalAnswer.h"

#include <functional>
#include <memory>

namespace {

class InfoWindows : public AppRig {
protected:
    // No to every question; the undo history (which ending the program
    // clears) in the scratch folder.
    InfoWindows() : AppRig({.scratch = TScratchUse::historyFolder, .proceedAnswer = 0}) {}
    void SetUp() override
    {
        AppRig::SetUp();
        while (PollEvent()) {}
        app->Window = CreateWindow("main", 0, 0, 400, 300, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS);
        app->canvas = CreateCanvas(0, 0, 400, 300, app->Window);
        while (PollEvent()) {}   // the new windows' own events
    }
    void TearDown() override
    {
        while (PollEvent()) {}
        AppRig::TearDown();
    }
};

} // namespace

TEST_F(InfoWindows, HistoryWorksWithoutATab)
{
    app->notice.InstallDialogs();
    EmitEvent(EVENT_APPTERMINATE);
    app->performMenuAction(tagHistory, nullptr);
    EXPECT_EQ(app->tabCount(), 0);
    TEventPtr next = NextQueuedEvent();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, EVENT_APPTERMINATE);   // the notice was open and passed it on
    app->notice.RemoveDialogs();
}

TEST_F(InfoWindows, HelpIsOneWindowShownAgainAfterClosing)
{
    app->performMenuAction(tagHelp, nullptr);
    const TGadgetPtr first = app->infoWindows.helpWindow;
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->Hidden());
    ASSERT_TRUE(app->infoWindows.helpView);
    const std::string source = app->infoWindows.helpView->HtmlViewSource();
    EXPECT_EQ(source.substr(source.size() - 16), "/help/index.html") << source;
    app->OnEvent(TEvent::Create(EVENT_WINDOWCLOSE, first));
    EXPECT_TRUE(first->Hidden());
    EXPECT_FALSE(first->Freed());
    app->menHelp();
    EXPECT_EQ(app->infoWindows.helpWindow, first);
    EXPECT_FALSE(first->Hidden());
}

// The about window runs in the program's own loop: the command returns with
// the window open and the main window disabled, a second command only raises
// it, the boards keep running behind it, its own events go nowhere else, and
// a terminate request closes it and then reaches the dispatcher.
TEST_F(InfoWindows, AboutRunsInTheProgramsLoopAndClosesOnTerminate)
{
    const int windows = int(OpenWindows().size());
    app->performMenuAction(tagAuthor, nullptr);
    const TGadgetPtr about = app->infoWindows.aboutWindow;
    ASSERT_TRUE(about);
    EXPECT_FALSE(about->Hidden());
    EXPECT_FALSE(app->Window->Enabled());
    app->performMenuAction(tagAuthor, nullptr);
    EXPECT_EQ(app->infoWindows.aboutWindow, about);
    EXPECT_EQ(int(OpenWindows().size()), windows + 1);

    const int64_t frames = app->framesRun;
    app->OnEvent(TEvent::Create(EVENT_TIMERTICK, app->Window));
    app->OnEvent(TEvent::Create(EVENT_TIMERTICK, app->Window));
    EXPECT_EQ(app->framesRun, frames + 2);
    app->OnEvent(TEvent::Create(EVENT_MENUACTION, about, tagNew));   // taken by the window: no new tab
    EXPECT_EQ(app->tabCount(), 0);
    EXPECT_TRUE(app->infoWindows.aboutWindow);

    app->OnEvent(TEvent::Create(EVENT_APPTERMINATE));
    EXPECT_FALSE(app->infoWindows.aboutWindow);
    EXPECT_TRUE(about->Freed());
    EXPECT_TRUE(app->Window->Enabled());
    EXPECT_EQ(int(OpenWindows().size()), windows);
    EXPECT_TRUE(logHas("Close app"));   // the dispatcher had the request
    EXPECT_EQ(app->valid, 0);
}

// Escape closes the about window and the help window, as it closes a system
// message box.
TEST_F(InfoWindows, EscapeClosesTheAboutAndTheHelpWindow)
{
    app->performMenuAction(tagAuthor, nullptr);
    ASSERT_TRUE(app->infoWindows.aboutWindow);
    {
        // Escape is typed into the window until the program's loop closes it
        // (a key typed before the window has the focus goes elsewhere); should
        // it never close, the test fails at the limit and closes it.
        TModalAnswer press([this] {
                               auto& about = app->infoWindows.aboutWindow;
                               return about ? GadgetWidget(about) : nullptr;
                           },
                           [this](QWidget*) { typeKey(app->infoWindows.aboutWindow, Qt::Key_Escape); },
                           [this] { app->infoWindows.closeAbout(); });
        while (app->infoWindows.aboutWindow) runLoop();
        EXPECT_GE(press.Answers(), 1);
    }
    EXPECT_FALSE(app->infoWindows.aboutWindow);
    EXPECT_TRUE(app->Window->Enabled());
    bool terminated = false;
    while (TEventPtr e = PollEvent()) terminated |= e->id == EVENT_APPTERMINATE;
    EXPECT_FALSE(terminated);

    app->menHelp();
    ASSERT_TRUE(app->infoWindows.helpWindow);
    ASSERT_FALSE(app->infoWindows.helpWindow->Hidden());
    while (PollEvent()) {}   // the window comes up and takes the focus
    typeKey(app->infoWindows.helpWindow, Qt::Key_Escape);
    while (TEventPtr e = PollEvent()) app->OnEvent(e);
    EXPECT_TRUE(app->infoWindows.helpWindow->Hidden());
}
