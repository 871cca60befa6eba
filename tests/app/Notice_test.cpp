// The notice window: its word wrap, its own loop (boards stand still, a
// terminate request goes on to the dispatcher) and the dialogs that route
// the program's notices to it.
#include "tests/support/AppRig.h"

#include "app/Notice.h"
#include "platform/Clock.h"
#include "platform/EndSignals.h"
#include "platform/qt/Gui.h"

#include <csignal>
#include <deque>
#include <memory>

#include "KeyPress.h"
#include "tests/support/ModalAnswer.h"

namespace {

struct TWrapCase {
    const char* what;
    std::string text;
    std::vector<TNoticeLine> lines;
};

std::string lines(const std::vector<TNoticeLine>& v)
{
    std::string out;
    for (const auto& l : v) out += "[" + l.text + "@" + std::to_string(l.y) + "]";
    return out;
}

class Notice : public AppRig {
protected:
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
    // Windows that are not freed.
    static int openWindows() { return int(OpenWindows().size()); }
};

} // namespace

TEST(NoticeLayout, WordWrap)
{
    const auto width = [](const std::string& s) { return 10 * int(s.size()); };   // 10 pixels a character
    const std::string ten(10, 'a'), long40(40, 'w'), exact(29, 'e');
    const TWrapCase cases[] = {
        {"empty text: one empty line", "", {{"", 10}}},
        {"fits on one line", "one two", {{"one two", 10}}},
        {"a word past x 390 starts a new line", ten + " " + ten + " " + ten, {{ten + " " + ten, 10}, {ten, 30}}},
        {"a word ending at 390 still fits", exact, {{exact, 10}}},
        {"an over-long first word leaves the first line empty", long40, {{"", 10}, {long40, 30}}},
        {"an over-long word is not cut", "ab " + long40 + " cd", {{"ab", 10}, {long40, 30}, {"cd", 50}}},
    };
    for (const auto& c : cases) {
        const auto got = layoutNoticeText(c.text, width, 20);
        EXPECT_EQ(lines(got), lines(c.lines)) << c.what;
    }
}

// Boards do not advance while a notice is open; a terminate request closes
// it and reaches the dispatcher afterwards; the main window is usable again.
TEST_F(Notice, TerminateClosesItAndBoardsStandStillMeanwhile)
{
    const int windowsBefore = openWindows();
    app->redrawCanvas(1, 1);
    const int64_t frames = app->framesRun;
    for (int i = 0; i < 3; ++i) EmitEvent(EVENT_TIMERTICK, app->Window);
    EmitEvent(EVENT_MENUACTION, nullptr, tagNew);   // dropped: no board is made
    EmitEvent(EVENT_APPTERMINATE);
    EXPECT_EQ(app->Notify("A text that is long enough to be laid out over more than one line of the notice.", 1), 0);
    EXPECT_EQ(app->framesRun, frames);
    EXPECT_EQ(app->tabCount(), 0);
    TEventPtr next = NextQueuedEvent();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, EVENT_APPTERMINATE);
    EXPECT_TRUE(app->Window->Enabled());
    EXPECT_EQ(openWindows(), windowsBefore);
    EXPECT_EQ(app->notice.open, 0);
}

// Asked from outside to end (SIGTERM at logout), the notice closes without an
// answer and leaves the request to the frame loop, which ends the program.
TEST_F(Notice, AnEndSignalClosesItAndStaysForTheFrameLoop)
{
    CatchEndSignals();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    for (int i = 0; i < 3; ++i) EmitEvent(EVENT_TIMERTICK, app->Window);
    EXPECT_EQ(app->Notify("The update did not happen.", 1), 0);
    EXPECT_EQ(EndSignalCaught(), SIGTERM);
    EXPECT_EQ(app->notice.open, 0);
    EXPECT_TRUE(app->Window->Enabled());
    ForgetEndSignal();
}

// A request to end that comes while the notice waits, with nothing else to
// wake it, closes it at once; a press recorded when it opened is given up.
TEST_F(Notice, AnEndSignalWhileItWaitsClosesIt)
{
    CatchEndSignals();
    app->md = {1, 0, 0};
    app->onCloseTab = 0;
    int64_t raisedAt = 0;
    QWidget shown;   // stands for the notice window while it is open
    {
        TModalAnswer signal([&]() -> QWidget* { return app->notice.open ? &shown : nullptr; },
                            [&](QWidget*) {
                                if (raisedAt == 0) {
                                    raisedAt = MilliSecs();
                                    std::raise(SIGTERM);
                                }
                            });
        EXPECT_EQ(app->Notify("Waiting.", 0), 0);
        EXPECT_FALSE(signal.GaveUp());
    }
    ASSERT_GT(raisedAt, 0);
    EXPECT_LT(MilliSecs() - raisedAt, 2000);
    EXPECT_EQ(app->notice.open, 0);
    EXPECT_EQ(app->md, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(app->onCloseTab, -1);
    ForgetEndSignal();
    std::signal(SIGHUP, SIG_DFL);
}

// Behind a notice an exposed or resized main window shows its last frame
// again, without running the frame function.
TEST_F(Notice, TheCanvasIsRedrawnBehindItWithoutAFrame)
{
    app->redrawCanvas(1, 1);
    app->canvasBuffer.Flip(app->canvas);
    const int64_t frames = app->framesRun;
    const int flips = app->canvas->FlipCount();
    app->notice.open = 1;
    TApp::HookFunc(0, TEvent::Create(EVENT_GADGETPAINT, app->canvas), app);
    TApp::HookFunc(0, TEvent::Create(EVENT_WINDOWSIZE, app->Window), app);
    EXPECT_EQ(app->framesRun, frames);
    EXPECT_EQ(app->canvas->FlipCount(), flips + 2);
    app->notice.open = 0;
    TApp::HookFunc(0, TEvent::Create(EVENT_GADGETPAINT, app->canvas), app);
    EXPECT_EQ(app->framesRun, frames + 1);
}

TEST_F(Notice, TheProgramsNoticesGoThroughIt)
{
    dialogs->confirmAnswer = dialogs->proceedAnswer = 1;   // every question answered Yes
    ASSERT_EQ(app->notice.InstallDialogs(), 1);
    EmitEvent(EVENT_APPTERMINATE);
    ::Notify("Sorry, I cannot open the file!", true);
    EXPECT_TRUE(dialogs->notices.empty());   // not the system's message box
    TEventPtr next = NextQueuedEvent();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, EVENT_APPTERMINATE);   // the notice's loop ran
    // Questions still go to the system's dialogs.
    EXPECT_EQ(Confirm("sure?"), 1);
    EXPECT_EQ(dialogs->questions.size(), 1u);
    app->notice.RemoveDialogs();
    EXPECT_EQ(SystemDialogs(), dialogs);
}

// A notice from inside a modal dialog finds the main window disabled and
// leaves it so: the main window comes back only when the dialog closes.
TEST_F(Notice, OverAModalDialogTheMainWindowStaysDisabled)
{
    TGadgetPtr dialog = CreateWindow("dialog", 0, 0, 200, 100, app->Window, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS);
    app->Window->Disable();   // as the dialog's own loop does
    EmitEvent(EVENT_APPTERMINATE);
    app->Notify("The connection failed.", 1);
    EXPECT_FALSE(app->Window->Enabled());
    while (PollEvent()) {}
    dialog->Free();
    app->Window->Enable();   // the dialog closes
    EmitEvent(EVENT_APPTERMINATE);
    app->Notify("Without a dialog.", 0);
    EXPECT_TRUE(app->Window->Enabled());
}

// Return and Escape close the real notice window, as typed into it, with the
// focus where the notice puts it and with its canvas focused.
TEST_F(Notice, ReturnAndEscapeCloseIt)
{
    struct Case {
        Qt::Key key;
        bool canvasFocused;
    } cases[] = {{Qt::Key_Return, false}, {Qt::Key_Escape, false}, {Qt::Key_Return, true}, {Qt::Key_Escape, true}};
    for (const Case& c : cases) {
        {
            // Should the key not close the notice, a terminate request does, with a failure.
            TModalAnswer press([this] { return app->notice.window ? GadgetWidget(app->notice.window) : nullptr; },
                               [this, c](QWidget*) {
                                   if (c.canvasFocused) app->notice.canvas->Activate();
                                   typeKey(app->notice.window, c.key);
                               },
                               [] { EmitEvent(EVENT_APPTERMINATE); });
            app->Notify("Press a key.", 0);
            EXPECT_GE(press.Answers(), 1) << c.key;
        }
        bool terminated = false;
        while (TEventPtr e = PollEvent()) terminated |= e->id == EVENT_APPTERMINATE;
        EXPECT_FALSE(terminated) << c.key << " " << c.canvasFocused;
        EXPECT_EQ(app->notice.open, 0);
    }
}
