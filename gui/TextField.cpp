/*
 * Implements the single-line field. Update runs each frame while the field is shown and enabled:
 * it masks the line for password mode, turns mouse presses and drags into caret and anchor
 * positions, and passes key input to Keyboard while the field has the focus and the button is up.
 * It then clamps the scroll offset Move by the line's alignment and masks again. Keyboard unmasks
 * first whenever the frame's input edits, so edits reach the real line. Caret and anchor count the
 * positions before them, while the line's remove and copy calls are 1-based, hence the +1 there.
 */
#include "gui/TextField.h"

#include "gui/Clipboard.h"
#include "gui/PolledInput.h"
#include "gui/Skin.h"
#include "gui/TextMetrics.h"
#include "platform/Clock.h"
#include "platform/KeyCodes.h"

#include <algorithm>
#include <cstdint>

TTextFieldPtr TTextField::Create(TTextLinePtr line, float x, float y, float w, float h, const TPMGadgetPtr& parent)
{
    auto f = Make<TTextField>(x, y, w, h, parent);
    // A null line becomes a new empty one, so Line() finds a text line from the start.
    f->content = TGadgetContent(std::shared_ptr<TDrawnContent>(line ? std::move(line) : TTextLine::Create()));
    f->ms = MilliSecs();
    Register(f);
    return f;
}

TTextFieldPtr TTextField::Create(const TLineItems& items, float x, float y, float w, float h,
                                 const TPMGadgetPtr& parent)
{
    TTextLinePtr line = TTextLine::Create(0);
    line->AddLine(items, 0);
    return Create(line, x, y, w, h, parent);
}

TTextLinePtr TTextField::Line()
{
    // Content that is not a text line is swapped for a new empty line, so callers never get null.
    auto line = std::dynamic_pointer_cast<TTextLine>(content.object);
    if (!line) {
        line = TTextLine::Create();
        content = TGadgetContent(std::shared_ptr<TDrawnContent>(line));
    }
    return line;
}

void TTextField::Mask()
{
    if (!pw || trueline) return;
    TTextLinePtr real = Line();
    // An empty line stays unmasked, since there is nothing to hide.
    if (real->Volume == 0) return;
    // The mask takes the style of the line's first run.
    const TText* style = nullptr;
    for (const TLineItem& item : real->list)
        if ((style = item.AsText())) break;
    TTextLinePtr mask = TTextLine::Create(real->align);
    // One pwchar per character of the runs and strings. Pictures get no dot.
    const std::string dots(real->ToString().size(), char(pwchar));
    if (style) mask->AddString(dots, style->font, style->r, style->g, style->b, style->a);
    else mask->AddString(dots);
    mask->w = real->w;
    trueline = real;
    content = TGadgetContent(std::shared_ptr<TDrawnContent>(mask));
}

void TTextField::Unmask()
{
    if (!trueline) return;
    content = TGadgetContent(std::shared_ptr<TDrawnContent>(trueline));
    trueline = nullptr;
}

std::string TTextField::Read()
{
    // The real line stays in content until the next Update masks it again.
    Unmask();
    std::string text = Line()->ToString();
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    return text;
}

int TTextField::Write(const std::string& text)
{
    Unmask();
    Line()->SetItems({TText::Create(text)});
    return 0;
}

// Moves the blink time base back by 500/FPS ms (250 ms at FPS 2). With FPS 0 or less the base is
// now.
void TTextField::RestartBlink() { ms = MilliSecs() - int64_t(FPS > 0 ? 500 / FPS : 0); }

int TTextField::PositionAt(float px)
{
    TMeasureFont font(Skin ? Skin->Font : nullptr);
    // The band starts 4 px inside the left edge and is shifted left by Move. The result is 0 left
    // of the text.
    return Line()->GetPos(AX() + 4 - Move, AY(), w - 8, h, px);
}

void TTextField::RemoveSelection()
{
    if (pos2 < 0 || pos2 == pos1) return;
    const int lo = std::max(0, std::min(pos1, pos2)), hi = std::max(pos1, pos2);
    // RemoveLine is 1-based: with pos1 5 and pos2 2 it removes positions 3 to 5 (count 3), and the
    // caret lands on 2.
    Line()->RemoveLine(lo + 1, hi - lo);
    pos1 = lo;
    pos2 = -1;
}

void TTextField::Keyboard()
{
    TGuiFrameInput& in = GuiInput();
    const bool shift = in.keyDown[KEY_LSHIFT] || in.keyDown[KEY_RSHIFT];
    const int ch = in.character;
    const bool selected = pos2 >= 0 && pos2 != pos1;
    // Any input that changes the line restores the real line before Line() is read, so an edit
    // never touches the mask.
    const bool edits = editable && (ch >= CHAR_FIRST_PRINTABLE || ch == CHAR_CTRL_X || ch == CHAR_CTRL_V ||
                                    ch == CHAR_CTRL_P || in.keyHit[KEY_BACKSPACE] || in.keyHit[KEY_DELETE]);
    if (edits) Unmask();
    TTextLinePtr line = Line();
    {
        TMeasureFont font(Skin ? Skin->Font : nullptr);
        // Without an anchor, scrolls the caret 4 px inside either edge: with AX 100 and the caret
        // at 90, Move drops by 14 and the caret shows at 104.
        if (pos1 >= 0 && pos2 < 0) {
            const float c = line->GetRealPos(AX() + 4, AY(), w - 8, h, pos1) - Move;
            if (c - 4 < AX()) Move -= (AX() - c) + 4;
            else if (c + 4 > AX() + w) Move -= (AX() + w - c) - 4;
        }
    }
    // Length before this frame's edit; Ctrl+A and the arrows use it.
    const int length = line->Volume;
    if (ch >= CHAR_FIRST_PRINTABLE && editable) {
        RemoveSelection();
        // A full line takes no more characters; its text stays whole.
        if (line->maxchars < 0 || line->Volume < line->maxchars) {
            // The characters typed right after this one go in with it, as
            // many as the line has room for; the rest wait.
            std::string typed(1, TypedChar(ch));
            // Room left after the first character: maxchars 10 with 7 used lets at most 2 more in.
            // A negative maxchars means no limit.
            const size_t most = line->maxchars < 0 ? SIZE_MAX : size_t(line->maxchars - line->Volume - 1);
            for (int more : TakeTypedRun(most)) typed += TypedChar(more);
            const TText& d = DefaultText;
            line->AddPlace(TText::Create(typed, d.font, d.r, d.g, d.b, d.a), pos1);
            line->Defrag();
            // AddPlace trims the line at maxchars, so the caret is capped by the new Volume.
            pos1 = std::min(pos1 + int(typed.size()), line->Volume);
        }
        // A refused character still clears the anchor and restarts the blink.
        pos2 = -1;
        RestartBlink();
    } else if (ch == CHAR_CTRL_A) {
        pos1 = 0;
        pos2 = length;
    } else if (ch == CHAR_CTRL_C || ch == CHAR_CTRL_X) {
        // Copy needs only a selection; cut also needs editable.
        if (selected && (ch == CHAR_CTRL_C || editable)) {
            const int lo = std::max(0, std::min(pos1, pos2)), hi = std::max(pos1, pos2);
            // Positions lo+1 to hi, one item per character.
            GuiClipList = line->GeTTextLine(lo + 1, hi - lo);
            CopyTextListToClipboard(GuiClipList);
            if (ch == CHAR_CTRL_X) {
                RemoveSelection();
                line->Defrag();
            }
        }
    } else if ((ch == CHAR_CTRL_V || ch == CHAR_CTRL_P) && editable) {
        GuiClipList = ClipboardTextLine();
        RemoveSelection();
        // Also turns a caret of -1 into 0 before inserting.
        pos1 = std::clamp(pos1, 0, line->Volume);
        line->AddLine(GuiClipList, pos1);
        pos1 += TTextLine::ListLength(GuiClipList);
        pos2 = -1;
    } else if (in.keyHit[KEY_BACKSPACE] && editable) {
        if (selected) RemoveSelection();
        else if (pos1 > 0) line->Remove(pos1--);
        pos2 = -1;
        RestartBlink();
    } else if (in.keyHit[KEY_DELETE] && editable) {
        if (selected) RemoveSelection();
        else line->Remove(pos1 + 1);
        pos2 = -1;
        RestartBlink();
    } else if ((in.keyHit[KEY_LEFT] || in.keyHit[KEY_RIGHT]) && !shift) {
        const bool left = in.keyHit[KEY_LEFT];
        // With a selection the caret goes to its left or right end. Otherwise it takes one step,
        // clamped below.
        if (selected) pos1 = left ? std::min(pos1, pos2) : std::min(std::max(pos1, pos2), length);
        else pos1 += left ? -1 : 1;
        pos2 = -1;
        RestartBlink();
    } else if (in.keyHit[KEY_LEFT] || in.keyHit[KEY_RIGHT]) {
        // Shift starts the anchor where the caret was, then moves only the caret.
        if (pos2 < 0) pos2 = pos1;
        pos1 = std::clamp(pos1 + (in.keyHit[KEY_LEFT] ? -1 : 1), 0, length);
    }
    // Also turns -1 (no caret) into 0, so Keyboard always leaves a caret.
    pos1 = std::clamp(pos1, 0, line->Volume);
}

int TTextField::Update()
{
    if (!hidev && !disablev) {
        Mask();
        const TGuiFrameInput& in = GuiInput();
        const float mx = float(in.mouseX), my = float(in.mouseY);
        const bool inside = PointInRect(mx, my, AX(), AY(), w, h);
        // A press inside takes the focus and puts the caret there, without an anchor.
        if (in.mouseHit[0] && inside && Viewable(mx, my)) {
            clicked = 1;
            pos2 = -1;
            pos1 = PositionAt(mx);
        } else if (in.mouseHit[0] && !inside && clicked) {
            clicked = 0;
        } else if (in.mouseDown[0] && clicked) {
            // Dragging moves the anchor and leaves the caret at the press. Past an edge, Move
            // shifts by a tenth of the overshoot each frame.
            pos2 = PositionAt(mx);
            if (mx < AX()) Move += (mx - AX()) / 10;
            else if (mx > AX() + w) Move += (mx - AX() - w) / 10;
            if (Line()->w <= w - 6) Move = 0;
        } else if (clicked && !in.mouseDown[0]) {
            Keyboard();
        }
        const TTextLinePtr line = Line();
        const float W = line->w;
        switch (line->align) {
        case 1:
            // Centred: Move stays between w/2-W/2-4 and W/2-w/2+2 when the text is at least w-6
            // wide, else 0.
            Move = W >= w - 6 ? std::max(w / 2 - W / 2 - 4, std::min(W / 2 - w / 2 + 2, Move)) : 0;
            break;
        case 2:
            Move = W >= w - 6 ? std::max(w - W - 8, std::min(-2.0f, Move)) : -2;
            break;
        default:
            // Left: Move goes from 0 to W-w+6, so W 300 and w 200 allow 0 to 106.
            Move = std::max(0.0f, Move);
            if (W > w - 6) Move = std::min(Move, W - w + 6);
            else Move = 0;
            break;
        }
        // Masks again after this frame's edits.
        Mask();
    }
    return UpdateOwn();
}

int TTextField::Draw()
{
    if (hidev) return 0;
    if (TSkin* skin = SkinToDraw()) skin->DrawTextField(*this);
    return DrawOwn();
}
