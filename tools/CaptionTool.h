// The caption tool: a small tool window in which the user edits a caption of
// the current board: its text, size step, shadow, alignment and colour. Every
// change is written into the caption at once (its picture is dropped, so the
// board shows it in the next frame) and marks the board changed; one undo
// step is taken when the editing of a caption begins.
//
// There is one tool, made at start-up with the main window and kept for the
// whole run. The board's caption callback sets `board` and calls Start.
#pragma once

#include "circuit/BoardEngine.h"
#include "platform/Events.h"

#include <memory>
#include <string>

class TGadget;
using TGadgetPtr = std::shared_ptr<TGadget>;

class TCaptionTool {
public:
    // A new tool; with a parent its (hidden) window is made.
    static std::shared_ptr<TCaptionTool> Create(const TGadgetPtr& parent, const TBoardEnginePtr& board);
    ~TCaptionTool();

    int generate(const TGadgetPtr& parent, const TBoardEnginePtr& board);
    // Opens the tool on a valid caption (an undo step "edit caption" each
    // time); a null caption, or the edited one when it is no longer valid,
    // closes it; another invalid caption does nothing.
    int Start(const TCaptionPtr& caption);
    // Handles the tool's own gadget events while a caption is edited (1 when
    // the event was the tool's). Closes the tool when the caption went away.
    int OnEvent(const TEventPtr& event);
    // Shows the size step's name and writes the step into the caption.
    int updateSizeLbl();
    int updateForLanguage() { return updateSizeLbl(); }
    int Close();
    void Destroy();
    int isOpen() const { return currentCaption != nullptr; }
    // The window takes alpha 0.66 (on) or 1.
    void setAlpha(int on);

    TGadgetPtr Parent;
    TBoardEnginePtr board;
    TGadgetPtr Window, tftCaption, sizeSlider, sizeLbl, cbShadow, panelColor;
    TCaptionPtr currentCaption;
    TGadgetPtr radLeft, radMiddle, radRight;

private:
    // The caption's picture goes and the board counts as changed.
    void changed();
};
