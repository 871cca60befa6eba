/*
 * Drives Qt key, mouse, wheel, enter, leave, focus and paint events at a canvas and checks what
 * the platform layer queues for the program, read back with Drain. Most checks compare ordered
 * (event id, data) pairs, so they also fix how many events one Qt event becomes and in what order.
 * Key numbers come from a table that turns a Qt key, the keypad flag and an X11 scan code into a
 * virtual key, and that can also be looked up the other way. The clock test installs a fake
 * millisecond source and must remove it before its captured local goes away.
 */
#include "QtTestUtil.h"

#include "platform/Clock.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <tuple>
#include <gtest/gtest.h>

TEST(QtInput, VirtualKeyTable)
{
    struct Case { int qtKey; bool keypad; uint32_t scan; int vk; } cases[] = {
        {Qt::Key_A, false, 0, 65}, {Qt::Key_Z, false, 0, 90}, {Qt::Key_0, false, 0, 48}, {Qt::Key_9, false, 0, 57},
        {Qt::Key_0, true, 0, 96}, {Qt::Key_9, true, 0, 105}, {Qt::Key_Asterisk, true, 0, 106},
        {Qt::Key_Plus, true, 0, 107}, {Qt::Key_Minus, true, 0, 109}, {Qt::Key_Enter, true, 0, 13},
        {Qt::Key_F1, false, 0, 112}, {Qt::Key_F12, false, 0, 123}, {Qt::Key_Escape, false, 0, 27},
        {Qt::Key_Return, false, 0, 13}, {Qt::Key_Backspace, false, 0, 8}, {Qt::Key_Tab, false, 0, 9},
        {Qt::Key_Space, false, 0, 32}, {Qt::Key_Left, false, 0, 37}, {Qt::Key_Down, false, 0, 40},
        {Qt::Key_Delete, false, 0, 46}, {Qt::Key_Shift, false, 50, 160}, {Qt::Key_Shift, false, 62, 161},
        {Qt::Key_Control, false, 37, 162}, {Qt::Key_Control, false, 105, 163}, {Qt::Key_Alt, false, 64, 164},
        {Qt::Key_Alt, false, 108, 165}, {Qt::Key_AltGr, false, 0, 165}, {Qt::Key_Shift, false, 0, 160},
        {Qt::Key_Plus, false, 0, 187}, {Qt::Key_Minus, false, 0, 189}, {Qt::Key_Exclam, false, 0, 49},
        {Qt::Key_Adiaeresis, false, 0, 222}, {Qt::Key_unknown, false, 0, 0},
    };
    // The scan code picks the left or right modifier: Shift with 50 or 0 gives 160, and with 62
    // gives 161. AltGr maps to 165, like right Alt. Symbols map to the key that types them, so
    // Exclam gives 49, the code of the digit-1 key.
    for (const auto& c : cases) EXPECT_EQ(VirtualKeyOf(c.qtKey, c.keypad, c.scan), c.vk) << std::hex << c.qtKey;
    // The reverse lookup: 187 is shared in the table, and the lookup gives back Key_Plus.
    EXPECT_EQ(QtKeyOfVirtualKey(65), int(Qt::Key_A));
    EXPECT_EQ(QtKeyOfVirtualKey(115), int(Qt::Key_F4));
    EXPECT_EQ(QtKeyOfVirtualKey(187), int(Qt::Key_Plus));
}

TEST(QtInput, KeysOnTheCanvas)
{
    TCanvasWindow cw;
    ASSERT_TRUE(cw.w()->hasFocus());
    auto ids = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Clicks the key on whichever widget has focus and then drains. Each call therefore
        // returns the events of one press and release.
        return IdsAndData((void(0), QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods), Drain()));
    };
    using V = std::vector<std::pair<int, int>>;
    // A printable key gives three events. The first and last carry the virtual key 65, and the
    // middle one carries the typed character 'a'.
    EXPECT_EQ(ids(Qt::Key_A), (V{{513, 65}, {515, 'a'}, {514, 65}}));
    QTest::keyClick(cw.w(), Qt::Key_A, Qt::ShiftModifier);   // QTest's own text is lower case: keys only
    EXPECT_EQ(CountId(Drain(), EVENT_KEYDOWN), 2);
    QKeyEvent upperA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    QCoreApplication::sendEvent(cw.w(), &upperA);
    // A real event whose text is "A" gives an upper-case character, while the key number stays 65.
    EXPECT_EQ(IdsAndData(Drain()), (V{{513, 65}, {515, 'A'}}));
    QKeyEvent upperAUp(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A");
    QCoreApplication::sendEvent(cw.w(), &upperAUp);
    EXPECT_EQ(IdsAndData(Drain()), (V{{514, 65}}));
    EXPECT_EQ(ids(Qt::Key_Backspace), (V{{513, 8}, {515, 8}, {514, 8}}));
    EXPECT_EQ(ids(Qt::Key_Return), (V{{513, 13}, {515, 13}, {514, 13}}));
    EXPECT_EQ(ids(Qt::Key_Escape), (V{{513, 27}, {515, 27}, {514, 27}}));
    EXPECT_EQ(ids(Qt::Key_Tab), (V{{513, 9}, {515, 9}, {514, 9}}));
    // F5 and Delete type no text, so no character event sits between their down and up.
    EXPECT_EQ(ids(Qt::Key_F5), (V{{513, 116}, {514, 116}}));
    // The keypad flag turns digit 5 into virtual key 101, but the character is still '5'.
    EXPECT_EQ(ids(Qt::Key_5, Qt::KeypadModifier), (V{{513, 101}, {515, '5'}, {514, 101}}));
    // QTest presses and releases Control around the C key, so Control's events (162) wrap C's. The
    // character data is 3, the control code that Ctrl+C types.
    EXPECT_EQ(ids(Qt::Key_C, Qt::ControlModifier), (V{{513, 162}, {513, 67}, {515, 3}, {514, 67}, {514, 162}}));
    EXPECT_EQ(ids(Qt::Key_Delete), (V{{513, 46}, {514, 46}}));

    // Every key event names the canvas as its source and carries the modifiers.
    QTest::keyClick(cw.w(), Qt::Key_B, Qt::ShiftModifier);
    for (const auto& e : Drain()) {
        EXPECT_EQ(e->source, cw.canvas);
        // Only the B events are held to MODIFIER_SHIFT. Shift's own events, data 160, are left out
        // of this check.
        if (e->data != 160) {
            EXPECT_EQ(e->mods, MODIFIER_SHIFT);
        }
    }

    // Left and right modifier keys differ by their X11 scan codes.
    for (auto [key, scan, vk] : {std::tuple{Qt::Key_Shift, 62u, 161}, std::tuple{Qt::Key_Control, 105u, 163},
                                 std::tuple{Qt::Key_Alt, 64u, 164}}) {
        // The fourth argument is the native scan code; the native virtual key and native modifiers
        // are 0. Only the scan code decides left or right here.
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, scan, 0, 0);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, scan, 0, 0);
        QCoreApplication::sendEvent(cw.w(), &down);
        QCoreApplication::sendEvent(cw.w(), &up);
        EXPECT_EQ(IdsAndData(Drain()), (V{{513, vk}, {514, vk}}));
    }

    // Auto-repeat: the repeated presses come as key-repeat events, their
    // release halves are not reported.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The final true marks the event as an auto-repeat.
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QKeyEvent repeatDown(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(cw.w(), &press);
    QCoreApplication::sendEvent(cw.w(), &repeatUp);
    QCoreApplication::sendEvent(cw.w(), &repeatDown);
    QCoreApplication::sendEvent(cw.w(), &release);
    EXPECT_EQ(IdsAndData(Drain()), (V{{513, 39}, {516, 39}, {514, 39}}));
}

TEST(QtInput, HeldKeysAreReleasedWhenTheFocusLeaves)
{
    TCanvasWindow cw;
    // The text field gives focus somewhere to go when it is activated.
    auto field = CreateTextField(0, 0, 50, 20, cw.window);
    Drain();
    QTest::keyPress(cw.w(), Qt::Key_Shift);
    QTest::keyPress(cw.w(), Qt::Key_W);
    Drain();
    // Moving focus away releases the held keys in reverse order of pressing: W (87) first, then
    // Shift (160).
    field->Activate();
    auto events = Drain();
    std::vector<std::pair<int, int>> ups;
    for (const auto& e : events) if (e->id == EVENT_KEYUP) ups.emplace_back(e->id, e->data);
    EXPECT_EQ(ups, (std::vector<std::pair<int, int>>{{514, 87}, {514, 160}}));
}

// A press keeps the time the window system stamped on it: two presses
// stamped 600 ms apart and handed over together are 600 ms apart.
TEST(QtInput, ButtonsKeepTheTimeTheyWerePressed)
{
    TCanvasWindow cw;
    Drain();
    int64_t now = 50000;
    // The lambda refers to the local now, so the source must be reset to null before the test
    // returns.
    SetMilliSecsSource([&now] { return now; });
    const auto press = [&](quint64 stamp) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), cw.w()->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        e.setTimestamp(stamp);
        QCoreApplication::sendEvent(cw.w(), &e);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), cw.w()->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        up.setTimestamp(stamp);
        QCoreApplication::sendEvent(cw.w(), &up);
    };
    // Stamps far beyond any other test's, on a clock 50 s behind ours.
    const quint64 base = 4000000000u;
    press(base);   // handed over at once: sets the clocks' offset
    now += 2000;   // a slow frame, behind which two clicks wait
    press(base + 900);
    press(base + 1500);
    std::vector<int64_t> times;
    for (const auto& e : Drain())
        if (e->id == EVENT_MOUSEDOWN) times.push_back(e->time);
    SetMilliSecsSource(nullptr);
    // The first press arrives while now is 50000 with stamp base, which fixes the offset at 50000
    // - base. Later presses are placed by their own stamps, base + 900 at 50900 and base + 1500 at
    // 51500, not at 52000, the time they are handed over.
    EXPECT_EQ(times, (std::vector<int64_t>{50000, 50900, 51500}));
}

TEST(QtInput, MouseOnTheCanvas)
{
    TCanvasWindow cw;
    using V = std::vector<std::pair<int, int>>;
    // QTest may send moves along with the buttons, so only button events are kept.
    QTest::mousePress(cw.w(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    QTest::mouseRelease(cw.w(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    auto ev = Drain();
    std::vector<TEventPtr> buttons;
    for (const auto& e : ev) if (e->id == EVENT_MOUSEDOWN || e->id == EVENT_MOUSEUP) buttons.push_back(e);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->id, EVENT_MOUSEDOWN);
    // The left button's data is 1; the right and middle buttons give 2 and 3 below.
    EXPECT_EQ(buttons[0]->data, 1);
    EXPECT_EQ(buttons[0]->x, 5);
    EXPECT_EQ(buttons[0]->y, 6);
    EXPECT_EQ(buttons[1]->id, EVENT_MOUSEUP);

    auto buttonData = [&](Qt::MouseButton b) {
        QTest::mousePress(cw.w(), b, Qt::NoModifier, QPoint(1, 1));
        QTest::mouseRelease(cw.w(), b, Qt::NoModifier, QPoint(1, 1));
        V out;
        for (const auto& e : Drain()) if (e->id != EVENT_MOUSEMOVE) out.emplace_back(e->id, e->data);
        return out;
    };
    EXPECT_EQ(buttonData(Qt::RightButton), (V{{1025, 2}, {1026, 2}}));
    EXPECT_EQ(buttonData(Qt::MiddleButton), (V{{1025, 3}, {1026, 3}}));

    // A double click arrives as a plain press.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), cw.w()->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cw.w(), &dbl);
    EXPECT_EQ(IdsAndData(Drain()), (V{{1025, 1}}));

    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), cw.w()->mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cw.w(), &move);
    auto moves = Drain();
    ASSERT_GE(CountId(moves, EVENT_MOUSEMOVE), 1);
    // Several moves may arrive; the last one carries the target position.
    EXPECT_EQ(moves.back()->x, 30);
    EXPECT_EQ(moves.back()->y, 40);

    auto wheel = [&](int delta) {
        QWheelEvent w(QPointF(7, 8), cw.w()->mapToGlobal(QPointF(7, 8)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(cw.w(), &w);
        return IdsAndData(Drain());
    };
    // Wheel data counts notches of 120 units, so 240 gives 2 and -120 gives -1. A remainder is
    // carried to the next event: two deltas of 60 make one notch.
    EXPECT_EQ(wheel(240), (V{{1028, 2}}));
    EXPECT_EQ(wheel(-120), (V{{1028, -1}}));
    EXPECT_EQ(wheel(60), V{});             // half a notch waits for the other half
    EXPECT_EQ(wheel(60), (V{{1028, 1}}));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cw.w(), &leave);
    EXPECT_EQ(IdsAndData(Drain()), (V{{1030, 0}}));
    QEnterEvent enter(QPointF(3, 4), QPointF(3, 4), cw.w()->mapToGlobal(QPointF(3, 4)));
    QCoreApplication::sendEvent(cw.w(), &enter);
    auto entered = Drain();
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0]->id, EVENT_MOUSEENTER);
    EXPECT_EQ(entered[0]->x, 3);
}

TEST(QtInput, PaintEventsOnlyForExposesTheProgramDidNotCause)
{
    // Created hidden so that the expose from the first show comes after the drain and can be
    // counted.
    auto window = CreateWindow("paint", 10, 10, 64, 48, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN);
    auto canvas = CreateCanvas(0, 0, 64, 48, window);
    Drain();
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(GadgetWidget(window)));
    auto shown = Drain(20);
    EXPECT_EQ(CountId(shown, EVENT_GADGETPAINT), 1);   // the first show is an expose
    for (const auto& e : shown) {
        if (e->id == EVENT_GADGETPAINT) {
            EXPECT_EQ(e->source, canvas);
        }
    }

    // paint -> draw -> flip: the flip itself never asks for another paint.
    std::vector<uint8_t> buf(64 * 48 * 4);
    for (size_t i = 0; i < buf.size(); i += 4) {
        buf[i] = 200;
        buf[i + 1] = 10;
        buf[i + 2] = 20;
        buf[i + 3] = 255;
    }
    // Each row is 64 * 4 bytes. The grab below reads the bytes 200, 10, 20, 255 back as the colour
    // (200, 10, 20), so they are taken in R, G, B, A order.
    for (int i = 0; i < 3; ++i) canvas->Flip(buf.data(), 64, 48, 64 * 4);
    EXPECT_EQ(canvas->FlipCount(), 3);
    EXPECT_EQ(CountId(Drain(20), EVENT_GADGETPAINT), 0);
    QImage shot = GadgetWidget(canvas)->grab().toImage();   // renders it: an outside paint
    EXPECT_EQ(QColor(shot.pixel(10, 10)), QColor(200, 10, 20));
    // Drains the paint caused by the grab so that it does not count in the next check.
    Drain(20);

    // Several exposes before the program looks make one paint event.
    GadgetWidget(canvas)->update();
    GadgetWidget(canvas)->repaint();
    GadgetWidget(canvas)->update();
    EXPECT_EQ(CountId(Drain(20), EVENT_GADGETPAINT), 1);
    // Frees the window and drains, so its teardown events do not reach later tests.
    window->Free();
    Drain();
}
