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
    InfoWindows() : AppRig({.proceedAnswer = 0}) {}   // No to every question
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

// Boards keep running behind the about window; a terminate request closes it
// and reaches the dispatcher afterwards.
TEST_F(InfoWindows, AboutPassesTicksOnAndClosesOnTerminate)
{
    const int windows = int(OpenWindows().size());
    const int64_t frames = app->framesRun;
    EmitEvent(EVENT_TIMERTICK, app->Window);
    EmitEvent(EVENT_TIMERTICK, app->Window);
    EmitEvent(EVENT_APPTERMINATE);
    app->performMenuAction(tagAuthor, nullptr);
    EXPECT_EQ(app->framesRun, frames + 2);
    EXPECT_FALSE(app->infoWindows.aboutWindow);
    EXPECT_TRUE(app->Window->Enabled());
    EXPECT_EQ(int(OpenWindows().size()), windows);
    TEventPtr next = NextQueuedEvent();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, EVENT_APPTERMINATE);
}

// Escape closes the about window and the help window, as it closes a system
// message box.
TEST_F(InfoWindows, EscapeClosesTheAboutAndTheHelpWindow)
{
    {
        // Should the key not close the window, a terminate request does, with a failure.
        TModalAnswer press([this] {
                               auto& about = app->infoWindows.aboutWindow;
                               return about ? GadgetWidget(about) : nullptr;
                           },
                           [this](QWidget*) { typeKey(app->infoWindows.aboutWindow, Qt::Key_Escape); },
                           [] { EmitEvent(EVENT_APPTERMINATE); });
        app->performMenuAction(tagAuthor, nullptr);
        EXPECT_GE(press.Answers(), 1);
    }
    EXPECT_FALSE(app->infoWindows.aboutWindow);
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
