// Disabling a window and titled group panels.
#include "QtTestUtil.h"

#include "platform/Localization.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Keeps only the events whose source is the given gadget, in the order they were drained, so each
// check below looks at one gadget alone; an empty result means that gadget reported nothing.
std::vector<TEventPtr> from(const std::vector<TEventPtr>& events, const TGadgetPtr& source)
{
    std::vector<TEventPtr> out;
    for (const auto& e : events)
        if (e->source == source) out.push_back(e);
    return out;
}

// How many of the events have the id.
int ids(const std::vector<TEventPtr>& events, int id)
{
    return int(std::count_if(events.begin(), events.end(), [id](const TEventPtr& e) { return e->id == id; }));
}

} // namespace

TEST(WindowBlocking, DisabledWindowLeavesItsOwnedWindowsUsable)
{
    // Events left over from earlier tests are drained and dropped, so they cannot be counted here.
    Drain();
    auto main = CreateWindow("main", 20, 20, 300, 200, nullptr,
                             WINDOW_TITLEBAR | WINDOW_MENU | WINDOW_CLIENTCOORDS);
    auto mainButton = CreateButton("main", 10, 10, 80, 24, main);
    CreateMenu("file", 1, main->WindowMenu());
    // The tool window is created with main as its owner, so it is the owned window that must stay
    // usable while main is disabled.
    auto tool = CreateWindow("tool", 40, 40, 200, 100, main, WINDOW_TITLEBAR | WINDOW_TOOL | WINDOW_CLIENTCOORDS);
    auto toolButton = CreateButton("tool", 10, 10, 80, 24, tool);
    auto toolField = CreateTextField(10, 40, 120, 24, tool);
    main->Activate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(GadgetWidget(main)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(GadgetWidget(tool)));
    // Events from showing and activating the windows are drained and dropped here, so the next
    // Drain returns only what the clicks and keys below cause.
    Drain(10);

    main->Disable();
    EXPECT_FALSE(main->Enabled());
    // A dialog made while the window is blocked is usable as well.
    auto dialog = CreateWindow("dialog", 60, 60, 200, 100, main, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS);
    auto dialogButton = CreateButton("use", 10, 10, 80, 24, dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(GadgetWidget(dialog)));
    Drain(10);

    // Each input goes to a different window; while main is blocked, only the tool window, its
    // field and the dialog may report anything.
    QTest::mouseClick(GadgetWidget(mainButton), Qt::LeftButton);
    GadgetWidget(main)->close();
    QTest::mouseClick(GadgetWidget(toolButton), Qt::LeftButton);
    QTest::mouseClick(GadgetWidget(dialogButton), Qt::LeftButton);
    GadgetWidget(toolField)->setFocus();
    // The two key clicks "a" and "b" give the field two events, which is why its count is checked
    // against 2 below.
    QTest::keyClicks(GadgetWidget(toolField), "ab");
    GadgetWidget(dialog)->close();
    auto blocked = Drain();
    EXPECT_TRUE(from(blocked, mainButton).empty());
    EXPECT_TRUE(from(blocked, main).empty()) << "the close box of a blocked window does nothing";
    ASSERT_EQ(from(blocked, toolButton).size(), 1u);
    EXPECT_EQ(from(blocked, toolButton)[0]->id, EVENT_GADGETACTION);
    EXPECT_EQ(from(blocked, dialogButton).size(), 1u);
    EXPECT_EQ(from(blocked, toolField).size(), 2u);
    EXPECT_EQ(static_cast<QLineEdit*>(GadgetWidget(toolField))->text(), "ab");
    ASSERT_EQ(from(blocked, dialog).size(), 1u);
    EXPECT_EQ(from(blocked, dialog)[0]->id, EVENT_WINDOWCLOSE);
    // The menu bar is found as a child widget of main's widget; it is disabled together with main
    // and enabled again by Enable.
    auto* bar = GadgetWidget(main)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isEnabled());
    // The owned windows keep their own enabled state.
    EXPECT_TRUE(GadgetWidget(tool)->isEnabled());
    EXPECT_TRUE(GadgetWidget(toolButton)->isEnabled());

    // After unblocking, the same click and close now reach main: one event from the button and one
    // EVENT_WINDOWCLOSE from the window.
    main->Enable();
    EXPECT_TRUE(bar->isEnabled());
    QTest::mouseClick(GadgetWidget(mainButton), Qt::LeftButton);
    GadgetWidget(main)->close();
    auto free = Drain();
    EXPECT_EQ(from(free, mainButton).size(), 1u);
    ASSERT_EQ(from(free, main).size(), 1u);
    EXPECT_EQ(from(free, main)[0]->id, EVENT_WINDOWCLOSE);

    // A gadget disabled on its own stays disabled when its window is unblocked.
    toolButton->Disable();
    // Disabling and then enabling the window must not enable a button that was disabled on its
    // own; the window's state does not overwrite the gadget's.
    tool->Disable();
    tool->Enable();
    EXPECT_FALSE(GadgetWidget(toolButton)->isEnabled());
    // The last Drain drops the events from freeing the windows, so they do not reach the next
    // test.
    main->Free();
    Drain();
}

TEST(GroupPanel, TitleFrameAndClientArea)
{
    Drain();
    // In localization mode "{{g_tone}}" is looked up in the inline language, where g_tone is
    // "Tone", so the box shows the looked-up text.
    SetLocalizationMode(true);
    SetLocalizationLanguage(TLanguage::FromBytes("[LanguageDefinition]\nLanguageID = A\ng_tone = \"Tone\"\n"));
    // Hidden, like a dialog being filled before it is shown.
    auto window = CreateWindow("w", 0, 0, 300, 200, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN);
    auto group = CreateGroupPanel("{{g_tone}}", 2, 2, 296, 120, window);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GadgetClass(), GADGET_PANEL);
    auto* box = static_cast<QGroupBox*>(GadgetWidget(group));
    EXPECT_EQ(box->title(), "Tone");
    // Text() keeps the key rather than the shown title, so a later language change can look the
    // title up again, as checked at the end.
    EXPECT_EQ(group->Text(), "{{g_tone}}");
    EXPECT_EQ(group->Width(), 296);
    EXPECT_EQ(group->Height(), 120);

    // The client area lies inside the frame, below the title.
    int cw = group->ClientWidth(), ch = group->ClientHeight();
    // The bounds are loose on purpose: the frame and the title must take some room from 296x120,
    // but not more than 46 pixels across or 60 down.
    EXPECT_GT(cw, 250);
    EXPECT_LT(cw, 296);
    EXPECT_GT(ch, 60);
    EXPECT_LT(ch, 120);
    auto label = CreateLabel("x", 0, 0, cw, 20, group);
    // A label at (0, 0) in the group's client coordinates maps to a point below the box's top
    // edge, so the client origin lies under the title.
    QPoint topLeft = GadgetWidget(label)->mapTo(box, QPoint(0, 0));
    EXPECT_GT(topLeft.y(), 0);
    EXPECT_GE(topLeft.x(), 0);
    EXPECT_EQ(label->Parent(), group);

    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(GadgetWidget(window)));
    EXPECT_EQ(group->ClientWidth(), cw) << "the client size is known before the panel is shown";
    EXPECT_EQ(group->ClientHeight(), ch);

    // Anchored children follow when the group is reshaped.
    auto stretch = CreatePanel(0, 0, cw, ch, group);
    stretch->SetLayout(LAYOUT_ALL);
    // The height grows from 120 to 160, and the client height grows by the same 40, because the
    // frame and the title take fixed room.
    group->SetShape(2, 2, 296, 160);
    EXPECT_EQ(group->ClientHeight(), ch + 40);
    // The anchored panel takes its new height only once pending Qt events have run, so it is
    // checked after processEvents.
    QCoreApplication::processEvents();
    EXPECT_EQ(stretch->Height(), ch + 40);

    group->SetText("plain");
    EXPECT_EQ(box->title(), "plain");
    group->SetText("{{g_tone}}");
    SetLocalizationLanguage(TLanguage::FromBytes("[LanguageDefinition]\nLanguageID = B\ng_tone = \"Ton\"\n"));
    EXPECT_EQ(box->title(), "Ton");

    group->Free();
    EXPECT_TRUE(label->Freed());
    window->Free();
    // The language and the mode are reset so that later tests see texts as written.
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
    Drain();
}

// Blocking a window takes the keyboard from the canvas in it (Qt clears the
// focus of what it disables); unblocking gives it back, with the canvas's
// focus events, so that keys typed next reach the canvas again.
TEST(WindowBlocking, UnblockingGivesTheKeyboardBackToTheCanvas)
{
    Drain();
    auto main = CreateWindow("main", 20, 20, 300, 200, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS);
    auto canvas = CreateCanvas(0, 0, 300, 200, main);
    main->Activate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(GadgetWidget(main)));
    canvas->Activate();
    Drain(10);
    // The canvas must hold the keyboard before blocking; otherwise losing it would prove nothing.
    ASSERT_TRUE(canvas->HasFocus());

    main->Disable();
    auto blocked = Drain(10);
    EXPECT_FALSE(canvas->HasFocus());
    // Exactly one lost-focus event is expected; a second would mean the blocking sent it twice.
    EXPECT_EQ(ids(from(blocked, canvas), EVENT_GADGETLOSTFOCUS), 1);

    main->Enable();
    auto back = Drain(10);
    EXPECT_TRUE(canvas->HasFocus());
    // Unblocking must send exactly one got-focus event for the canvas.
    EXPECT_EQ(ids(from(back, canvas), EVENT_GADGETGOTFOCUS), 1);
    main->Free();
}
