// The script editor driven as the script board drives it: one Update and one
// Draw a frame, with input fed through the canvas event hook.
#include "tests/gui/TextRig.h"

#include "gui/Pics.h"
#include "platform/LogCapture.h"
#include "platform/Localization.h"
#include "tools/Highlight.h"
#include "tools/ScriptEditor.h"

#include <algorithm>

namespace {

class ScriptEditor : public TextRig {
protected:
    TScriptEditorPtr editor;
    TGadgetListPtr outer; // the list active around the editor
    int mx = 400, my = 300;

    void SetUp() override
    {
        TextRig::SetUp();
        THighlight::Free();
        THighlight::AddBuiltInEntries();
        for (const char* name : kSyntaxLibraries) ASSERT_EQ(THighlight::AddLib(std::string("incbin::res/") + name), 1);
        PicsLuaEdit = TPics::LoadAnimImage("incbin::res/luaedit.png", 20, 20, 0, 6);
        TLanguagePtr english = TLanguage::Load("incbin::lang/english.lng");
        ASSERT_TRUE(english);
        SetLocalizationLanguage(english);
        SetLocalizationMode(true);
        outer = SetGuiSpace(nullptr);
        editor = TScriptEditor::Create(800, 600);
        Frame(); // the board lays the editor out over the canvas
    }
    void TearDown() override
    {
        if (editor) editor->onClose();
        editor.reset();
        SetLocalizationMode(false);
        SetLocalizationLanguage(nullptr);
        PicsLuaEdit = nullptr;
        ScriptEditorOpenUrl = nullptr;
        THighlight::Free();
        HighlightLineFlags.clear();
        TextRig::TearDown();
    }

    // One frame of the board: the editor's Update, then its Draw over the canvas.
    // One Update of the editor as its script board makes it: the frame's
    // input polled, then the editor's frame with it and the mouse at mx, my.
    void UpdateEditor(int down = 0)
    {
        PollInput();
        editor->Update(GuiFrameInput, mx, my, 0, down, 0, 0);
    }
    void Frame()
    {
        now += 16;
        UpdateEditor(GuiRawInput.mouseDown[0]);
        editor->Draw(0, 0, 800, 600);
    }
    void At(int x, int y)
    {
        mx = x, my = y;
        MoveTo(x, y);
    }
    void ClickAt(int x, int y)
    {
        At(x, y);
        Frame();
        Press(x, y);
        Frame();
        Release(x, y);
        Frame();
    }
    void TypeText(const std::string& s)
    {
        for (char ch : s) {
            Type(static_cast<unsigned char>(ch));
            Frame();
        }
    }
    void Key(int key, int ch = 0)
    {
        KeyDown(key);
        if (ch) Type(ch);
        Frame();
        KeyUp(key);
        Frame();
    }
    // A focused text area holding the lines, the caret at the end of the last one.
    void Focus(const std::vector<std::string>& lines)
    {
        editor->setArrText(lines);
        editor->textarea->clicked = 1;
        editor->textarea->pos1 = {int(lines.back().size()), int(lines.size()) - 1};
        editor->textarea->pos2 = {-1, -1};
        Frame();
    }
    std::vector<std::string> Text() const { return editor->getArrText(); }
    // The text of the panel beside the try button.
    std::string PanelText() const
    {
        auto c = std::dynamic_pointer_cast<TContent>(editor->errorPanel->content.object);
        return c ? c->ToString() : editor->errorPanel->content.text;
    }
    static std::string Caption(const TButton& b)
    {
        auto c = std::dynamic_pointer_cast<TContent>(b.content.object);
        return c ? c->ToString() : b.content.text;
    }
    // The picture cell a button shows (-1 none).
    static int Icon(const TButton& b)
    {
        auto c = std::dynamic_pointer_cast<TContent>(b.content.object);
        if (!c) return -1;
        for (const TLineItem& item : c->LineList.front()->list)
            if (const TImagePtr* img = item.AsImage())
                for (int i = 0; i < PicsLuaEdit->FrameCount(); ++i)
                    if ((*img)->frames.at(0) == PicsLuaEdit->frames[size_t(i)]) return i;
        return -1;
    }
    bool PopupShown() const { return !editor->alwindow->hidev; }
    std::vector<std::string> Offered() const
    {
        std::vector<std::string> out;
        for (const THighlightPtr& e : editor->arr) out.push_back(e->cmd);
        return out;
    }
};

// Buttons of the laid-out editor (canvas 800 x 600): status, try, help.
constexpr int kButtonY = 580;
constexpr int kStatusX = 100, kTryX = 400, kHelpX = 720;

TEST_F(ScriptEditor, TextInAndOut)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\nc", {"a", "b"}}, // a last segment without a line feed is not taken
        {"a\nb\n", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"x\r\r\n", {"x"}},
    };
    for (const Case& c : cases) {
        editor->changed = 0;
        editor->setText(c.text);
        EXPECT_EQ(Text(), c.lines) << c.text;
        EXPECT_EQ(editor->changed, 1);
    }
    editor->changed = 0;
    editor->setArrText({"x", "", "y z"});
    EXPECT_EQ(Text(), (std::vector<std::string>{"x", "", "y z"}));
    EXPECT_EQ(editor->GetText(), "x\r\n\r\ny z\r\n");
    EXPECT_EQ(editor->changed, 1);
    EXPECT_EQ(editor->onUpdateHighlight, 1);
    editor->setArrText({});
    EXPECT_EQ(editor->GetText(), "\r\n"); // the text area keeps one line
}

TEST_F(ScriptEditor, StatusButtonShowsTheError)
{
    editor->setArrText({"a", "b", "c", "d"});
    editor->setError(1, "'end' expected", 3);
    EXPECT_EQ(Caption(*editor->cmdOk), " Line 3: 'end' expected!");
    EXPECT_EQ(PanelText(), "Line 3: 'end' expected!");
    EXPECT_EQ(Icon(*editor->cmdOk), 1);
    EXPECT_FALSE(editor->cmdOk->disablev);
    EXPECT_EQ(editor->errorLine, 3);
    EXPECT_EQ(editor->textarea->errorLine, 2);

    // A click on it marks the line and gives the text the focus.
    editor->textarea->clicked = 0;
    ClickAt(kStatusX, kButtonY);
    EXPECT_EQ(editor->textarea->pos1, (TTextPos{0, 2}));
    EXPECT_EQ(editor->textarea->pos2, (TTextPos{1, 2}));
    EXPECT_EQ(editor->textarea->clicked, 1);

    // A message longer than the button is cut short there (8 pixels a
    // character here); the panel beside the try button holds it whole.
    editor->setError(1, std::string(100, 'x'), 2);
    const std::string shown = Caption(*editor->cmdOk);
    EXPECT_EQ(shown.substr(0, 12), " Line 2: xxx");
    EXPECT_EQ(shown.substr(shown.size() - 4), "x...");
    EXPECT_LE(shown.size() * 8, editor->cmdOk->w - 20);
    EXPECT_EQ(PanelText(), "Line 2: " + std::string(100, 'x') + "!");
    // A message without a line is shown as it is.
    editor->setError(1, "not enough memory", 0);
    EXPECT_EQ(Caption(*editor->cmdOk), " not enough memory!");

    editor->setError(0, "", 0);
    EXPECT_EQ(Caption(*editor->cmdOk), " No errors");
    EXPECT_EQ(Icon(*editor->cmdOk), 0);
    EXPECT_TRUE(editor->cmdOk->disablev);
    EXPECT_EQ(editor->textarea->errorLine, -1);
    EXPECT_EQ(PanelText(), "");
}

TEST_F(ScriptEditor, TypingIntoAFullLineSaysSoInTheStatusLine)
{
    TLogCapture logged;
    const std::string full(size_t(TTextLine::Create()->maxchars), 'x');
    Focus({"a", full});
    editor->changed = 0;
    TypeText("y");
    EXPECT_TRUE(Text() == (std::vector<std::string>{"a", full})); // (not printed: 65,500 characters)
    EXPECT_EQ(editor->textarea->pos1, (TTextPos{int(full.size()), 1}));
    EXPECT_EQ(editor->changed, 0); // nothing to test-run
    // The status button shows what fits of it, the panel beside the try button all.
    EXPECT_EQ(Caption(*editor->cmdOk).substr(0, 31), " 1 typed characters did not fit");
    EXPECT_EQ(PanelText(), "1 typed characters did not fit in line 2!");
    EXPECT_EQ(Icon(*editor->cmdOk), 1);
    EXPECT_EQ(editor->textarea->errorLine, 1);
    ASSERT_EQ(logged.lines.size(), 1u);
    EXPECT_EQ(logged.lines[0], "1 typed characters did not fit in line 2");
}

// Typing beyond what the input queue holds is lost; the status line says
// how much, and keeps saying it for a while although the script is clean.
TEST_F(ScriptEditor, InputLostToAFullQueueIsNamedInTheStatusLine)
{
    Focus({""});
    const uint32_t held = TGuiRawInput::kMaxPendingChars;
    for (uint32_t i = 0; i < held + 123; ++i) Type(i % 100 == 99 ? CHAR_RETURN : 'a' + int(i % 26));
    Frame();
    EXPECT_EQ(Text().front().size(), 99u); // the first line came whole
    EXPECT_EQ(Caption(*editor->cmdOk), " 123 typed characters lost");
    EXPECT_EQ(Icon(*editor->cmdOk), 1);
    EXPECT_EQ(editor->textarea->errorLine, -1); // no line is marked
    editor->setError(0, "", 0); // a clean test run
    EXPECT_NE(Caption(*editor->cmdOk).find("123 typed characters"), std::string::npos);
    now += TScriptEditor::kInputNoteMs;
    editor->setError(0, "", 0);
    EXPECT_EQ(Caption(*editor->cmdOk), " No errors");
    EXPECT_EQ(Icon(*editor->cmdOk), 0);
    GuiRawInput = TGuiRawInput(); // what still waits goes
}

TEST_F(ScriptEditor, TypingAndDeletingInOneSlowFrameKeepTheirOrder)
{
    Focus({"x"});
    Strokes("ab\bc\b\bd"); // all before the next frame
    do {
        now += 184; // with Frame's own 16 ms: a 200 ms frame
        Frame();
    } while (GuiRawInput.Pending() > 0);
    Frame();
    EXPECT_EQ(Text(), (std::vector<std::string>{"xd"}));
    EXPECT_EQ(editor->textarea->pos1, (TTextPos{2, 0}));
}

TEST_F(ScriptEditor, TryButtonReportsItsClickInThatFrameOnly)
{
    EXPECT_EQ(editor->setTryButtonText("Try now!", 4, 1), "");
    EXPECT_EQ(Caption(*editor->cmdCancel), " Try now!");
    EXPECT_EQ(Icon(*editor->cmdCancel), 4);
    At(kTryX, kButtonY);
    Frame();
    Press(kTryX, kButtonY);
    Frame();
    EXPECT_EQ(editor->buttonTextHit(), 0);
    Release(kTryX, kButtonY);
    Frame();
    EXPECT_EQ(editor->buttonTextHit(), 1);
    Frame();
    EXPECT_EQ(editor->buttonTextHit(), 0);

    editor->setTryButtonText("Import", 3, 0);
    EXPECT_EQ(Icon(*editor->cmdCancel), 3);
    ClickAt(kTryX, kButtonY);
    EXPECT_EQ(editor->buttonTextHit(), 0); // disabled
}

// Holding the try button down for a while (a user's click, or a busy frame
// between its press and release) selects nothing: the caret and the keys
// stay with the text, and a letter typed after the click goes in at the caret.
TEST_F(ScriptEditor, APressHeldOnTheTryButtonLeavesTheTextAsItWas)
{
    editor->setTryButtonText("Try now!", 4, 1);
    Focus({"-- notes", "function update()", "end"});
    editor->textarea->pos1 = {8, 0};
    At(kTryX, kButtonY);
    Frame();
    Press(kTryX, kButtonY);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(editor->textarea->pos2, (TTextPos{-1, -1}));
    Release(kTryX, kButtonY);
    Frame();
    EXPECT_EQ(editor->buttonTextHit(), 1);
    EXPECT_EQ(editor->textarea->clicked, 1);
    TypeText("x");
    EXPECT_EQ(Text(), (std::vector<std::string>{"-- notesx", "function update()", "end"}));
}

TEST_F(ScriptEditor, TypingOpensTheCompletionAtTheCaret)
{
    Focus({"x = 1", ""});
    TypeText("p");
    EXPECT_FALSE(PopupShown());
    TypeText("r");
    EXPECT_EQ(Offered(), std::vector<std::string>{"print"});
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(editor->changed, 1);
    float cx = 0, cy = 0;
    editor->textarea->GetRealPos(2, 1, cx, cy);
    EXPECT_EQ(editor->alwindow->x, cx + 10);
    EXPECT_EQ(editor->alwindow->y, cy + 10);
    EXPECT_EQ(editor->alwindow->w, 210 + 40); // "print(...)" is narrower than 210
    EXPECT_LT(editor->alwindow->h, 200);
    EXPECT_EQ(editor->allist->getSelectedItemIndex(), 0);

    // Many candidates: the window stops at 200 pixels.
    TypeText(" st");
    EXPECT_EQ(Offered().size(), 14u);
    EXPECT_EQ(editor->alwindow->h, 200);
}

TEST_F(ScriptEditor, CompletionRowsShowAParameterListButNoNameTwice)
{
    Focus({""});
    TypeText("math.p");
    ASSERT_EQ(Offered(), (std::vector<std::string>{"math.pi", "math.pow"}));
    std::vector<std::string> firstLines;
    for (const auto& item : editor->allist->Itemlist) {
        auto row = std::dynamic_pointer_cast<TContent>(item->Content.object);
        ASSERT_TRUE(row);
        firstLines.push_back(THighlight::getLineText(*row->LineList.at(0)));
    }
    EXPECT_EQ(firstLines, (std::vector<std::string>{"math.pi", "math.pow(x,y)"}));
}

TEST_F(ScriptEditor, KeysOfTheOpenCompletion)
{
    Focus({""});
    TypeText("setm");
    ASSERT_EQ(Offered().size(), 6u);
    Key(KEY_DOWN);
    Key(KEY_DOWN);
    Key(KEY_UP);
    EXPECT_EQ(editor->allist->getSelectedItemIndex(), 1);
    EXPECT_EQ(editor->textarea->pos1, (TTextPos{4, 0})); // the caret stayed
    Key(KEY_TAB); // accepts
    EXPECT_EQ(Text(), std::vector<std::string>{"setMenuCaption"});
    EXPECT_EQ(editor->textarea->pos1, (TTextPos{14, 0}));
    EXPECT_FALSE(PopupShown());
    EXPECT_TRUE(editor->arr.empty());

    // Enter accepts without breaking the line; the name is then not offered again,
    // so the next Enter breaks the line.
    TypeText("(1) pr");
    ASSERT_TRUE(PopupShown());
    Key(KEY_RETURN, CHAR_RETURN);
    EXPECT_EQ(Text(), std::vector<std::string>{"setMenuCaption(1) print"});
    EXPECT_FALSE(PopupShown());
    Key(KEY_RETURN, CHAR_RETURN);
    EXPECT_EQ(Text(), (std::vector<std::string>{"setMenuCaption(1) print", ""}));
}

TEST_F(ScriptEditor, TheOpenCompletionTakesItsKeysWithoutChangingTheFrameInput)
{
    struct Case {
        const char* what;
        int key, character;
        int from, selected; // the list's row before and after the key (-1: accepted)
    } cases[] = {
        {"Down", KEY_DOWN, 0, 0, 1},
        {"Up", KEY_UP, 0, 2, 1},
        {"Enter", KEY_RETURN, CHAR_RETURN, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Focus({""});
        TypeText("setm");
        ASSERT_TRUE(PopupShown());
        editor->allist->SelectItem(c.from);
        const std::string chosen = editor->arr.at(size_t(c.from))->cmd;
        KeyDown(c.key);
        if (c.character) Type(c.character);
        now += 16;
        PollInput();
        const TGuiFrameInput frame = GuiFrameInput;
        const int rawX = GuiRawInput.mouseX, rawY = GuiRawInput.mouseY;
        // The editor is given the mouse elsewhere than the raw input has it.
        editor->Update(GuiFrameInput, mx + 1, my + 1, 0, 0, 0, 0);
        EXPECT_TRUE(GuiFrameInput == frame);
        EXPECT_EQ(GuiRawInput.mouseX, rawX);
        EXPECT_EQ(GuiRawInput.mouseY, rawY);
        if (c.selected >= 0) {
            EXPECT_EQ(editor->allist->getSelectedItemIndex(), c.selected);
            EXPECT_TRUE(PopupShown()); // a caret key in the text area would have closed it
            EXPECT_EQ(Text(), std::vector<std::string>{"setm"});
            EXPECT_EQ(editor->textarea->pos1, (TTextPos{4, 0}));
        } else {
            EXPECT_EQ(Text(), std::vector<std::string>{chosen}); // completed, no line break
            EXPECT_FALSE(PopupShown());
        }
        KeyUp(c.key);
        Frame();
    }
}

TEST_F(ScriptEditor, TheCompletionClosesWhenTheCaretLeavesTheWord)
{
    struct Case {
        const char* what;
        std::function<void()> leave;
    } cases[] = {
        {"arrow key", [&] { Key(KEY_LEFT); }},
        {"click into the text", [&] { ClickAt(300, 200); }},
        {"click outside the text", [&] { ClickAt(600, kButtonY); }},
    };
    for (const Case& c : cases) {
        Focus({"word other", ""});
        TypeText("pr");
        ASSERT_TRUE(PopupShown()) << c.what;
        c.leave();
        EXPECT_FALSE(PopupShown()) << c.what;
        EXPECT_TRUE(editor->arr.empty()) << c.what;
        // Enter now edits the text where the caret is and completes nothing.
        editor->textarea->clicked = 1;
        Key(KEY_RETURN, CHAR_RETURN);
        const std::string all = editor->GetText();
        EXPECT_EQ(all.find("print"), std::string::npos) << c.what;
        EXPECT_NE(all.find("word other"), std::string::npos) << c.what;
    }
}

TEST_F(ScriptEditor, TheHelpWindowFreezesTheEditor)
{
    std::vector<std::string> opened;
    ScriptEditorOpenUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    Focus({"abc"});
    ClickAt(kHelpX, kButtonY);
    ASSERT_FALSE(editor->helpWindow->hidev);
    EXPECT_EQ(editor->c, int(SyntaxLibList.size()));
    EXPECT_EQ(editor->lb1->CounTPMGadgetItems(), editor->c);

    editor->textarea->clicked = 1;
    TypeText("xyz");
    EXPECT_EQ(Text(), std::vector<std::string>{"abc"});
    EXPECT_EQ(Caption(*editor->cmdOk2), " Close");

    // Another library: the command list shows its rows from the top.
    for (int lib : {3, 0, 5}) {
        editor->lb2->Slider->Status = 50;
        editor->lb1->SelectItem(lib);
        Frame();
        EXPECT_EQ(editor->lb2->CounTPMGadgetItems(), int(SyntaxLibList[size_t(lib)]->commands[0].size())) << lib;
        EXPECT_EQ(editor->lb2->Slider->Status, 0) << lib;
        ASSERT_GT(editor->lb2->CounTPMGadgetItems(), 0);
        EXPECT_EQ(editor->lb2->Itemlist[0]->Content.object,
                  editor->itemlist[size_t(lib)][0].object); // the library's own rows
    }

    // The help window lies at (50, 30), 700 x 540: web button, then OK.
    const float bottom = editor->helpWindow->AY() + editor->helpWindow->h - 25;
    ClickAt(int(editor->cmdPage->AX()) + 20, int(bottom));
    EXPECT_EQ(opened, std::vector<std::string>{kLuaWebSite});
    EXPECT_FALSE(editor->helpWindow->hidev);
    ClickAt(int(editor->cmdOk2->AX()) + 20, int(bottom));
    EXPECT_TRUE(editor->helpWindow->hidev);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ScriptEditor, AFrameRunFromInsideAFrameIsHarmless)
{
    // The web button hands over to the desktop, which may run frames of its own.
    int nested = 0;
    ScriptEditorOpenUrl = [&](const std::string&) {
        ++nested;
        Frame();
        EXPECT_TRUE(GuiGadgetList == editor->guiSpace); // as the outer frame had it
        return true;
    };
    ClickAt(kHelpX, kButtonY);
    ClickAt(int(editor->cmdPage->AX()) + 20, int(editor->helpWindow->AY() + editor->helpWindow->h - 25));
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(GuiGadgetList == outer);
    EXPECT_FALSE(editor->helpWindow->hidev);
    Frame();
    EXPECT_EQ(nested, 1);
}

TEST_F(ScriptEditor, TheEditorFillsTheAreaItIsDrawnIn)
{
    struct Case {
        int x, y, w, h;
    } cases[] = {{0, 0, 800, 600}, {0, 0, 1000, 700}, {30, 40, 640, 480}};
    for (const Case& c : cases) {
        editor->Draw(c.x, c.y, c.w, c.h);
        UpdateEditor();
        const TTextArea& t = *editor->textarea;
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(t.AX(), c.x);
        EXPECT_EQ(t.AY(), c.y);
        EXPECT_EQ(t.w, c.w);
        EXPECT_EQ(t.h, c.h - 40); // the buttons below it
        for (const TButtonPtr& b : {editor->cmdOk, editor->cmdCancel, editor->cmdHelp})
            EXPECT_EQ(b->AY() + b->h, c.y + c.h);
        EXPECT_EQ(editor->cmdOk->AX(), c.x);
        EXPECT_EQ(editor->cmdCancel->AX(), c.x + 325);
        EXPECT_EQ(editor->cmdHelp->AX() + editor->cmdHelp->w, c.x + c.w);
    }
}

TEST_F(ScriptEditor, HelpListsFollowTheWindowSize)
{
    ClickAt(kHelpX, kButtonY);
    const float w1 = editor->lb2->w;
    editor->Draw(0, 0, 1000, 700);
    UpdateEditor();
    EXPECT_EQ(editor->helpWindow->w, 900);
    EXPECT_GT(editor->lb2->w, w1);
    EXPECT_NEAR(editor->lb2->AX() + editor->lb2->w, editor->helpWindow->AX() + editor->helpWindow->w - 10, 1);
    EXPECT_EQ(editor->cmdOk2->AY() + editor->cmdOk2->h, editor->helpWindow->AY() + editor->helpWindow->h - 7);
}

TEST_F(ScriptEditor, WheelNotchesMoveTheSliderBy45)
{
    struct Case {
        float status;
        int notches;
        float want;
    } cases[] = {
        {100, 1, 55}, {100, -1, 145}, {100, 3, 0}, {980, -1, 999}, {0, 0, 0},
    };
    auto slider = TSlider::Create(0, 0, 16, 200, nullptr, 1);
    slider->from = 1000;
    slider->view = 100;
    for (const Case& c : cases) {
        slider->Status = c.status;
        Feed(EVENT_MOUSEWHEEL, c.notches);
        PollInput();
        ScrollSliderByWheel(*slider);
        EXPECT_EQ(slider->Status, c.want) << c.status << " " << c.notches;
    }
    for (auto off : {&TPMGadget::Disable, &TPMGadget::Hide}) {
        TSlider& s = *TSlider::Create(0, 0, 16, 200, nullptr, 1);
        s.from = 1000;
        s.Status = 100;
        ((&s)->*off)();
        Feed(EVENT_MOUSEWHEEL, 1);
        PollInput();
        ScrollSliderByWheel(s);
        EXPECT_EQ(s.Status, 100);
    }
}

TEST_F(ScriptEditor, HighlightingRunsInSlicesWithinTheFrameBudget)
{
    std::vector<std::string> lines(200, "local x = 1");
    int64_t clock = now;
    bool ticking = true;
    SetMilliSecsSource([&] { return ticking ? clock += 5 : clock; });
    editor->setArrText(lines);
    const TContentPtr content = editor->textarea->Content();
    auto highlighted = [&](int row) { return content->LineList[size_t(row)]->changed == 0; };

    UpdateEditor();
    const int done = editor->highlightLine;
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 200); // 12 ms at 5 ms a slice: a few slices only
    EXPECT_EQ(done % 20, 0);
    EXPECT_EQ(editor->onUpdateHighlight, 1);
    EXPECT_TRUE(highlighted(done - 1));
    EXPECT_FALSE(highlighted(done));

    UpdateEditor(); // resumes where it stopped
    EXPECT_GT(editor->highlightLine, done);
    EXPECT_TRUE(highlighted(editor->highlightLine - 1));
    for (int i = 0; i < 20 && editor->onUpdateHighlight; ++i) UpdateEditor();
    EXPECT_EQ(editor->onUpdateHighlight, 0);
    for (int row = 0; row < 200; ++row) EXPECT_TRUE(highlighted(row)) << row;

    // A clock that stands still: one frame does it all.
    ticking = false;
    editor->setArrText(lines);
    UpdateEditor();
    EXPECT_EQ(editor->onUpdateHighlight, 0);
    SetMilliSecsSource([this] { return now; });
}

TEST_F(ScriptEditor, TheActiveListIsKeptAndCloseFreesEverything)
{
    TGadgetListPtr other = SetGuiSpace(nullptr);
    auto mine = TButton::Create("x", 0, 0, 10, 10);
    Frame();
    EXPECT_TRUE(GuiGadgetList == other);
    EXPECT_EQ(other->size(), 1u);

    std::vector<std::weak_ptr<TPMGadget>> gadgets(editor->guiSpace->begin(), editor->guiSpace->end());
    ASSERT_GT(gadgets.size(), 10u);
    ClickAt(kHelpX, kButtonY); // the help window open as well
    editor->onClose();
    EXPECT_TRUE(GuiGadgetList == other);
    EXPECT_EQ(other->size(), 1u);
    EXPECT_TRUE(editor->guiSpace->empty());
    editor.reset();
    for (const auto& g : gadgets) EXPECT_TRUE(g.expired());

    // Nothing happens after closing: a second close and frames are harmless.
    editor = TScriptEditor::Create(800, 600);
    EXPECT_TRUE(GuiGadgetList == other);
    editor->onClose();
    editor->onClose();
    Frame();
    EXPECT_TRUE(GuiGadgetList == other);
    EXPECT_EQ(editor->buttonTextHit(), 0);
}

} // namespace
