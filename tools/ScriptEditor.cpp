#include "tools/ScriptEditor.h"

#include "gui/Highlight.h"
#include "gui/PolledInput.h"

TImageFontPtr scriptEditorFont;
const char* const kLuaWebSite = "https://www.lua.org/";

TScriptEditorPtr TScriptEditor::Create(int w, int h)
{
    auto editor = std::make_shared<TScriptEditor>();
    TGadgetListPtr previous = GuiGadgetList;
    editor->guiSpace = SetGuiSpace(nullptr);
    editor->Window = TWindow::Create("", 0, 0, float(w), float(h));
    editor->textarea = TTextArea::Create(TContentPtr(), 10, 10, float(w - 20), float(h - 60), editor->Window);
    editor->textarea->code = 1;
    editor->cmdOk = TButton::Create("Ok", 10, float(h - 48), 325, 38, editor->Window);
    editor->cmdCancel = TButton::Create("Cancel", 335, float(h - 48), 155, 38, editor->Window);
    editor->cmdHelp = TButton::Create(" Help", float(w - 135), float(h - 48), 125, 38, editor->Window);
    editor->alwindow = TWindow::Create("", 0, 0, 0, 0);
    editor->alwindow->Hide();
    editor->allist = TListBox::Create(5, 5, 0, 0, editor->alwindow);
    editor->helpWindow = TWindow::Create("", 50, 80, float(w - 100), float(h - 160));
    editor->helpWindow->Hide();
    SetGuiSpace(previous);
    return editor;
}

TScriptEditor::~TScriptEditor() = default;

void TScriptEditor::setText(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char ch : text) {
        if (ch == '\r') continue;
        if (ch == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    setArrText(lines);
}

std::string TScriptEditor::GetText() const
{
    std::string out;
    for (const std::string& line : getArrText()) out += line + "\r\n";
    return out;
}

void TScriptEditor::setArrText(const std::vector<std::string>& lines)
{
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r" : "") + lines[i];
    textarea->Write(joined);
    THighlight::SearchFunctions(*textarea);
    onUpdateHighlight = 1;
    highlightLine = 0;
    changed = 1;
}

std::vector<std::string> TScriptEditor::getArrText() const
{
    std::vector<std::string> lines;
    for (const auto& line : textarea->Content()->LineList) lines.push_back(THighlight::getLineText(*line));
    return lines;
}

void TScriptEditor::setError(int isError, const std::string&, int line)
{
    errorLine = isError ? line : 0;
    textarea->errorLine = isError ? line - 1 : -1;
    if (isError) cmdOk->Enable();
    else cmdOk->Disable();
}

std::string TScriptEditor::setTryButtonText(const std::string&, int, int enabled)
{
    if (enabled) cmdCancel->Enable();
    else cmdCancel->Disable();
    return "";
}

int TScriptEditor::buttonTextHit() const { return tryHit_; }

void TScriptEditor::Update(int x, int y, int, int, int, int)
{
    TGadgetListPtr previous = GuiGadgetList;
    SetGuiSpace(guiSpace);
    PollInput();
    GuiFrameInput.mouseX = x;
    GuiFrameInput.mouseY = y;
    TPMGadget::UpdateAll();
    tryHit_ = cmdCancel->Hit() > 0;
    if (textarea->event > 0 && textarea->event != 6) {
        textarea->event = 0;
        changed = 1;
    }
    SetGuiSpace(previous);
}

void TScriptEditor::Draw(int x, int y, int w, int h)
{
    TGadgetListPtr previous = GuiGadgetList;
    SetGuiSpace(guiSpace);
    Window->SetPosition(float(x - 10), float(y - 10));
    Window->w = float(w + 20);
    Window->h = float(h + 20);
    TPMGadget::DrawAll();
    SetGuiSpace(previous);
}

void TScriptEditor::onClose()
{
    TGadgetListPtr previous = GuiGadgetList;
    SetGuiSpace(guiSpace);
    if (Window) Window->Free();
    if (alwindow) alwindow->Free();
    if (helpWindow) helpWindow->Free();
    SetGuiSpace(previous);
}

int TScriptEditor::mouseOverText() const
{
    return textarea && textarea->mouseInTextArea() && (!helpWindow || helpWindow->hidev);
}

void ScrollSliderByWheel(TSlider&) {}

void SetButtonCaption(TButton& button, const std::string& text) { button.content = text; }
