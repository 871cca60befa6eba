/*
 * Holds a rich text line: an ordered list of styled runs, plain strings, images and animations,
 * with calls to edit, search, lay out and hit-test it. A position counts each character of a run
 * or string and each non-null picture. RemoveLine, Remove, Get, GeTTextLine and the searches take
 * 1-based positions, while AddPlace, AddLine and the hit tests count positions before a point.
 * Every edit ends in Touched, which recounts Volume and resets the cached break test and the
 * layout flag. Layout measures, and optionally draws, in one pass and leaves w, h and Volume;
 * alignment in Layout, GetPos and GetRealPos uses the w from the last pass.
 */
#include "gui/TextLine.h"

#include "gui/Color.h"
#include "gui/FastText.h"
#include "gui/Pics.h"
#include "gui/TextMetrics.h"
#include "platform/Clock.h"
#include "platform/Graphics.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

TTextPtr TText::Create(std::string txt, TImageFontPtr font, int r, int g, int b, float a)
{
    auto t = std::make_shared<TText>();
    t->txt = std::move(txt);
    t->font = std::move(font);
    t->r = r, t->g = g, t->b = b, t->a = a;
    return t;
}

// ---- items ------------------------------------------------------------------------------

const std::string* TLineItem::Chars() const
{
    // Runs and plain strings give their characters; pictures and empty items give null.
    if (const TText* t = AsText()) return &t->txt;
    return AsString();
}

bool TLineItem::IsNull() const
{
    // Empty item, or a run or picture whose pointer is null.
    if (std::holds_alternative<std::monostate>(v)) return true;
    if (auto p = AsTextPtr()) return !*p;
    if (auto p = AsImage()) return !*p;
    if (auto p = AsAnimation()) return !*p;
    return false;
}

int TLineItem::Length() const
{
    if (const std::string* s = Chars()) return int(s->size());
    // A picture counts as one position only while its pointer is set.
    if (auto p = AsImage()) return *p ? 1 : 0;
    if (auto p = AsAnimation()) return *p ? 1 : 0;
    return 0;
}

namespace {
// The item holding the characters [from, to) of a run or string, in its style.
TLineItem Part(const TLineItem& item, size_t from, size_t to)
{
    const std::string& s = *item.Chars();
    // A plain string stays plain; a run's piece keeps its font, colour and alpha.
    std::string piece = s.substr(from, to - from);
    if (const TText* t = item.AsText()) return TText::Create(std::move(piece), t->font, t->r, t->g, t->b, t->a);
    return TLineItem(std::move(piece));
}

// A run or string without characters.
bool IsEmptyText(const TLineItem& item)
{
    const std::string* s = item.Chars();
    // Pictures never count as empty text, so RemoveLine keeps them.
    return s && s->empty();
}

float PictureWidth(const TLineItem& item)
{
    if (auto p = item.AsImage()) return float(ImageWidth(*p));
    if (auto p = item.AsAnimation()) return *p ? float(ImageWidth((*p)->Images)) : 0;
    return 0;
}

float PictureHeight(const TLineItem& item)
{
    if (auto p = item.AsImage()) return float(ImageHeight(*p));
    if (auto p = item.AsAnimation()) return *p ? float(ImageHeight((*p)->Images)) : 0;
    return 0;
}

// The font a run is measured in (null: the current one).
TImageFontPtr FontOf(const TLineItem& item)
{
    const TText* t = item.AsText();
    return t ? t->font : nullptr;
}
} // namespace

float ItemWidth(const TLineItem& item)
{
    // Plain strings are measured with no font of their own.
    if (const std::string* s = item.Chars()) return float(TextMetrics().Width(FontOf(item), *s));
    return PictureWidth(item);
}

// ---- animation --------------------------------------------------------------------------

std::shared_ptr<TAnimation> TAnimation::Load(const std::string& path, int style)
{
    // The file holds five lines: the image name relative to the file's folder, cell width, cell
    // height, frame count and frames per second.
    TStreamPtr in = ReadStream(path);
    if (!in) return nullptr;
    std::string v[5];
    for (std::string& line : v) line = in->ReadRawLine();
    in->Close();
    const size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "" : path.substr(0, cut + 1);
    const int cw = std::atoi(v[1].c_str()), ch = std::atoi(v[2].c_str()), frames = std::atoi(v[3].c_str());
    // A missing name, a cell under 1 px or a frame count outside 1..65535 give null, as do a
    // missing file and an image that fails to load.
    if (v[0].empty() || cw < 1 || ch < 1 || frames < 1 || frames > 65535) return nullptr;
    auto anim = std::make_shared<TAnimation>();
    anim->Images = TPics::LoadAnimImage(folder + v[0], cw, ch, 0, frames);
    if (!anim->Images) return nullptr;
    anim->Frames = uint16_t(frames);
    anim->FPS = float(std::strtod(v[4].c_str(), nullptr));
    anim->Style = style;
    anim->MS = MilliSecs();
    return anim;
}

int TAnimation::ShownFrame() const
{
    // Style 2 plays back and forth: with 4 frames, Frame runs 0..5 and frames 4 and 5 show 2 and
    // 1, giving 0,1,2,3,2,1,0.
    if (Style == 2 && Frame >= Frames) return std::max(0, 2 * Frames - 2 - Frame);
    return std::min<int>(Frame, std::max(0, Frames - 1));
}

int TAnimation::Play(float x, float y, int tile)
{
    const int64_t now = MilliSecs();
    // Advances at most one frame per call, once 1000/FPS ms have passed; FPS 0 or less freezes it.
    if (FPS > 0 && now - MS >= int64_t(1000 / FPS)) {
        ++Frame;
        MS = now;
        // Style 0 stops on the last frame, style 1 loops, and style 2 wraps once Frame passes
        // 2*Frames-3.
        if (Style == 0 && Frame >= Frames) Frame = uint16_t(std::max(0, Frames - 1));
        else if (Style == 1 && Frame >= Frames) Frame = 0;
        else if (Style == 2 && Frame > std::max(0, 2 * Frames - 3)) Frame = 0;
    }
    // Other styles still advance but draw nothing.
    if (Style < 0 || Style > 2) return 0;
    if (tile) TileImage(Images, x, y, ShownFrame());
    else DrawImage(Images, x, y, ShownFrame());
    return 0;
}

// ---- line: building ------------------------------------------------------------------------

TTextLinePtr TTextLine::Create(uint8_t align)
{
    auto line = std::make_shared<TTextLine>();
    line->align = align;
    line->changed = 1;
    return line;
}

void TTextLine::Touched()
{
    // Every edit ends here: changed is set, Volume recounted, and the break cache and layout flag
    // reset so HasBreak scans again.
    changed = 1;
    Volume = ListLength(list);
    breakCache_ = -1;
    laidOut_ = false;
}

std::string TTextLine::ToString() const
{
    std::string out;
    for (const TLineItem& item : list)
        if (const std::string* s = item.Chars()) out += *s;
    return out;
}

int TTextLine::AddString(const std::string& txt, TImageFontPtr font, int r, int g, int b, float a)
{
    return Add(TText::Create(txt, std::move(font), r, g, b, a));
}

int TTextLine::AddImage(TImagePtr image) { return Add(std::move(image)); }

int TTextLine::AddAnimation(TAnimationPtr animation) { return Add(std::move(animation)); }

int TTextLine::Add(TLineItem item)
{
    list.push_back(std::move(item));
    Touched();
    return 0;
}

int TTextLine::SetItems(TLineItems items)
{
    list = std::move(items);
    Touched();
    return 0;
}

int TTextLine::Defrag()
{
    TLineItems out;
    out.reserve(list.size());
    for (TLineItem& item : list) {
        if (!out.empty()) {
            TLineItem& prev = out.back();
            const TText *a = prev.AsText(), *b = item.AsText();
            // Adjacent runs of one style, empty ones included, merge into a new run, so the
            // earlier run object keeps its text.
            if (a && b && a->SameStyle(*b)) {
                prev = TText::Create(a->txt + b->txt, a->font, a->r, a->g, a->b, a->a);
                continue;
            }
            const std::string *sa = prev.AsString(), *sb = item.AsString();
            // Adjacent plain strings merge only when both are non-empty.
            if (sa && sb && !sa->empty() && !sb->empty()) {
                prev = TLineItem(*sa + *sb);
                continue;
            }
        }
        out.push_back(std::move(item));
    }
    list = std::move(out);
    Touched();
    return 0;
}

TTextLinePtr TTextLine::Copy() const
{
    auto line = std::make_shared<TTextLine>();
    line->list = list;
    line->align = align;
    line->w = w, line->h = h;
    line->maxchars = maxchars;
    line->Touched();
    return line;
}

int TTextLine::Connect(const TTextLine& other)
{
    // Copied first, because inserting a line's own range into itself would read through iterators
    // the insertion invalidates.
    const TLineItems items = other.list; // other may be this line
    list.insert(list.end(), items.begin(), items.end());
    w += other.w;
    Touched();
    return 0;
}

int TTextLine::ListLength(const TLineItems& items)
{
    int n = 0;
    for (const TLineItem& item : items) n += item.Length();
    return n;
}

bool TTextLine::HasBreak() const
{
    // -1 means unknown; the scan for a carriage return runs once after each edit.
    if (breakCache_ < 0) {
        breakCache_ = 0;
        for (const TLineItem& item : list)
            if (const std::string* s = item.Chars(); s && s->find('\r') != std::string::npos) breakCache_ = 1;
    }
    return breakCache_ == 1;
}

// ---- line: positions ------------------------------------------------------------------------

void TTextLine::SplitItem(size_t i, size_t from, size_t to, const TLineItem* obj)
{
    // Item i must hold characters. It becomes the piece before from, obj if given, and the piece
    // from to onward, with empty pieces left out; Touched is left to the caller.
    const TLineItem item = list[i];
    const size_t n = item.Chars()->size();
    TLineItems parts;
    if (from > 0) parts.push_back(Part(item, 0, from));
    if (obj) parts.push_back(*obj);
    if (to < n) parts.push_back(Part(item, to, n));
    list.erase(list.begin() + long(i));
    list.insert(list.begin() + long(i), parts.begin(), parts.end());
}

namespace {
// Splits the line's items so that a new item can go in after position n;
// returns the index it goes in at.
size_t SplitAt(TLineItems& list, int n)
{
    // With items "abc","de", n 4 splits "de" into "d","e" and returns 2, while n 3 returns 1
    // without splitting.
    if (n <= 0) return 0;
    int rest = n;
    for (size_t i = 0; i < list.size(); ++i) {
        const int len = list[i].Length();
        if (rest < len && list[i].Chars()) {
            const TLineItem item = list[i];
            list[i] = Part(item, 0, size_t(rest));
            list.insert(list.begin() + long(i) + 1, Part(item, size_t(rest), item.Chars()->size()));
            return i + 1;
        }
        rest -= len;
        // An exact end after a non-empty item stops here, so empty items that follow stay after
        // the insert point.
        if (rest <= 0 && len > 0) return i + 1;
    }
    return list.size();
}
} // namespace

int TTextLine::RemoveLine(int start, int count)
{
    // A negative count removes everything from start on.
    if (count < 0) count = ListLength(list);
    const int len = ListLength(list);
    // A start outside 1..length, or a count of 0 or less, leaves the line alone.
    if (start <= 0 || start > len || count <= 0) return 0;
    const int last = std::min(len, start + count - 1);
    // Removing 2..4 from "hello" splits into "h","ell","o" and erases "ell". The second split lies
    // after the first, so from stays valid.
    const size_t from = SplitAt(list, start - 1);
    const size_t to = SplitAt(list, last);
    list.erase(list.begin() + long(from), list.begin() + long(to));
    // Also drops empty runs and strings elsewhere in the line.
    list.erase(std::remove_if(list.begin(), list.end(), IsEmptyText), list.end());
    Touched();
    return 0;
}

int TTextLine::Remove(int n) { return RemoveLine(n, 1); }

int TTextLine::AddPlace(const TLineItem& obj, int n)
{
    // Past maxchars the end of the line is cut, not the new item: maxchars 5, "abcd" and "xyz" at
    // 2 give "abxyz".
    const size_t at = SplitAt(list, n);
    list.insert(list.begin() + long(at), obj);
    Volume = ListLength(list);
    if (maxchars >= 0 && Volume > maxchars) RemoveLine(maxchars + 1, -1);
    Touched();
    return 0;
}

int TTextLine::AddLine(const TLineItems& items, int pos)
{
    // Unlike AddPlace, no maxchars trim.
    const size_t at = SplitAt(list, pos);
    list.insert(list.begin() + long(at), items.begin(), items.end());
    Touched();
    return 0;
}

TLineItem TTextLine::Get(int n) const
{
    // Position 0, a negative one or one past the end gives an empty item.
    if (n <= 0) return {};
    for (const TLineItem& item : list) {
        const int len = item.Length();
        if (n <= len) {
            if (item.Chars()) return Part(item, size_t(n - 1), size_t(n));
            return item;
        }
        n -= len;
    }
    return {};
}

TLineItems TTextLine::GeTTextLine(int start, int count) const
{
    if (count < 0) count = ListLength(list);
    TLineItems out;
    // first is clamped to 1 but last uses the given start, so start 0 with count 3 takes positions
    // 1 and 2.
    const int first = std::max(1, start), last = start + count - 1;
    int pos = 1;
    for (const TLineItem& item : list) {
        const int len = item.Length();
        for (int k = 0; k < len; ++k, ++pos) {
            if (pos < first || pos > last) continue;
            // One item per character, in its run's style.
            if (item.Chars()) out.push_back(Part(item, size_t(k), size_t(k) + 1));
            else out.push_back(item);
        }
        if (pos > last) break;
    }
    return out;
}

int TTextLine::LInstr(const std::string& sub, int start) const
{
    if (sub.empty()) return -1;
    int pos = 1;
    for (const TLineItem& item : list) {
        // Only items beginning at or after start are searched, and a match must lie within one
        // item. The result is a 1-based position, or -1.
        if (pos >= start)
            if (const std::string* s = item.Chars()) {
                const size_t at = s->find(sub);
                if (at != std::string::npos) return pos + int(at);
            }
        pos += item.Length();
    }
    return -1;
}

int TTextLine::ListInstr(const TLineItems& items, const std::string& sub, int start)
{
    TTextLine tmp;
    tmp.list = items;
    return tmp.LInstr(sub, start);
}

int TTextLine::StartInstr(const TLineItem& obj) const
{
    int n = 0;
    if (const std::string* want = obj.Chars()) {
        // One character: counts its leading repeats across runs and strings, stopping at a picture
        // or another character. A longer string gives 0.
        if (want->size() != 1) return 0;
        for (const TLineItem& item : list) {
            const std::string* s = item.Chars();
            if (!s) return n;
            for (char c : *s) {
                if (c != (*want)[0]) return n;
                ++n;
            }
        }
        return n;
    }
    for (const TLineItem& item : list) {
        if (item.Length() == 0) continue;
        // Other items compare by the variant's equality; items without length are skipped.
        if (item.v != obj.v) return n;
        ++n;
    }
    return n;
}

// ---- line: layout ------------------------------------------------------------------------

float TTextLine::Layout(float x, float y, float bandW, float bandH, int wrap, float clipTop, float clipHeight,
                        bool draw)
{
    TGraphics& gfx = CurrentGraphics();
    int sr, sg, sb;
    gfx.GetColor(sr, sg, sb);
    const float sa = gfx.GetAlpha();
    const TImageFontPtr sfont = gfx.GetImageFont();
    TTextMetrics& m = TextMetrics();

    // Alignment uses w from the previous layout, since this pass has not measured yet.
    if (align == 1) x += bandW / 2 - w / 2;
    else if (align == 2) x += bandW - w;
    const float startX = x;
    float rowH = float(m.LineHeight(nullptr));
    float total = 0;
    // Clipping applies only when both clip values are non-negative.
    const bool clip = clipTop >= 0 && clipHeight >= 0;

    // Top of a piece of height ph; raises the row height.
    auto place = [&](float ph) {
        // Centres a piece in the band: bandH 20 and ph 14 give off 3, the top at y+3 and a row of
        // at least 17. With bandH 0 the offset is 0.
        const float off = bandH / 2 - (bandH != 0 ? ph : 0) * 0.5f;
        rowH = std::max(rowH, ph + off);
        return std::trunc(y + off);
    };
    auto endRow = [&] {
        total += rowH;
        y += rowH;
        rowH = 0;
        x = startX;
    };
    auto drawText = [&](const std::string& s, size_t from, size_t to, float py) {
        if (draw && to > from) TFastText::drawStaticText(Latin1Text(s.substr(from, to - from)), std::trunc(x), py, 2);
    };
    // A run's or string's characters, broken into rows when wrapping.
    auto layoutChars = [&](const std::string& s, const TImageFontPtr& font, bool run) {
        const float ph = float(m.LineHeight(font));
        // Wrapping leaves 4 px of the band free.
        const float avail = bandW - 4;
        size_t from = 0;
        const size_t n = s.size();
        auto width = [&](size_t a, size_t b) { return float(m.Width(font, s.data() + a, b - a)); };
        while (true) {
            const float restW = width(from, n);
            // The rest goes on the current row whole when it fits, when not wrapping, or with no
            // band width.
            if (restW + (x - startX) <= avail || !wrap || bandW <= 0) {
                drawText(s, from, n, place(ph));
                x += restW;
                return;
            }
            const size_t left = n - from;
            const float guessW = float(m.CharWidth(font, run ? '_' : 'W'));
            // Guesses the row's character count from the width of '_' (runs) or 'W' (strings). The
            // loops below correct it until len-1 characters fit and len do not, or len is 1.
            size_t len = guessW > 0 ? size_t(std::max(0.0f, bandW / guessW)) : left;
            len = std::clamp<size_t>(len, 1, left);
            auto fits = [&](size_t k) { return width(from, from + k) + (x - startX) <= avail; };
            while (len <= left && fits(len)) ++len;
            while (len > 1 && !fits(len - 1)) --len; // every row keeps at least one character
            size_t cut = std::min(len, left);
            size_t brk = 0;
            // Breaks after the last space or hyphen among the first cut characters; without one,
            // takes the len-1 that fit, at least one.
            for (size_t k = cut; k-- > 0;)
                if (s[from + k] == ' ' || s[from + k] == '-') {
                    brk = k + 1;
                    break;
                }
            if (brk == 0) brk = std::max<size_t>(1, len - 1);
            while (from + brk < n && s[from + brk] == ' ') ++brk;
            brk = std::min(brk, left);
            const float py = place(ph);
            // A row wholly above or below the clip band is not drawn, except the last piece, which
            // is always drawn.
            const bool hidden = clip && from + brk < n && (py > clipTop + clipHeight || py + ph < clipTop);
            if (!hidden) drawText(s, from, from + brk, py);
            x += width(from, from + brk);
            from += brk;
            if (from >= n) return; // the last piece keeps its row for what follows
            endRow();
        }
    };

    for (const TLineItem& item : list) {
        if (const TText* t = item.AsText()) {
            if (draw) {
                if (t->font) gfx.SetImageFont(t->font);
                // A negative colour part keeps the colour set before the line. The run's font,
                // colour and alpha are restored after it.
                gfx.SetColor(t->r < 0 ? sr : t->r, t->g < 0 ? sg : t->g, t->b < 0 ? sb : t->b);
                if (t->a >= 0) gfx.SetAlpha(t->a);
            }
            layoutChars(t->txt, t->font, true);
            if (draw) {
                gfx.SetImageFont(sfont);
                gfx.SetColor(sr, sg, sb);
                gfx.SetAlpha(sa);
            }
        } else if (const std::string* s = item.AsString()) {
            layoutChars(*s, nullptr, false);
        } else if (item.IsPicture() && !item.IsNull()) {
            const float iw = PictureWidth(item), ih = PictureHeight(item);
            // A picture that would pass the band's width starts a new row.
            if (wrap && bandW > 0 && (x - startX) + iw > bandW) endRow();
            const float py = place(ih);
            if (draw) {
                // Pictures are drawn in the default colour; the saved colour and alpha return
                // after.
                TColor::Def();
                if (auto p = item.AsImage()) {
                    TImagePtr img = *p;
                    TPics::DrawImage(img, std::trunc(x), py, 0);
                } else {
                    (*item.AsAnimation())->Play(std::trunc(x), py, 0);
                }
                gfx.SetColor(sr, sg, sb);
                gfx.SetAlpha(sa);
            }
            x += iw;
        }
    }
    // w is how far the last row reaches, and h is the sum of every row's height.
    w = x - startX;
    h = total + rowH;
    Volume = ListLength(list);
    laidOut_ = true;
    return h;
}

float TTextLine::Draw(float x, float y, float bandW, float bandH, int wrap, float clipTop, float clipHeight)
{
    return Layout(x, y, bandW, bandH, wrap, clipTop, clipHeight, true);
}

// Measures only: no drawing, no clipping and band height 0.
float TTextLine::Measure(float bandW, int wrap) { return Layout(0, 0, bandW, 0, wrap, -1, -1, false); }

int TTextLine::GetPos(float x, float, float bandW, float, float px) const
{
    if (align == 1) x += bandW / 2 - w / 2;
    else if (align == 2) x += bandW - w;
    // Only x counts; the rows of a wrapped layout are not considered.
    const float d = px - x;
    if (d < 0) return 0;
    TTextMetrics& m = TextMetrics();
    float run = 0;
    int pos = 0;
    for (const TLineItem& item : list) {
        if (const std::string* s = item.Chars()) {
            const TImageFontPtr font = FontOf(item);
            for (char c : *s) {
                const float cw = float(m.CharWidth(font, static_cast<unsigned char>(c)));
                // Returns the boundary nearer px: with characters 8 px wide and px 13 past the
                // start, the second character spans 8..16, and 13 >= 12 gives 2.
                if (d < run + cw) return pos + (d >= run + cw / 2 ? 1 : 0);
                run += cw;
                ++pos;
            }
        } else if (item.Length() > 0) {
            const float cw = PictureWidth(item);
            if (d < run + cw) return pos + (d >= run + cw / 2 ? 1 : 0);
            run += cw;
            ++pos;
        }
    }
    // Past the end: all positions.
    return pos;
}

float TTextLine::GetRealPos(float x, float, float bandW, float, int n) const
{
    if (align == 1) x += bandW / 2 - w / 2;
    else if (align == 2) x += bandW - w;
    TTextMetrics& m = TextMetrics();
    for (const TLineItem& item : list) {
        if (n <= 0) break;
        if (const std::string* s = item.Chars()) {
            // A run reaching past n adds the width of its first k characters; a picture adds its
            // whole width.
            const size_t k = std::min(s->size(), size_t(n));
            x += float(m.Width(FontOf(item), s->data(), k));
            n -= int(k);
        } else if (item.Length() > 0) {
            x += PictureWidth(item);
            --n;
        }
    }
    return x;
}
