// The caption tool's window and the edits it writes into the caption.
#include "tools/CaptionTool.h"

#include "platform/DebugLog.h"
#include "platform/qt/Gui.h"

#include <cmath>

// Destroy frees the window, so a tool that goes away takes its window with it.
TCaptionTool::~TCaptionTool() { Destroy(); }

// A tool whose window could not be made is not handed out: generate returned 0 and the caller gets
// null.
std::shared_ptr<TCaptionTool> TCaptionTool::Create(const TGadgetPtr& parent, const TBoardEnginePtr& board)
{
    auto tool = std::make_shared<TCaptionTool>();
    if (!tool->generate(parent, board)) return nullptr;
    return tool;
}

// Returns 1 on success and 0 when the window cannot be made. Without a parent it stores the parent
// and board, makes no gadgets and still returns 1, so every later use of the gadgets has to cope
// with null.
int TCaptionTool::generate(const TGadgetPtr& parent, const TBoardEnginePtr& b)
{
    Parent = parent;
    board = b;
    if (!parent) return 1;
    // The window starts hidden and only appears in Start; it is made once and reused for every
    // caption edited.
    Window = CreateWindow("{{ct_windowname}}", 0, 0, 260, 160, parent,
                          WINDOW_TITLEBAR | WINDOW_RESIZABLE | WINDOW_TOOL | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN |
                              WINDOW_CENTER);
    if (!Window) {
        DebugLog("Caption tool: cannot create its window");
        return 0;
    }
    Window->SetMinSize(180, 240);
    const int cw = Window->ClientWidth();
    const int top = LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_TOP;
    CreateLabel("{{ct_text}}", 0, 2, cw, 18, Window)->SetLayout(top);
    tftCaption = CreateTextArea(0, 20, cw, 20, Window);
    tftCaption->SetFont(12, 0, true);
    tftCaption->SetLayout(top);
    CreateLabel("{{ct_size}}", 0, 42, cw, 18, Window)->SetLayout(top);
    // The slider has three steps, 0 to 2, matching the small, middle and big names in
    // updateSizeLbl.
    sizeSlider = CreateSlider(0, 60, cw - 40, 20, Window, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
    sizeSlider->SetSliderRange(0, 2);
    sizeSlider->SetLayout(top);
    // The label sits in the 40 pixels the slider leaves free on its right, so it stays beside the
    // slider when the window is widened.
    sizeLbl = CreateLabel("", cw - 40, 61, 40, 18, Window, LABEL_CENTER);
    sizeLbl->SetLayout(LAYOUT_RIGHT | LAYOUT_TOP);
    cbShadow = CreateButton("{{ct_shadow}}", 0, 80, cw, 20, Window, BUTTON_CHECKBOX);
    cbShadow->SetLayout(top);
    CreateLabel("{{ct_align}}", 0, 102, cw, 18, Window)->SetLayout(top);
    // Each radio button sits in a panel of its own, so that the tool decides
    // which one is on (a caption between the three steps shows none).
    const char* texts[] = {"{{ct_left}}", "{{ct_middle2}}", "{{ct_right}}"};
    // Pointers to the members, so the loop below can store each new button in its field.
    TGadgetPtr* radios[] = {&radLeft, &radMiddle, &radRight};
    for (int i = 0; i < 3; ++i) {
        // Each panel takes a third of the client width, so for a client width of 260 the panels
        // start at 0, 86 and 173.
        TGadgetPtr panel = CreatePanel(i * cw / 3, 122, cw / 3, 18, Window);
        *radios[i] = CreateButton(texts[i], 0, 0, cw / 3, 18, panel, BUTTON_RADIO);
    }
    CreateLabel("{{ct_color}}", 0, 142, cw - 20, 18, Window)->SetLayout(top);
    // An active panel reports mouse-downs, which OnEvent turns into a colour request.
    panelColor = CreatePanel(cw - 20, 140, 20, 20, Window, PANEL_ACTIVE | PANEL_RAISED);
    panelColor->SetLayout(LAYOUT_RIGHT | LAYOUT_TOP);
    // Only the height changes here; the position and width are kept as they are.
    Window->SetShape(Window->X(), Window->Y(), Window->ClientWidth(), 300);
    return 1;
}

// currentCaption is cleared too, so isOpen reports 0 after the window is gone.
void TCaptionTool::Destroy()
{
    if (Window) Window->Free();
    Window = nullptr;
    currentCaption = nullptr;
}

void TCaptionTool::setAlpha(int on)
{
    if (Window) Window->SetAlpha(on ? 0.66f : 1.0f);
}

// Dropping currentCaption ends the editing: OnEvent ignores every event until the next Start.
int TCaptionTool::Close()
{
    currentCaption = nullptr;
    if (Window) Window->Hide();
    return 0;
}

// Returns 1 only when the tool opened on the caption; every other case returns 0.
int TCaptionTool::Start(const TCaptionPtr& caption)
{
    if (!caption) {
        if (currentCaption) Close();
        return 0;
    }
    // An invalid caption closes the tool only if it is the one being edited; the edit of another
    // caption goes on.
    if (!caption->IsValid) {
        if (caption == currentCaption) Close();
        return 0;
    }
    // The undo step is taken before any field is written, so each Start is one undo step even when
    // the same caption is opened again.
    if (board) board->willChange("edit caption");
    currentCaption = caption;
    if (Window) {
        tftCaption->SetText(caption->txt);
        sizeSlider->SetSliderValue(caption->Size);
        cbShadow->SetButtonState(caption->bShadow != 0);
        panelColor->SetColor(caption->colR, caption->colG, caption->colB);
        // The alignment is matched exactly, so an align of 0.25 turns none of the three buttons
        // on.
        radLeft->SetButtonState(caption->align == 0.0f);
        radMiddle->SetButtonState(caption->align == 0.5f);
        radRight->SetButtonState(caption->align == 1.0f);
    }
    // Runs after the slider is set, so the caption's Size is written back as the clamped step.
    updateSizeLbl();
    if (Window) {
        Window->Show();
        tftCaption->Activate();
        tftCaption->SelectAllText();
    }
    return 1;
}

// Uses the slider's value when there is a slider, else the caption's own Size. Any step other than
// 0 or 2 becomes 1: a Size of 5 with no slider is shown and stored as the middle step.
int TCaptionTool::updateSizeLbl()
{
    if (!currentCaption) return 0;
    const int step = sizeSlider ? sizeSlider->SliderValue() : currentCaption->Size;
    const char* names[] = {"{{ct_small}}", "{{ct_middle}}", "{{ct_big}}"};
    const int size = step == 0 ? 0 : step == 2 ? 2 : 1;
    if (sizeLbl) sizeLbl->SetText(names[size]);
    currentCaption->Size = size;
    return 0;
}

// Needs a current caption: every caller reaches it only after OnEvent or Start checked
// currentCaption.
void TCaptionTool::changed()
{
    currentCaption->renderedImage = nullptr;
    // Not an undo step (Start took it), but the board has to be saved again.
    if (board) board->setChanged(1);
}

int TCaptionTool::OnEvent(const TEventPtr& event)
{
    if (!currentCaption || !event) return 0;
    // The caption may have been removed from the board since Start; the tool then closes on the
    // next event instead of writing into it.
    if (!currentCaption->IsValid) {
        Close();
        return 0;
    }
    const TGuiObjectPtr& source = event->source;
    if (!source) return 0;
    // Of the window's own events only the close is handled; the others are reported as not the
    // tool's.
    if (source == Window) {
        if (event->id != EVENT_WINDOWCLOSE) return 0;
        Close();
        return 1;
    }
    if (source == tftCaption && event->id == EVENT_GADGETACTION) {
        const std::string text = tftCaption->Text();
        // The caption is only marked changed when the text really differs, so an action that
        // leaves the text as it was causes no redraw and no save mark.
        if (text != currentCaption->txt) {
            currentCaption->txt = text;
            changed();
        }
        return 1;
    }
    if (source == sizeSlider && event->id == EVENT_GADGETACTION) {
        updateSizeLbl();
        changed();
        return 1;
    }
    if (source == cbShadow && event->id == EVENT_GADGETACTION) {
        currentCaption->bShadow = cbShadow->ButtonState() ? 1 : 0;
        changed();
        return 1;
    }
    if (source == panelColor && event->id == EVENT_MOUSEDOWN) {
        // currentCaption is tested again after the request returns, so a caption closed while it
        // was open is not written. An unchanged colour writes nothing.
        int r = currentCaption->colR, g = currentCaption->colG, b = currentCaption->colB;
        if (RequestColor(r, g, b) && currentCaption &&
            (r != currentCaption->colR || g != currentCaption->colG || b != currentCaption->colB)) {
            currentCaption->colR = r;
            currentCaption->colG = g;
            currentCaption->colB = b;
            changed();
            panelColor->SetColor(r, g, b);
        }
        return 1;
    }
    // A button is matched only on an action event. Each button sits alone in its panel, so the
    // tool turns the other two off itself.
    const TGadgetPtr radios[] = {radLeft, radMiddle, radRight};
    for (int i = 0; i < 3; ++i) {
        if (!radios[i] || source != radios[i] || event->id != EVENT_GADGETACTION) continue;
        for (int k = 0; k < 3; ++k) radios[k]->SetButtonState(k == i);
        // The button index becomes the alignment: left 0, middle 0.5, right 1.
        currentCaption->align = 0.5f * float(i);
        changed();
        return 1;
    }
    return 0;
}
