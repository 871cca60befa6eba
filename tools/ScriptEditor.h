// The Lua source editor of a script tab. It is made of drawn widgets in a
// gadget list of its own (guiSpace), updated and drawn by its script board
// every frame on the board canvas: a window holding a highlighted text area,
// a status button (the first error of the script; a click marks its line), a
// try/import button, a help button that opens a window listing the syntax
// libraries and their commands, and a completion window that offers matching
// names while the user types (TAutoList). Re-highlighting after an edit runs
// in slices of 20 lines with a budget of 12 ms per frame.
//
// The editor reports through fields its board reads each frame: changed (the
// text changed since the board's last test run; the board clears it) and
// buttonTextHit (the try/import button was clicked this frame).
//
// Texts are Latin-1 like all rich text. GetText ends every line with CR LF.
#pragma once

#include "gui/Button.h"
#include "gui/Label.h"
#include "gui/ListBox.h"
#include "gui/PolledInput.h"
#include "gui/TextArea.h"
#include "gui/Window.h"
#include "platform/ImageFont.h"
#include "tools/Highlight.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TScriptEditor;
using TScriptEditorPtr = std::shared_ptr<TScriptEditor>;

// The font of the editor's text and of the completion rows; the script
// board sets it before it creates an editor.
extern TImageFontPtr scriptEditorFont;

// The address the help window's web button opens.
extern const char* const kLuaWebSite;
// Hands that address to the desktop; OpenURL unless replaced (tests).
extern std::function<bool(const std::string& url)> ScriptEditorOpenUrl;

class TScriptEditor {
public:
    TWindowPtr Window;
    TWindowPtr helpWindow;
    TTextAreaPtr textarea;
    TButtonPtr cmdOk;     // status button
    TButtonPtr cmdCancel; // try/import button
    TButtonPtr cmdHelp;
    TButtonPtr cmdOk2; // closes the help window
    TButtonPtr cmdPage; // opens the Lua web site
    // The whole text of the shown error, beside the try/import button;
    // errorWindow shows it whole above the buttons while the mouse is over
    // the status button or the panel and the panel is too small for it.
    TLabelPtr errorPanel;
    TWindowPtr errorWindow;
    TLabelPtr errorWhole;
    std::vector<THighlightPtr> arr; // completion candidates; empty: none offered
    TWindowPtr alwindow;            // completion window
    TListBoxPtr allist;
    TListBoxPtr lb1; // libraries
    TListBoxPtr lb2; // commands of the selected library
    std::vector<std::vector<TGadgetContent>> itemlist; // lb2's rows per library
    int go = 0;      // the completion window holds the mouse
    TImageFontPtr iFont;
    int onUpdateHighlight = 0;
    int highlightLine = 0;
    int c = 0; // number of libraries
    TGadgetListPtr guiSpace;
    int changed = 0;   // text changed since the board's last test run
    int errorLine = 0; // 1-based line of the shown error

    // Builds the widgets for an editor area of w x h in a new gadget list;
    // the active list is left as it was. The first editor sets the
    // highlighter up from the resource folder (THighlight::LoadOnce).
    static TScriptEditorPtr Create(int w, int h);
    ~TScriptEditor();

    // Replaces the text: CRs are dropped, the text is split at LFs, and every
    // segment followed by an LF becomes a line (a last segment without one is
    // not added). Sets changed.
    void setText(const std::string& text);
    // Every line followed by CR LF (the last one too).
    std::string GetText() const;
    // One line per element (all kept). Sets changed.
    void setArrText(const std::vector<std::string>& lines);
    std::vector<std::string> getArrText() const;
    // isError 1: the status button shows " Line n: " (for a line n above 0)
    // + message + "!" as far as it fits and is enabled, the panel beside the
    // try/import button the whole text, and the text area marks line - 1
    // (line is 1-based); 0: "No errors", disabled, no line marked, the panel
    // empty.
    void setError(int isError, const std::string& message, int line);
    // The try/import button shows picture cell icon and " " + text.
    std::string setTryButtonText(const std::string& text, int icon, int enabled);
    // 1 when the try/import button was clicked this frame.
    int buttonTextHit() const;
    // Typed characters were dropped (the input queue was full): the status
    // line says how many, for at least kInputNoteMs unless a script error
    // takes its place.
    void noteDroppedInput(uint64_t characters);
    static constexpr int64_t kInputNoteMs = 5000;
    // Typed characters a full line refused (the text area's refused list):
    // the log names each line and count, the status line the last one,
    // marking its line.
    void noteRefusedTyping();
    int OnEvent() { return 0; }
    int OnResize() { return 0; }
    // One frame of the editor's widgets with frame, the frame's polled input,
    // as their input (it is read, never written). x, y: the mouse on the
    // canvas (the widgets see it there); down: the left button is held in the
    // board area; the other arguments play no part.
    void Update(const TGuiFrameInput& frame, int x, int y, int hit, int down, int ctrl, int enter);
    // Draws the editor in the area x, y, w x h and lays it out for the next frame.
    void Draw(int x, int y, int w, int h);
    // Frees every widget of the editor.
    void onClose();

    // The mouse (as the last Update was given it) is over the text area, not
    // under the completion window, and the help window is hidden (the board
    // reports it for the pointer shape).
    int mouseOverText() const;

private:
    int tryHit_ = 0;      // set by Update when the try button was clicked this frame
    int closed_ = 0;      // onClose ran: Update and Draw do nothing
    // The input of the last Update: the frame with the mouse where the board
    // has it (mouseOverText reads it; a scope needs it writable).
    mutable TGuiFrameInput input_;
    int shownLibrary_ = -1; // the library whose rows lb2 shows
    std::string tryText_; // what the try button shows, to rebuild it only on a change
    int tryIcon_ = -1;
    std::string inputNote_;      // the status line's note on dropped input
    int64_t inputNoteUntil_ = 0; // it stays until then

    std::string errorText_; // the whole text of the shown error; "" for none
    // Shows errorText_ in the panel (and the window that shows it whole).
    void ShowErrorText();
    // errorWindow shown while the mouse is over the status button or the
    // panel and the text does not fit into the panel.
    void UpdateErrorWindow();
    // Takes the candidates away and hides the completion window.
    void CloseCompletion();
    // Fills allist with arr and shows alwindow next to the caret.
    void OpenCompletion();
    // The completion window's height from its rows, the list filling it; in front.
    void LayoutCompletion();
    // Builds the help window's lists from the syntax libraries.
    void FillHelp();
    // lb2 shows the rows of library index, scrolled to the top.
    void ShowLibrary(int index);
    // One frame of the open help window.
    void UpdateHelp();
    // The highlighting slices of this frame.
    void HighlightSlices();
    // The frame's input with the mouse at x, y (moved from where the frame
    // had it before).
    static TGuiFrameInput MouseAt(const TGuiFrameInput& frame, int x, int y);
    // While the completion window is shown, Up, Down and Enter are the
    // list's: Up and Down of in move its selection, and the three keys (and
    // a typed Enter) are taken out of windowInput, the editor window's input.
    // Tab and Enter of in accept the selected candidate (Update).
    void RouteCompletionKeys(const TGuiFrameInput& in, TGuiFrameInput& windowInput);
};

// Unless the slider is disabled or hidden: value -= the wheel notches of the
// input in force (GuiInput) x 45, clamped to the slider's range.
void ScrollSliderByWheel(TSlider& slider);
// The first text run of the button's first line takes the text.
void SetButtonCaption(TButton& button, const std::string& text);
