/*
 * Checks keyboard editing of a one-line text field, one simulated frame at a time. Field builds a
 * 200 by 24 field holding the given text and sets clicked. Input clears GuiFrameInput, fills in
 * one character, key hit and Shift state, and runs one Update. Each case then checks the text, the
 * caret (pos1) and the anchor (pos2, -1 for no selection). SetUp also leaves the clipboard holding
 * "-", so any copy or cut shows up as a change from that value.
 */
#include "TextRig.h"

#include "gui/Clipboard.h"
#include "gui/TextField.h"

namespace {

class TextField : public TextRig {
protected:
    void SetUp() override
    {
        TextRig::SetUp();
        // With no backend and a known "-" in the clipboard, a case that never copies still reads
        // "-", and one that copies reads exactly what it copied.
        TClipboard::SetBackend(nullptr, nullptr);
        TClipboard::Write("-");
    }
    static void Input(TTextField& f, int character, int key = 0, bool shift = false)
    {
        GuiFrameInput = TGuiFrameInput();
        // Keeps the pointer at -100,-100, outside a field that spans 0..200 by 0..24, so the mouse
        // has no part in the frame.
        GuiFrameInput.mouseX = GuiFrameInput.mouseY = -100;
        GuiFrameInput.character = character;
        // A key of 0 means no key was hit, only the character.
        if (key) GuiFrameInput.keyHit[size_t(key)] = 1;
        // Shift is a held key (keyDown), not a hit, as a user keeps it down while pressing an
        // arrow.
        if (shift) GuiFrameInput.keyDown[KEY_RSHIFT] = 1;
        f.Update();
    }
    static TTextFieldPtr Field(const std::string& text)
    {
        TTextFieldPtr f = TTextField::Create(TTextLinePtr(), 0, 0, 200, 24);
        f->Write(text);
        f->clicked = 1;
        return f;
    }
};

TEST_F(TextField, KeysEditTheLine)
{
    // caret and anchor become pos1 and pos2, and -1 means no selection. clipboard defaults to "-",
    // the value left when nothing is copied.
    struct Case {
        const char* what;
        std::string text;
        int caret, anchor;
        int character, key;
        bool shift;
        int editable;
        std::string after;
        int caretAfter, anchorAfter;
        std::string clipboard = "-";
    };
    // For example, "typing replaces a selection" starts with "abcd", caret 1 and anchor 3, so "bc"
    // is selected; typing 'X' gives "aXd", the caret ends at 2 and the selection is gone. A
    // selection reads the same in either direction: caret 3 with anchor 1 deletes the same "bc".
    const std::vector<Case> cases = {
        {"typing", "ab", 1, -1, 'X', 0, false, 1, "aXb", 2, -1},
        {"typing replaces a selection", "abcd", 1, 3, 'X', 0, false, 1, "aXd", 2, -1},
        {"backspace at 0", "ab", 0, -1, 0, KEY_BACKSPACE, false, 1, "ab", 0, -1},
        {"backspace", "ab", 2, -1, 0, KEY_BACKSPACE, false, 1, "a", 1, -1},
        {"delete", "abc", 1, -1, 0, KEY_DELETE, false, 1, "ac", 1, -1},
        {"delete a selection", "abcd", 3, 1, 0, KEY_DELETE, false, 1, "ad", 1, -1},
        {"shift+right", "abcde", 2, -1, 0, KEY_RIGHT, true, 1, "abcde", 3, 2},
        {"shift+right again", "abcde", 3, 2, 0, KEY_RIGHT, true, 1, "abcde", 4, 2},
        {"left ends a selection", "abcde", 4, 2, 0, KEY_LEFT, false, 1, "abcde", 2, -1},
        {"right at the end", "ab", 2, -1, 0, KEY_RIGHT, false, 1, "ab", 2, -1},
        {"ctrl+a", "abc", 1, -1, CHAR_CTRL_A, 0, false, 1, "abc", 0, 3},
        {"ctrl+c", "abcd", 1, 3, CHAR_CTRL_C, 0, false, 1, "abcd", 1, 3, "bc"},
        {"ctrl+x", "abcd", 3, 1, CHAR_CTRL_X, 0, false, 1, "ad", 1, -1, "bc"},
        {"ctrl+x not editable", "abcd", 3, 1, CHAR_CTRL_X, 0, false, 0, "abcd", 3, 1},
        {"typing not editable", "ab", 1, -1, 'X', 0, false, 0, "ab", 1, -1},
        {"beyond Latin-1", "", 0, -1, 0x3A9, 0, false, 1, "?", 1, -1},
    };
    for (const Case& c : cases) {
        // Each case starts with SetGuiSpace(nullptr) and a fresh "-" in the clipboard, so no case
        // sees what the previous case left behind.
        SetGuiSpace(nullptr);
        TClipboard::Write("-");
        TTextFieldPtr f = Field(c.text);
        f->editable = uint8_t(c.editable);
        f->pos1 = c.caret;
        f->pos2 = c.anchor;
        Input(*f, c.character, c.key, c.shift);
        EXPECT_EQ(f->Read(), c.after) << c.what;
        EXPECT_EQ(f->pos1, c.caretAfter) << c.what;
        EXPECT_EQ(f->pos2, c.anchorAfter) << c.what;
        EXPECT_EQ(TClipboard::read(), c.clipboard) << c.what;
    }
}

TEST_F(TextField, AFullLineRefusesTypingAndKeepsItsText)
{
    // The line is filled to the maxchars limit of a default line, so it has no room for one more
    // character.
    const std::string full(size_t(TTextLine::Create()->maxchars), 'x');
    // The caret is tried at the start, in the middle and at the end. Each time 'y' is refused and
    // the caret stays put.
    for (int caret : {0, 10, int(full.size())}) {
        TTextFieldPtr f = Field(full);
        f->pos1 = caret;
        Input(*f, 'y');
        EXPECT_TRUE(f->Read() == full) << caret; // (not printed: 65,500 characters)
        EXPECT_EQ(f->pos1, caret);
    }
    // A selection typed over makes room.
    TTextFieldPtr f = Field(full);
    // Selecting positions 0..2 lets 'y' replace two characters. That leaves maxchars - 1
    // characters and puts the caret at 1.
    f->pos1 = 0;
    f->pos2 = 2;
    Input(*f, 'y');
    EXPECT_TRUE(f->Read() == "y" + full.substr(2));
    EXPECT_EQ(f->pos1, 1);
}

TEST_F(TextField, TypingIntoAnEmptyFieldPutsTheCaretAfterEachCharacter)
{
    TTextFieldPtr f = Field("");
    f->pos1 = 0;
    // Each character gets its own Update, so the caret moves one step per frame: 1, 2, 3.
    for (char c : std::string("abc")) Input(*f, c);
    EXPECT_EQ(f->Read(), "abc");
    EXPECT_EQ(f->pos1, 3);
    // Typed characters take the default style and join into one run.
    EXPECT_EQ(Items(f->Line()->list), "[abc]");
}

TEST_F(TextField, TypingAndDeletingInOneSlowFrameKeepTheirOrder)
{
    TTextFieldPtr f = Field("");
    f->pos1 = 0;
    // The backspace removes 'b' only if the strokes are applied in their queued order: a, b,
    // backspace, c gives "ac" with the caret at 2.
    Strokes("ab\bc"); // all before the next frame
    // Frames run until GuiRawInput has nothing pending, and one more frame follows before the
    // check.
    do Frame(200);
    while (GuiRawInput.Pending() > 0);
    Frame(200);
    EXPECT_EQ(f->Read(), "ac");
    EXPECT_EQ(f->pos1, 2);
}

TEST_F(TextField, ABurstOfTypingGoesInWholeInOneFrame)
{
    std::string typed = "x"; // (a capital's Shift would be a stroke of its own)
    // The loop stops once the text reaches 2000 characters. It builds only lowercase letters,
    // digits, spaces and semicolons.
    for (int i = 0; typed.size() < 2000; ++i) typed += "Code " + std::to_string(i) + "; ";
    TTextFieldPtr f = Field("<>");
    f->pos1 = 1;
    // After a single Frame, the queue must be empty and the whole text must sit between '<' and
    // '>'.
    TypeAsMacro(typed);
    Frame();
    EXPECT_EQ(GuiRawInput.Pending(), 0u);
    EXPECT_TRUE(f->Read() == "<" + typed + ">"); // (not printed)
    // The caret ends after the '<' and every typed character: 1 + typed.size().
    EXPECT_EQ(f->pos1, int(typed.size()) + 1);
    EXPECT_EQ(Items(f->Line()->list), "[<" + typed + ">]");
}

TEST_F(TextField, PastedLineBreaksStayInTheLineAndReadDropsThem)
{
    TTextFieldPtr f = Field("ab");
    f->pos1 = 1;
    // Pasting "x\r\ny" after 'a' keeps "\r" as a position in the line, so the caret moves 3
    // places, from 1 to 4. Read leaves out the break and gives "axyb".
    TClipboard::Write("x\r\ny");
    Input(*f, CHAR_CTRL_V);
    EXPECT_EQ(f->Line()->ToString(), "ax\ryb");
    EXPECT_EQ(f->pos1, 4);
    EXPECT_EQ(f->Read(), "axyb");
}

TEST_F(TextField, PasswordModeShowsTheMaskAndReadsTheText)
{
    TTextFieldPtr f = Field("secret");
    // In password mode the line shows one pwchar per character. Read still returns the real text,
    // and trueline is set after an update and cleared after Read.
    f->pw = 1;
    f->pwchar = '*';
    f->pos1 = 6;
    Input(*f, 0);
    EXPECT_EQ(f->Line()->ToString(), "******");
    ASSERT_TRUE(f->trueline);
    Input(*f, '!');
    EXPECT_EQ(f->Line()->ToString(), "*******");
    EXPECT_EQ(f->Read(), "secret!");
    EXPECT_FALSE(f->trueline);
}

TEST_F(TextField, ANarrowLeftAlignedTextNeverScrolls)
{
    TTextFieldPtr f = Field("abc");
    // With 8-pixel characters, "abc" is 24 pixels wide, well inside the 200-pixel field, so Move
    // goes from 30 back to 0.
    f->Line()->Draw(0, 0, 0, 0, 0, -1, -1);
    f->Move = 30;
    f->pos1 = 3;
    Input(*f, 0, KEY_LEFT);
    EXPECT_EQ(f->Move, 0);
    // A long one scrolls to keep the caret in view.
    TTextFieldPtr g = Field(std::string(60, 'x'));
    g->Line()->Draw(0, 0, 0, 0, 0, -1, -1);
    g->pos1 = 60;
    Input(*g, 0);
    EXPECT_GT(g->Move, 0);
    // 60 characters take 480 pixels, so a caret at the end needs Move above 0 but no more than 480
    // - 200 + 6 = 286.
    EXPECT_LE(g->Move, 480 - 200 + 6);
}

TEST_F(TextField, DrawingWithoutSkinPicturesIsSafe)
{
    TTextFieldPtr f = Field("abc");
    // An empty TSkin has no pictures and no colours. Draw must still return 0, first with only a
    // caret and then with a selection from 1 to 2.
    f->Skin = std::make_shared<TSkin>(); // no pictures, no colours
    f->pos1 = 1;
    now += 300;
    EXPECT_EQ(f->Draw(), 0);
    f->pos2 = 2;
    EXPECT_EQ(f->Draw(), 0);
}

} // namespace
