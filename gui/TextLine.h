// Rich text lines: a line (TTextLine) is a list of items, each a styled run
// (TText), a plain string, a picture or an animation, and positions count
// characters and pictures alike (a picture takes one position). The text
// field, the text area and the owners that colour their text all work on it.
//
// Text is Latin-1, one byte a character (the script files' encoding); it is
// turned into UTF-8 only for drawing. Positions inside a line are 1-based:
// position n is the n-th character or picture.
//
// Runs are shared between a line and its Copy, so a run is never changed in
// place: operations replace it by new runs. Volume is the line's length in
// positions and is kept exact by every operation; w and h are the size of the
// last drawing. changed is set by every change; whoever re-colours the line
// clears it.
#pragma once

#include "gui/Gadget.h"
#include "platform/Image.h"
#include "platform/ImageFont.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// A styled run. A null font keeps the current one; a negative colour
// component keeps the current colour's component; a negative alpha keeps the
// current alpha.
struct TText {
    std::string txt;
    TImageFontPtr font;
    int r = -1, g = -1, b = -1;
    float a = -1;

    static std::shared_ptr<TText> Create(std::string txt, TImageFontPtr font = nullptr, int r = -1, int g = -1,
                                         int b = -1, float a = -1);
    // Same font, colour and alpha.
    bool SameStyle(const TText& o) const { return font == o.font && r == o.r && g == o.g && b == o.b && a == o.a; }
};
using TTextPtr = std::shared_ptr<TText>;

// An animation strip: one cell per frame, stepped at FPS frames a second.
class TAnimation {
public:
    TImagePtr Images;
    float FPS = 1;
    uint16_t Frames = 1;
    uint16_t Frame = 0;
    int64_t MS = 0;
    int Style = 1; // 0 stops at the last frame, 1 loops, 2 goes back and forth

    // Reads a description file: the picture's file name (relative to the
    // file's folder), cell width, cell height, frame count and frames per
    // second, one a line. Null when the file cannot be read or its values
    // make no strip.
    static std::shared_ptr<TAnimation> Load(const std::string& path, int style);
    // The frame shown now.
    int ShownFrame() const;
    // Steps the frame when its time has come, then draws it at (x, y), tiled
    // over the viewport when tile is set. Style outside 0..2 draws nothing.
    int Play(float x, float y, int tile);
};
using TAnimationPtr = std::shared_ptr<TAnimation>;

// One item of a line. The empty item (and the empty string) takes no position.
struct TLineItem {
    std::variant<std::monostate, TTextPtr, std::string, TImagePtr, TAnimationPtr> v;

    TLineItem() = default;
    TLineItem(TTextPtr t) : v(std::move(t)) {}
    TLineItem(std::string s) : v(std::move(s)) {}
    TLineItem(const char* s) : v(std::string(s)) {}
    TLineItem(TImagePtr img) : v(std::move(img)) {}
    TLineItem(TAnimationPtr anim) : v(std::move(anim)) {}

    const TText* AsText() const { auto p = std::get_if<TTextPtr>(&v); return p ? p->get() : nullptr; }
    const TTextPtr* AsTextPtr() const { return std::get_if<TTextPtr>(&v); }
    const std::string* AsString() const { return std::get_if<std::string>(&v); }
    const TImagePtr* AsImage() const { return std::get_if<TImagePtr>(&v); }
    const TAnimationPtr* AsAnimation() const { return std::get_if<TAnimationPtr>(&v); }
    // The characters of a run or a string; null for the rest.
    const std::string* Chars() const;
    bool IsPicture() const { return AsImage() || AsAnimation(); }
    bool IsNull() const;
    // Positions taken: characters of a run or string, 1 for a picture, else 0.
    int Length() const;
};
using TLineItems = std::vector<TLineItem>;

class TTextLine;
using TTextLinePtr = std::shared_ptr<TTextLine>;

class TTextLine : public TDrawnContent {
public:
    TLineItems list;
    uint8_t align = 0; // 0 left, 1 centred, 2 right
    float w = 0, h = 0;
    int Volume = 0;
    int changed = 0;
    int maxchars = 65500;

    static TTextLinePtr Create(uint8_t align = 0);

    // The texts of all runs and strings; pictures give nothing.
    std::string ToString() const;
    int AddString(const std::string& txt, TImageFontPtr font = nullptr, int r = -1, int g = -1, int b = -1,
                  float a = -1);
    int AddImage(TImagePtr image);
    int AddAnimation(TAnimationPtr animation);
    int Add(TLineItem item);
    // Replaces all items.
    int SetItems(TLineItems items);
    // Joins neighbouring runs of one style and neighbouring plain strings.
    int Defrag();
    // A new line with its own item list (the items shared) and the same
    // alignment, sizes and limits.
    TTextLinePtr Copy() const;
    // Appends the items of other.
    int Connect(const TTextLine& other);
    static int ListLength(const TLineItems& list);
    // Removes positions start .. start + count - 1 (count -1: to the end).
    int RemoveLine(int start, int count);
    // Inserts the items after position pos, in their order.
    int AddLine(const TLineItems& items, int pos);
    // Positions start .. start + count - 1 (count -1: to the end) as one-position items.
    TLineItems GeTTextLine(int start, int count) const;
    // Position n as a one-position item (a one-character run keeps the run's
    // style); the empty item beyond the end.
    TLineItem Get(int n) const;
    // 1-based position of the first occurrence of sub inside one run or
    // string, skipping items that begin before position start; -1 when none.
    int LInstr(const std::string& sub, int start = 1) const;
    // The number of leading positions whose item equals obj (texts by their
    // characters, pictures by identity).
    int StartInstr(const TLineItem& obj) const;
    static int ListInstr(const TLineItems& list, const std::string& sub, int start = 1);
    // Removes position n (nothing for n <= 0 or beyond the end). Runs and
    // strings left empty are dropped.
    int Remove(int n);
    // Inserts obj after position n (at the front for n <= 0, appended beyond
    // the end). A line at maxchars positions loses its last one.
    int AddPlace(const TLineItem& obj, int n);
    // Draws the line with its top-left at (x, y) in a band of width w and
    // height h (h 0: items at the top), wrapping at w when wrap is set.
    // Wrapped rows wholly outside clipTop .. clipTop + clipHeight are only
    // measured (when both are >= 0). Returns the height.
    float Draw(float x, float y, float w, float h, int wrap, float clipTop, float clipHeight);
    // The same as Draw without drawing anything: sets w, h and Volume.
    float Measure(float w, int wrap);
    // Number of positions before the caret nearest to px (unwrapped line).
    int GetPos(float x, float y, float w, float h, float px) const;
    // The x of the caret after n positions.
    float GetRealPos(float x, float y, float w, float h, int n) const;

    float DrawItem(float x, float y, float w, float h, float clipTop, float clipHeight) override
    {
        return Draw(x, y, w, h, 0, clipTop, clipHeight);
    }

    // The line holds a "\r" (cached until the next change).
    bool HasBreak() const;
    // The line changed since it was last laid out.
    bool NeedsLayout() const { return !laidOut_; }

private:
    float Layout(float x, float y, float w, float h, int wrap, float clipTop, float clipHeight, bool draw);
    // Every change: changed, exact Volume, caches dropped.
    void Touched();
    // Replaces item i by the pieces of its characters before and after
    // [from, to) (0-based character offsets), with obj between them when given.
    void SplitItem(size_t i, size_t from, size_t to, const TLineItem* obj);

    mutable int breakCache_ = -1;
    bool laidOut_ = false;
};

// The width of an item in the current font (runs in their own).
float ItemWidth(const TLineItem& item);
