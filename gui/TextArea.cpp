/*
 * A multi-line text gadget over a TContent of lines, with a horizontal slider sl0 along its bottom
 * and a vertical slider sl1 along its right edge, both hidden until the text overflows. pos1 is
 * the caret and pos2 the other end of a selection, {-1, -1} for none. Each Update handles a press,
 * a drag or, once the button is up, Keyboard; then it clamps caret, selection and MoveX/MoveY and
 * lays out the sliders, deriving the offsets from their Status. Foku does the reverse, setting
 * slider Status so the caret comes into view.
 */
#include "gui/TextArea.h"

#include "gui/Clipboard.h"
#include "gui/PolledInput.h"
#include "gui/Skin.h"
#include "gui/TextMetrics.h"
#include "platform/Clock.h"
#include "platform/KeyCodes.h"

#include <algorithm>

namespace {
// a / b, 0 for b = 0 (a slider hidden at the edge of showing).
float Ratio(float a, float b) { return b != 0 ? a / b : 0; }

bool ShiftDown()
{
    const TGuiFrameInput& in = GuiInput();
    return in.keyDown[KEY_LSHIFT] || in.keyDown[KEY_RSHIFT];
}

bool Shown(const TSliderPtr& s) { return s && !s->hidev; }

bool AnyPartClicked(const TSliderPtr& s)
{
    return Shown(s) && (s->clicked[0] || s->clicked[1] || s->clicked[2]);
}
} // namespace

TTextAreaPtr TTextArea::Create(TContentPtr content, float x, float y, float w, float h, const TPMGadgetPtr& parent)
{
    auto a = Make<TTextArea>(x, y, w, h, parent);
    // A null content gets a new empty one; EnsureLine runs before it is stored, as Content() does
    // on every access.
    if (!content) content = TContent::Create();
    content->EnsureLine();
    a->content = TGadgetContent(std::shared_ptr<TDrawnContent>(content));
    a->ms = MilliSecs();
    // Both sliders are children placed in the area's own coordinates, SliderWidth thick; Update
    // shows, moves and ranges them each frame.
    a->sl0 = TSlider::Create(0, h - a->SliderWidth, w, a->SliderWidth, a, 0);
    a->sl1 = TSlider::Create(w - a->SliderWidth, 0, a->SliderWidth, h, a, 1);
    a->sl0->Hide();
    a->sl1->Hide();
    Register(a);
    return a;
}

TTextAreaPtr TTextArea::Create(const std::string& text, float x, float y, float w, float h,
                               const TPMGadgetPtr& parent)
{
    TContentPtr c = TContent::Create();
    if (!text.empty())
        for (const std::string& piece : SplitText(text, "\r")) c->NewLine()->Add(piece);
    return Create(c, x, y, w, h, parent);
}

TTextAreaPtr TTextArea::Create(TTextLinePtr line, float x, float y, float w, float h, const TPMGadgetPtr& parent)
{
    TContentPtr c = TContent::Create();
    c->AddLine(line ? std::move(line) : TTextLine::Create());
    return Create(c, x, y, w, h, parent);
}

TTextAreaPtr TTextArea::Create(const TLineItems& items, float x, float y, float w, float h,
                               const TPMGadgetPtr& parent)
{
    TTextLinePtr line = TTextLine::Create();
    line->AddLine(items, 0);
    return Create(line, x, y, w, h, parent);
}

TContentPtr TTextArea::Content()
{
    auto c = std::dynamic_pointer_cast<TContent>(content.object);
    // Content that is not a TContent is replaced by a new empty one, so the previous content is
    // dropped, not converted.
    if (!c) {
        c = TContent::Create();
        content = TGadgetContent(std::shared_ptr<TDrawnContent>(c));
    }
    c->EnsureLine();
    return c;
}

TImageFontPtr TTextArea::MeasureFont() const
{
    if (DefaultText.font) return DefaultText.font;
    return Skin ? Skin->Font : nullptr;
}

float TTextArea::ShownSliderHeight() const { return Shown(sl0) ? SliderWidth : 0; }
float TTextArea::ShownSliderWidth() const { return Shown(sl1) ? SliderWidth : 0; }

int TTextArea::GetRealPos(int column, int row, float& px, float& py)
{
    TMeasureFont font(MeasureFont());
    // px and py keep their old values when the content finds no position; the result is always 0.
    if (auto p = Content()->GetRealPos(AX() + 3 - MoveX, AY() + 3 - MoveY, w - 8, h, column, row)) {
        px = p->x;
        py = p->y;
    }
    return 0;
}

int TTextArea::mouseInTextArea()
{
    const TGuiFrameInput& in = GuiInput();
    // The shown slider strips are excluded, so a press on a scroll bar does not move the caret.
    return PointInRect(float(in.mouseX), float(in.mouseY), AX(), AY(), w - ShownSliderWidth(), h - ShownSliderHeight());
}

int TTextArea::markLine(int row)
{
    TContentPtr c = Content();
    if (row < 0 || row >= c->LineCount()) return 0;
    pos1 = {0, row};
    pos2 = {c->LineList[size_t(row)]->Volume, row};
    return 0;
}

int TTextArea::cmdSelectAll()
{
    TContentPtr c = Content();
    pos1 = {0, 0};
    pos2 = {c->LineList.back()->Volume, c->LineCount() - 1};
    event = kEventClipboard;
    return 0;
}

int TTextArea::cmdCopy()
{
    if (!textIsSelected()) return 0;
    // The ends are clamped first because Up and Down can leave a column past a shorter line's end.
    ClampSelection();
    GuiClipList = Content()->GetTextLine(pos1, pos2);
    CopyTextListToClipboard(GuiClipList);
    event = kEventClipboard;
    return Foku();
}

int TTextArea::cmdCopyAll()
{
    TContentPtr c = Content();
    GuiClipList = c->GetTextLine({0, 0}, {c->LineList.back()->Volume, c->LineCount() - 1});
    CopyTextListToClipboard(GuiClipList);
    event = kEventClipboard;
    return 0;
}

int TTextArea::cmdCut()
{
    if (!textIsSelected()) return 0;
    cmdCopy();
    // A read-only area still copies; only the removal needs editable.
    if (editable) RemoveSelection();
    event = kEventClipboard;
    return Foku();
}

int TTextArea::cmdPaste()
{
    if (!editable) return 0;
    TContentPtr c = Content();
    GuiClipList = ClipboardTextLine();
    RemoveSelection();
    ClampCaret();
    std::string text;
    for (const TLineItem& item : GuiClipList)
        if (const std::string* s = item.Chars()) text += *s;
    const std::vector<std::string> pieces = SplitText(text, "\r");
    TTextLine& line = *c->LineList[size_t(pos1.row)];
    if (pieces.size() == 1) {
        // Single piece: all clipboard items go in at the caret, which moves by the piece's byte
        // length.
        line.AddLine(GuiClipList, pos1.column);
        pos1.column += int(pieces[0].size());
    } else {
        // Several pieces use only their characters: the tail after the caret is cut off, the first
        // piece closes the caret's line, each further piece becomes a new line below it and the
        // tail goes onto the last. Pasting "ab\rcd" adds one line and leaves the caret at column 2
        // of the next row.
        const TLineItems rest = line.GeTTextLine(pos1.column + 1, -1);
        line.RemoveLine(pos1.column + 1, -1);
        line.AddString(pieces[0]);
        std::vector<TTextLinePtr> added;
        for (size_t i = 1; i < pieces.size(); ++i) {
            TTextLinePtr l = TTextLine::Create();
            l->AddString(pieces[i]);
            added.push_back(l);
        }
        added.back()->AddLine(rest, int(pieces.back().size()));
        c->LineList.insert(c->LineList.begin() + pos1.row + 1, added.begin(), added.end());
        pos1 = {int(pieces.back().size()), pos1.row + int(added.size())};
    }
    pos2 = {-1, -1};
    {
        TMeasureFont font(MeasureFont());
        c->Measure(0);
    }
    event = kEventPaste;
    return Foku();
}

std::string TTextArea::Read() { return Content()->ToString(); }

int TTextArea::Write(const std::string& text)
{
    TContentPtr c = Content();
    c->LineList.clear();
    // All lines are replaced by one holding the text; caret and selection are left as they were.
    c->NewLine()->AddString(text);
    c->UpdateSplit(0);
    return 0;
}

int TTextArea::Foku()
{
    TContentPtr c = Content();
    TMeasureFont font(MeasureFont());
    const float W = c->w, H = c->h, SW = SliderWidth;
    const float s0 = Shown(sl0) ? 1.0f : 0.0f, s1 = Shown(sl1) ? 1.0f : 0.0f;
    // y sums the heights of the lines above the caret row and b is the height of the line just
    // above; cx is measured at the width left beside the vertical slider.
    const int row = std::clamp(pos1.row, 0, c->LineCount() - 1);
    float y = 0;
    for (int r = 0; r < row; ++r) y += c->LineList[size_t(r)]->h;
    const float b = row > 0 ? c->LineList[size_t(row) - 1]->h : 0;
    const float cx = c->LineList[size_t(row)]->GetRealPos(0, 0, w - 8 - SW * s1, -1, pos1.column + 1);
    const float dy = H - h + 6 + SW * s0, dx = W - w + 6 + SW * s1;
    if (sl1) {
        // Status inverts Update's mapping MoveY = Status x (H - h + 6 + SW x s0) / H, whose factor
        // is dy. Example: H = 400, h = 100, no slider: dy = 306; y = 150 gives Status 150 x 400 /
        // 306 ≈ 196.1, which Update maps back to MoveY 150. Below the view the target offset is b
        // + y - h + 6 plus a shown slider height.
        if (y < MoveY + 3) sl1->Status = Ratio(y * H, dy);
        else if (y > MoveY + h - 9 - b - SW * s0) sl1->Status = Ratio((b + y - h + 6 + SW * s0) * H, dy);
        // Clamped to 0 .. from here; the slider's own ClampStatus narrows it to from - 1 on its
        // next update.
        sl1->Status = std::clamp(sl1->Status, 0.0f, std::max(0.0f, sl1->from));
    }
    if (sl0) {
        // The same inverse mapping horizontally, over dx.
        if (cx < MoveX + 6) sl0->Status = Ratio(cx * W, dx);
        else if (cx > MoveX + w - 9) sl0->Status = Ratio((cx - w + SW * s1 + 6) * W, dx);
        sl0->Status = std::clamp(sl0->Status, 0.0f, std::max(0.0f, sl0->from));
    }
    return 0;
}

// ---- editing -----------------------------------------------------------------------------

bool TTextArea::TypeIn(int first)
{
    TContentPtr c = Content();
    const int64_t until = MilliSecs() + kTypingBudgetMs;
    bool inserted = false;
    std::string run; // printable characters not inserted yet
    // The run goes in up to the room its line has left (maxchars >= 0
    // limits a line); what does not fit is refused, the line stays whole.
    auto flush = [&] {
        if (run.empty()) return;
        const int limit = c->LineList[size_t(pos1.row)]->maxchars;
        // Example: maxchars 10, Volume 8, run "abcd": 2 fit, "ab" goes in and 2 are counted as
        // refused.
        const size_t room = limit < 0 ? run.size() : size_t(std::max(0, limit - c->LineList[size_t(pos1.row)]->Volume));
        const size_t fits = std::min(room, run.size());
        if (fits > 0) {
            c->AddPlace(run.substr(0, fits), pos1, code);
            pos1.column += int(fits);
            inserted = true;
        }
        if (fits < run.size()) {
            // A new refused entry starts whenever the row differs from the last entry's.
            if (refused.empty() || refused.back().row != pos1.row) refused.push_back({pos1.row, 0});
            refused.back().chars += run.size() - fits;
        }
        run.clear();
    };
    auto take = [&](int ch) {
        if (ch != CHAR_RETURN) {
            run += TypedChar(ch);
            return;
        }
        // Pending characters go in first, so the break lands after them.
        flush();
        // A line break takes nothing off a full line: both halves keep its limit.
        TTextLine& line = *c->LineList[size_t(pos1.row)];
        const int limit = line.maxchars;
        // The limit is lifted for the break itself, then set again on both halves, the second only
        // when it exists.
        line.maxchars = -1;
        c->AddPlace(std::string(1, '\r'), pos1, code);
        for (int r : {pos1.row, pos1.row + 1})
            if (r < c->LineCount()) c->LineList[size_t(r)]->maxchars = limit;
        pos1.column += 1;
        c->CorrectPos(pos1, code);
        inserted = true;
    };
    take(first);
    // What was typed right after the frame's character (a paste by a typing
    // tool, a scanner, a macro: a burst) goes in with it as one edit, line
    // breaks and all, as much as the frame's time allows; the rest waits for
    // the next frames.
    do {
        // The budget is checked only after each slice, so the first slice is always taken.
        const std::vector<int> more = TakeTypedRun(kTypingSlice, true);
        if (more.empty()) break;
        for (int ch : more) take(ch);
    } while (MilliSecs() < until);
    flush();
    return inserted;
}

// Backdates the blink timer by half a period so CaretShown shows the caret at once: with FPS 2, ms
// = now - 250 and 250 >= 500 / 2.
void TTextArea::RestartBlink() { ms = MilliSecs() - int64_t(FPS > 0 ? 500 / FPS : 0); }

void TTextArea::ClampCaret() { pos1 = Content()->ClampPos(pos1); }

void TTextArea::ClampSelection()
{
    ClampCaret();
    // pos2 is clamped only while a selection exists, so {-1, -1} stays unset.
    if (textIsSelected()) pos2 = Content()->ClampPos(pos2);
}

void TTextArea::RemoveSelection()
{
    if (!textIsSelected()) return;
    ClampSelection();
    pos1 = Content()->Remove(pos1, pos2);
    pos2 = {-1, -1};
}

TTextPos TTextArea::PositionUnderMouse()
{
    TMeasureFont font(MeasureFont());
    const TGuiFrameInput& in = GuiInput();
    return Content()->GetPos(AX() + 4 - MoveX, AY() + 2 - MoveY, w - 8, 0, float(in.mouseX), float(in.mouseY));
}

void TTextArea::Keyboard()
{
    TGuiFrameInput& in = GuiInput();
    TContentPtr c = Content();
    const int ch = in.character;
    const bool shift = ShiftDown();
    // Up and Down change only the row, so it is brought back into the content before any edit.
    pos1.row = std::clamp(pos1.row, 0, c->LineCount() - 1);
    auto edited = [&](int ev) {
        c->CorrectPos(pos1, code);
        RestartBlink();
        event = ev;
        Foku();
    };
    // Typing replaces a selection. kEventLineFull is reported when nothing went in; a line break
    // always inserts, so only refused printable characters lead there.
    if ((ch >= CHAR_FIRST_PRINTABLE || ch == CHAR_RETURN) && editable) {
        RemoveSelection();
        ClampCaret();
        if (TypeIn(ch)) edited(kEventTyped);
        else event = kEventLineFull;
    } else if (in.keyHit[KEY_BACKSPACE] && editable) {
        // Edits work on the caret as it stands in the text (Up and Down keep
        // a column past a shorter line's end).
        ClampSelection();
        // Without a selection Backspace removes the character before the caret and Delete the one
        // after it; Remove returns the new caret.
        if (textIsSelected()) RemoveSelection();
        else pos1 = c->Remove({pos1.column - 1, pos1.row}, pos1);
        edited(kEventBackspace);
    } else if (in.keyHit[KEY_DELETE] && editable) {
        ClampSelection();
        if (textIsSelected()) RemoveSelection();
        else pos1 = c->Remove(pos1, {pos1.column + 1, pos1.row});
        edited(kEventDelete);
    } else if (ch == CHAR_CTRL_A) {
        cmdSelectAll();
    } else if (ch == CHAR_CTRL_C && textIsSelected()) {
        cmdCopy();
    } else if (ch == CHAR_CTRL_X && textIsSelected()) {
        cmdCut();
    } else if ((ch == CHAR_CTRL_V || ch == CHAR_CTRL_P) && editable) {
        cmdPaste();
    } else {
        int key = 0;
        for (int k : {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_HOME, KEY_END})
            if (in.keyHit[size_t(k)]) {
                key = k;
                break;
            }
        if (key) {
            // Without Shift any selection ends; with Shift and no selection yet, the clamped caret
            // becomes the anchor in pos2 while pos1 moves.
            if (!shift) pos2 = {-1, -1};
            else if (pos2.column < 0) pos2 = c->ClampPos(pos1);
            const bool control = in.keyDown[KEY_LCONTROL] || in.keyDown[KEY_RCONTROL] || in.keyDown[17];
            if (key == KEY_LEFT || key == KEY_RIGHT) {
                ClampCaret();
                pos1.column += key == KEY_LEFT ? -1 : 1;
                c->CorrectPos(pos1, 0);
            } else if (key == KEY_HOME || key == KEY_END) {
                // The start or end of the line; with Ctrl of the whole text.
                if (control) pos1.row = key == KEY_HOME ? 0 : c->LineCount() - 1;
                ClampCaret();
                pos1.column = key == KEY_HOME ? 0 : c->LineList[size_t(pos1.row)]->Volume;
            } else {
                // The column is kept; rows off either end are pulled back by the clamps in
                // Keyboard and Update.
                pos1.row += key == KEY_UP ? -1 : 1;
            }
            RestartBlink();
            event = kEventCaret;
            Foku();
        }
    }
    // The frame's character is cleared whether or not a branch used it.
    in.character = 0;
}

int TTextArea::Update()
{
    if (!hidev && !disablev) {
        TContentPtr c = Content();
        const TGuiFrameInput& in = GuiInput();
        const float mx = float(in.mouseX), my = float(in.mouseY);
        const float SW = SliderWidth;
        const bool inside = mouseInTextArea();
        // A new press or a released button ends what the last press selected.
        if (in.mouseHit[0] || !in.mouseDown[0]) selecting = 0;
        if (in.mouseHit[0] && inside && Viewable(mx, my)) {
            clicked = selecting = 1;
            pos1 = PositionUnderMouse();
            pos2 = {-1, -1};
            event = kEventCaret;
            Foku();
        } else if (in.mouseHit[0] && !inside && clicked) {
            clicked = 0;
            event = kEventCaret;
        } else if (in.mouseDown[0] && clicked && selecting && editable) {
            pos2 = PositionUnderMouse();
            const float W = c->w, H = c->h;
            const float s0 = Shown(sl0) ? 1.0f : 0.0f, s1 = Shown(sl1) ? 1.0f : 0.0f;
            // Past an edge the view scrolls by a tenth of the distance each frame: 30 px left of
            // the area lowers MoveX by 3 before the clamp.
            if (mx < AX()) MoveX += (mx - AX()) / 10;
            else if (mx > AX() + w) MoveX += (mx - AX() - w) / 10;
            if (my < AY()) MoveY += (my - AY()) / 10;
            else if (my > AY() + h) MoveY += (my - AY() - h) / 10;
            const float dx = W - w + 6 + SW * s1, dy = H - h + 6 + SW * s0;
            MoveX = std::max(0.0f, MoveX);
            if (MoveX > dx) MoveX = std::max(0.0f, W - w + 6);
            if (W <= w - 6 - SW * s1) MoveX = 0;
            MoveY = std::max(0.0f, MoveY);
            if (MoveY > dy) MoveY = std::max(0.0f, H - h + 6);
            if (H <= h - 6 - SW * s0) MoveY = 0;
            if (sl0) sl0->Status = Ratio(MoveX * W, dx);
            if (sl1) sl1->Status = Ratio(MoveY * H, dy);
            event = kEventCaret;
        } else if (clicked && !in.mouseDown[0]) {
            Keyboard();
        }

        // Every frame: a valid caret and selection, scroll offsets in range.
        if (pos1.column >= 0 && pos1.row < 0) pos1.row = 0;
        if (pos1.row >= c->LineCount()) pos1.row = c->LineCount() - 1;
        if (textIsSelected()) pos2 = c->ClampPos(pos2);
        if (pos2 == pos1) pos2 = {-1, -1};
        const float W = c->w, H = c->h;
        MoveX = std::max(0.0f, std::min(MoveX, W - w + 6));
        if (W <= w - 6) MoveX = 0;
        MoveY = std::max(0.0f, std::min(MoveY, H - h + 6));
        if (H <= h - 6) MoveY = 0;

        // Scroll bars: shown only when the text does not fit.
        if (sl0 && sl1) {
            // sl0 is judged with sl1's state from the last frame, then sl1 with sl0's new state; a
            // shown horizontal bar lowers the height that fits, so it can bring in the vertical
            // one.
            if (W > w - 6 - SW * (Shown(sl1) ? 1 : 0)) sl0->Show();
            else sl0->Hide();
            if (H > h - 6 - SW * (Shown(sl0) ? 1 : 0)) sl1->Show();
            else sl1->Hide();
            const float s0 = Shown(sl0) ? 1.0f : 0.0f, s1 = Shown(sl1) ? 1.0f : 0.0f;
            if (Shown(sl0)) {
                sl0->x = 0, sl0->y = h - SW, sl0->w = w - SW * s1, sl0->h = SW;
                sl0->from = W;
                sl0->view = w - 6 - SW * s1;
                // While a bar is shown its Status decides the offset, overriding the clamped MoveX
                // or MoveY.
                MoveX = Ratio(sl0->Status * (W - w + 6 + SW * s1), W);
            }
            if (Shown(sl1)) {
                sl1->x = w - SW, sl1->y = 0, sl1->w = SW, sl1->h = h - SW * s0;
                sl1->from = H;
                sl1->view = h - 6 - SW * s0;
                MoveY = Ratio(sl1->Status * (H - h + 6 + SW * s0), H);
            }
        }
        // Releasing a click on a scroll bar keeps the focus.
        if (!in.mouseDown[0] && (AnyPartClicked(sl0) || AnyPartClicked(sl1))) clicked = 1;
    }
    return UpdateOwn();
}

int TTextArea::Draw()
{
    if (hidev) return 0;
    if (TSkin* skin = SkinToDraw()) skin->DrawTextArea(*this);
    return DrawOwn();
}
