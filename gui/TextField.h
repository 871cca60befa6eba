// A single-line text field of the drawn widgets: caret (pos1, the number of
// positions before it; -1 none) and selection anchor (pos2, -1 none) set by
// mouse and keys, typing, Backspace and Delete, the clipboard with Ctrl+A,
// C, X and V, horizontal scrolling of a long text, and a password mode that
// shows pwchar for every character. Its text is one rich text line.
//
// In password mode the real line and its mask take turns in content: Update
// masks the line at its start and end (the real one waits in trueline), and
// every edit, Read and Write put the real line back first.
#pragma once

#include "gui/Gadget.h"
#include "gui/TextLine.h"

#include <cstdint>

class TTextField;
using TTextFieldPtr = std::shared_ptr<TTextField>;

class TTextField : public TPMGadget {
public:
    uint8_t over = 0;     // hover look (set by the owner)
    uint8_t clicked = 0;  // the field has the focus
    uint8_t editable = 1; // typing, deleting, cutting and pasting allowed
    int pos1 = -1, pos2 = -1;
    float FPS = 2;
    int64_t ms = 0;
    TText DefaultText; // style of typed characters
    float Move = 0;    // horizontal scroll offset in pixels
    int pw = 0;        // password mode
    uint8_t pwchar = 164;
    TTextLinePtr trueline; // the real line while content shows the mask

    // A new field showing line (a new empty line when null), appended to the
    // active gadget list.
    static TTextFieldPtr Create(TTextLinePtr line, float x, float y, float w, float h,
                                const TPMGadgetPtr& parent = nullptr);
    // The same with the items of a new left-aligned line.
    static TTextFieldPtr Create(const TLineItems& items, float x, float y, float w, float h,
                                const TPMGadgetPtr& parent = nullptr);
    // The text (the real one in password mode), line breaks removed.
    std::string Read();
    // Replaces the text by one run without font, colour or alpha of its own.
    int Write(const std::string& text);
    int Update() override;
    int Draw() override;

    // The line shown; never null.
    TTextLinePtr Line();
    // In password mode, shows the mask in place of a non-empty line.
    void Mask();
    // Puts the real line back in place of the mask.
    void Unmask();

private:
    void Keyboard();
    void RemoveSelection();
    int PositionAt(float px);
    void RestartBlink();
};
