#include "WidgetRig.h"

#include "platform/DebugLog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

class PolledInput : public WidgetRig {
protected:
    // Polls at the given time (ms after `start`) and returns the key's hit.
    int HitAt(int key, int64_t start, int64_t t)
    {
        now = start + t;
        PollInput();
        return GuiFrameInput.keyHit[size_t(key)];
    }
    // Frames until every event fed so far is taken.
    static void PollAll()
    {
        do PollInput();
        while (GuiRawInput.Pending() > 0);
    }
};

TEST_F(PolledInput, HeldKeyRepeatsAfter800MsThenEveryFrameMoreThan40MsApart)
{
    KeyDown(KEY_DOWN);
    const int64_t start = now;
    struct Row {
        int64_t t;
        int hit;
    };
    const std::vector<Row> rows = {
        {0, 1},    // the press
        {16, 0},   {400, 0}, {799, 0}, {800, 0}, // not more than 800 ms yet
        {801, 1},  // first repeat
        {830, 0},  {841, 0}, // 40 ms after the repeat is not more than 40
        {842, 1},  {860, 0}, {883, 1}, {1500, 1}, {1510, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(HitAt(KEY_DOWN, start, r.t), r.hit) << "at " << r.t << " ms";
    KeyUp(KEY_DOWN);
    EXPECT_EQ(HitAt(KEY_DOWN, start, 1600), 0);
    EXPECT_EQ(GuiFrameInput.keyRepeatKey, -1);
}

TEST_F(PolledInput, ShiftGivesOnlyItsPressHit)
{
    for (int shift : {KEY_LSHIFT, KEY_RSHIFT}) {
        SCOPED_TRACE(shift);
        KeyDown(shift);
        const int64_t start = now;
        EXPECT_EQ(HitAt(shift, start, 0), 1);
        for (int64_t t : {801, 900, 2000}) EXPECT_EQ(HitAt(shift, start, t), 0);
        KeyUp(shift);
        HitAt(shift, start, 2100);
    }
}

TEST_F(PolledInput, OnlyOneKeyRepeatsAtATime)
{
    KeyDown(KEY_LEFT);
    const int64_t start = now;
    HitAt(KEY_LEFT, start, 0);
    KeyDown(KEY_RIGHT);
    EXPECT_EQ(HitAt(KEY_RIGHT, start, 100), 1); // its own press still counts
    EXPECT_EQ(HitAt(KEY_RIGHT, start, 1000), 0);
    EXPECT_EQ(GuiFrameInput.keyHit[KEY_LEFT], 1); // the first key keeps repeating
    EXPECT_EQ(HitAt(KEY_RIGHT, start, 2000), 0);
}

TEST_F(PolledInput, KeyThatTypedACharacterRepeatsTheCharacterNotItsHit)
{
    KeyDown(65);
    Type('a');
    const int64_t start = now;
    EXPECT_EQ(HitAt(65, start, 0), 1);
    EXPECT_EQ(GuiFrameInput.character, 'a');
    EXPECT_EQ(GuiFrameInput.charRepeatKey, 65);
    struct Row {
        int64_t t;
        int character;
    };
    // One repeat 800 ms after the press, then one every 5000 ms.
    const std::vector<Row> rows = {{500, 0}, {800, 0}, {801, 'a'}, {900, 0}, {5801, 0}, {5802, 'a'}, {6000, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(HitAt(65, start, r.t), 0) << "hit at " << r.t;
        EXPECT_EQ(GuiFrameInput.character, r.character) << "at " << r.t << " ms";
    }
    KeyUp(65);
    HitAt(65, start, 7000);
    EXPECT_EQ(GuiFrameInput.charRepeatKey, -1);
}

TEST_F(PolledInput, RepeatedCharacterNeverReplacesATypedOne)
{
    KeyDown(65);
    Type('a');
    const int64_t start = now;
    HitAt(65, start, 0);
    Type('b'); // typed in the frame the repeat falls due
    HitAt(65, start, 801);
    EXPECT_EQ(GuiFrameInput.character, 'b');
    HitAt(65, start, 817); // the repeat comes in the next free frame
    EXPECT_EQ(GuiFrameInput.character, 'a');
}

TEST_F(PolledInput, CharactersArriveOnePerFrame)
{
    Type('x');
    Type('y');
    Type(CHAR_BACKSPACE); // Backspace is read as a key, not as a character
    Type('z');
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        PollInput();
        seen.push_back(GuiFrameInput.character);
    }
    EXPECT_EQ(seen, (std::vector<int>{'x', 'y', 0, 'z', 0}));
}

TEST_F(PolledInput, QueueKeeps64KiCharactersThenDropsAndReportsTheRest)
{
    TLog log;
    SetCurrentLog(&log);
    const int kept = int(TGuiRawInput::kMaxPendingChars);
    for (int i = 0; i < kept; ++i) Type(1000 + i % 1000);
    EXPECT_EQ(GuiRawInput.Pending(), uint32_t(kept));
    for (int i = 0; i < 7; ++i) Type(7777); // dropped and counted
    EXPECT_EQ(GuiRawInput.Pending(), uint32_t(kept));
    EXPECT_EQ(log.debugData, ""); // said by the next poll, not by the feed
    PollInput();
    EXPECT_EQ(GuiFrameInput.character, 1000);
    EXPECT_EQ(GuiFrameInput.droppedChars, 7u);
    EXPECT_NE(log.debugData.find("7 typed characters"), std::string::npos) << log.debugData;
    PollInput();
    EXPECT_EQ(GuiFrameInput.droppedChars, 0u); // reported once
    Type(4242); // room again, behind the others
    for (int i = 2; i < kept; ++i) PollInput();
    EXPECT_EQ(GuiFrameInput.character, 1000 + (kept - 1) % 1000);
    PollInput();
    EXPECT_EQ(GuiFrameInput.character, 4242);

    // Events count too: a flood of key strokes stops at the bound, and what
    // it drops is logged within a second, at most once a second.
    log.debugData.clear();
    while (GuiRawInput.Pending() < TGuiRawInput::kMaxPendingEvents) KeyDown(KEY_SPACE), KeyUp(KEY_SPACE);
    KeyDown(KEY_SPACE);
    Type('x');
    now += 10;
    PollInput();
    EXPECT_EQ(log.debugData, ""); // within a second of the last report
    now += 1000;
    PollInput();
    EXPECT_EQ(GuiFrameInput.droppedChars, 1u);
    EXPECT_NE(log.debugData.find("1 typed characters and 1 key and button events"), std::string::npos)
        << log.debugData;
    SetCurrentLog(nullptr);
}

// After the frame's character, a text widget takes what was typed right
// behind it up to the next key, button or control character; Shift and the
// releases go with the run, and what is held at its end holds for the next
// frame (a key whose press the run took gives no second hit).
TEST_F(PolledInput, ATypedRunEndsAtTheNextKeyButtonOrControlCharacter)
{
    struct Case {
        const char* what;
        std::function<void()> feed;
        size_t most;
        std::string run;
        int nextCharacter; // what the next frame takes
        int nextKey;       // its key hit, 0 none
    };
    const std::vector<Case> cases = {
        {"plain typing", [] { TypeAsMacro("xHello, World"); }, SIZE_MAX, "Hello, World", 0, 0},
        {"at most", [] { TypeAsMacro("xabcdef"); }, 3, "abc", 'd', 'D'},
        {"Backspace", [] { TypeAsMacro("xab\b"); TypeAsMacro("c"); }, SIZE_MAX, "ab", 0, KEY_BACKSPACE},
        {"Enter", [] { TypeAsMacro("xab\ncd"); }, SIZE_MAX, "ab", CHAR_RETURN, KEY_RETURN},
        {"an arrow", [] { TypeAsMacro("xab"); KeyDown(KEY_LEFT); KeyUp(KEY_LEFT); }, SIZE_MAX, "ab", 0, KEY_LEFT},
        {"Ctrl+Z",
         [] {
             TypeAsMacro("xab");
             KeyDown(KEY_LCONTROL);
             KeyDown('Z');
             Type(26);
             KeyUp('Z');
             KeyUp(KEY_LCONTROL);
             TypeAsMacro("cd");
         },
         SIZE_MAX, "ab", 0, KEY_LCONTROL},
        {"a click", [] { TypeAsMacro("xab"); Press(5, 5); Release(5, 5); TypeAsMacro("c"); }, SIZE_MAX, "ab", 0, 0},
        {"characters without keys", [] { Type('x'); Type(0x3A9); Type('y'); Type(CHAR_TAB); }, SIZE_MAX,
         "\xCE\xA9y", CHAR_TAB, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiRawInput = TGuiRawInput();
        GuiFrameInput = TGuiFrameInput();
        c.feed();
        PollInput();
        EXPECT_EQ(GuiFrameInput.character, 'x');
        std::string run;
        for (int ch : TakeTypedRun(c.most)) run += ch == 0x3A9 ? std::string("\xCE\xA9") : std::string(1, char(ch));
        EXPECT_EQ(run, c.run);
        now += 16;
        PollInput();
        EXPECT_EQ(GuiFrameInput.character, c.nextCharacter);
        std::vector<int> hit;
        for (int k = 0; k < 256; ++k)
            if (GuiFrameInput.keyHit[size_t(k)]) hit.push_back(k);
        EXPECT_EQ(hit, c.nextKey ? std::vector<int>{c.nextKey} : std::vector<int>{});
        EXPECT_EQ(GuiFrameInput.mouseHit[0], std::string(c.what) == "a click" ? 1 : 0);
        // Nothing the run took is held any more: every key went up.
        do PollInput();
        while (GuiRawInput.Pending() > 0);
        PollInput();
        for (int k = 0; k < 256; ++k) EXPECT_EQ(GuiFrameInput.keyDown[size_t(k)], 0) << k;
    }
}

TEST_F(PolledInput, MouseHitOnlyInThePressFrameAndDeltas)
{
    MoveTo(10, 20);
    PollInput();
    Press(15, 22);
    Feed(EVENT_MOUSEWHEEL, 2);
    PollInput();
    EXPECT_EQ(GuiFrameInput.mouseHit[0], 1);
    EXPECT_EQ(GuiFrameInput.mouseDown[0], 1);
    EXPECT_EQ(GuiFrameInput.mouseXSpeed, 5);
    EXPECT_EQ(GuiFrameInput.mouseYSpeed, 2);
    EXPECT_EQ(GuiFrameInput.mouseZSpeed, 2);
    PollInput();
    EXPECT_EQ(GuiFrameInput.mouseHit[0], 0);
    EXPECT_EQ(GuiFrameInput.mouseHitBefore[0], 1);
    EXPECT_EQ(GuiFrameInput.mouseDown[0], 1);
    EXPECT_EQ(GuiFrameInput.mouseXSpeed, 0);
    Feed(EVENT_MOUSEDOWN, 3, 15, 22); // middle button
    PollInput();
    EXPECT_EQ(GuiFrameInput.mouseHit[2], 1);
    EXPECT_EQ(GuiFrameInput.mouseHit[0], 0);
}

TEST_F(PolledInput, PressAndReleaseBetweenTwoPollsAreSeenOnce)
{
    // A touchpad tap and a quick key stroke: all four events arrive before
    // the next frame. Each press has a frame in which it is held and hit.
    PollInput();
    Press(5, 5);
    Release(5, 5);
    KeyDown(KEY_BACKSPACE);
    KeyUp(KEY_BACKSPACE);
    PollInput();
    EXPECT_EQ(GuiFrameInput.mouseDown[0], 1);
    EXPECT_EQ(GuiFrameInput.mouseHit[0], 1);
    EXPECT_EQ(GuiFrameInput.keyHit[KEY_BACKSPACE], 0); // pressed after the click
    PollInput();
    EXPECT_EQ(GuiFrameInput.mouseDown[0], 0);
    EXPECT_EQ(GuiFrameInput.mouseDownBefore[0], 1);
    EXPECT_EQ(GuiFrameInput.keyDown[KEY_BACKSPACE], 1);
    EXPECT_EQ(GuiFrameInput.keyHit[KEY_BACKSPACE], 1);
    PollInput();
    EXPECT_EQ(GuiFrameInput.keyDown[KEY_BACKSPACE], 0);
    EXPECT_EQ(GuiFrameInput.keyHit[KEY_BACKSPACE], 0);

    // A reset (a menu took the input) forgets presses not polled yet.
    Press(5, 5);
    Release(5, 5);
    ResetInput();
    PollInput();
    EXPECT_EQ(GuiFrameInput.mouseHit[0], 0);
    EXPECT_EQ(GuiRawInput.Pending(), 0u);
}

TEST_F(PolledInput, TwoPressesOfOneKeyBetweenTwoPollsAreTwoHitsInTwoFrames)
{
    PollInput();
    for (int i = 0; i < 2; ++i) {
        KeyDown(KEY_BACKSPACE);
        KeyUp(KEY_BACKSPACE);
    }
    std::vector<int> hits;
    for (int i = 0; i < 4; ++i) hits.push_back(HitAt(KEY_BACKSPACE, now, 16));
    EXPECT_EQ(hits, (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(PolledInput, TwoClicksBetweenTwoPollsAreTwoHitsWhereTheyWereMade)
{
    MoveTo(1, 1);
    PollInput();
    Press(5, 6);
    Release(5, 6);
    Press(40, 7);
    Release(40, 7);
    MoveTo(90, 91);
    struct Row {
        int hit, down, x, y;
    };
    const std::vector<Row> rows = {{1, 1, 5, 6}, {1, 1, 40, 7}, {0, 0, 90, 91}, {0, 0, 90, 91}};
    for (size_t i = 0; i < rows.size(); ++i) {
        PollInput();
        const TGuiFrameInput& in = GuiFrameInput;
        EXPECT_EQ(in.mouseHit[0], rows[i].hit) << "frame " << i;
        EXPECT_EQ(in.mouseDown[0], rows[i].down) << "frame " << i;
        EXPECT_EQ(in.mouseX, rows[i].x) << "frame " << i;
        EXPECT_EQ(in.mouseY, rows[i].y) << "frame " << i;
    }
}

TEST_F(PolledInput, KeysAndCharactersOfOneSlowFrameComeOneStrokeAFrameInTypedOrder)
{
    // "ab", Backspace, "c" and Shift+Left, all before one poll.
    PollInput();
    Strokes("ab\bc");
    KeyDown(KEY_LSHIFT);
    KeyDown(KEY_LEFT);
    KeyUp(KEY_LEFT);
    KeyUp(KEY_LSHIFT);
    Type(0x3A9); // a character of an input method, with no key
    struct Row {
        int character;
        int hitKey; // 0: no key hit
        bool shift;
    };
    const std::vector<Row> rows = {
        {'a', 'A', false}, {'b', 'B', false}, {0, KEY_BACKSPACE, false}, {'c', 'C', false},
        {0, KEY_LSHIFT, true}, {0, KEY_LEFT, true}, // Shift is still held when Left is pressed
        {0x3A9, 0, false}, {0, 0, false},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        now += 16;
        PollInput();
        const TGuiFrameInput& in = GuiFrameInput;
        std::vector<int> hit;
        for (int k = 0; k < 256; ++k)
            if (in.keyHit[size_t(k)]) hit.push_back(k);
        EXPECT_EQ(in.character, rows[i].character) << "frame " << i;
        EXPECT_EQ(hit, rows[i].hitKey ? std::vector<int>{rows[i].hitKey} : std::vector<int>{}) << "frame " << i;
        EXPECT_EQ(in.keyDown[KEY_LSHIFT] != 0, rows[i].shift) << "frame " << i;
    }
    EXPECT_EQ(GuiRawInput.Pending(), 0u);
}

TEST_F(PolledInput, AResetKeepsTheWaitingCharactersInTheirOrder)
{
    PollInput();
    Strokes("xy");
    ResetInput();
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        PollInput();
        seen.push_back(GuiFrameInput.character);
        EXPECT_EQ(GuiFrameInput.keyHit['X'] + GuiFrameInput.keyHit['Y'], 0) << "frame " << i;
    }
    EXPECT_EQ(seen, (std::vector<int>{'x', 'y', 0}));
}

// The program losing the focus, or the canvas losing the keyboard to a window
// that blocks it, lets go of what was held there: the releases go elsewhere.
TEST_F(PolledInput, FocusLossReleasesKeysAndButtons)
{
    for (int lost : {EVENT_APPSUSPEND, EVENT_GADGETLOSTFOCUS}) {
        SCOPED_TRACE(lost);
        KeyDown(KEY_BACKSPACE);
        KeyDown(KEY_LSHIFT);
        Press(1, 1);
        PollAll();
        Feed(lost);
        now += 2000;
        PollInput();
        EXPECT_EQ(GuiFrameInput.keyDown[KEY_BACKSPACE] + GuiFrameInput.keyDown[KEY_LSHIFT], 0);
        EXPECT_EQ(GuiFrameInput.keyHit[KEY_BACKSPACE], 0); // no Backspace repeating on its own
        EXPECT_EQ(GuiFrameInput.mouseDown[0], 0);
        // Nothing is held when the keyboard comes back.
        Feed(EVENT_GADGETGOTFOCUS);
        now += 16;
        PollInput();
        EXPECT_EQ(GuiFrameInput.keyDown[KEY_LSHIFT] + GuiFrameInput.mouseDown[0], 0);
    }
}

TEST_F(PolledInput, TheFrameSaysWhetherTheKeyboardIsHere)
{
    PollInput();
    EXPECT_EQ(GuiFrameInput.keyboard, 1);
    Feed(EVENT_GADGETLOSTFOCUS);
    PollInput();
    EXPECT_EQ(GuiFrameInput.keyboard, 0);
    now += 16;
    PollInput(); // it stays so until the focus comes back
    EXPECT_EQ(GuiFrameInput.keyboard, 0);
    Feed(EVENT_GADGETGOTFOCUS);
    PollInput();
    EXPECT_EQ(GuiFrameInput.keyboard, 1);
}

TEST_F(PolledInput, ResetInputClearsFlagsButNotPositions)
{
    MoveTo(30, 40);
    KeyDown(KEY_RETURN);
    Press(30, 40);
    Type('q');
    PollAll();
    ResetInput();
    EXPECT_EQ(GuiFrameInput.mouseDown[0], 0);
    EXPECT_EQ(GuiFrameInput.mouseHit[0], 0);
    EXPECT_EQ(GuiFrameInput.keyDown[KEY_RETURN], 0);
    EXPECT_EQ(GuiFrameInput.keyHit[KEY_RETURN], 0);
    EXPECT_EQ(GuiFrameInput.mouseX, 30);
    EXPECT_EQ(GuiFrameInput.character, 'q');
    EXPECT_EQ(GuiRawInput.keyDown[KEY_RETURN], 1);
}

TEST_F(PolledInput, ScreenSizeAndTerminate)
{
    PollInput();
    EXPECT_EQ(GuiFrameInput.screenWidth, 800);
    EXPECT_EQ(GuiFrameInput.screenHeight, 600);
    Feed(EVENT_APPTERMINATE);
    EXPECT_EQ(GuiRawInput.terminate, 1);
    Feed(EVENT_KEYDOWN, 300); // out of range: ignored
    Feed(EVENT_MOUSEDOWN, 9, 0, 0);
}

} // namespace
