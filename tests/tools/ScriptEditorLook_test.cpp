// The script editor drawn with the built-in skin and fonts, as a user sees it;
// the pictures are written to the test folder for a look.
#include "tests/gui/WidgetRig.h"

#include "gui/FastText.h"
#include "gui/Pics.h"
#include "platform/Pixmap.h"
#include "platform/qt/RasterGraphics.h"
#include "tools/DefaultLuaScript.h"
#include "tools/Highlight.h"
#include "tools/ScriptEditor.h"
#include "tests/support/Scratch.h"

namespace {

class ScriptEditorLook : public WidgetRig {
protected:
    TRasterGraphics raster{800, 600};
    TScriptEditorPtr editor;

    void SetUp() override
    {
        WidgetRig::SetUp();
        SetGraphics(&raster);
        THighlight::Free();
        TPics::Load("incbin::res");
        scriptEditorFont = PicsFont16;
        editor = TScriptEditor::Create(800, 600);
        editor->setArrText(TDefaultLuaScript::generate(1));
        editor->setError(1, "'end' expected (to close 'function' at line 4) near <eof>", 21);
        editor->setTryButtonText("Try now!", 4, 0);
        Frame();
    }
    void TearDown() override
    {
        editor->onClose();
        editor.reset();
        scriptEditorFont = nullptr;
        THighlight::Free();
        HighlightLineFlags.clear();
        TFastText::Clear();
        WidgetRig::TearDown();
    }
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
        raster.SetClsColor(200, 200, 200);
        raster.Cls();
        editor->Draw(0, 0, 800, 600);
    }
    void Save(const std::string& name)
    {
        TPixmapPtr shot = raster.GrabPixmap(0, 0, 800, 600);
        ASSERT_TRUE(shot);
        EXPECT_TRUE(SavePixmapPNG(*shot, ScratchFile(name)));
    }
    // 0xAARRGGBB of a canvas pixel.
    uint32_t Pixel(int x, int y) const { return raster.BackBits()[size_t(y) * size_t(raster.Stride() / 4) + size_t(x)]; }
    int mx = 300, my = 300;
};

TEST_F(ScriptEditorLook, TextStatusAndCompletion)
{
    editor->textarea->clicked = 1;
    editor->textarea->pos1 = {2, 8};
    Type('p');
    Frame();
    Type('r');
    Frame();
    Frame();
    ASSERT_FALSE(editor->alwindow->hidev);
    Save("script_editor.png");
    // The completion window is drawn over the text, below and right of the caret.
    float cx = 0, cy = 0;
    editor->textarea->GetRealPos(4, 8, cx, cy);
    EXPECT_EQ(editor->alwindow->x, cx + 10);
    EXPECT_NE(Pixel(int(cx + 40), int(cy + 30)), Pixel(int(cx + 40), int(cy - 200)));
}

TEST_F(ScriptEditorLook, AClickOnACandidateCompletesAndLeavesTheCaretAlone)
{
    editor->textarea->clicked = 1;
    editor->textarea->pos1 = {2, 8};
    for (int ch : {'s', 'e', 't', 'm'}) {
        Type(ch);
        Frame();
    }
    ASSERT_EQ(editor->arr.size(), 6u);
    // The second row of the list, which lies over the text.
    const TItemPtr first = editor->allist->getItem(0);
    ASSERT_GT(first->h, 0);
    mx = int(editor->allist->AX()) + 30;
    my = int(editor->allist->AY() + TListBox::kInset + first->h + 5);
    MoveTo(mx, my);
    Frame();
    Press(mx, my);
    Frame();
    EXPECT_EQ(editor->allist->getSelectedItemIndex(), 1);
    EXPECT_EQ(editor->textarea->pos1, (TTextPos{6, 8})); // the text under the list took no click
    Release(mx, my);
    Frame();
    EXPECT_EQ(editor->getArrText()[8], "  setMenuCaption");
    EXPECT_EQ(editor->textarea->pos1, (TTextPos{16, 8}));
    EXPECT_TRUE(editor->alwindow->hidev);
}

TEST_F(ScriptEditorLook, HelpWindow)
{
    mx = 700, my = 580; // the help button
    MoveTo(mx, my);
    Frame();
    Press(mx, my);
    Frame();
    Release(mx, my);
    Frame();
    ASSERT_FALSE(editor->helpWindow->hidev);
    editor->lb1->SelectItem(2);
    Frame();
    Frame();
    Save("script_editor_help.png");
    EXPECT_GT(editor->lb2->CounTPMGadgetItems(), 0);
}

} // namespace
