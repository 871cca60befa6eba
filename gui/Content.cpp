/*
 * Keeps the rich text buffer: an ordered list of TTextLine rows that the text area edits, draws,
 * measures and hit-tests through [column, row] positions. Edits change lines in place and then
 * restore one row per line. UpdateSplit cuts lines at embedded "\r" items, and Remove joins rows
 * when a deletion runs past a line end. Rows are clamped with RowOf and columns with each line's
 * Volume. TTextLine calls take 1-based positions, hence the frequent column + 1.
 */
#include "gui/Content.h"

#include <algorithm>

TContentPtr TContent::Create() { return std::make_shared<TContent>(); }

TTextLinePtr TContent::NewLine(uint8_t align)
{
    TTextLinePtr line = TTextLine::Create(align);
    LineList.push_back(line);
    return line;
}

int TContent::AddLine(TTextLinePtr line)
{
    if (line) LineList.push_back(std::move(line));
    return 0;
}

void TContent::EnsureLine()
{
    if (LineList.empty()) NewLine(0)->AddString("");
}

// With no lines the upper bound becomes max(0, -1) = 0, which keeps std::clamp's range valid.
int TContent::RowOf(int row) const { return std::clamp(row, 0, std::max(0, LineCount() - 1)); }

TTextPos TContent::ClampPos(TTextPos pos) const
{
    if (LineList.empty()) return {0, 0};
    pos.row = RowOf(pos.row);
    pos.column = std::clamp(pos.column, 0, LineList[size_t(pos.row)]->Volume);
    return pos;
}

TTextLinePtr TContent::GetTTextLine(int row) const
{
    if (LineList.empty()) return nullptr;
    return LineList[size_t(RowOf(row))];
}

int LeadingSpaces(const TTextLine& line) { return line.StartInstr(TText::Create(" ")); }

float TContent::WideShift(const TTextLine& line, float bandW)
{
    if (line.w > bandW && (line.align == 1 || line.align == 2)) return (line.w - bandW) * 0.5f * line.align;
    return 0;
}

float TContent::Draw(float x, float y, float bandW, float bandH, float clipTop, float clipHeight)
{
    // Pending "\r" items are split first, so every row drawn is one line.
    UpdateSplit(0);
    // With Adjust every row gets the same height, bandH divided by the row count; 0 lets each line
    // use its own height.
    const float rowH = Adjust && !LineList.empty() ? bandH / float(LineList.size()) : 0;
    const float lineW = bandW > 0 ? bandW : w;
    // A negative clipTop or clipHeight turns clipping off.
    const bool clip = clipTop >= 0 && clipHeight >= 0;
    const float top = y;
    float widest = 0;
    for (const TTextLinePtr& line : LineList) {
        const float lx = x + WideShift(*line, bandW);
        // A line with height 0 has never been laid out, so it is always drawn to get a height.
        // Otherwise it is skipped when it starts below the band or ends above it.
        const bool outside = clip && line->h > 0 && (y > clipTop + clipHeight || y + line->h < clipTop);
        if (outside) {
            // Not drawn: a changed line is laid out all the same, so sizes stay current.
            if (line->NeedsLayout()) line->Measure(lineW, autobreak);
            y += line->h;
        } else {
            y += line->Draw(lx, y, lineW, rowH, autobreak, -1, -1);
        }
        widest = std::max(widest, line->w);
    }
    h = y - top;
    w = widest;
    bool limited = false;
    for (const TTextLinePtr& line : LineList) limited = limited || line->maxchars > 0;
    // maxchars is reset only when no line has a limit; otherwise it keeps its earlier value.
    if (!limited) maxchars = 0;
    return h;
}

float TContent::Measure(float bandW)
{
    UpdateSplit(0);
    float widest = 0, total = 0;
    for (const TTextLinePtr& line : LineList) {
        if (line->NeedsLayout()) line->Measure(bandW > 0 ? bandW : w, autobreak);
        total += line->h;
        widest = std::max(widest, line->w);
    }
    w = widest;
    h = total;
    return h;
}

std::optional<TTextPoint> TContent::GetRealPos(float x, float y, float bandW, float, int column, int row) const
{
    if (LineList.empty()) return std::nullopt;
    row = RowOf(row);
    // A row's y is the start y plus the heights of all rows above it.
    for (int r = 0; r < row; ++r) y += LineList[size_t(r)]->h;
    return TTextPoint{ColumnX(x, bandW, column, row), y};
}

float TContent::ColumnX(float x, float bandW, int column, int row) const
{
    if (LineList.empty()) return x;
    const TTextLine& line = *LineList[size_t(RowOf(row))];
    if (column < 0) column = line.Volume;
    return line.GetRealPos(0, 0, bandW, line.h, column) + x + WideShift(line, bandW);
}

TTextPos TContent::GetPos(float x, float y, float bandW, float bandH, float px, float py)
{
    EnsureLine();
    // The last row is the default, for a py below all lines.
    int row = LineCount() - 1;
    float bottom = y;
    for (int r = 0; r < LineCount(); ++r) {
        bottom += LineList[size_t(r)]->h;
        // The row is the first one whose bottom reaches py. For heights 10 and 10 from y 0, py 15
        // gives row 1.
        if (bottom >= py) {
            row = r;
            break;
        }
    }
    const TTextLine& line = *LineList[size_t(row)];
    return {line.GetPos(x + WideShift(line, bandW), y, bandW, bandH, px), row};
}

TTextPos TContent::Remove(TTextPos p1, TTextPos p2)
{
    if (LineList.empty()) return p1;
    p1.row = RowOf(p1.row);
    p2.row = RowOf(p2.row);
    // Column -1 stands for "before the line start" and becomes the end of the previous row, so
    // deleting backwards from a row start joins two rows.
    if (p1.column < 0 && p1.row > 0) p1 = {LineList[size_t(p1.row - 1)]->Volume, p1.row - 1};
    if (p1.row == p2.row) {
        if (p2.column < p1.column) std::swap(p1, p2);
        TTextLine& line = *LineList[size_t(p1.row)];
        const int length = line.Volume;
        // RemoveLine takes a 1-based start and a count: columns 2 to 5 remove 3 positions starting
        // at position 3.
        line.RemoveLine(p1.column + 1, p2.column - p1.column);
        // Measured against the length before removal: a range that ran past the line end also
        // removes the break, so the next row is appended and its own entry erased.
        if (p2.column > length && size_t(p1.row) + 1 < LineList.size()) {
            line.Connect(*LineList[size_t(p1.row) + 1]);
            LineList.erase(LineList.begin() + p1.row + 1);
        }
        return p1;
    }
    if (p2.row < p1.row) std::swap(p1, p2);
    p1.column = std::max(0, p1.column);
    TTextLinePtr last = LineList[size_t(p2.row)];
    // This is decided before the removal below shortens the last row.
    const bool lastGone = p2.column >= last->Volume;
    last->RemoveLine(1, p2.column);
    // Rows p1.row + 1 .. p2.row - 1 go; so does the last row when nothing is left of it.
    LineList.erase(LineList.begin() + p1.row + 1, LineList.begin() + p2.row + (lastGone ? 1 : 0));
    TTextLine& first = *LineList[size_t(p1.row)];
    // A count of -1 removes everything from the start column to the line end.
    first.RemoveLine(p1.column + 1, -1);
    if (!lastGone) {
        first.Connect(*last);
        LineList.erase(LineList.begin() + p1.row + 1);
    }
    return p1;
}

TLineItems TContent::GetTextLine(TTextPos p1, TTextPos p2) const
{
    TLineItems out;
    if (LineList.empty()) return out;
    p1.row = RowOf(p1.row);
    p2.row = RowOf(p2.row);
    // The two positions are ordered so that p1 comes first, by row and then by column.
    if (p2.row < p1.row || (p2.row == p1.row && p2.column < p1.column)) std::swap(p1, p2);
    if (p1.row == p2.row) return LineList[size_t(p1.row)]->GeTTextLine(p1.column + 1, p2.column - p1.column);
    out = LineList[size_t(p1.row)]->GeTTextLine(p1.column + 1, -1);
    for (int r = p1.row + 1; r <= p2.row; ++r) {
        // A "\r" item marks each row boundary, which ClipboardTextLine and CopyTextListToClipboard
        // treat as a line break.
        out.emplace_back("\r");
        const TLineItems part =
            r == p2.row ? LineList[size_t(r)]->GeTTextLine(1, p2.column) : LineList[size_t(r)]->GeTTextLine(1, -1);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

int TContent::UpdateSplit(int indent, int)
{
    for (size_t i = 0; i < LineList.size(); ++i) {
        TTextLine& line = *LineList[i];
        if (!line.HasBreak()) continue;
        // For "ab\rcd", at is 3. The copy drops positions 1 to 3 and keeps "cd"; the original
        // drops from 3 on and keeps "ab".
        const int at = line.LInstr("\r");
        if (at < 0) continue;
        TTextLinePtr copy = line.Copy();
        copy->RemoveLine(1, at);
        line.RemoveLine(at, -1);
        if (indent) {
            const int spaces = LeadingSpaces(line);
            // The spaces counted are those of the part before the break, and they are put at the
            // start of the new row.
            if (spaces > 0) copy->AddPlace(TText::Create(std::string(size_t(spaces), ' ')), 0);
        }
        // The new row is inserted directly after i, so the loop reaches it next and a line holding
        // several "\r" is cut once per break.
        LineList.insert(LineList.begin() + long(i) + 1, copy); // the copy is split in turn next
    }
    return 0;
}

int TContent::AddPlace(const TLineItem& obj, TTextPos pos, int indent)
{
    EnsureLine();
    // EnsureLine guarantees a row to insert into, and GetTTextLine clamps the row.
    GetTTextLine(pos.row)->AddPlace(obj, pos.column);
    return UpdateSplit(indent);
}

int TContent::CorrectPos(TTextPos& pos, int flag) const
{
    if (LineList.empty()) {
        pos = {0, 0};
        return 0;
    }
    if (pos.column < 0) {
        if (pos.row > 0) {
            const int row = RowOf(pos.row - 1);
            pos = {LineList[size_t(row)]->Volume, row};
        } else {
            pos = {0, 0};
        }
        return 0;
    }
    // A row out of range is left as it is.
    if (pos.row < 0 || pos.row >= LineCount()) return 0;
    const TTextLine& line = *LineList[size_t(pos.row)];
    // Past the end of the last row the caret stays where it is, because there is no next row to
    // move to.
    if (pos.column > line.Volume && pos.row + 1 < LineCount())
        pos = {flag ? LeadingSpaces(line) : 0, pos.row + 1};
    return 0;
}

std::string TContent::ToString() const
{
    std::string out;
    for (size_t i = 0; i < LineList.size(); ++i) {
        // Rows are separated by "\r", with none after the last, so n rows give n - 1 separators.
        if (i) out += '\r';
        out += LineList[i]->ToString();
    }
    return out;
}

std::vector<std::string> SplitText(const std::string& text, const std::string& sep)
{
    std::vector<std::string> out;
    for (size_t from = 0;;) {
        // An empty separator gives the whole text as one piece; find("") would otherwise match at
        // every position. For example, "a,,b" with "," gives "a", "" and "b".
        const size_t at = sep.empty() ? std::string::npos : text.find(sep, from);
        out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + sep.size();
    }
}
