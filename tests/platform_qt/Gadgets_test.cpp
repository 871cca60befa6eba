/*
 * Drives the toolkit-backed gadget layer through real widgets and synthetic input: window close
 * and resize, file drops, buttons, fields, lists, combo boxes, sliders and splitters, menus and
 * retranslation, hot keys, pop-ups, the event pump, system dialogs, end signals and the clipboard.
 * Each test acts on the widget behind a gadget and then checks the program-level events that Drain
 * hands back, so events are drained before every action whose events are counted. TWindowFixture
 * gives each test an active window with a menu and frees it, with all hot keys, afterwards. Modal
 * dialogs are answered from outside through TModalAnswer, which is given a way to find the window
 * and a way to answer it.
 */
#include "QtTestUtil.h"

#include "platform/Clock.h"
#include "platform/EndSignals.h"
#include "platform/Localization.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/Scratch.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct TWindowFixture : public ::testing::Test {
    // Draining first keeps events left by an earlier test out of this one, and the window must
    // really be active before the tests send keys to its widgets.
    void SetUp() override
    {
        Drain();
        // The title is a localization key, so the retranslation test can watch it change;
        // WINDOW_ACCEPTFILES lets the drop check deliver files.
        window = CreateWindow("{{t_title}}", 20, 20, 300, 200, nullptr,
                              WINDOW_TITLEBAR | WINDOW_RESIZABLE | WINDOW_MENU | WINDOW_CLIENTCOORDS | WINDOW_ACCEPTFILES);
        window->Activate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(GadgetWidget(window)));
        Drain(10);
    }
    void TearDown() override
    {
        // Freeing the window and clearing the hot keys keeps this test's state out of the next
        // one.
        window->Free();
        ClearHotKeys();
        Drain();
    }
    TGadgetPtr window;
};

} // namespace

TEST_F(TWindowFixture, WindowEvents)
{
    EXPECT_EQ(window->ClientWidth(), 300);
    EXPECT_EQ(window->ClientHeight(), 200);
    QWidget* w = GadgetWidget(window);

    // Closing asks the program; the window stays.
    w->close();
    // The close request turns into exactly one EVENT_WINDOWCLOSE from this window, and the widget
    // stays visible: closing is left to the program.
    auto closing = Drain();
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0]->id, EVENT_WINDOWCLOSE);
    EXPECT_EQ(closing[0]->source, window);
    EXPECT_TRUE(w->isVisible());

    // Anchored children follow a resize.
    auto stretch = CreatePanel(10, 10, 280, 100, window);
    stretch->SetLayout(LAYOUT_ALL);
    auto corner = CreateButton("ok", 200, 170, 90, 24, window);
    corner->SetLayout(LAYOUT_RIGHT | LAYOUT_BOTTOM);
    Drain();
    // The window grows by 100 by 50: the LAYOUT_ALL panel keeps its margins and grows from 280x100
    // to 380x150, and the button anchored right and bottom moves from (200, 170) to (300, 220).
    w->resize(w->width() + 100, w->height() + 50);
    auto resized = Drain(10);
    EXPECT_GE(CountId(resized, EVENT_WINDOWSIZE), 1);
    EXPECT_EQ(window->ClientWidth(), 400);
    EXPECT_EQ(stretch->Width(), 380);
    EXPECT_EQ(stretch->Height(), 150);
    EXPECT_EQ(corner->X(), 300);
    EXPECT_EQ(corner->Y(), 220);

    // Dropped files: one event per file, in order.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.qvx2"), QUrl::fromLocalFile("/tmp/b c.ic")});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enterDrag(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drag enter goes first, in the order a real drag delivers the two events.
    QCoreApplication::sendEvent(w, &enterDrag);
    QCoreApplication::sendEvent(w, &drop);
    auto drops = Drain();
    // Two files give two EVENT_WINDOWACCEPT events, each with its path, space kept, as text in
    // extra.
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0]->id, EVENT_WINDOWACCEPT);
    EXPECT_EQ(ObjectText(drops[0]->extra), "/tmp/a.qvx2");
    EXPECT_EQ(ObjectText(drops[1]->extra), "/tmp/b c.ic");

    // Enabled state is what the program last set.
    corner->Disable();
    EXPECT_FALSE(corner->Enabled());
    corner->Enable();
    EXPECT_TRUE(corner->Enabled());
    // Freeing the window frees its children too and leaves no open window.
    window->Free();
    EXPECT_TRUE(corner->Freed());
    EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(TWindowFixture, GadgetActions)
{
    auto button = CreateButton("Go", 0, 0, 80, 24, window);
    auto check = CreateButton("Check", 0, 30, 80, 24, window, BUTTON_CHECKBOX);
    auto field = CreateTextField(0, 60, 100, 24, window);
    auto combo = CreateComboBox(0, 90, 100, 24, window);
    auto list = CreateListBox(110, 0, 150, 100, window);
    auto slider = CreateSlider(0, 120, 100, 20, window, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
    Drain();

    QTest::mouseClick(GadgetWidget(button), Qt::LeftButton);
    auto clicked = Drain();
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0]->id, EVENT_GADGETACTION);
    EXPECT_EQ(clicked[0]->source, button);

    QTest::mouseClick(GadgetWidget(check), Qt::LeftButton);
    // A click on the check box reports one event whose data is the new state, 1.
    EXPECT_EQ(IdsAndData(Drain()), (std::vector<std::pair<int, int>>{{8193, 1}}));
    EXPECT_TRUE(check->ButtonState());
    check->SetButtonState(false);
    EXPECT_TRUE(Drain().empty());   // the program's own changes report nothing

    field->SetText("abc");
    EXPECT_TRUE(Drain().empty());
    field->Activate();
    // SetText reported nothing, but each typed letter reports one EVENT_GADGETACTION, and the
    // letters are appended to the program's text.
    QTest::keyClicks(GadgetWidget(field), "de");
    EXPECT_EQ(CountId(Drain(), EVENT_GADGETACTION), 2);
    EXPECT_EQ(field->Text(), "abcde");
    // Moving the focus to the list reports the field's loss of focus once.
    list->Activate();
    auto lost = Drain();
    ASSERT_EQ(CountId(lost, EVENT_GADGETLOSTFOCUS), 1);

    combo->AddItem("zero");
    // GADGETITEM_DEFAULT makes this row the selection, hence 1 below, and the text object goes
    // with the row as its extra.
    combo->AddItem("one", GADGETITEM_DEFAULT, -1, "", TTextObject::Create("x1"));
    combo->AddItem("two");
    EXPECT_EQ(combo->SelectedItem(), 1);
    EXPECT_EQ(ObjectText(combo->ItemExtra(1)), "x1");
    auto* qc = static_cast<QComboBox*>(GadgetWidget(combo));
    // Emitting the combo box's activated signal reports the chosen row, 2, as the event's data.
    emit qc->activated(2);
    EXPECT_EQ(IdsAndData(Drain()), (std::vector<std::pair<int, int>>{{8193, 2}}));

    list->AddItem("a");
    list->AddItem("b");
    list->AddItem("c");
    list->SelectItem(1);
    EXPECT_EQ(list->SelectedItem(), 1);
    // SelectItem is the program's own change and reports nothing.
    EXPECT_TRUE(Drain().empty());
    auto* ql = static_cast<QListWidget*>(GadgetWidget(list));
    QRect r2 = ql->visualItemRect(ql->item(2));
    // A click at the centre of the third row reports one EVENT_GADGETSELECT with row index 2.
    QTest::mouseClick(ql->viewport(), Qt::LeftButton, Qt::NoModifier, r2.center());
    auto picked = Drain();
    ASSERT_EQ(CountId(picked, EVENT_GADGETSELECT), 1);
    EXPECT_EQ(picked.back()->data, 2);
    // Activating a row, as a double click would, reports its index, 0, as data.
    emit ql->itemActivated(ql->item(0));
    EXPECT_EQ(IdsAndData(Drain()), (std::vector<std::pair<int, int>>{{8193, 0}}));
    // Removing row 0 moves the other rows up by one, and -1 clears the selection.
    list->RemoveItem(0);
    EXPECT_EQ(list->ItemText(0), "b");
    list->SelectItem(-1);
    EXPECT_EQ(list->SelectedItem(), -1);

    slider->SetSliderRange(0, 10);
    slider->SetSliderValue(5);
    EXPECT_TRUE(Drain().empty());
    // One Right key moves the value from 5 to 6 and reports the new value as data.
    QTest::keyClick(GadgetWidget(slider), Qt::Key_Right);
    EXPECT_EQ(IdsAndData(Drain()), (std::vector<std::pair<int, int>>{{8193, 6}}));
    EXPECT_EQ(slider->SliderValue(), 6);
}

TEST_F(TWindowFixture, ProgrammaticRowChangesReportNothing)
{
    auto list = CreateListBox(0, 0, 150, 100, window);
    auto combo = CreateComboBox(0, 110, 100, 24, window);
    auto field = CreateTextField(0, 140, 100, 24, window);
    for (const char* t : {"a", "b", "c"}) {
        list->AddItem(t);
        combo->AddItem(t);
    }
    list->SelectItem(1);
    combo->SelectItem(1);
    field->Activate();
    Drain();
    // Every change the program makes itself, with a row selected.
    list->RemoveItem(1);
    list->InsertItem(0, "z", GADGETITEM_DEFAULT);
    list->ModifyItem(0, "y", GADGETITEM_DEFAULT);
    list->ClearItems();
    list->AddItem("n", GADGETITEM_DEFAULT);
    combo->RemoveItem(1);
    combo->ClearItems();
    combo->AddItem("m");
    combo->SelectItem(0);
    field->SetText("text");
    // None of these removals, inserts, renames, clears or selections may report an event, even
    // though each one touches the selected row.
    EXPECT_TRUE(Drain().empty());
}

TEST_F(TWindowFixture, RowsShownAsWritten)
{
    auto lang = TLanguage::FromBytes("[LanguageDefinition]\nLanguageID = A\nk = \"Key A\"\n");
    auto other = TLanguage::FromBytes("[LanguageDefinition]\nLanguageID = B\nk = \"Key B\"\n");
    SetLocalizationMode(true);
    SetLocalizationLanguage(lang);
    auto list = CreateListBox(0, 0, 150, 100, window);
    // Row 0 is translated and gets icon 3; row 1 carries GADGETITEM_LITERAL, so its text and
    // tooltip are shown as written.
    list->AddItem("{{k}}", 0, 3, "{{k}}");
    list->AddItem("{{k}}", GADGETITEM_LITERAL, -1, "{{k}} tip");
    auto* ql = static_cast<QListWidget*>(GadgetWidget(list));
    EXPECT_EQ(ql->item(0)->text(), "Key A");
    EXPECT_EQ(ql->item(1)->text(), "{{k}}");
    EXPECT_EQ(ql->item(1)->toolTip(), "{{k}} tip");
    EXPECT_EQ(list->ItemShownText(0), "Key A");
    EXPECT_EQ(list->ItemShownText(1), "{{k}}");
    // The flags and icons come back as the program set them, and a row past the end gives icon -1.
    EXPECT_EQ(list->ItemFlags(0), 0);
    EXPECT_EQ(list->ItemFlags(1), GADGETITEM_LITERAL);
    EXPECT_EQ(list->ItemIcon(0), 3);
    EXPECT_EQ(list->ItemIcon(1), -1);
    EXPECT_EQ(list->ItemIcon(2), -1);
    // A language switch rewrites translated rows at once and leaves the literal row alone.
    SetLocalizationLanguage(other);
    EXPECT_EQ(ql->item(0)->text(), "Key B");
    EXPECT_EQ(ql->item(1)->text(), "{{k}}");
    list->ModifyItem(1, "{{k}}", 0);   // the flag goes with each change
    EXPECT_EQ(ql->item(1)->text(), "Key B");
    // Localization is program-wide state, so it is reset here to keep later tests from seeing this
    // language.
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
}

TEST_F(TWindowFixture, WindowHotKeysActOnlyInTheirWindow)
{
    auto tool = CreateWindow("tool", 40, 40, 200, 100, window, WINDOW_TITLEBAR | WINDOW_TOOL);
    auto toolField = CreateTextField(0, 0, 100, 24, tool);
    auto mainField = CreateTextField(0, 0, 100, 24, window);
    auto canvasLike = std::make_shared<TGuiObject>();
    // This hot key belongs to the tool window and reports EVENT_KEYDOWN from canvasLike with data
    // 13; the one set later without a window is program-wide.
    SetWindowHotKeyEvent(13, 0, tool, TEvent::Create(EVENT_KEYDOWN, canvasLike, 13));
    window->Activate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(GadgetWidget(window)));
    mainField->Activate();
    Drain();

    // Another window's field keeps Enter.
    int returns = 0;
    // The counter shows that Return reached the main window's field, while no key event was
    // reported.
    QObject::connect(static_cast<QLineEdit*>(GadgetWidget(mainField)), &QLineEdit::returnPressed, [&] { ++returns; });
    QTest::keyClick(GadgetWidget(mainField), Qt::Key_Return);
    EXPECT_EQ(CountId(Drain(), EVENT_KEYDOWN), 0);
    EXPECT_EQ(returns, 1);

    // In the tool window the key is the hot key's.
    tool->Activate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(GadgetWidget(tool)));
    toolField->Activate();
    Drain();
    // Press and release are sent apart, so that each one's own event can be checked.
    QTest::keyPress(GadgetWidget(toolField), Qt::Key_Return);
    auto down = Drain();
    ASSERT_EQ(CountId(down, EVENT_KEYDOWN), 1);
    EXPECT_EQ(down.back()->source, canvasLike);
    QTest::keyRelease(GadgetWidget(toolField), Qt::Key_Return);
    EXPECT_EQ(CountId(Drain(), EVENT_KEYUP), 1);

    // A program-wide hot key of the same key comes second; removing the window's restores it.
    auto global = TEvent::Create(EVENT_MENUACTION, nullptr, 5);
    SetHotKeyEvent(13, 0, global);
    // In its window, the window's hot key comes before the program-wide one, which applies
    // everywhere else; once the window's key is removed, the program-wide one applies there too.
    EXPECT_EQ(ActiveHotKeyEvent(13, 0, tool.get())->id, EVENT_KEYDOWN);
    EXPECT_EQ(ActiveHotKeyEvent(13, 0, window.get()), global);
    RemoveWindowHotKey(13, 0, tool);
    EXPECT_EQ(ActiveHotKeyEvent(13, 0, tool.get()), global);
    tool->Free();
}

TEST_F(TWindowFixture, SplitterDivider)
{
    auto split = CreateSplitter(0, 0, 300, 200, window);
    split->SetSplitterHandleWidth(10);
    EXPECT_EQ(split->SplitterHandleWidth(), 10);
    split->SetSplitterPosition(180);
    Drain();
    EXPECT_EQ(split->SplitterPosition(), 180);
    // The second panel gets what the first panel and the handle leave: 300 - 180 - 10 = 110.
    EXPECT_EQ(split->SplitterPanel(1)->Width(), 300 - 180 - 10);
    auto button = CreateButton("b", 0, 0, 10, 10, window);
    button->SetSplitterHandleWidth(5);   // not a splitter: nothing
    EXPECT_EQ(button->SplitterHandleWidth(), 0);
}

TEST_F(TWindowFixture, DefaultAndCancelButtons)
{
    auto field = CreateTextField(0, 0, 100, 24, window);
    auto ok = CreateButton("Ok", 0, 30, 80, 24, window, BUTTON_OK);
    auto cancel = CreateButton("Cancel", 90, 30, 80, 24, window, BUTTON_CANCEL);
    field->Activate();
    Drain();
    // Return in a field triggers the BUTTON_OK button and Escape the BUTTON_CANCEL one, each
    // reported as a single event from that button.
    QTest::keyClick(GadgetWidget(field), Qt::Key_Return);
    auto enter = Drain();
    ASSERT_EQ(enter.size(), 1u);
    EXPECT_EQ(enter[0]->source, ok);
    QTest::keyClick(GadgetWidget(field), Qt::Key_Escape);
    auto esc = Drain();
    ASSERT_EQ(esc.size(), 1u);
    EXPECT_EQ(esc[0]->source, cancel);
}

TEST_F(TWindowFixture, MenusAndRetranslation)
{
    auto lang = TLanguage::FromBytes("[LanguageDefinition]\nLanguageID = A\nt_title = \"Title A\"\nm_file = \"&File\"\n"
                                     "m_open = \"&Open\"\nb_go = \"Go\"\n");
    auto other = TLanguage::FromBytes("[LanguageDefinition]\nLanguageID = B\nt_title = \"Titel B\"\nm_file = \"&Datei\"\n"
                                      "m_open = \"\xC3\x96&ffnen\"\nb_go = \"Los\"\n");
    SetLocalizationMode(true);
    SetLocalizationLanguage(lang);

    TMenuItemPtr file = CreateMenu("{{m_file}}", 0, window->WindowMenu());
    // 79 with MODIFIER_CONTROL becomes the Ctrl+O shortcut, and 1 is the data its EVENT_MENUACTION
    // carries.
    TMenuItemPtr open = CreateMenu("{{m_open}}", 1, file, 79 /* O */, MODIFIER_CONTROL);
    // An empty text makes a separator.
    TMenuItemPtr sep = CreateMenu("", 0, file);
    TMenuItemPtr toggle = CreateMenu("toggle", 32, file);
    auto button = CreateButton("{{b_go}}", 0, 0, 80, 24, window);
    // Tooltips are translated as well, and text around the key, here '!', stays.
    button->SetTooltip("{{b_go}}!");
    EXPECT_TRUE(sep->IsSeparator());
    EXPECT_EQ(GadgetWidget(window)->windowTitle(), "Title A");
    EXPECT_EQ(MenuItemAction(open)->text(), "&Open");
    EXPECT_EQ(MenuItemAction(open)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    // Triggering the action reports one EVENT_MENUACTION from the item with its tag as data.
    MenuItemAction(open)->trigger();
    auto chosen = Drain();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0]->id, EVENT_MENUACTION);
    EXPECT_EQ(chosen[0]->source, open);
    EXPECT_EQ(chosen[0]->data, 1);

    // Check marks are the program's: choosing the item does not flip them.
    toggle->Check();
    MenuItemAction(toggle)->trigger();
    EXPECT_TRUE(MenuItemAction(toggle)->isChecked());
    EXPECT_TRUE(toggle->Checked());
    Drain();

    // A language switch retitles the window, menus, items, buttons and tooltips and keeps the '&'
    // mnemonics, while Text still returns the key the program wrote.
    SetLocalizationLanguage(other);
    EXPECT_EQ(GadgetWidget(window)->windowTitle(), "Titel B");
    EXPECT_EQ(MenuItemMenu(file)->title(), "&Datei");
    EXPECT_EQ(MenuItemAction(open)->text(), QString::fromUtf8("\xC3\x96&ffnen"));
    EXPECT_EQ(static_cast<QAbstractButton*>(GadgetWidget(button))->text(), "Los");
    EXPECT_EQ(GadgetWidget(button)->toolTip(), "Los!");
    EXPECT_EQ(button->Text(), "{{b_go}}");

    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
}

TEST_F(TWindowFixture, PopupChoiceArrivesAfterThePopupCloses)
{
    TMenuItemPtr popup = CreateMenu("", 0, nullptr);
    CreateMenu("first", 96, popup);
    TMenuItemPtr second = CreateMenu("second", 97, popup);
    second->context = TTextObject::Create("board");
    int idle = 0;
    // The idle hook must run exactly once for the one pop-up shown.
    SetIdleHook([&] { ++idle; });
    TMenuItemPtr got;
    {
        // Two Down keys and Return land on the second row, whose tag is 97.
        TModalAnswer choose([] { return QApplication::activePopupWidget(); },
                            [](QWidget* p) {
                                QTest::keyClick(p, Qt::Key_Down);
                                QTest::keyClick(p, Qt::Key_Down);
                                QTest::keyClick(p, Qt::Key_Return);
                            });
        // PopupWindowMenu returns the chosen item, and its EVENT_MENUACTION is queued only once
        // the pop-up has closed, with the item's context object.
        got = PopupWindowMenu(window, popup, 10, 10);
    }
    SetIdleHook(nullptr);
    EXPECT_EQ(idle, 1);
    ASSERT_EQ(got, second);
    auto events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->data, 97);
    EXPECT_EQ(ObjectText(std::static_pointer_cast<TMenuItem>(events[0]->source)->context), "board");
}

TEST_F(TWindowFixture, NothingIsHandledWhileAMenuIsOpen)
{
    TMenuItemPtr file = CreateMenu("File", 0, window->WindowMenu());
    CreateMenu("Open", 1, file);
    int idle = 0;
    SetIdleHook([&] { ++idle; });
    auto src = std::make_shared<TGuiObject>();
    TTimerPtr t = CreateTimer(100, src);
    // Opening the menu must already run the idle hook once.
    MenuItemMenu(file)->popup(GadgetWidget(window)->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(idle, 1);
    bool closed = false;
    // The menu closes after 80 ms; WaitEvent may only return after that, so closed must be true by
    // the time it does.
    QTimer::singleShot(80, [&] {
        closed = true;
        MenuItemMenu(file)->close();
    });
    TEventPtr e = WaitEvent();   // the tick due after 10 ms waits for the menu
    EXPECT_TRUE(closed);
    ASSERT_TRUE(e);
    StopTimer(t);
    SetIdleHook(nullptr);
    Drain();
}

TEST_F(TWindowFixture, HotKeysTakeTheKeyFirst)
{
    auto field = CreateTextField(0, 0, 100, 24, window);
    field->Activate();
    TMenuItemPtr file = CreateMenu("File", 0, window->WindowMenu());
    // F1 is both the Tool item's shortcut and a program-wide hot key with the same tag, 17.
    CreateMenu("Tool", 17, file, 112 /* F1 */, 0);
    SetHotKeyEvent(112, 0, TEvent::Create(EVENT_MENUACTION, nullptr, 17));
    auto canvasLike = std::make_shared<TGuiObject>();
    SetHotKeyEvent(13, 0, TEvent::Create(EVENT_KEYDOWN, canvasLike, 13));
    Drain();

    QTest::keyClick(GadgetWidget(field), Qt::Key_F1);
    auto f1 = Drain();
    ASSERT_EQ(f1.size(), 1u);   // once: the menu shortcut does not fire as well
    EXPECT_EQ(f1[0]->id, EVENT_MENUACTION);
    EXPECT_EQ(f1[0]->data, 17);
    EXPECT_EQ(f1[0]->source, nullptr);

    QTest::keyPress(GadgetWidget(field), Qt::Key_Return);
    auto down = Drain();
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0]->id, EVENT_KEYDOWN);
    EXPECT_EQ(down[0]->source, canvasLike);
    QTest::keyRelease(GadgetWidget(field), Qt::Key_Return);
    auto up = Drain();
    ASSERT_EQ(up.size(), 1u);   // the release is reported, so the key never sticks
    EXPECT_EQ(up[0]->id, EVENT_KEYUP);
    EXPECT_EQ(up[0]->data, 13);

    // Not inside a system dialog: there the keys keep their usual meaning.
    int f1InDialog = 0;
    {
        // F1 is pressed inside a message box, where it must not report EVENT_MENUACTION, and
        // Escape then closes the box.
        TModalAnswer pressKeys([] { return VisibleWindow<QMessageBox>("t"); },
                               [&f1InDialog](QWidget* box) {
                                   QTest::keyClick(box, Qt::Key_F1);
                                   f1InDialog += CountId(Drain(), EVENT_MENUACTION);
                                   QTest::keyClick(box, Qt::Key_Escape);
                               });
        QMessageBox box(QMessageBox::Information, "t", "x", QMessageBox::Ok, GadgetWidget(window));
        box.exec();
        EXPECT_GE(pressKeys.Answers(), 1);
    }
    EXPECT_EQ(f1InDialog, 0);

    QTest::keyClick(GadgetWidget(field), Qt::Key_F1, Qt::ShiftModifier);   // other modifiers: not the hot key
    EXPECT_EQ(CountId(Drain(), EVENT_MENUACTION), 0);
    // Plain typing still reaches the field while hot keys are set.
    QTest::keyClicks(GadgetWidget(field), "x");
    EXPECT_EQ(field->Text(), "x");
}

// A menu action or hot key that a key makes carries the time the window
// system stamped on the key, on the program's clock, also when it is handed
// over late; an item chosen otherwise carries none.
TEST_F(TWindowFixture, KeyCommandsKeepTheTimeOfTheirKey)
{
    auto field = CreateTextField(0, 0, 100, 24, window);
    field->Activate();
    TMenuItemPtr file = CreateMenu("File", 0, window->WindowMenu());
    TMenuItemPtr item = CreateMenu("New", 9, file, 78 /* N */, MODIFIER_CONTROL);
    SetHotKeyEvent(112, 0, TEvent::Create(EVENT_MENUACTION, nullptr, 17));
    Drain();
    // now feeds MilliSecs through SetMilliSecsSource, so the program clock reads exactly what each
    // row sets.
    int64_t now = 70000;
    SetMilliSecsSource([&now] { return now; });
    // Stamps far beyond any other test's, on a clock far behind ours.
    const quint64 base = 4100000000u;
    QWidget* w = GadgetWidget(field);
    // Sends a bare F1 press with a chosen window-system stamp straight to the field.
    const auto hotKey = [&](quint64 stamp) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        e.setTimestamp(stamp);
        QCoreApplication::sendEvent(w, &e);
    };
    const struct {
        std::function<void()> act;
        int64_t handedAt, time;
        int tag;
        const char* what;
    } cases[] = {
        {[&] { qt_sendShortcutOverrideEvent(w, base, Qt::Key_N, Qt::ControlModifier); }, 70000, 70000, 9,
         "a key handed over at once"},
        {[&] { qt_sendShortcutOverrideEvent(w, base + 500, Qt::Key_N, Qt::ControlModifier); }, 72000, 70500, 9,
         "a key handed over behind a slow frame"},
        {[&] { MenuItemAction(item)->trigger(); }, 72100, 0, 9, "the item chosen with the mouse"},
        {[&] { hotKey(base + 900); }, 73000, 70900, 17, "a hot key"},
        {[&] { MenuItemAction(item)->trigger(); }, 73100, 0, 9, "the item chosen after a hot key"},
    };
    // The expected time is the key's stamp moved onto the program clock: the first key, stamped
    // base and handed over at 70000, maps base to 70000, so a key stamped base + 500 but handed
    // over at 72000 still reads 70500, and the hot key at base + 900 reads 70900. Items chosen
    // with the mouse carry 0.
    for (const auto& c : cases) {
        now = c.handedAt;
        c.act();
        auto events = Drain();
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0]->id, EVENT_MENUACTION) << c.what;
        EXPECT_EQ(events[0]->data, c.tag) << c.what;
        EXPECT_EQ(events[0]->time, c.time) << c.what;
    }
    // The real clock source comes back, so later tests do not run on this fixed time.
    SetMilliSecsSource(nullptr);
}

// After a dialog closes the toolkit may name no active window while the window
// system still sends the program's window its keys: hot keys keep working.
TEST_F(TWindowFixture, HotKeysActWhileTheToolkitNamesNoActiveWindow)
{
    auto field = CreateTextField(0, 0, 100, 24, window);
    field->Activate();
    SetHotKeyEvent(112, 0, TEvent::Create(EVENT_MENUACTION, nullptr, 17));
    Drain();
    // With no active window named by the toolkit, F1 in our field must still give one
    // EVENT_MENUACTION.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QTest::keyClick(GadgetWidget(field), Qt::Key_F1);
    EXPECT_EQ(CountId(Drain(), EVENT_MENUACTION), 1);

    // A window of no gadget of ours (a system dialog's) still takes no hot key.
    QWidget foreign;
    // A plain widget that belongs to no gadget gets the same F1 and must give none.
    foreign.show();
    QApplication::setActiveWindow(nullptr);
    QTest::keyClick(&foreign, Qt::Key_F1);
    EXPECT_EQ(CountId(Drain(), EVENT_MENUACTION), 0);
}

TEST(QtPump, WaitEventWaitsForQtAndTimersAndNests)
{
    Drain();
    auto src = std::make_shared<TGuiObject>();
    // The event is emitted by a toolkit timer 30 ms later, so WaitEvent must keep the toolkit
    // running while it waits; at least 20 ms must pass.
    QTimer::singleShot(30, [src] { EmitEvent(EVENT_APPOPENFILE, nullptr, 0, 0, 0, 0, TTextObject::Create("/x")); });
    int64_t start = MilliSecs();
    TEventPtr e = WaitEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, EVENT_APPOPENFILE);
    EXPECT_GE(MilliSecs() - start, 20);

    // A dialog loop inside a handler keeps receiving timer ticks.
    TTimerPtr t = CreateTimer(50, src);
    // The first WaitEvent may return the menu action or a tick, whichever comes first; the inner
    // loop then waits for three ticks from src.
    QTimer::singleShot(10, [] { EmitEvent(EVENT_MENUACTION, nullptr, 1); });
    TEventPtr outer = WaitEvent();
    EXPECT_EQ(outer->id == EVENT_MENUACTION || outer->id == EVENT_TIMERTICK, true);
    int ticks = 0;
    while (ticks < 3) {
        TEventPtr inner = WaitEvent();
        if (inner->id == EVENT_TIMERTICK && inner->source == src) ++ticks;
    }
    EXPECT_EQ(ticks, 3);
    StopTimer(t);
    Drain();
}

TEST(QtDialogs, ScriptedAnswersAndFilters)
{
    // The scripted dialogs supply the file and colour answers, and their shown list records each
    // request in order.
    auto scripted = std::make_shared<TFakeDialogs>();
    scripted->files = {"/tmp/chosen.qvx2"};
    scripted->colors = {{true, 1, 2, 3}};
    SetSystemDialogs(scripted);
    int idle = 0;
    SetIdleHook([&] { ++idle; });
    EXPECT_EQ(RequestFile("&Open", "Boards:qvx2,qvx;All:*"), "/tmp/chosen.qvx2");
    // With no answer scripted for them, Confirm gives 0 and Proceed -1.
    EXPECT_EQ(Confirm("Restore?"), 0);
    EXPECT_EQ(Proceed("Save?"), -1);
    Notify("Done");
    int r = 0, g = 0, b = 0;
    EXPECT_TRUE(RequestColor(r, g, b));
    EXPECT_EQ(b, 3);
    // Each of the five requests runs the idle hook once.
    EXPECT_EQ(idle, 5);
    EXPECT_EQ(scripted->shown, (std::vector<std::string>{"file Open|Boards:qvx2,qvx;All:*", "confirm Restore?",
                                                          "proceed Save?", "notify Done", "colour"}));
    SetIdleHook(nullptr);
    SetSystemDialogs(nullptr);

    // The program's "name:ext,ext;..." filters become the toolkit's "name (*.ext ...)" form, with
    // '*' alone for every file; a filter already in that form passes unchanged.
    EXPECT_EQ(FileFilterToQt("Boards:qvx2,qvx;All:*"), "Boards (*.qvx2 *.qvx);;All (*)");
    EXPECT_EQ(StripMnemonics("Save &as..."), "Save as...");
    // '&&' is a literal '&', and a lone '&' at the end is dropped.
    EXPECT_EQ(StripMnemonics("Fish && &Chips&"), "Fish & Chips");
    EXPECT_EQ(FileFilterToQt("PNG (*.png)"), "PNG (*.png)");
    EXPECT_FALSE(TaskbarProgressAvailable());
    EXPECT_FALSE(TouchInputAvailable());
}

TEST(QtSystemDialogs, DefaultSuffixOfAFilter)
{
    const std::string boards = "Boards:qvx2,qvx;Old boards:qvx;All files:*";
    struct Case {
        std::string filter;
        int index;
        std::string suffix;
    } cases[] = {
        {boards, 0, "qvx2"}, {boards, 1, "qvx"},  {boards, 2, "qvx2"}, {boards, 7, "qvx2"},
        {boards, -1, "qvx2"}, {"All files:*", 0, ""}, {"", 0, ""},     {"PNG:png;JPEG:jpg,jpeg", 1, "jpg"},
    };
    // The suffix is the first extension of the chosen filter; an index past the end, a negative
    // index or a '*' filter falls back to the first filter's first extension, and a first filter
    // of '*' alone gives an empty suffix.
    for (const auto& c : cases) EXPECT_EQ(FilterDefaultSuffix(c.filter, c.index), c.suffix) << c.filter << " " << c.index;
}

namespace {
// Types a name into a save requester and accepts it. The name goes into the
// requester's name field directly: selectFile leaves a focused field as it is.
void typeAndAccept(QFileDialog* dialog, const char* name)
{
    if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit")) field->setText(name);
    else dialog->selectFile(name);
    static_cast<QDialog*>(dialog)->accept();   // QFileDialog::accept is protected
}

// Saves through the real requester titled `title`, typing `name` once it is up.
std::string saveAs(const std::string& dir, const char* title, const char* filter, const char* name)
{
    TModalAnswer answer([title] { return VisibleWindow<QFileDialog>(title); },
                        [name](QWidget* w) { typeAndAccept(static_cast<QFileDialog*>(w), name); });
    return RequestFile(title, filter, true, dir + "/");
}
} // namespace

// The real save requester: a name without extension gets the filter's, and
// the question about an existing file is about the name with it.
TEST(QtSystemDialogs, SaveRequesterAddsTheExtensionBeforeItAsksToReplace)
{
    SetSystemDialogs(nullptr);
    const std::string dir = ScratchDir();
    // A name typed without an extension gets the first extension of the first filter: qvx2 for
    // boards, png for the export.
    EXPECT_EQ(saveAs(dir, "Save board", "Boards:qvx2;All files:*", "test1"), dir + "/test1.qvx2");
    EXPECT_EQ(saveAs(dir, "Export view", "PNG:png;JPEG:jpg,jpeg;All files:*", "view"), dir + "/view.png");

    // test1.qvx2 exists: typing "test1" asks about test1.qvx2; "No" keeps the
    // requester open, and it is then cancelled.
    {
        // The scope closes the file, so an empty test1.qvx2 exists before the requester asks.
        QFile f(QString::fromStdString(dir + "/test1.qvx2"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString question;
    {
        TModalAnswer requester([] { return VisibleWindow<QFileDialog>("Save again"); },
                               [&question](QWidget* w) {
                                   auto* dialog = static_cast<QFileDialog*>(w);
                                   // The requester is answered twice: first by typing test1, then,
                                   // after No to the replace question kept it open, by cancelling.
                                   if (question.isEmpty()) typeAndAccept(dialog, "test1");
                                   else dialog->reject();
                               });
        // The question comes up inside the requester's accept, under the requester's title.
        TModalAnswer box([] { return VisibleWindow<QMessageBox>("Save again"); },
                         [&question](QWidget* w) {
                             auto* box = static_cast<QMessageBox*>(w);
                             question = box->text();
                             box->button(QMessageBox::No)->click();
                         });
        // Cancelling gives an empty path.
        EXPECT_EQ(RequestFile("Save again", "Boards:qvx2;All files:*", true, dir + "/"), "");
    }
    EXPECT_TRUE(question.contains("test1.qvx2")) << question.toStdString();
}

// The real yes/no box: Return answers with its default button, No for a
// serious question and Yes otherwise.
TEST(QtSystemDialogs, ReturnAnswersNoToASeriousQuestion)
{
    SetSystemDialogs(nullptr);
    for (bool serious : {true, false}) {
        TModalAnswer pressReturn([] { return VisibleWindow<QMessageBox>(); },
                                 [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        EXPECT_EQ(Confirm("Install?", serious), serious ? 0 : 1) << serious;
        // At least one answer shows that the box really appeared and took the key.
        EXPECT_GE(pressReturn.Answers(), 1);
    }
}

// Asked from outside to end while one of the system's own dialogs or a
// pop-up menu is open, the program does not wait for an answer: the window
// closes at once and counts as cancelled; the question names what it asks
// about in its title.
TEST_F(TWindowFixture, AnEndSignalClosesTheSystemsOwnWindowsAsCancelled)
{
    // nullptr brings back the real system dialogs after the tests that scripted them.
    SetSystemDialogs(nullptr);
    const std::string dir = ScratchDir();
    // Proceed's third argument names the file, which goes in front of the program title in the
    // question's title.
    const QString questionTitle = QString::fromStdString("b.qvx2 - " + AppTitle());
    TMenuItemPtr popup = CreateMenu("", 0, nullptr);
    CreateMenu("first", 96, popup);
    int r = 1, g = 2, b = 3;
    // Each row pairs a way to find the open window with a call that asks and reports whether it
    // came back cancelled; the colour row also requires r, g and b to keep their values.
    struct Case {
        const char* what;
        std::function<QWidget*()> find;
        std::function<bool()> askedAndCancelled;
    } cases[] = {
        {"save question", [&] { return VisibleWindow<QMessageBox>(questionTitle); },
         [] { return Proceed("Save?", false, "b.qvx2") == -1; }},
        {"yes/no question", [] { return VisibleWindow<QMessageBox>(); }, [] { return Confirm("Restore?") == 0; }},
        {"notice", [] { return VisibleWindow<QMessageBox>(); },
         [] {
             Notify("Done");
             return true;
         }},
        {"file requester", [] { return VisibleWindow<QFileDialog>("Open"); },
         [&] { return RequestFile("Open", "All files:*", false, dir + "/").empty(); }},
        {"folder requester", [] { return VisibleWindow<QFileDialog>("Folder"); },
         [&] { return RequestDir("Folder", dir).empty(); }},
        {"colour chooser", [] { return VisibleWindow<QColorDialog>(); },
         [&] { return !RequestColor(r, g, b) && r == 1 && g == 2 && b == 3; }},
        {"pop-up menu", [] { return QApplication::activePopupWidget(); },
         [&] { return PopupWindowMenu(window, popup, 10, 10) == nullptr; }},
    };
    for (const auto& c : cases) {
        // Each row arms the end-signal handling again and forgets the signal at its end, so every
        // row starts with no signal caught.
        CatchEndSignals();
        int64_t raisedAt = 0;
        bool cancelled = false;
        {
            TModalAnswer signal(c.find, [&](QWidget*) {
                // The signal is raised only when the window is first found, and raisedAt times how
                // quickly the window goes.
                if (raisedAt == 0) {
                    raisedAt = MilliSecs();
                    std::raise(SIGTERM);
                }
            });
            cancelled = c.askedAndCancelled();
            EXPECT_FALSE(signal.GaveUp()) << c.what;
        }
        EXPECT_TRUE(cancelled) << c.what;
        ASSERT_GT(raisedAt, 0) << c.what;
        // The window must be gone within two seconds of the signal, and the signal caught must be
        // SIGTERM.
        EXPECT_LT(MilliSecs() - raisedAt, 2000) << c.what;
        EXPECT_EQ(EndSignalCaught(), SIGTERM) << c.what;
        // Asked again while the request stands, nothing shows.
        {
            // While the end request stands, asking again must return cancelled without the window
            // ever showing, and finding it counts as a failure.
            TModalAnswer shown(c.find, [&](QWidget*) { ADD_FAILURE() << c.what << " shown after the signal"; },
                               CancelModalWindows, 200);
            EXPECT_TRUE(c.askedAndCancelled()) << c.what;
        }
        ForgetEndSignal();
        // A cancelled pop-up must leave no menu choice in the queue.
        for (const auto& e : Drain()) EXPECT_NE(e->id, EVENT_MENUACTION) << c.what;
    }
    std::signal(SIGHUP, SIG_DFL);
}

TEST(QtClipboard, TextAndFiles)
{
    SetClipboardText("hello");
    EXPECT_EQ(ClipboardText(), "hello");
    EXPECT_TRUE(ClipboardHasText());
    SetClipboardFiles({"/tmp/exp.png"});
    EXPECT_EQ(ClipboardFiles(), std::vector<std::string>{"/tmp/exp.png"});
}

TEST(QtClipboard, TextIsUnicodeAndAnExportIsAFileAndPngData)
{
    SetClipboardText("\xE2\x82\xAC and \xC3\xBC");   // beyond the low 8 bits
    EXPECT_EQ(ClipboardText(), "\xE2\x82\xAC and \xC3\xBC");
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0, 1, 2};
    // A file and PNG bytes go on together: the file as a URL with its space percent-encoded, the
    // bytes unchanged under image/png; an empty path is refused.
    ASSERT_TRUE(SetClipboardFileAndPng("/tmp/a b/exp.png", png));
    EXPECT_EQ(ClipboardFiles(), std::vector<std::string>{"/tmp/a b/exp.png"});
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(m);
    ASSERT_EQ(m->urls().size(), 1);
    EXPECT_EQ(m->urls()[0].toString(QUrl::FullyEncoded).toStdString(), "file:///tmp/a%20b/exp.png");
    const QByteArray data = m->data(QStringLiteral("image/png"));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), png);
    EXPECT_FALSE(SetClipboardFileAndPng("", png));
}

TEST(QtClipboard, APixmapGoesOnTheClipboardAndABrokenOneGivesZero)
{
    // One pixel of an RGB pixmap is set, and the clipboard image must show its colour once alpha
    // is masked off.
    TPixmapPtr pix = TPixmap::Create(3, 2, PF_RGB888);
    pix->WritePixel(1, 1, 0xFF102030);
    EXPECT_EQ(ClipboardWritePixmap(pix.get()), 1);
    const QImage img = QGuiApplication::clipboard()->image();
    ASSERT_EQ(img.width(), 3);
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(ClipboardWritePixmap(nullptr), 0);
    // A null pointer gives 0, and so does a default pixmap with only its size fields set.
    TPixmap broken;
    broken.width = 5;
    broken.height = 5;
    EXPECT_EQ(ClipboardWritePixmap(&broken), 0);
}

TEST(QtGadgets, ProgramDrawnGadgetIsAnInertEventSource)
{
    // A TGadget subclass with nothing overridden has class 0, counts no items, reports itself
    // hidden and keeps the enabled state it is given.
    class TDrawnBar : public TGadget {};
    auto bar = std::make_shared<TDrawnBar>();
    EXPECT_EQ(bar->GadgetClass(), 0);
    bar->SetText("x");
    bar->SetShape(1, 2, 3, 4);
    bar->Disable();
    EXPECT_FALSE(bar->Enabled());
    EXPECT_EQ(bar->CountItems(), 0);
    EXPECT_TRUE(bar->Hidden());
    bar->Free();
    // Even after Free, the gadget can still be an event's source, and the event keeps it.
    EmitEvent(TEvent::Create(EVENT_GADGETACTION, bar, 3));
    auto e = PollEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->source, bar);
}

// Track bars keep their ticks apart: one per step on short ranges, about ten on long ones.
TEST_F(TWindowFixture, TrackBarTicksStayApart)
{
    // The interval is 1 for ranges up to 20 and about a tenth of longer ranges, rounded up: 100
    // gives 10, 255 gives 26.
    struct {
        int low, high, interval;
    } cases[] = {{0, 10, 1}, {0, 20, 1}, {0, 100, 10}, {0, 255, 26}};
    for (const auto& c : cases) {
        auto slider = CreateSlider(0, 0, 200, 30, window, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
        slider->SetSliderRange(c.low, c.high);
        auto* q = qobject_cast<QSlider*>(GadgetWidget(slider));
        ASSERT_TRUE(q);
        EXPECT_EQ(q->tickInterval(), c.interval) << c.high;
        slider->Free();
    }
}
