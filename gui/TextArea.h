// The multi-line text editor of the drawn widgets (the script editor is built
// on one). Its text is a TContent; the caret (pos1) and the selection
// anchor (pos2, column -1: none) are [column, row] positions; a horizontal
// (sl0) and a vertical (sl1) slider, its children, scroll it and show only
// when the text does not fit.
//
// Update handles the mouse, the keyboard and the clipboard while the area has
// the focus (clicked) and reports in event what happened (kEvent*, 0 none);
// the owner reads it and sets it back to 0. Every event but kEventCaret and
// kEventLineFull is an edit of the text (a copy counts as one).
// With code set, Enter copies the line's leading spaces into the new line.
// The content always keeps at least one line.
//
// Up and Down keep the caret's column past the end of a shorter line (so it
// comes back on a longer one); every edit works on the caret and anchor
// moved onto the text first, and the anchor is moved onto the text every
// frame. A line at its maxchars takes no typed character: what a full line
// refuses is counted (refusedChars) for the owner to name.
#pragma once

#include "gui/Content.h"
#include "gui/Gadget.h"
#include "gui/Slider.h"

#include <cstdint>
#include <vector>

class TTextArea;
using TTextAreaPtr = std::shared_ptr<TTextArea>;

class TTextArea : public TPMGadget {
public:
    uint8_t over = 0;     // hover look (set by the owner)
    uint8_t clicked = 0;  // the area has the focus
    // The left button held now was pressed in the text: while it is held the
    // mouse selects. A button pressed elsewhere (on the owner's button that
    // leaves the focus with the text) selects nothing, whatever the focus.
    uint8_t selecting = 0;
    uint8_t editable = 1; // typing, deleting, cutting, pasting and mouse selection allowed
    TTextPos pos1{3, 0};
    TTextPos pos2{-1, -1};
    float FPS = 1;  // caret blink rate
    int64_t ms = 0; // caret blink time base
    TText DefaultText; // its font, when set, measures and draws the text (else the skin's)
    TSliderPtr sl0, sl1;
    float MoveX = 0, MoveY = 0;
    float SliderWidth = 16;
    int event = 0;
    int code = 0;       // auto-indentation
    int errorLine = -1; // row the skin marks; -1 none
    // Typed characters full lines could not take (each line keeps its text
    // whole): how many per row, in the order they came; the owner reads them,
    // says so and empties the list.
    struct TRefused {
        int row = 0;
        uint64_t chars = 0;
    };
    std::vector<TRefused> refused;

    // A frame takes typing for at most this long (then the rest of a burst
    // waits for the next frame), in slices of kTypingSlice characters.
    static constexpr int64_t kTypingBudgetMs = 8;
    static constexpr size_t kTypingSlice = 4096;

    static constexpr int kEventClipboard = 1; // select all, copy, copy all, cut
    static constexpr int kEventTyped = 2;     // a character or Enter typed
    static constexpr int kEventBackspace = 3;
    static constexpr int kEventDelete = 4;
    static constexpr int kEventPaste = 5;
    static constexpr int kEventCaret = 6; // caret, selection, focus or scroll changed
    // Typing refused: the caret's line is full (maxchars).
    static constexpr int kEventLineFull = 7;
    // A completion inserted (set by the script editor's word completion).
    static constexpr int kEventCompleted = 11;

    // A new area over content (a new empty one when null), appended to the
    // active gadget list after its two sliders.
    static TTextAreaPtr Create(TContentPtr content, float x, float y, float w, float h,
                               const TPMGadgetPtr& parent = nullptr);
    // The same with a text: each "\r" starts a new line.
    static TTextAreaPtr Create(const std::string& text, float x, float y, float w, float h,
                               const TPMGadgetPtr& parent = nullptr);
    // The same with one line (or the items of one line).
    static TTextAreaPtr Create(TTextLinePtr line, float x, float y, float w, float h,
                               const TPMGadgetPtr& parent = nullptr);
    static TTextAreaPtr Create(const TLineItems& items, float x, float y, float w, float h,
                               const TPMGadgetPtr& parent = nullptr);

    // The text; never null (a replaced content gives a new empty one).
    TContentPtr Content();
    // Pixel position of the caret before position column + 1 of row.
    int GetRealPos(int column, int row, float& x, float& y);
    int mouseInTextArea();
    // Selects the whole row; nothing for a row that does not exist.
    int markLine(int row);
    int cmdSelectAll();
    int cmdCopy();
    int cmdCopyAll();
    int cmdCut();
    int cmdPaste();
    int textIsSelected() const { return pos2.column >= 0; }
    // The lines joined with "\r".
    std::string Read();
    // Replaces the text; each "\r" starts a new line.
    int Write(const std::string& text);
    // Scrolls so that the caret is visible (through the sliders).
    int Foku();
    int Update() override;
    int Draw() override;

    // The font text is measured in.
    TImageFontPtr MeasureFont() const;
    // Thickness of the visible sliders: [horizontal, vertical].
    float ShownSliderHeight() const;
    float ShownSliderWidth() const;

private:
    void Keyboard();
    // Types the frame's character first and what was typed right after it
    // (see TypeIn in the source); true when anything went into the text.
    bool TypeIn(int first);
    void RemoveSelection();
    void ClampCaret();
    // The caret and the anchor moved onto the text.
    void ClampSelection();
    void RestartBlink();
    TTextPos PositionUnderMouse();
};
