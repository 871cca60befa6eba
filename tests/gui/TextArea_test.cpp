#include "TextRig.h"

#include "gui/Clipboard.h"
#include "gui/TextArea.h"
#include "gui/TextField.h"

#include <cmath>

namespace {

class TextArea : public TextRig {
protected:
    void SetUp() override
    {
        TextRig::SetUp();
        TClipboard::SetBackend(nullptr, nullptr);
        TClipboard::Write("-");
    }
    // One frame of input handed straight to the area.
    static void Input(TTextArea& a, int character, int key = 0, bool shift = false)
    {
        GuiFrameInput = TGuiFrameInput();
        GuiFrameInput.mouseX = GuiFrameInput.mouseY = -100;
        GuiFrameInput.character = character;
        if (key) GuiFrameInput.keyHit[size_t(key)] = 1;
        if (shift) GuiFrameInput.keyDown[KEY_LSHIFT] = 1;
        a.Update();
    }
};

TEST_F(TextArea, KeysEditAndMoveTheCaret)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        TTextPos caret, anchor;
        int character, key;
        bool shift;
        int code;
        std::vector<std::string> after;
        TTextPos caretAfter, anchorAfter;
        int event;
        std::string clipboard = "-";
    };
    const TTextPos none{-1, -1};
    const std::vector<Case> cases = {
        {"enter in an indented line", {"  abcd"}, {4, 0}, none, CHAR_RETURN, 0, false, 1,
         {"  ab", "  cd"}, {2, 1}, none, TTextArea::kEventTyped},
        {"enter without indentation", {"  abcd"}, {4, 0}, none, CHAR_RETURN, 0, false, 0,
         {"  ab", "cd"}, {0, 1}, none, TTextArea::kEventTyped},
        {"enter at the line end", {"ab", "x"}, {2, 0}, none, CHAR_RETURN, 0, false, 1,
         {"ab", "", "x"}, {0, 1}, none, TTextArea::kEventTyped},
        {"backspace joins rows", {"a", "b", "cc", "dd"}, {0, 3}, none, 0, KEY_BACKSPACE, false, 0,
         {"a", "b", "ccdd"}, {2, 2}, none, TTextArea::kEventBackspace},
        {"backspace at the start", {"ab"}, {0, 0}, none, 0, KEY_BACKSPACE, false, 0,
         {"ab"}, {0, 0}, none, TTextArea::kEventBackspace},
        {"backspace mid-line", {"abc"}, {2, 0}, none, 0, KEY_BACKSPACE, false, 0,
         {"ac"}, {1, 0}, none, TTextArea::kEventBackspace},
        {"delete at the end", {"ab"}, {2, 0}, none, 0, KEY_DELETE, false, 0,
         {"ab"}, {2, 0}, none, TTextArea::kEventDelete},
        {"delete joins the next line", {"ab", "cd"}, {2, 0}, none, 0, KEY_DELETE, false, 0,
         {"abcd"}, {2, 0}, none, TTextArea::kEventDelete},
        {"right at a line end", {"ab", "cd"}, {2, 0}, none, 0, KEY_RIGHT, false, 0,
         {"ab", "cd"}, {0, 1}, none, TTextArea::kEventCaret},
        {"left at the start", {"ab"}, {0, 0}, none, 0, KEY_LEFT, false, 0,
         {"ab"}, {0, 0}, none, TTextArea::kEventCaret},
        {"left at a line start", {"ab", "cd"}, {0, 1}, none, 0, KEY_LEFT, false, 0,
         {"ab", "cd"}, {2, 0}, none, TTextArea::kEventCaret},
        {"up from row 0", {"ab", "cd"}, {1, 0}, none, 0, KEY_UP, false, 0,
         {"ab", "cd"}, {1, 0}, none, TTextArea::kEventCaret},
        {"down past the end", {"ab", "cd"}, {1, 1}, none, 0, KEY_DOWN, false, 0,
         {"ab", "cd"}, {1, 1}, none, TTextArea::kEventCaret},
        {"shift+right selects", {"abc"}, {1, 0}, none, 0, KEY_RIGHT, true, 0,
         {"abc"}, {2, 0}, {1, 0}, TTextArea::kEventCaret},
        {"right ends a selection", {"abc"}, {1, 0}, {2, 0}, 0, KEY_RIGHT, false, 0,
         {"abc"}, {2, 0}, none, TTextArea::kEventCaret},
        {"home", {"ab", "  cde"}, {3, 1}, none, 0, KEY_HOME, false, 0,
         {"ab", "  cde"}, {0, 1}, none, TTextArea::kEventCaret},
        {"end", {"ab", "  cde"}, {1, 1}, none, 0, KEY_END, false, 0,
         {"ab", "  cde"}, {5, 1}, none, TTextArea::kEventCaret},
        {"end from past a shorter line's end", {"abcdef", "ab"}, {6, 1}, none, 0, KEY_END, false, 0,
         {"abcdef", "ab"}, {2, 1}, none, TTextArea::kEventCaret},
        {"shift+end selects", {"abcd"}, {1, 0}, none, 0, KEY_END, true, 0,
         {"abcd"}, {4, 0}, {1, 0}, TTextArea::kEventCaret},
        {"typing replaces a selection", {"abcd"}, {1, 0}, {3, 0}, 'X', 0, false, 0,
         {"aXd"}, {2, 0}, none, TTextArea::kEventTyped},
        {"typing over rows", {"ab", "cd"}, {1, 1}, {1, 0}, 'X', 0, false, 0,
         {"aXd"}, {2, 0}, none, TTextArea::kEventTyped},
        {"a character beyond Latin-1", {"ab"}, {1, 0}, none, 0x20AC, 0, false, 0,
         {"a?b"}, {2, 0}, none, TTextArea::kEventTyped},
        {"a Latin-1 character", {""}, {0, 0}, none, 0xE9, 0, false, 0, {"\xE9"}, {1, 0}, none, TTextArea::kEventTyped},
        {"ctrl+c without a selection", {"ab"}, {1, 0}, none, CHAR_CTRL_C, 0, false, 0, {"ab"}, {1, 0}, none, 0},
        {"ctrl+x without a selection", {"ab"}, {1, 0}, none, CHAR_CTRL_X, 0, false, 0, {"ab"}, {1, 0}, none, 0},
        {"ctrl+c copies", {"abc", "de"}, {1, 0}, {1, 1}, CHAR_CTRL_C, 0, false, 0,
         {"abc", "de"}, {1, 0}, {1, 1}, TTextArea::kEventClipboard, "bc\nd"},
        {"ctrl+x cuts", {"abc"}, {2, 0}, {0, 0}, CHAR_CTRL_X, 0, false, 0,
         {"c"}, {0, 0}, none, TTextArea::kEventClipboard, "ab"},
        {"ctrl+a selects all", {"ab", "cde"}, {1, 0}, none, CHAR_CTRL_A, 0, false, 0,
         {"ab", "cde"}, {0, 0}, {3, 1}, TTextArea::kEventClipboard},
    };
    for (const Case& c : cases) {
        SetGuiSpace(nullptr);
        TClipboard::Write("-");
        TTextAreaPtr a = TTextArea::Create(ContentOf(c.lines), 0, 0, 400, 300);
        a->clicked = 1;
        a->code = c.code;
        a->pos1 = c.caret;
        a->pos2 = c.anchor;
        Input(*a, c.character, c.key, c.shift);
        EXPECT_EQ(Lines(*a->Content()), c.after) << c.what;
        EXPECT_EQ(a->pos1, c.caretAfter) << c.what;
        EXPECT_EQ(a->pos2, c.anchorAfter) << c.what;
        EXPECT_EQ(a->event, c.event) << c.what;
        EXPECT_EQ(TClipboard::read(), c.clipboard) << c.what;
        EXPECT_EQ(GuiFrameInput.character, 0) << c.what; // the character is used up
    }
}

// Ctrl+Home and Ctrl+End go to the start and the end of the whole text;
// the next letter goes in there.
TEST_F(TextArea, CtrlHomeAndEndGoToTheEndsOfTheText)
{
    for (int key : {KEY_HOME, KEY_END}) {
        SetGuiSpace(nullptr);
        TTextAreaPtr a = TTextArea::Create(ContentOf({"ab", "cde", "f"}), 0, 0, 400, 300);
        a->clicked = 1;
        a->pos1 = {1, 1};
        GuiFrameInput = TGuiFrameInput();
        GuiFrameInput.mouseX = GuiFrameInput.mouseY = -100;
        GuiFrameInput.keyDown[KEY_LCONTROL] = 1;
        GuiFrameInput.keyHit[size_t(key)] = 1;
        a->Update();
        EXPECT_EQ(a->pos1, key == KEY_HOME ? (TTextPos{0, 0}) : (TTextPos{1, 2})) << key;
        Input(*a, 'X');
        EXPECT_EQ(Lines(*a->Content()), key == KEY_HOME ? (std::vector<std::string>{"Xab", "cde", "f"})
                                                        : (std::vector<std::string>{"ab", "cde", "fX"}))
            << key;
    }
}

TEST_F(TextArea, ReadsTheInputItIsGiven)
{
    TTextAreaPtr a = TTextArea::Create(ContentOf({"ab"}), 0, 0, 400, 300);
    a->clicked = 1;
    a->pos1 = {2, 0};
    GuiFrameInput = TGuiFrameInput();
    GuiFrameInput.mouseX = GuiFrameInput.mouseY = -100;
    const TGuiFrameInput frame = GuiFrameInput;
    TGuiFrameInput given = frame;
    given.character = 'c';
    {
        TGuiInputScope scope(given);
        EXPECT_EQ(&GuiInput(), &given);
        a->Update();
    }
    EXPECT_EQ(&GuiInput(), &GuiFrameInput); // the frame input is in force again
    EXPECT_EQ(Lines(*a->Content()), std::vector<std::string>{"abc"});
    EXPECT_EQ(given.character, 0); // used up where it was given
    EXPECT_TRUE(GuiFrameInput == frame);
}

TEST_F(TextArea, EditingSequencesKeepLinesAndCaretTogether)
{
    // One key or character a step, with the lines and the caret after it.
    struct Step {
        int character, key;
        std::vector<std::string> lines;
        TTextPos caret;
    };
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        TTextPos caret, anchor;
        std::vector<Step> steps;
    };
    const TTextPos none{-1, -1};
    const int up = KEY_UP, down = KEY_DOWN, backspace = KEY_BACKSPACE, del = KEY_DELETE;
    const std::vector<Case> cases = {
        {"down onto a shorter line, two backspaces",
         {"  local x = 1", "end", "function update()"},
         {13, 0},
         none,
         {{0, down, {"  local x = 1", "end", "function update()"}, {13, 1}},
          {0, backspace, {"  local x = 1", "en", "function update()"}, {2, 1}},
          {0, backspace, {"  local x = 1", "e", "function update()"}, {1, 1}}}},
        {"up onto a shorter line, delete at its end joins the next",
         {"ab", "cdefgh"},
         {5, 1},
         none,
         {{0, up, {"ab", "cdefgh"}, {5, 0}}, {0, del, {"abcdefgh"}, {2, 0}}}},
        {"down past a short line keeps the column for the next",
         {"abcdef", "x", "ghijkl"},
         {4, 0},
         none,
         {{0, down, {"abcdef", "x", "ghijkl"}, {4, 1}},
          {0, down, {"abcdef", "x", "ghijkl"}, {4, 2}},
          {0, backspace, {"abcdef", "x", "ghikl"}, {3, 2}}}},
        {"typing after down onto a shorter line",
         {"abcdef", "xy"},
         {6, 0},
         none,
         {{0, down, {"abcdef", "xy"}, {6, 1}}, {'z', 0, {"abcdef", "xyz"}, {3, 1}}}},
        {"a selection end past its line",
         {"abc", "de"},
         {1, 0},
         {40, 0},
         {{0, backspace, {"a", "de"}, {1, 0}}}},
        {"a selection end past the last line",
         {"abc", "de"},
         {1, 0},
         {5, 1000000},
         {{0, del, {"a"}, {1, 0}}}},
        {"a caret past its line with a selection to the line start",
         {"abc", "de"},
         {30, 1},
         {0, 1},
         {{0, backspace, {"abc", ""}, {0, 1}}}},
    };
    for (const Case& c : cases) {
        SetGuiSpace(nullptr);
        TTextAreaPtr a = TTextArea::Create(ContentOf(c.lines), 0, 0, 400, 300);
        a->clicked = 1;
        a->pos1 = c.caret;
        a->pos2 = c.anchor;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            Input(*a, step.character, step.key);
            EXPECT_EQ(Lines(*a->Content()), step.lines) << c.what << ", step " << i + 1;
            EXPECT_EQ(a->pos1, step.caret) << c.what << ", step " << i + 1;
        }
    }
}

TEST_F(TextArea, ASelectionIsClampedToTheTextEveryFrame)
{
    TTextAreaPtr a = TTextArea::Create(ContentOf({"abc", "de"}), 0, 0, 400, 300);
    a->pos1 = {1, 0};
    a->pos2 = {99, 1000000};
    Input(*a, 0);
    EXPECT_EQ(a->pos2, (TTextPos{2, 1}));
    a->pos2 = {7, 0};
    Input(*a, 0);
    EXPECT_EQ(a->pos2, (TTextPos{3, 0}));
}

TEST_F(TextArea, AFullLineRefusesTypingAndKeepsItsText)
{
    const std::string full(size_t(TTextLine::Create()->maxchars), 'x');
    struct Case {
        const char* what;
        TTextPos caret;
        int character;
        std::vector<std::string> after;
        TTextPos caretAfter;
        int event;
    };
    const std::vector<Case> cases = {
        {"at the end", {int(full.size()), 0}, 'y', {full, "next"}, {int(full.size()), 0},
         TTextArea::kEventLineFull},
        {"in the middle", {10, 0}, 'y', {full, "next"}, {10, 0}, TTextArea::kEventLineFull},
        {"enter splits it whole", {10, 0}, CHAR_RETURN, {full.substr(0, 10), full.substr(10), "next"}, {0, 1},
         TTextArea::kEventTyped},
    };
    for (const Case& c : cases) {
        SetGuiSpace(nullptr);
        TTextAreaPtr a = TTextArea::Create(ContentOf({full, "next"}), 0, 0, 400, 300);
        a->clicked = 1;
        a->pos1 = c.caret;
        Input(*a, c.character);
        EXPECT_TRUE(Lines(*a->Content()) == c.after) << c.what; // (not printed: 65,500 characters)
        EXPECT_EQ(a->pos1, c.caretAfter) << c.what;
        EXPECT_EQ(a->event, c.event) << c.what;
    }
    // A line one short of the limit takes one more.
    SetGuiSpace(nullptr);
    TTextAreaPtr a = TTextArea::Create(ContentOf({full.substr(1)}), 0, 0, 400, 300);
    a->clicked = 1;
    a->pos1 = {int(full.size()) - 1, 0};
    Input(*a, 'x');
    EXPECT_TRUE(Lines(*a->Content()) == std::vector<std::string>{full});
    EXPECT_EQ(a->pos1, (TTextPos{int(full.size()), 0}));
}

// What a paste by a typing tool, a barcode reader or a keyboard macro types
// before the next frame goes in whole and in order: a line in one frame, as
// one edit; each Enter is a stroke of its own with the line behind it.
TEST_F(TextArea, ABurstOfTypingGoesInWholeAndInOrder)
{
    std::string line;
    for (int i = 0; line.size() < 5000; ++i)
        line += "local Value" + std::to_string(i) + " = f(" + std::to_string(i * 7) + ", \"x\");  ";
    line.resize(5000);
    TTextAreaPtr a = TTextArea::Create(std::string(), 0, 0, 400, 300);
    a->clicked = 1;
    a->pos1 = {0, 0};
    TypeAsMacro(line);
    Frame();
    EXPECT_EQ(GuiRawInput.Pending(), 0u);
    ASSERT_EQ(a->Read().size(), line.size());
    EXPECT_TRUE(a->Read() == line); // (not printed: 5,000 characters)
    EXPECT_EQ(a->pos1, (TTextPos{5000, 0}));
    EXPECT_EQ(a->event, TTextArea::kEventTyped);
    EXPECT_LE(a->Content()->LineList[0]->list.size(), 2u); // one insertion, not one item a character

    std::vector<std::string> lines;
    std::string text;
    for (int i = 0; i < 40; ++i) {
        lines.push_back("  row " + std::to_string(i) + ": " + std::string(size_t(i), '#'));
        text += (i ? "\n" : "") + lines.back();
    }
    SetGuiSpace(nullptr);
    a = TTextArea::Create(std::string(), 0, 0, 400, 300);
    a->clicked = 1;
    TypeAsMacro(text);
    Frame(); // the line breaks go in with the lines, in one frame
    EXPECT_EQ(GuiRawInput.Pending(), 0u);
    EXPECT_EQ(Lines(*a->Content()), lines);
    EXPECT_EQ(a->event, TTextArea::kEventTyped);
}

// A burst longer than a frame can take goes in over a few frames, each
// taking what its time allows (slices of kTypingSlice), not one line.
TEST_F(TextArea, ABurstTakesAsMuchAsTheFrameTimeAllows)
{
    std::vector<std::string> lines;
    std::string text;
    for (int i = 0; text.size() < 60000; ++i) {
        lines.push_back("row " + std::to_string(i) + " " + std::string(size_t(i % 50), 'x'));
        text += (i ? "\n" : "") + lines.back();
    }
    TTextAreaPtr a = TTextArea::Create(std::string(), 0, 0, 400, 300);
    a->clicked = 1;
    TypeAsMacro(text);
    // Every reading of the clock is a millisecond later: a frame's budget
    // lasts a few slices.
    SetMilliSecsSource([this] { return now++; });
    int frames = 0;
    while (GuiRawInput.Pending() > 0 && frames < 1000) {
        Frame();
        ++frames;
        if (frames == 1) {
            const size_t taken = a->Read().size();
            EXPECT_GE(taken, TTextArea::kTypingSlice); // more than one line
            EXPECT_LT(taken, text.size());             // not more than the time allows
        }
    }
    EXPECT_EQ(Lines(*a->Content()), lines);
    EXPECT_GT(frames, 1);
    EXPECT_LT(frames, int(lines.size()) / 20); // far fewer frames than lines
}

// A key, a button or a control character between typed characters keeps its
// place: the run before it ends there, and it acts in a frame of its own.
TEST_F(TextArea, KeysBetweenTypedCharactersActWhereTheyWereTyped)
{
    TTextAreaPtr a = TTextArea::Create(std::string(), 0, 0, 400, 300);
    a->clicked = 1;
    a->pos1 = {0, 0};
    TypeAsMacro("abc\bde");
    KeyDown(KEY_LEFT);
    KeyUp(KEY_LEFT);
    TypeAsMacro("X");
    KeyDown(KEY_LSHIFT);
    KeyDown(KEY_LEFT);
    KeyUp(KEY_LEFT);
    KeyUp(KEY_LSHIFT);
    TypeAsMacro("Yz");
    // A Shift press that comes first is a stroke of its own; one behind
    // typed characters goes down with their run, so Shift+Left then selects
    // "X", and "Yz" replaces it.
    const std::vector<std::string> seen = {"abc",   "ab",    "abde",  "abde",  "abde",
                                           "abdXe", "abdXe", "abdXe", "abdYze"};
    for (size_t i = 0; i < seen.size(); ++i) {
        Frame();
        EXPECT_EQ(a->Read(), seen[i]) << "frame " << i;
    }
    EXPECT_EQ(GuiRawInput.Pending(), 0u);
    EXPECT_EQ(a->pos1, (TTextPos{5, 0}));
}

// A burst never makes a line longer than its limit: what does not fit is
// refused and counted for its row, and a line break after it goes on on
// the new line.
TEST_F(TextArea, ABurstIntoAFullLineIsCountedForItsRow)
{
    const int limit = TTextLine::Create()->maxchars;
    TTextAreaPtr a = TTextArea::Create(ContentOf({std::string(size_t(limit) - 3, 'x')}), 0, 0, 400, 300);
    a->clicked = 1;
    a->pos1 = {limit - 3, 0};
    TypeAsMacro("abcdef\ngh");
    Frame();
    EXPECT_EQ(GuiRawInput.Pending(), 0u);
    EXPECT_TRUE(Lines(*a->Content()) == (std::vector<std::string>{std::string(size_t(limit) - 3, 'x') + "abc", "gh"}));
    EXPECT_EQ(a->event, TTextArea::kEventTyped);
    ASSERT_EQ(a->refused.size(), 1u);
    EXPECT_EQ(a->refused[0].row, 0);
    EXPECT_EQ(a->refused[0].chars, 3u);

    // Into the full line alone: nothing goes in.
    a->refused.clear();
    a->event = 0;
    a->pos1 = {5, 0};
    TypeAsMacro("zzzz");
    Frame();
    EXPECT_EQ(a->event, TTextArea::kEventLineFull);
    EXPECT_EQ(int(Lines(*a->Content())[0].size()), limit);
    ASSERT_EQ(a->refused.size(), 1u);
    EXPECT_EQ(a->refused[0].chars, 4u);
}

TEST_F(TextArea, PasteSplitsAtLineBreaks)
{
    struct Case {
        std::string clipboard;
        std::vector<std::string> after;
        TTextPos caret;
    };
    const Case cases[] = {
        {"x\r\ny\nz", {"abx", "y", "zcd"}, {1, 2}},
        {"xy", {"abxycd"}, {4, 0}},
        {"a\tb", {"aba  bcd"}, {6, 0}},
        {"x\n", {"abx", "cd"}, {0, 1}},
    };
    for (const Case& c : cases) {
        SetGuiSpace(nullptr);
        TTextAreaPtr a = TTextArea::Create(ContentOf({"abcd"}), 0, 0, 400, 300);
        a->clicked = 1;
        a->pos1 = {2, 0};
        TClipboard::Write(c.clipboard);
        Input(*a, CHAR_CTRL_V);
        EXPECT_EQ(Lines(*a->Content()), c.after) << c.clipboard;
        EXPECT_EQ(a->pos1, c.caret) << c.clipboard;
        EXPECT_EQ(a->event, TTextArea::kEventPaste);
    }
    // Not editable: nothing is pasted.
    TTextAreaPtr a = TTextArea::Create(ContentOf({"ab"}), 0, 0, 400, 300);
    a->editable = 0;
    a->cmdPaste();
    EXPECT_EQ(a->Read(), "ab");
}

TEST_F(TextArea, CutWhenNotEditableOnlyCopies)
{
    TTextAreaPtr a = TTextArea::Create(ContentOf({"abc"}), 0, 0, 400, 300);
    a->editable = 0;
    a->pos1 = {0, 0};
    a->pos2 = {2, 0};
    a->cmdCut();
    EXPECT_EQ(a->Read(), "abc");
    EXPECT_EQ(TClipboard::read(), "ab");
    EXPECT_EQ(Items(GuiClipList), "[a][b]");
}

TEST_F(TextArea, ReadWriteAndTheCreateForms)
{
    TTextAreaPtr a = TTextArea::Create("one\rtwo", 0, 0, 400, 300);
    EXPECT_EQ(Lines(*a->Content()), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(a->Read(), "one\rtwo");
    a->Write("x\r\ry");
    EXPECT_EQ(Lines(*a->Content()), (std::vector<std::string>{"x", "", "y"}));
    EXPECT_EQ(a->Read(), "x\r\ry");
    EXPECT_EQ(TTextArea::Create(TLineItems{"a", TText::Create("b")}, 0, 0, 9, 9)->Read(), "ab");
    EXPECT_EQ(TTextArea::Create(TContentPtr(), 0, 0, 9, 9)->Content()->LineCount(), 1);
}

TEST_F(TextArea, ContentWithoutLinesKeepsOneEmptyLine)
{
    TContentPtr empty = TContent::Create();
    TTextAreaPtr a = TTextArea::Create(empty, 0, 0, 400, 300);
    empty->LineList.clear(); // as an empty file leaves it
    a->cmdSelectAll();
    EXPECT_EQ(a->pos1, (TTextPos{0, 0}));
    EXPECT_EQ(a->pos2, (TTextPos{0, 0}));
    a->cmdCopyAll();
    empty->LineList.clear();
    a->markLine(0);
    EXPECT_EQ(a->pos2, (TTextPos{0, 0}));
    empty->LineList.clear();
    a->clicked = 1;
    Input(*a, 'x');
    EXPECT_EQ(a->Read(), "x");
}

TEST_F(TextArea, MarkLineOutsideTheLinesDoesNothing)
{
    TTextAreaPtr a = TTextArea::Create(ContentOf({"abc", "de"}), 0, 0, 400, 300);
    a->pos1 = {1, 1};
    for (int row : {-1, 2, 99}) {
        a->markLine(row);
        EXPECT_EQ(a->pos1, (TTextPos{1, 1}));
        EXPECT_EQ(a->pos2, (TTextPos{-1, -1}));
    }
    a->markLine(0);
    EXPECT_EQ(a->pos1, (TTextPos{0, 0}));
    EXPECT_EQ(a->pos2, (TTextPos{3, 0}));
}

TEST_F(TextArea, MouseSetsTheCaretSelectsAndLosesTheFocus)
{
    TTextAreaPtr a = TTextArea::Create(ContentOf({"abcdef", "ghij"}), 100, 100, 300, 200);
    a->Content()->Draw(0, 0, 0, 0, -1, -1);
    // Text starts at x + 4, rows at y + 2: "c" is the third cell.
    Click(100 + 4 + 2 * 8 + 5, 100 + 2 + 16 + 3);
    EXPECT_EQ(a->clicked, 1);
    EXPECT_EQ(a->pos1, (TTextPos{3, 1}));
    a->event = 0;
    MoveTo(100 + 4 + 1, 105);
    Frame();
    Press(100 + 4 + 1, 105);
    Frame();
    MoveTo(100 + 4 + 3 * 8, 105);
    Frame();
    EXPECT_EQ(a->pos1, (TTextPos{0, 0}));
    EXPECT_EQ(a->pos2, (TTextPos{3, 0}));
    EXPECT_EQ(a->event, TTextArea::kEventCaret);
    Release(100 + 4 + 3 * 8, 105);
    Frame();
    a->event = 0;
    Click(20, 20);
    EXPECT_EQ(a->clicked, 0);
    EXPECT_EQ(a->event, TTextArea::kEventCaret);
}

// The mouse selects while a press made in the text is held, not while one
// made elsewhere is, even when the owner gives the text the focus back at
// that press (as the script editor does for its try button).
TEST_F(TextArea, OnlyAPressInTheTextSelects)
{
    TTextAreaPtr a = TTextArea::Create(ContentOf({"abcdef", "ghij"}), 100, 100, 300, 200);
    a->Content()->Draw(0, 0, 0, 0, -1, -1);
    Click(100 + 4 + 3 * 8 + 1, 105);
    ASSERT_EQ(a->clicked, 1);
    ASSERT_EQ(a->pos1, (TTextPos{3, 0}));
    MoveTo(200, 350);
    Frame();
    Press(200, 350); // below the area
    Frame();
    EXPECT_EQ(a->clicked, 0);
    a->clicked = 1;
    for (int y : {340, 300, 250}) { // over the text's last rows, still held
        MoveTo(200, y);
        Frame();
    }
    EXPECT_EQ(a->pos2, (TTextPos{-1, -1}));
    Release(200, 250);
    Frame();
    EXPECT_EQ(a->pos1, (TTextPos{3, 0}));
    EXPECT_EQ(a->pos2, (TTextPos{-1, -1}));
    EXPECT_EQ(a->clicked, 1);
}

TEST_F(TextArea, ScrollBarsShowOnlyWhenTheTextDoesNotFit)
{
    TTextAreaPtr a = TTextArea::Create(ContentOf({"short", "text"}), 0, 0, 200, 100);
    a->clicked = 1;
    a->Content()->Draw(0, 0, 0, 0, -1, -1);
    Input(*a, 0);
    EXPECT_TRUE(a->sl0->hidev);
    EXPECT_TRUE(a->sl1->hidev);
    EXPECT_EQ(a->MoveX, 0);
    EXPECT_EQ(a->MoveY, 0);

    std::vector<std::string> many(20, std::string(40, 'x'));
    TTextAreaPtr b = TTextArea::Create(ContentOf(many), 0, 0, 200, 100);
    b->Content()->Draw(0, 0, 0, 0, -1, -1);
    b->clicked = 1;
    b->pos1 = {40, 19};
    Input(*b, 0, KEY_DOWN); // Down at the last row keeps it there and scrolls it into view
    Input(*b, 0);
    EXPECT_FALSE(b->sl0->hidev);
    EXPECT_FALSE(b->sl1->hidev);
    EXPECT_GT(b->MoveX, 0);
    EXPECT_GT(b->MoveY, 0);
    EXPECT_EQ(b->sl1->from, 320);
    EXPECT_EQ(b->sl1->view, 100 - 6 - 16);
}

TEST_F(TextArea, ScrollMathsStaysFiniteAtTheEdgeOfShowingASlider)
{
    // W - w + 6 = 0 and H - h + 6 = 0: both ranges are empty while the sliders are hidden.
    TTextAreaPtr a = TTextArea::Create(ContentOf({std::string(12, 'x')}), 0, 0, 102, 22);
    a->Content()->Draw(0, 0, 0, 0, -1, -1);
    a->clicked = 1;
    a->pos1 = {0, 0};
    a->MoveX = 20;
    a->Foku();
    EXPECT_EQ(a->sl0->Status, 0);
    EXPECT_EQ(a->sl1->Status, 0);
    // Dragging with the button held, past the area's edge.
    GuiFrameInput = TGuiFrameInput();
    GuiFrameInput.mouseDown[0] = 1;
    GuiFrameInput.mouseX = 300;
    GuiFrameInput.mouseY = 300;
    a->MoveX = 0;
    a->MoveY = 0;
    a->Update();
    EXPECT_TRUE(std::isfinite(a->sl0->Status));
    EXPECT_TRUE(std::isfinite(a->sl1->Status));
    EXPECT_TRUE(std::isfinite(a->MoveX));
    EXPECT_TRUE(std::isfinite(a->MoveY));
}

TEST_F(TextArea, ReleasingAClickOnAScrollBarKeepsTheFocus)
{
    TTextAreaPtr a = TTextArea::Create(ContentOf(std::vector<std::string>(20, "a")), 0, 0, 200, 100);
    a->Content()->Draw(0, 0, 0, 0, -1, -1);
    a->sl1->Show();
    a->sl1->clicked[1] = 1;
    GuiFrameInput = TGuiFrameInput();
    GuiFrameInput.mouseX = GuiFrameInput.mouseY = 500;
    a->clicked = 0;
    a->Update();
    EXPECT_EQ(a->clicked, 1);
}

TEST_F(TextArea, SkinDrawsTheCaretOrTheSelection)
{
    TTextAreaPtr a = TTextArea::Create(ContentOf({"abc", "de"}), 10, 10, 200, 100);
    TSkinPtr skin = std::make_shared<TSkin>();
    skin->TextCursorImg = CreateImage(7, 7, 3);
    skin->TextMarked = TColor::Create(220, 220, 220, 1);
    a->Skin = skin;
    a->clicked = 1;
    a->pos1 = {1, 0};
    now += 600; // second half of the blink period
    a->Draw();
    size_t cursor = 0;
    for (const TDrawCall& c : g.Calls(TDrawOp::Image)) cursor += c.image == skin->TextCursorImg.get();
    EXPECT_EQ(cursor, 3u);
    EXPECT_TRUE(g.Calls(TDrawOp::Rect).empty());
    // A selection over two rows: one band a row, no caret.
    g.Clear();
    a->pos2 = {1, 1};
    a->errorLine = 5; // past the end: not drawn
    a->Draw();
    EXPECT_EQ(g.Calls(TDrawOp::Rect).size(), 2u);
    for (const TDrawCall& c : g.Calls(TDrawOp::Image)) EXPECT_NE(c.image, skin->TextCursorImg.get());
    const TDrawCall first = g.Calls(TDrawOp::Rect)[0];
    EXPECT_EQ(first.x, 10 + 4 + 8 - 1);
    EXPECT_EQ(first.w, 16);
    EXPECT_EQ(first.state.blend, BLEND_SHADE);
}

// The caret blinks only while keys typed now reach the area: not while its
// canvas has lost the keyboard focus (a dialog, a menu, another window).
// A focused text area or text field draws its caret only while keys reach
// it (its canvas has the keyboard).
TEST_F(TextArea, NoCaretWhileTheKeyboardIsElsewhere)
{
    TSkinPtr skin = std::make_shared<TSkin>();
    skin->TextCursorImg = CreateImage(7, 7, 3);
    TTextAreaPtr a = TTextArea::Create(ContentOf({"abc"}), 10, 10, 200, 100);
    a->Skin = skin;
    a->clicked = 1;
    a->pos1 = {1, 0};
    TTextFieldPtr f = TTextField::Create(TLineItems{}, 10, 150, 200, 24);
    f->Skin = skin;
    f->clicked = 1;
    f->pos1 = 0;
    now += 600; // second half of the blink period
    auto carets = [&](TPMGadget& text) {
        g.Clear();
        text.Draw();
        size_t n = 0;
        for (const TDrawCall& c : g.Calls(TDrawOp::Image)) n += c.image == skin->TextCursorImg.get();
        return n;
    };
    Feed(EVENT_GADGETLOSTFOCUS);
    PollInput();
    EXPECT_EQ(carets(*a), 0u);
    EXPECT_EQ(carets(*f), 0u);
    Feed(EVENT_GADGETGOTFOCUS);
    PollInput();
    EXPECT_EQ(carets(*a), 3u);
    EXPECT_GT(carets(*f), 0u);
}

TEST_F(TextArea, ASelectionIsDrawnForTheRowsInViewOnly)
{
    // 1000 rows of 16 pixels in an area 100 high: at most 7 rows show.
    TTextAreaPtr a = TTextArea::Create(ContentOf(std::vector<std::string>(1000, "abc")), 10, 10, 200, 100);
    TSkinPtr skin = std::make_shared<TSkin>();
    skin->TextMarked = TColor::Create(220, 220, 220, 1);
    a->Skin = skin;
    a->clicked = 1;
    a->Content()->Draw(0, 0, 0, 0, -1, -1);
    a->cmdSelectAll();
    a->pos2 = {3, 1000000}; // an anchor far past the last row counts as its end
    for (float moveY : {0.0f, 8000.0f}) {
        a->MoveY = moveY;
        g.Clear();
        a->Draw();
        const std::vector<TDrawCall> bands = g.Calls(TDrawOp::Rect);
        EXPECT_GE(bands.size(), 6u) << moveY;
        EXPECT_LE(bands.size(), 8u) << moveY;
        for (const TDrawCall& b : bands) {
            EXPECT_GT(b.y + b.h, 10) << moveY;
            EXPECT_LT(b.y, 110) << moveY;
        }
    }
}

} // namespace
