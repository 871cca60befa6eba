/*
 * A code editor for Lua scripts that keeps its gadgets in its own gadget list. Create, Update,
 * Draw, onClose and mouseOverText each make that list active for their length. Each frame, Update
 * clamps gadget sizes and hands the whole frame to the help window while it is shown. Otherwise it
 * splits the mouse and keys between the completion pop-up and the editor window, reacts to
 * text-area events by refreshing completion and syntax colouring, and spreads full colouring over
 * frames within a time budget. Draw paints the windows and then fits them to the given area for
 * the next frame. After onClose, every update and draw returns at once.
 */
#include "tools/ScriptEditor.h"

#include "gui/GadgetGroup.h"
#include "gui/Label.h"
#include "gui/Pics.h"
#include "gui/PolledInput.h"
#include "gui/TextMetrics.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Graphics.h"
#include "platform/KeyCodes.h"
#include "platform/Localization.h"
#include "platform/qt/Gui.h"
#include "tools/AutoList.h"
#include "tools/Highlight.h"

#include <lua5.1/lua.h>

#include <algorithm>

// Create copies this font into each new editor, so it must be set before editors are made.
TImageFontPtr scriptEditorFont;
const char* const kLuaWebSite = "https://www.lua.org/manual/5.1/";
// The help page button calls this hook, and it can be replaced.
std::function<bool(const std::string& url)> ScriptEditorOpenUrl = [](const std::string& url) { return OpenURL(url); };

namespace {
constexpr int kWheelStep = 45;       // slider units per wheel notch
// Full colouring stops starting new slices once this many milliseconds have passed in a frame.
constexpr int64_t kHighlightBudget = 12; // ms of highlighting per frame
constexpr int kHighlightSlice = 20;  // lines per highlighting step
constexpr float kCompletionMinWidth = 210;
constexpr float kCompletionMaxHeight = 200;

// What follows a name in the help and completion rows: a function's
// parameter list. Variables and keywords give their own name as signature,
// which is not written twice.
std::string signatureShown(const std::string& name, const std::string& signature)
{
    return signature == name ? std::string() : signature;
}

// Cell cell of PicsLuaEdit as a picture of its own (a line item shows a whole
// picture); null when the picture or the cell is missing.
TImagePtr LuaEditCell(int cell)
{
    // Makes a copy of the picture object whose frame list is cut down to the one cell, so a line
    // item shows only that cell.
    TPics::forceImageLoad(PicsLuaEdit);
    if (!PicsLuaEdit || cell < 0 || cell >= PicsLuaEdit->FrameCount()) return nullptr;
    auto image = std::make_shared<TImage>(*PicsLuaEdit);
    image->frames = {PicsLuaEdit->frames[size_t(cell)]};
    return image;
}

// A button face: the icon (when there is one) and the text in font, centred.
TGadgetContent ButtonFace(const TImagePtr& icon, const std::string& text, const TImageFontPtr& font)
{
    TContentPtr c = TContent::Create();
    c->Adjust = 1;
    TTextLinePtr line = c->NewLine(1);
    if (icon) line->AddImage(icon);
    line->AddString(text, font);
    return TGadgetContent(std::shared_ptr<TDrawnContent>(c));
}

// A line holding only an empty 1 x 1 picture (spacing between help rows).
TTextLinePtr SpacerLine()
{
    TTextLinePtr line = TTextLine::Create();
    if (TImagePtr dot = CreateImage(1, 1)) line->AddImage(dot);
    return line;
}

// The text as it fits into width pixels in font: cut short with "..." when
// it is wider (a long error message must not run over the next button).
std::string FitText(const std::string& text, const TImageFontPtr& font, float width)
{
    // Drops one character at a time from the end until the text plus "..." fits. If not even "..."
    // fits, only "..." comes back.
    TMeasureFont measure(font);
    TTextMetrics& m = TextMetrics();
    if (float(m.Width(font, text)) <= width) return text;
    const std::string dots = "...";
    std::string out = text;
    while (!out.empty() && float(m.Width(font, out + dots)) > width) out.pop_back();
    return out + dots;
}

// Room for the text of a button face with an icon (20 pixels) and a margin.
float FaceTextWidth(const TButton& button) { return button.w - 20 - 16; }

// The leading space keeps the text away from a button's icon.
std::string Localized(const std::string& key) { return " " + LocalizeString("{{" + key + "}}"); }

// Keeps a list active for the length of a scope and puts the previous one back.
class TGuiSpaceScope {
public:
    // The list that was active is restored when the scope ends, even on an early return.
    explicit TGuiSpaceScope(const TGadgetListPtr& list) : previous_(GuiGadgetList) { SetGuiSpace(list); }
    ~TGuiSpaceScope() { SetGuiSpace(previous_); }
    TGuiSpaceScope(const TGuiSpaceScope&) = delete;
    TGuiSpaceScope& operator=(const TGuiSpaceScope&) = delete;

private:
    TGadgetListPtr previous_;
};

// Height of the list's rows as the skin lays them out (one pixel between rows).
float RowsHeight(const TListBox& list)
{
    float total = 0;
    for (const TItemPtr& item : list.Itemlist) {
        float h = item->h;
        // Rows with drawn content are measured at width 0; other rows use their stored height.
        // Each row adds 1 pixel of gap.
        if (auto content = std::dynamic_pointer_cast<TContent>(item->Content.object)) h = content->Measure(0);
        total += h + 1;
    }
    return total;
}
} // namespace

TScriptEditorPtr TScriptEditor::Create(int w, int h)
{
    THighlight::LoadOnce(TPics::resourceFolder());
    auto e = std::make_shared<TScriptEditor>();
    // This must come before any gadget is made, so every window below lands in the editor's own
    // list, which guiSpace keeps.
    TGuiSpaceScope scope(nullptr); // a new list of its own
    e->guiSpace = GuiGadgetList;
    const float W = float(w), H = float(h);

    e->Window = TWindow::Create("", 0, 0, W, H);
    TPMGadgetGroupPtr group = TPMGadgetGroup::Create(10, 10, W - 20, H - 20, e->Window);
    group->a = 0;
    group->SetShape(1, 1, 1, 1);

    e->iFont = scriptEditorFont;
    e->textarea = TTextArea::Create(TContentPtr(), 10, 10, W - 20, H - 60, e->Window);
    e->textarea->SetShape(1, 1, 1, 1);
    e->textarea->sl0->SetShape(1, 0, 1, 1);
    e->textarea->sl1->SetShape(0, 1, 1, 1);
    // Both scroll sliders start at the top.
    e->textarea->sl0->Status = 0;
    e->textarea->sl1->Status = 0;
    e->textarea->DefaultText.font = e->iFont;
    e->textarea->code = 1;

    // The bottom row, from left to right: Ok/status at 0, the try button at 325, the error label
    // from 490 up to 10 pixels before the help button, and help at W-145.
    e->cmdOk = TButton::Create(ButtonFace(nullptr, "Ok", PicsFont16), 0, H - 58, 325, 38, group);
    e->cmdOk->SetShape(1, 0, 0, 1);
    e->cmdCancel = TButton::Create(ButtonFace(nullptr, "Cancel", PicsFont16), 325, H - 58, 155, 38, group);
    e->cmdCancel->SetShape(1, 0, 0, 1);
    e->cmdHelp = TButton::Create(ButtonFace(LuaEditCell(2), " Help", PicsFont16), W - 145, H - 58, 125, 38, group);
    e->cmdHelp->SetShape(0, 0, 1, 1);
    e->errorPanel = TLabel::Create(TGadgetContent(), 490, H - 58, W - 145 - 490 - 10, 38, group);
    e->errorPanel->SetShape(1, 0, 1, 1);

    // The error and completion windows start hidden with no size. They are sized each time they
    // are shown.
    e->errorWindow = TWindow::Create("", 0, 0, 0, 0);
    e->errorWindow->Hide();
    e->errorWhole = TLabel::Create(TGadgetContent(), 8, 6, 0, 0, e->errorWindow);

    e->alwindow = TWindow::Create("", 0, 0, 0, 0);
    e->alwindow->Hide();
    e->allist = TListBox::Create(5, 5, 0, 0, e->alwindow);

    e->helpWindow = TWindow::Create("", 50, 80, W - 100, H - 160);
    // The help window is filled while it still has its starting size, which the lists' sizes are
    // taken from.
    e->FillHelp();
    e->helpWindow->Hide();
    e->go = 0;
    return e;
}

TScriptEditor::~TScriptEditor() = default;

// lb1 lists the libraries in their colours. itemlist holds each library's rows, built once here,
// and ShowLibrary hands the selected library's rows to lb2.
void TScriptEditor::FillHelp()
{
    const float W = helpWindow->w, H = helpWindow->h;
    // The lists follow the window, which the board sizes to the canvas.
    lb1 = TListBox::Create(10, 10, W / 2 - 110, H - 60, helpWindow);
    lb1->alwayssel = 1;
    lb1->SetShape(1, 1, 2, 1);
    lb1->Slider->SetShape(0, 1, 1, 1);
    lb2 = TListBox::Create(W / 2 - 95, 10, W / 2 + 85, H - 60, helpWindow);
    lb2->selectable = 0;
    lb2->SetShape(2, 1, 1, 1);
    lb2->Slider->SetShape(0, 1, 1, 1);

    itemlist.clear();
    for (const TLibPtr& lib : SyntaxLibList) {
        const auto [r, g, b] = lib->col;
        TContentPtr name = TContent::Create();
        name->NewLine()->AddString(lib->Name, iFont, r, g, b);
        lb1->AddGadgetItem(TGadgetContent(std::shared_ptr<TDrawnContent>(name)));

        std::vector<TGadgetContent> rows;
        for (size_t k = 0; k < lib->commands[0].size(); ++k) {
            // A command with no help entry gets empty help. Of the parts split at "~n", the first
            // is the signature and the rest are description lines.
            const std::string help = k < lib->commands[1].size() ? lib->commands[1][k] : std::string();
            const std::vector<std::string> parts = SplitText(help, "~n");
            TContentPtr row = TContent::Create();
            row->autobreak = 1; // long descriptions wrap at the list's width
            row->AddLine(SpacerLine());
            TTextLinePtr head = row->NewLine();
            head->AddString(lib->commands[0][k], iFont, r, g, b);
            head->AddString(signatureShown(lib->commands[0][k], parts[0]), iFont, 50, 50, 50);
            for (size_t p = 1; p < parts.size(); ++p) row->NewLine()->AddString(parts[p], iFont);
            row->AddLine(SpacerLine());
            rows.emplace_back(std::shared_ptr<TDrawnContent>(row));
        }
        itemlist.push_back(std::move(rows));
    }
    c = int(SyntaxLibList.size());
    lb1->SelectItem(0);
    lb1->Slider->Status = 0;
    // -1 matches no index, so the first UpdateHelp fills lb2 with the selected library 0.
    shownLibrary_ = -1;

    cmdOk2 = TButton::Create(ButtonFace(LuaEditCell(0), " Ok", PicsFont16), 10, H - 45, 155, 38, helpWindow);
    cmdOk2->SetShape(1, 0, 0, 1);
    cmdPage = TButton::Create(ButtonFace(LuaEditCell(5), std::string(" Visit ") + kLuaWebSite, PicsFont16), 165,
                              H - 45, 230, 38, helpWindow);
    cmdPage->SetShape(1, 0, 0, 1);
    TContentPtr release = TContent::Create();
    // The release string comes from the Lua headers this file includes.
    release->NewLine(2)->AddString(LUA_RELEASE, nullptr, 0, 0, 100);
    TLabelPtr label =
        TLabel::Create(TGadgetContent(std::shared_ptr<TDrawnContent>(release)), W - 130, H - 28, 120, 18, helpWindow);
    label->SetShape(0, 0, 1, 1);
}

// Shows the stored rows without building them again, and scrolls lb2 back to the top.
void TScriptEditor::ShowLibrary(int index)
{
    shownLibrary_ = index;
    lb2->Itemlist.clear();
    if (index >= 0 && size_t(index) < itemlist.size())
        for (const TGadgetContent& row : itemlist[size_t(index)]) {
            auto item = std::make_shared<TItem>();
            item->Content = row;
            lb2->Itemlist.push_back(std::move(item));
        }
    lb2->Slider->Status = 0;
    lb2->ymove = 0;
}

// ---- text -------------------------------------------------------------------------------

void TScriptEditor::setText(const std::string& text)
{
    // Carriage returns are dropped, and each newline ends a line. A GetText result, which ends
    // every line with "\r\n", comes back as the same lines.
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
    TContentPtr content = textarea->Content();
    content->LineList.clear();
    for (const std::string& line : lines) content->NewLine()->AddString(line);
    content->EnsureLine();
    CloseCompletion();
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

// ---- buttons ------------------------------------------------------------------------------

namespace {
// A text that wraps at the width it is drawn in, in the 13-point font.
TContentPtr WrappedText(const std::string& text)
{
    TContentPtr c = TContent::Create();
    c->autobreak = 1;
    c->NewLine()->AddString(text, PicsFont13);
    return c;
}
} // namespace

// Each label gets its own wrapped content. The full-text window stays hidden until
// UpdateErrorWindow finds a reason to show it.
void TScriptEditor::ShowErrorText()
{
    const TGadgetContent content =
        errorText_.empty() ? TGadgetContent() : TGadgetContent(std::shared_ptr<TDrawnContent>(WrappedText(errorText_)));
    errorPanel->content = content;
    errorWhole->content =
        errorText_.empty() ? TGadgetContent() : TGadgetContent(std::shared_ptr<TDrawnContent>(WrappedText(errorText_)));
    errorWindow->Hide();
}

void TScriptEditor::UpdateErrorWindow()
{
    auto whole = std::dynamic_pointer_cast<TContent>(errorWhole->content.object);
    auto shown = std::dynamic_pointer_cast<TContent>(errorPanel->content.object);
    const bool hovered = cmdOk->MouseIn() || errorPanel->MouseIn();
    // The full text shows only while the mouse is over the Ok button or the error label, and only
    // if the wrapped text is taller than the label.
    if (!whole || !shown || !hovered || shown->Measure(errorPanel->w) <= errorPanel->h) {
        errorWindow->Hide();
        return;
    }
    // Above the buttons, as wide as the editor allows.
    const float left = cmdOk->AX(), width = std::max(200.0f, Window->w - 40 - left);
    const float height = whole->Measure(width - 16) + 12;
    errorWhole->w = width - 16;
    errorWhole->h = height - 12;
    errorWindow->w = width;
    errorWindow->h = height;
    errorWindow->SetPosition(left, std::max(0.0f, cmdOk->AY() - height - 4));
    errorWindow->Show();
    errorWindow->SetInFront();
}

void TScriptEditor::setError(int isError, const std::string& message, int line)
{
    if (isError) {
        // A line above 0 puts the localised "at line" text, with its number, in front. The button
        // shows the text cut to fit, and errorText_ keeps the whole of it.
        const std::string text =
            line > 0 ? ReplacePlaceholder(LocalizeString("{{le_atline}}"), "dat", std::to_string(line)) + ": " + message
                     : message;
        cmdOk->content = ButtonFace(LuaEditCell(1), FitText(" " + text + "!", PicsFont16, FaceTextWidth(*cmdOk)),
                                    PicsFont16);
        errorText_ = text + "!";
        ShowErrorText();
        errorLine = line;
        // errorLine counts from 1 and the text area's from 0, with -1 for none. The Ok button is
        // enabled only while an error is shown, and pressing it marks the line in Update.
        textarea->errorLine = line - 1;
        cmdOk->Enable();
    } else {
        // A note on lost input stays a while, whoever reports a clean script.
        const bool note = MilliSecs() < inputNoteUntil_;
        cmdOk->content = note ? ButtonFace(LuaEditCell(1), FitText(inputNote_, PicsFont16, FaceTextWidth(*cmdOk)),
                                           PicsFont16)
                              : ButtonFace(LuaEditCell(0), Localized("le_noerror"), PicsFont16);
        errorLine = 0;
        textarea->errorLine = -1;
        cmdOk->Disable();
        errorText_.clear();
        ShowErrorText();
    }
}

void TScriptEditor::noteDroppedInput(uint64_t characters)
{
    inputNote_ = ReplacePlaceholder(Localized("le_inputdropped"), "dat", std::to_string(characters));
    inputNoteUntil_ = MilliSecs() + kInputNoteMs;
    // The button face is refreshed only when no error is shown. An error keeps its text.
    if (errorLine == 0) setError(0, "", 0);
}

void TScriptEditor::noteRefusedTyping()
{
    // Every refused entry is logged, but only the last is shown. The list is then emptied, so each
    // entry is reported once.
    if (textarea->refused.empty()) return;
    for (const TTextArea::TRefused& r : textarea->refused)
        DebugLog(std::to_string(r.chars) + " typed characters did not fit in line " + std::to_string(r.row + 1));
    const TTextArea::TRefused last = textarea->refused.back();
    textarea->refused.clear();
    const std::string note = ReplacePlaceholder(
        ReplacePlaceholder(LocalizeString("{{le_linefull}}"), "dat", std::to_string(last.chars)), "line",
        std::to_string(last.row + 1));
    // The line is marked; once a test run finds the script clean the note
    // stays a while without the mark.
    inputNote_ = " " + note;
    inputNoteUntil_ = MilliSecs() + kInputNoteMs;
    // The error is set with no line so its text has no line prefix. errorLine is then set, so
    // pressing the Ok button marks the full line.
    setError(1, note, 0); // the note names its line already
    errorLine = last.row + 1;
    textarea->errorLine = last.row;
}

std::string TScriptEditor::setTryButtonText(const std::string& text, int icon, int enabled)
{
    // The face is rebuilt only when the text or icon changes. Enabling still happens each call,
    // and the return value is always empty.
    if (text != tryText_ || icon != tryIcon_) {
        tryText_ = text;
        tryIcon_ = icon;
        cmdCancel->content = ButtonFace(LuaEditCell(icon), " " + text, PicsFont16);
    }
    if (enabled) cmdCancel->Enable();
    else cmdCancel->Disable();
    return "";
}

// Update sets this value, and each call to Update first resets it to 0.
int TScriptEditor::buttonTextHit() const { return tryHit_; }

// ---- completion ---------------------------------------------------------------------------

void TScriptEditor::CloseCompletion()
{
    // Clearing the candidates also ends any drag in the completion window.
    arr.clear();
    if (alwindow) alwindow->Hide();
    go = 0;
}

// Each candidate gets a row: its name in its colour plus its signature, and below that its
// library, small and at half alpha. The window is as wide as the widest first line, at least 210
// pixels, plus 40. It sits 10 pixels right of and below the caret.
void TScriptEditor::OpenCompletion()
{
    allist->Itemlist.clear();
    float widest = 0;
    for (const THighlightPtr& e : arr) {
        TContentPtr row = TContent::Create();
        TTextLinePtr first = row->NewLine();
        first->AddString(e->cmd, iFont, e->col[0], e->col[1], e->col[2]);
        first->AddString(e->help.empty() ? std::string() : signatureShown(e->cmd, e->help[0]), iFont, 0, 0, 0);
        row->NewLine()->AddString(e->lib, PicsFont13, 0, 0, 0, 0.5f);
        first->Measure(0, 0);
        widest = std::max(widest, first->w);
        allist->AddGadgetItem(TGadgetContent(std::shared_ptr<TDrawnContent>(row)));
    }
    float cx = 0, cy = 0;
    textarea->GetRealPos(textarea->pos1.column, textarea->pos1.row, cx, cy);
    alwindow->SetPosition(cx + 10, cy + 10);
    alwindow->w = std::max(kCompletionMinWidth, widest) + 40;
    alwindow->Show();
    allist->SelectItem(0);
    allist->Slider->Status = 0;
    LayoutCompletion();
}

void TScriptEditor::LayoutCompletion()
{
    // The height is the rows plus 20, capped at 200, with the list inset 5 pixels. This runs every
    // frame while there are candidates.
    alwindow->h = std::min(RowsHeight(*allist) + 20, kCompletionMaxHeight);
    allist->SetPosition(5, 5);
    allist->w = alwindow->w - 10;
    allist->h = alwindow->h - 10;
    allist->Slider->SetPosition(allist->w - allist->Slider->w, 0);
    allist->Slider->h = allist->h;
    alwindow->SetInFront();
    allist->Activate();
}

// ---- frame ----------------------------------------------------------------------------------

void TScriptEditor::UpdateHelp()
{
    helpWindow->Update();
    SetButtonCaption(*cmdOk2, Localized("le_helpok"));
    SetButtonCaption(*cmdPage, Localized("le_helppage"));
    // The wheel scrolls whichever list is under the mouse.
    if (lb1->MouseIn()) ScrollSliderByWheel(*lb1->Slider);
    else if (lb2->MouseIn()) ScrollSliderByWheel(*lb2->Slider);
    const int selected = lb1->getSelectedItemIndex();
    if (selected != shownLibrary_ && selected >= 0 && selected < c) ShowLibrary(selected);
    if (cmdOk2->Hit()) helpWindow->Hide();
    else if (cmdPage->Hit() && ScriptEditorOpenUrl) ScriptEditorOpenUrl(kLuaWebSite);
}

void TScriptEditor::HighlightSlices()
{
    // Colours 20 lines at a time until the text ends or 12 ms pass. Time is checked before each
    // step, so every frame colours at least one slice. Example: 100 lines take five steps in one
    // frame if time allows.
    if (!onUpdateHighlight) return;
    const int64_t start = MilliSecs();
    const int lines = textarea->Content()->LineCount();
    while (highlightLine < lines && MilliSecs() - start < kHighlightBudget) {
        THighlight::HighlightScript(*textarea, highlightLine, kHighlightSlice);
        highlightLine += kHighlightSlice;
    }
    if (highlightLine >= lines) onUpdateHighlight = 0;
}

TGuiFrameInput TScriptEditor::MouseAt(const TGuiFrameInput& frame, int x, int y)
{
    TGuiFrameInput in = frame;
    in.mouseX = x;
    in.mouseY = y;
    // Speeds are worked out again from the position before, so they match the moved mouse.
    in.mouseXSpeed = x - in.mouseXBefore;
    in.mouseYSpeed = y - in.mouseYBefore;
    return in;
}

void TScriptEditor::RouteCompletionKeys(const TGuiFrameInput& in, TGuiFrameInput& windowInput)
{
    // While completion is shown, Up, Down and Return are taken from the editor window. Up and Down
    // move the selection within the list: Up on row 0 stays on row 0.
    if (alwindow->hidev) return;
    windowInput.keyHit[KEY_UP] = windowInput.keyHit[KEY_DOWN] = windowInput.keyHit[KEY_RETURN] = 0;
    if (windowInput.character == CHAR_RETURN) windowInput.character = 0;
    const int n = allist->CounTPMGadgetItems();
    if (n > 0) {
        const int step = int(in.keyHit[KEY_DOWN]) - int(in.keyHit[KEY_UP]);
        const int at = std::clamp(allist->getSelectedItemIndex() + step, 0, n - 1);
        if (step) allist->SelectItem(at);
    }
}

void TScriptEditor::Update(const TGuiFrameInput& frame, int x, int y, int, int down, int, int)
{
    // Reset before the closed check, so a closed editor never reports a press.
    tryHit_ = 0;
    if (closed_) return;
    TGuiSpaceScope scope(guiSpace);
    input_ = MouseAt(frame, x, y);
    TGuiFrameInput& in = input_;
    TGuiInputScope inputScope(in);
    if (frame.droppedChars > 0) noteDroppedInput(frame.droppedChars);

    // Sizes are clamped to each gadget's limits, where a maximum of -1 means no limit.
    for (const TPMGadgetPtr& g : TGadgetList(*guiSpace)) {
        if (g->shac && !g->hidev) g->UpdateShape();
        g->w = std::max(g->w, g->MinW);
        g->h = std::max(g->h, g->MinH);
        if (g->MaxW > -1) g->w = std::min(g->w, g->MaxW);
        if (g->MaxH > -1) g->h = std::min(g->h, g->MaxH);
    }

    // While help is open, only the help window is updated.
    if (!helpWindow->hidev) {
        UpdateHelp();
        return;
    }

    // The editor window (the text area and the buttons) sees the frame less
    // what the completion takes: the mouse while the completion window is
    // under it or being dragged, and the list's keys while it is shown.
    TGuiFrameInput windowInput = in;
    // The completion window owns the mouse while there are candidates and the mouse is over the
    // shown window, or while a drag that started there is still held. The editor window then sees
    // no mouse buttons.
    const bool completionMouse =
        !arr.empty() && ((!alwindow->hidev && alwindow->MouseIn()) || (go && down));
    if (completionMouse) {
        go = down ? 1 : 0;
        windowInput.mouseHit.fill(0);
        windowInput.mouseDown.fill(0);
        ScrollSliderByWheel(*allist->Slider);
    } else {
        ScrollSliderByWheel(*textarea->sl1);
        go = 0;
    }
    RouteCompletionKeys(in, windowInput);
    {
        TGuiInputScope windowScope(windowInput);
        // The text area's focus flag is read before the update, so a press on the try button that
        // takes the focus away can be undone.
        const int hadKeys = textarea->clicked;
        Window->Update();
        // The try/import button acts on the text and leaves the keyboard
        // with it: a press on it does not take the focus from the text.
        if (hadKeys && !textarea->clicked && windowInput.mouseHit[0] && cmdCancel->MouseIn()) textarea->clicked = 1;
    }
    alwindow->Update();
    UpdateErrorWindow();
    SetButtonCaption(*cmdHelp, Localized("le_help"));
    tryHit_ = cmdCancel->Hit() > 0;

    if (!arr.empty()) {
        LayoutCompletion();
        // A candidate is taken when the button is released over the list, or on Tab or Return. The
        // index must still fall within the candidates.
        const bool released = in.mouseDownBefore[0] && !in.mouseDown[0] && allist->mouseInListArea();
        TItemPtr chosen = allist->getSelectedItem();
        const int index = allist->getSelectedItemIndex();
        if (chosen && index < int(arr.size()) && (released || in.keyHit[KEY_TAB] || in.keyHit[KEY_RETURN])) {
            const THighlightPtr candidate = arr[size_t(index)];
            TAutoList::Complete(*textarea, *candidate);
            CloseCompletion();
        }
    }

    noteRefusedTyping();
    const int event = textarea->event;
    // A full-line event only clears itself; noteRefusedTyping has already reported it.
    if (event == TTextArea::kEventLineFull) {
        textarea->event = 0;
    } else if (event > 0 && event != TTextArea::kEventCaret) {
        textarea->event = 0;
        changed = 1;
        onUpdateHighlight = 1;
        highlightLine = 0;
        THighlight::SearchFunctions(*textarea);
        THighlight::HighlightScriptFast(*textarea);
        arr = TAutoList::Get(*textarea);
        if (!arr.empty()) OpenCompletion();
        else CloseCompletion();
    } else if (event == TTextArea::kEventCaret) {
        // The caret left the word the candidates were found for.
        textarea->event = 0;
        CloseCompletion();
    } else if (!textarea->clicked) {
        CloseCompletion();
    }

    HighlightSlices();

    // Both buttons are read every frame. The status button wins, and with no error line, markLine
    // gets -1.
    const int statusHit = cmdOk->Hit(), helpHit = cmdHelp->Hit();
    if (statusHit) {
        textarea->markLine(errorLine - 1);
        textarea->clicked = 1;
    } else if (helpHit) {
        helpWindow->Show();
        helpWindow->SetInFront();
        helpWindow->Activate();
    }
}

// Paints first, then fits the windows to the given area for the next frame. The main window
// reaches 10 pixels past each side. While help is open, a half-transparent black layer dims the
// editor under it.
void TScriptEditor::Draw(int x, int y, int w, int h)
{
    if (closed_) return;
    TGuiSpaceScope scope(guiSpace);
    {
        // The saver puts the drawing state back after the windows have changed it.
        TGraphicsStateSaver saver(CurrentGraphics());
        Window->Draw();
        if (!alwindow->hidev) alwindow->Draw();
        if (!errorWindow->hidev) errorWindow->Draw();
        if (!helpWindow->hidev) {
            SetColor(0, 0, 0);
            SetAlpha(0.5f);
            DrawRect(float(x), float(y), float(w), float(h));
            SetColor(255, 255, 255); // pictures are drawn tinted with the colour
            SetAlpha(1);
            helpWindow->Draw();
        }
    }
    Window->SetPosition(float(x - 10), float(y - 10));
    Window->w = float(w + 20);
    Window->h = float(h + 20);
    helpWindow->SetPosition(float(x + 50), float(y + 30));
    helpWindow->w = float(w - 100);
    helpWindow->h = float(h - 60);
}

void TScriptEditor::onClose()
{
    // A second call does nothing.
    if (closed_) return;
    closed_ = 1;
    TGuiSpaceScope scope(guiSpace);
    for (const TPMGadgetPtr& root :
         {TPMGadgetPtr(Window), TPMGadgetPtr(alwindow), TPMGadgetPtr(helpWindow), TPMGadgetPtr(errorWindow)})
        if (root) root->Free();
    guiSpace->clear();
    arr.clear();
}

int TScriptEditor::mouseOverText() const
{
    // Uses the input of the last update. Returns 0 while the completion window covers the mouse or
    // help is open.
    TGuiInputScope inputScope(input_);
    if (closed_ || !textarea->mouseInTextArea()) return 0;
    if (!alwindow->hidev && alwindow->MouseIn()) return 0;
    return helpWindow->hidev ? 1 : 0;
}

void ScrollSliderByWheel(TSlider& slider)
{
    if (slider.disablev || slider.hidev) return;
    // Each wheel notch moves Status by 45, and positive wheel speed lowers it. The result is then
    // clamped to the slider's range.
    slider.Status -= float(GuiInput().mouseZSpeed * kWheelStep);
    slider.ClampStatus();
}

// Replaces the first text item of the first line, keeping its font and colour, and does nothing if
// the text is already there. Content with no lines becomes plain text.
void SetButtonCaption(TButton& button, const std::string& text)
{
    auto content = std::dynamic_pointer_cast<TContent>(button.content.object);
    if (!content || content->LineList.empty()) {
        button.content = TGadgetContent(text);
        return;
    }
    TTextLine& line = *content->LineList.front();
    TLineItems items = line.list;
    for (TLineItem& item : items)
        if (const TText* t = item.AsText()) {
            if (t->txt == text) return;
            item = TLineItem(TText::Create(text, t->font, t->r, t->g, t->b, t->a));
            line.SetItems(std::move(items));
            return;
        }
}
