// Rich content: a list of rich text lines (row 0 first), the text buffer of
// the text area. A position is [column, row]: row the 0-based line index,
// column the number of positions before the caret in that line.
//
// Line lengths (Volume) are exact after every edit, so positions can be
// tested right after an edit. Line sizes (w, h) come from the last drawing;
// Draw lays out lines that changed even when they lie outside the clip band,
// so the content's w and h stay current.
#pragma once

#include "gui/TextLine.h"

#include <memory>
#include <optional>
#include <vector>

struct TTextPos {
    int column = 0, row = 0;
    bool operator==(const TTextPos& o) const { return column == o.column && row == o.row; }
    bool operator!=(const TTextPos& o) const { return !(*this == o); }
};

struct TTextPoint {
    float x = 0, y = 0;
};

class TContent;
using TContentPtr = std::shared_ptr<TContent>;

class TContent : public TDrawnContent {
public:
    std::vector<TTextLinePtr> LineList;
    uint8_t Adjust = 0; // every row gets the height h / number of lines
    float w = 0, h = 0;
    int maxchars = 0;
    int viewchars = 0;
    int autobreak = 0; // wrap lines at the drawing width

    static TContentPtr Create();
    // A new line with that alignment, appended.
    TTextLinePtr NewLine(uint8_t align = 0);
    int AddLine(TTextLinePtr line);
    // Adds one empty line to a content without lines.
    void EnsureLine();
    int LineCount() const { return int(LineList.size()); }
    // The position moved onto the text: row within the lines, column within
    // that row's length ([0, 0] without lines).
    TTextPos ClampPos(TTextPos pos) const;

    // Draws the lines from (x, y); lines wholly outside clipTop ..
    // clipTop + clipHeight (both >= 0) are skipped but keep their height.
    // Returns the height.
    float Draw(float x, float y, float w, float h, float clipTop, float clipHeight);
    // Lays out the lines that changed since they were drawn, without
    // drawing; updates w and h as Draw would.
    float Measure(float w);
    // Pixel position of the caret before position column + 1 of row (row
    // clamped; column -1: the line end); none without lines.
    std::optional<TTextPoint> GetRealPos(float x, float y, float w, float h, int column, int row) const;
    // The x of the caret before position column + 1 of row (row clamped;
    // column -1: the line end) for lines drawn from x in a band w wide;
    // x itself without lines.
    float ColumnX(float x, float w, int column, int row) const;
    // The line at row (clamped); null without lines.
    TTextLinePtr GetTTextLine(int row) const;
    // The position under the pixel (px, py); a content without lines gets one.
    TTextPos GetPos(float x, float y, float w, float h, float px, float py);
    // Deletes the range between two positions; deleting past a line end joins
    // the next line. Returns the start of the range.
    TTextPos Remove(TTextPos p1, TTextPos p2);
    // The range as one-position items, rows separated by "\r" strings.
    TLineItems GetTextLine(TTextPos p1, TTextPos p2) const;
    // Turns every "\r" inside a line into a line break; with indent the new
    // line starts with the leading spaces of the line it was split from.
    int UpdateSplit(int indent, int = 0);
    // The row's AddPlace (obj, column), then UpdateSplit (indent).
    int AddPlace(const TLineItem& obj, TTextPos pos, int indent);
    // Normalises a caret after a step: before a line start it goes to the end
    // of the previous line (or [0, 0]); past a line end to the next line, at
    // flag x that line's leading spaces.
    int CorrectPos(TTextPos& pos, int flag) const;
    // The text of all lines joined with "\r".
    std::string ToString() const;

    float DrawItem(float x, float y, float w, float h, float clipTop, float clipHeight) override
    {
        return Draw(x, y, w, h, clipTop, clipHeight);
    }

private:
    // x shift of a line wider than w that is centred or right-aligned.
    static float WideShift(const TTextLine& line, float w);
    int RowOf(int row) const;
};

// The pieces of text between the separators (one piece for a text without
// any; empty pieces kept).
std::vector<std::string> SplitText(const std::string& text, const std::string& sep);
// Number of leading spaces of a line.
int LeadingSpaces(const TTextLine& line);
