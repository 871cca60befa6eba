// The placement dialog: answers, presets, title, its own event loop and the
// windows it blocks. The tests drive the loop by queueing events from the
// hook that runs once the dialog is shown.
#include "tools/CreationInfoDialog.h"

#include "PanelTestUtil.h"
#include "circuit/BoardEngine.h"
#include "circuit/Draft.h"
#include "circuit/Lamps.h"
#include "circuit/ScriptedTypes.h"
#include "platform/qt/GuiPrivate.h"
#include "tools/DraftTool.h"
#include "tools/RequestFactory.h"
#include "tools/ToolHost.h"
#include "tests/support/FakeToolHost.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A panel with a fixed answer that records what the dialog gave it; each
// event it is handed changes its answer to "u" + the number of events.
class TFakePanel : public TRequestFactory {
public:
    // The height is what getHeight reports, which the dialog uses for the group holding this
    // panel.
    TFakePanel(std::string a, int h) : answer(std::move(a)), height(h) {}
    std::string answer;
    int height;
    // The name becomes the title of the panel's group. "(none)", -1 and a null parent stay as they
    // are until generate runs, so a test can tell that a panel was never built.
    std::string name = "{{fake}}";
    std::string preset = "(none)";
    int width = -1, clientHeight = -1, updates = 0;
    TGadgetPtr parent;

    int getHeight() override { return height; }
    std::string GetName() override { return name; }
    // Records the group it was built in, that group's client size and its piece of the preset,
    // then reports success.
    int generate(const TGadgetPtr& p, int w, int h, const std::string& pr) override
    {
        parent = p;
        width = w;
        clientHeight = h;
        preset = pr;
        return 1;
    }
    int Update(const TEventPtr&) override
    {
        // Each event raises the counter, so an answer such as "u2" shows that two events reached
        // this panel.
        answer = "u" + std::to_string(++updates);
        return 1;
    }
    std::string getCreationString() override { return answer; }
};

// A device type whose request panels are the list the test puts in it. The list is empty by
// default, so the type has no panels at all.
class TPanelDraft : public TEmptyDraft {
public:
    std::vector<std::shared_ptr<TRequestFactory>> panels;
    std::vector<std::shared_ptr<TRequestFactory>> useExternalRequestFactories() override { return panels; }
};

// Takes every queued event and counts those with the id.
int countQueued(int id)
{
    int n = 0;
    while (TEventPtr e = PollEvent()) {
        if (e->id == id) ++n;
    }
    return n;
}

struct TDialogFixture : public ::testing::Test {
    void SetUp() override
    {
        // Drops events left over from earlier tests, so that only this dialog's events get
        // counted.
        FlushEvents();
        host.board = TBoardEngine::Create(NoScriptedTypes());
        host.window = CreateWindow("main", 100, 100, 400, 300, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS);
        chooserWindow =
            CreateWindow("chooser", 0, 0, 200, 300, host.window, WINDOW_TITLEBAR | WINDOW_TOOL | WINDOW_HIDDEN);
        // The tool reaches the board through the fake host. Its chooser window is the second
        // window the dialog has to block.
        tool.app = &host;
        tool.gadgets().Window = chooserWindow;
        // What showing the main window reported is not the dialog's business.
        QCoreApplication::processEvents();
        FlushEvents();
    }
    void TearDown() override
    {
        // The hook is a global, so it is cleared to keep it from firing in later tests.
        onCreationInfoDialog = nullptr;
        // The dialog's frames draw the board and show it.
        for (const auto& r : host.redraws) EXPECT_EQ(r, std::make_pair(1, 1));
        // The dialog window is a child of this main window and goes with it.
        host.window->Free();
        FlushEvents();
    }
    // Asks with no device type, so only the given panels are used. The answer is returned and also
    // written to out.
    std::string ask(const std::vector<std::shared_ptr<TRequestFactory>>& panels, const std::string& preset = "")
    {
        return tool.popupRequestWindow(nullptr, preset, out, panels);
    }
    // The hook queues these events once the dialog is shown.
    void script(std::function<std::vector<TEventPtr>(const TCreationInfoDialog&)> events)
    {
        // Runs while the dialog is open. It copies the dialog, notes whether the main and chooser
        // windows are enabled right then and reads the localized title. The queued events are
        // handled by the dialog's loop after the hook returns.
        onCreationInfoDialog = [this, events](const TCreationInfoDialog& d) {
            seen = d;
            seenMainEnabled = host.window->Enabled();
            seenChooserEnabled = chooserWindow->Enabled();
            seenTitle = LocalizeString(d.window->Text());
            for (const auto& e : events(d)) EmitEvent(e);
        };
    }
    static TEventPtr use(const TCreationInfoDialog& d) { return TEvent::Create(EVENT_GADGETACTION, d.cmdUse); }

    TPanelTestLanguage language;
    TFakeToolHost host;
    TDraftTool tool;
    TGadgetPtr chooserWindow;
    std::string out;
    TCreationInfoDialog seen;
    bool seenMainEnabled = true, seenChooserEnabled = true;
    std::string seenTitle;
};

} // namespace

// The preset is split at ';' into exactly count pieces: missing pieces are empty, extra pieces are
// dropped, and a trailing ';' adds none. For example, "a;b;c" with 2 gives "a" and "b", and ";x"
// gives "" and "x".
TEST(CreationPreset, SplitsIntoOnePiecePerPanel)
{
    struct Case {
        std::string preset;
        size_t count;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a;b;c", 2, {"a", "b"}},
        {"a", 2, {"a", ""}},
        {"", 2, {"", ""}},
        {"440,100;", 1, {"440,100"}},
        {"440,100;1;", 2, {"440,100", "1"}},
        {";x", 2, {"", "x"}},
        {"a;b", 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCreationPreset(c.preset, c.count), c.pieces) << c.preset;
}

TEST_F(TDialogFixture, UseJoinsTheAnswersEachFollowedByASeparator)
{
    auto tone = std::make_shared<TFakePanel>("440", 120);
    auto flag = std::make_shared<TFakePanel>("1", 74);
    script([](const TCreationInfoDialog& d) { return std::vector<TEventPtr>{use(d)}; });
    // Each answer is followed by ';', so "440" and "1" join to "440;1;".
    EXPECT_EQ(ask({tone, flag}), "440;1;");

    // One titled group per panel, stacked, each panel built inside its group.
    ASSERT_EQ(seen.groups.size(), 2u);
    EXPECT_EQ(tone->parent, seen.groups[0]);
    EXPECT_EQ(flag->parent, seen.groups[1]);
    EXPECT_EQ(seen.groups[0]->Text(), "{{fake}}");
    // Groups are stacked from y 2 with a gap of 2, so the second group starts at 2 + 120 + 2 =
    // 124. Each group is as high as its panel and 296 wide in the 300-wide client.
    EXPECT_EQ(seen.groups[0]->Y(), 2);
    EXPECT_EQ(seen.groups[1]->Y(), 2 + 120 + 2);
    EXPECT_EQ(seen.groups[1]->Height(), 74);
    EXPECT_EQ(seen.groups[0]->Width(), 296);
    EXPECT_EQ(tone->width, seen.groups[0]->ClientWidth());
    EXPECT_EQ(tone->clientHeight, seen.groups[0]->ClientHeight());
    EXPECT_GT(tone->width, 0);
    EXPECT_EQ(tone->preset, "");
    EXPECT_EQ(flag->preset, "");
    // "Use" and "Cancel" at the bottom; title of an unnamed type.
    int height = 32 + 120 + 74;
    EXPECT_EQ(seen.cmdUse->Y(), height - 28);
    EXPECT_EQ(seen.cmdCancel->X(), 164);
    // With no device type the title names 'unknown'.
    EXPECT_EQ(seenTitle, "Settings for 'unknown'");

    // Everything of this use is gone; the window stays, hidden.
    EXPECT_TRUE(seen.panel->Freed());
    EXPECT_TRUE(seen.groups[0]->Freed());
    ASSERT_NE(CreationInfoWindow(), nullptr);
    EXPECT_TRUE(CreationInfoWindow()->Hidden());
}

TEST_F(TDialogFixture, PresetPiecesGoToThePanelsInOrder)
{
    auto a = std::make_shared<TFakePanel>("1", 40);
    auto b = std::make_shared<TFakePanel>("2", 40);
    script([](const TCreationInfoDialog& d) { return std::vector<TEventPtr>{use(d)}; });
    ask({a, b}, "a;b;c");
    EXPECT_EQ(a->preset, "a");
    EXPECT_EQ(b->preset, "b");
    // With the shorter preset "a", the second panel gets an empty piece and not the "b" it got
    // before.
    ask({a, b}, "a");
    EXPECT_EQ(a->preset, "a");
    EXPECT_EQ(b->preset, "");
}

TEST_F(TDialogFixture, TitleNamesTheTypeUpToTheFirstComma)
{
    auto draft = std::make_shared<TPanelDraft>();
    draft->dmName = "Lamp, red";
    draft->panels = {std::make_shared<TFakePanel>("7", 50)};
    script([](const TCreationInfoDialog& d) { return std::vector<TEventPtr>{use(d)}; });
    EXPECT_EQ(tool.popupRequestWindow(draft, "", out), "7;");
    // The title takes dmName up to the first comma, so "Lamp, red" gives "Lamp".
    EXPECT_EQ(seenTitle, "Settings for 'Lamp'");
    // The type's own panels count; the given ones are for calls without a type.
    draft->dmNameExtra = "Big";
    EXPECT_EQ(tool.popupRequestWindow(draft, "", out, {std::make_shared<TFakePanel>("x", 50)}), "7;");
    EXPECT_EQ(seenTitle, "Settings for 'Big'");
}

TEST_F(TDialogFixture, NoBoardOrNoPanelsGiveNoAnswerAndNoWindow)
{
    int hookCalls = 0;
    // The hook counts calls, which shows that none of these calls ever showed the dialog.
    onCreationInfoDialog = [&](const TCreationInfoDialog&) { ++hookCalls; };
    size_t windows = OpenWindows().size();
    auto panel = std::make_shared<TFakePanel>("1", 40);

    // The four cases are: no panels, a type with an empty panel list (the given panel is ignored),
    // no board, and no host.
    EXPECT_EQ(ask({}), "");
    auto none = std::make_shared<TPanelDraft>();
    EXPECT_EQ(tool.popupRequestWindow(none, "", out, {panel}), "");
    host.board = nullptr;
    EXPECT_EQ(ask({panel}), "");
    tool.app = nullptr;
    EXPECT_EQ(ask({panel}), "");

    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(OpenWindows().size(), windows);
    EXPECT_EQ(panel->parent, nullptr);
    EXPECT_TRUE(host.window->Enabled());
}

TEST_F(TDialogFixture, CloseCancelAndTerminateGiveNoAnswerAndUnblockTheWindows)
{
    auto panel = std::make_shared<TFakePanel>("5", 40);
    const std::function<TEventPtr(const TCreationInfoDialog&)> enders[] = {
        [](const TCreationInfoDialog& d) { return TEvent::Create(EVENT_WINDOWCLOSE, d.window); },
        [](const TCreationInfoDialog& d) { return TEvent::Create(EVENT_GADGETACTION, d.cmdCancel); },
        [](const TCreationInfoDialog&) { return TEvent::Create(EVENT_APPTERMINATE); },
    };
    for (size_t i = 0; i < 3; ++i) {
        // The lambda captures i by reference. That works here because the hook runs within the
        // same loop iteration, during ask.
        script([&](const TCreationInfoDialog& d) { return std::vector<TEventPtr>{enders[i](d)}; });
        // Both flags are reset before each call, so a false value can only come from the hook.
        seenMainEnabled = seenChooserEnabled = true;
        EXPECT_EQ(ask({panel}), "") << i;
        // Both windows are disabled while the dialog is open, and enabled again once it ends, with
        // the dialog window hidden.
        EXPECT_FALSE(seenMainEnabled) << i;
        EXPECT_FALSE(seenChooserEnabled) << i;
        EXPECT_TRUE(host.window->Enabled()) << i;
        EXPECT_TRUE(chooserWindow->Enabled()) << i;
        EXPECT_TRUE(CreationInfoWindow()->Hidden()) << i;
        // The application sees its terminate request once, after the dialog.
        EXPECT_EQ(countQueued(EVENT_APPTERMINATE), i == 2 ? 1 : 0) << i;
        // None of the events that end the dialog is passed on to the host.
        EXPECT_TRUE(host.events.empty()) << i;
    }

    // A window that was disabled before stays disabled.
    chooserWindow->Disable();
    script([](const TCreationInfoDialog& d) { return std::vector<TEventPtr>{use(d)}; });
    EXPECT_EQ(ask({panel}), "5;");
    EXPECT_FALSE(chooserWindow->Enabled());
    EXPECT_TRUE(host.window->Enabled());
}

TEST_F(TDialogFixture, OtherEventsReachThePanelsAndTheApplication)
{
    auto a = std::make_shared<TFakePanel>("a", 40);
    auto b = std::make_shared<TFakePanel>("b", 40);
    std::vector<std::string> outSeen;
    host.onEvent = [&](const TEventPtr&) { outSeen.push_back(out); };
    script([](const TCreationInfoDialog& d) {
        return std::vector<TEventPtr>{
            TEvent::Create(EVENT_TIMERTICK),
            TEvent::Create(EVENT_MENUACTION, nullptr, 42),
            TEvent::Create(EVENT_WINDOWMOVE, d.window),   // the dialog's own: ignored
            use(d),
        };
    });
    // The timer tick and the menu action each reach both panels, giving "u2" twice. The move event
    // of the dialog's own window reaches neither. Only the menu action is passed on to the host,
    // and one redraw happens.
    EXPECT_EQ(ask({a, b}), "u2;u2;");
    EXPECT_EQ(host.redraws.size(), 1u);
    EXPECT_EQ(host.events, std::vector<int>{EVENT_MENUACTION});
    // When the host handles the menu action, out already holds the answer with both updates.
    EXPECT_EQ(outSeen, std::vector<std::string>{"u2;u2;"});
    EXPECT_EQ(out, "u2;u2;");
}

TEST_F(TDialogFixture, ASecondRequestWhileOpenGetsNoAnswer)
{
    auto outer = std::make_shared<TFakePanel>("outer", 40);
    auto inner = std::make_shared<TFakePanel>("inner", 40);
    std::string innerAnswer = "(not asked)", innerOut = "(untouched)";
    bool outerAlive = false;
    script([&](const TCreationInfoDialog& d) {
        return std::vector<TEventPtr>{TEvent::Create(EVENT_MENUACTION, nullptr, 1), use(d)};
    });
    // The host's handler asks a second time while the outer dialog is still open.
    host.onEvent = [&](const TEventPtr& e) {
        if (e->id != EVENT_MENUACTION) return;
        innerAnswer = tool.popupRequestWindow(nullptr, "", innerOut, {inner});
        outerAlive = !seen.panel->Freed() && !seen.groups[0]->Freed();
    };
    EXPECT_EQ(ask({outer}), "u1;");
    // The nested call gives "", leaves its out untouched and never builds its panel. The outer
    // dialog's gadgets are still alive, and its answer "u1;" counts the one menu action.
    EXPECT_EQ(innerAnswer, "");
    EXPECT_EQ(innerOut, "(untouched)");
    EXPECT_EQ(inner->parent, nullptr);
    EXPECT_TRUE(outerAlive);
}

TEST_F(TDialogFixture, EndsWhenTheApplicationGoesAwayBehindIt)
{
    auto panel = std::make_shared<TFakePanel>("1", 40);
    // Three ways the application can go away: the host stops running, the board is gone, or the
    // dialog window is freed. Each one ends the dialog with no answer and enables the main window
    // again.
    const std::function<void()> goAway[] = {
        [&] { host.running = 0; },
        [&] { host.board = nullptr; },
        [&] { CreationInfoWindow()->Free(); },
    };
    for (size_t i = 0; i < 3; ++i) {
        host.running = 1;
        host.board = TBoardEngine::Create(NoScriptedTypes());
        host.onEvent = [&](const TEventPtr&) { goAway[i](); };
        script([](const TCreationInfoDialog& d) {
            return std::vector<TEventPtr>{TEvent::Create(EVENT_MENUACTION, nullptr, 1), use(d)};
        });
        EXPECT_EQ(ask({panel}), "") << i;
        EXPECT_TRUE(host.window->Enabled()) << i;
        // Drops the Use event that was never handled, so it cannot reach the next round.
        FlushEvents();
    }
    // A freed window is made again on the next use.
    host.onEvent = nullptr;
    script([](const TCreationInfoDialog& d) { return std::vector<TEventPtr>{use(d)}; });
    // After the window was freed, the next call makes a new window and answers normally.
    EXPECT_EQ(ask({std::make_shared<TFakePanel>("1", 40)}), "1;");
}

TEST_F(TDialogFixture, SecondUseReusesTheWindowWhereTheUserLeftIt)
{
    script([](const TCreationInfoDialog& d) { return std::vector<TEventPtr>{use(d)}; });
    ask({std::make_shared<TFakePanel>("1", 100)});
    TGadgetPtr window = CreationInfoWindow();
    ASSERT_NE(window, nullptr);
    // The client is 300 wide and 32 plus the panel heights high.
    EXPECT_EQ(window->ClientWidth(), 300);
    EXPECT_EQ(window->ClientHeight(), 32 + 100);
    window->SetShape(123, 77, 300, 132);

    // The second call uses the same window. It keeps the position the user gave it and grows in
    // height to fit both panels, to 206.
    ask({std::make_shared<TFakePanel>("1", 100), std::make_shared<TFakePanel>("2", 74)});
    EXPECT_EQ(CreationInfoWindow(), window);
    EXPECT_EQ(seen.window, window);
    EXPECT_EQ(window->X(), 123);
    EXPECT_EQ(window->Y(), 77);
    EXPECT_EQ(window->ClientWidth(), 300);
    EXPECT_EQ(window->ClientHeight(), 32 + 100 + 74);
    EXPECT_EQ(seen.panel->Height(), 32 + 100 + 74);
}

TEST_F(TDialogFixture, RealPanelsAnswerAndTheUseButtonTakesAClick)
{
    InstallRequestFactories();
    auto tone = TSoundEmitter::Create(-1, "tone");
    tone->dmName = "Tone, free";
    bool clicked = false;
    // The zero-delay timer fires inside the dialog's own event loop, after the dialog is shown, so
    // the click reaches a live button.
    onCreationInfoDialog = [&](const TCreationInfoDialog& d) {
        // The main window is blocked, the dialog above it is not.
        QTimer::singleShot(0, [d, &clicked] {
            QTest::mouseClick(GadgetWidget(d.cmdUse), Qt::LeftButton);
            clicked = EventQueued(EVENT_GADGETACTION, d.cmdUse);
            if (!clicked) EmitEvent(TEvent::Create(EVENT_GADGETACTION, d.cmdCancel));   // fail, do not hang
        });
    };
    // The real panels give back their pieces of the preset "880,30;" unchanged.
    EXPECT_EQ(tool.popupRequestWindow(tone, "880,30;", out), "880,30;");
    EXPECT_TRUE(clicked);
    // Clears the global request factory maker that InstallRequestFactories set, so later tests do
    // not use it.
    SetRequestFactoryMaker(nullptr);
}
