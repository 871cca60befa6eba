/*
 * Chooses a hint text for the board's current tool mode, localizes it, splits it into lines and
 * wraps them to a width, then draws them in a box in the hint font. Show remembers the last text
 * and when it changed, so Draw's blinking restarts from each new text. Size and DrawPopup measure
 * and animate the same box.
 */
#include "app/Hints.h"

#include "app/Settings.h"
#include "circuit/BoardEngine.h"

#include "gui/FastText.h"
#include "gui/Pics.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/qt/RasterGraphics.h"

#include <cmath>

std::string THints::Key(const TBoardEngine& b)
{
    if (b._filetype == 1) return "";   // a script tab has no tools to hint at
    // Only the current mode and that mode's own flags pick the key; an empty key means no hint.
    switch (b.currentMode) {
    case TBoardEngine::modeDefault: return b.modeDefault_overSwitch ? "{{th_def_useswitch}}" : "";
    case TBoardEngine::modeDevice: return b.modeDevice_buildable ? "{{th_dev_build}}" : "{{th_dev_cantbuild}}";
    case TBoardEngine::modeWire:
        // A wire state other than 0 or 1 gives no hint.
        if (b.modeWire_state == 0) return b.modeWire_buildable ? "{{th_wir_start}}" : "{{th_wir_cantbuild}}";
        if (b.modeWire_state == 1) return b.modeWire_buildable ? "{{th_wir_end}}" : "{{th_wir_abort}}";
        return "";
    case TBoardEngine::modeCaption:
        if (b.modeCaption_onMove) return "{{th_cap_onmove}}";
        return b.modeCaption_cap ? "{{th_cap_edit}}" : "{{th_cap_new}}";
    case TBoardEngine::modeInvert:
        if (!b.modeInvert_buildable) return "{{th_inv_nocon}}";
        if (b.modeInvert_onInput) return b.modeInvert_willAdd ? "{{th_inv_input}}" : "{{th_inv_rinput}}";
        return b.modeInvert_willAdd ? "{{th_inv_output}}" : "{{th_inv_routput}}";
    case TBoardEngine::modeRemove:
        if (b.modeRemove_cap) return "{{th_rem_cap}}";
        if (!b.modeRemove_devices.empty()) return "{{th_rem_dev}}";
        if (!b.modeRemove_wires.empty() || !b.modeRemove_diodes.empty()) return "{{th_rem_wir}}";
        return "{{th_rem_nothing}}";
    case TBoardEngine::modeIC:
        if (!b.modeIC_buildable) return "{{th_ic_onlywires}}";
        return b.modeIC_typeOutput ? "{{th_ic_setoutput}}" : "{{th_ic_setinput}}";
    case TBoardEngine::modeMove:
        if (b.modeMove_onMove) {
            if (b.modeMove_buildable) return b.ctrl ? "{{th_mov_oncopy}}" : "{{th_mov_onmove}}";
            return b.ctrl ? "{{th_mov_cantcopy}}" : "{{th_mov_cantmove}}";
        }
        if (!b.modeMove_currentDevices.empty() || !b.modeMove_currentWires.empty()) return "{{th_mov_move}}";
        return "{{th_mov_nothing}}";
    case TBoardEngine::modeDiode:
        if (b.modeDiode_buildable) return "{{th_dio_build}}";
        return b.modeDiode_remove ? "{{th_dio_remove}}" : "{{th_dio_cantbuild}}";
    default: return "";
    }
}

std::vector<std::string> THints::Lines(const TBoardEngine& b)
{
    const std::string key = Key(b);
    // An empty key still yields one empty line, which Draw treats as nothing to draw.
    if (key.empty()) return {""};
    const std::string text = LocalizeString(key);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (true) {
        // "~n" splits lines: "a~nb" gives {"a","b"}, and a trailing "~n" adds a final empty line.
        const size_t at = text.find("~n", pos);
        lines.push_back(text.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
        if (at == std::string::npos) break;
        pos = at + 2;
    }
    return lines;
}

void THints::BlinkColor(int64_t t, int& r, int& g, int& b)
{
    r = g = b = 255;
    if (t < 0 || t > 1000) return;
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    // Over 1000 ms f rises and falls twice (720 degrees); at t=250 f=1, giving 55,155,255, and at
    // t=500 it is back to white.
    const double f = 0.5 - 0.5 * std::cos(720.0 * double(t) / 1000.0 * kDegree);
    r = int(255 - 200 * f);
    g = int(255 - 100 * f);
}

std::vector<std::string> THints::WrapLines(const std::vector<std::string>& lines, int limit,
                                          const std::function<int(const std::string&)>& width)
{
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, width(l));
    // When every line fits, the lines come back unchanged.
    if (widest <= limit) return lines;
    std::vector<std::string> out;
    for (const auto& l : lines) {
        std::string current;
        size_t pos = 0;
        bool any = false;
        // Using <= lets an empty line pass through the loop once; the empty words left by doubled
        // spaces are skipped.
        while (pos <= l.size()) {
            size_t end = l.find(' ', pos);
            if (end == std::string::npos) end = l.size();
            const std::string word = l.substr(pos, end - pos);
            pos = end + 1;
            if (word.empty()) continue;
            const std::string tried = current.empty() ? word : current + " " + word;
            // A word wider than the limit is still taken onto an empty line, so it stands alone
            // and overflows.
            if (current.empty() || width(tried) <= limit) {
                current = tried;
            } else {
                out.push_back(current);
                current = word;
            }
            any = true;
        }
        // A line without words stays as one empty line.
        if (any) out.push_back(current);
        else out.push_back("");
    }
    return out;
}

namespace {
// The lines wrapped to the box width in the current font, with their widest
// width and total height.
std::vector<std::string> measureHint(const std::vector<std::string>& lines, int maxWidth, int& w, int& h)
{
    TGraphics& g = CurrentGraphics();
    auto width = [&g](const std::string& t) { return g.TextWidth(t); };
    // 8 pixels of the box width are kept for its border.
    std::vector<std::string> wrapped = THints::WrapLines(lines, maxWidth - 8, width);
    w = h = 0;
    for (const auto& l : wrapped) {
        w = std::max(w, g.TextWidth(l));
        // Empty lines are measured as a space so they still take up height.
        h += g.TextHeight(l.empty() ? " " : l);
    }
    return wrapped;
}
} // namespace

void THints::Size(const std::vector<std::string>& lines, int maxWidth, int& width, int& height)
{
    TGraphics& g = CurrentGraphics();
    TGraphicsStateSaver saver(g);
    g.SetImageFont(PicsFont13);
    measureHint(lines, maxWidth, width, height);
    width += 4;
    height += 4;
}

void THints::Draw(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t since,
                  bool always) const
{
    // Nothing is drawn when hints are off (unless always is set), or when the first line is empty.
    if (!(settings_.toolHintOn || always) || lines.empty() || lines.front().empty()) return;
    TGraphics& g = CurrentGraphics();
    int r = 255, gr = 255, b = 255;
    // A negative since turns blinking off; otherwise the colour follows the time elapsed since the
    // text changed.
    if (since >= 0 && settings_.toolHintBlinkingOn) BlinkColor(MilliSecs() - since, r, gr, b);
    g.ResetState();
    g.SetColor(r, gr, b);
    g.SetAlpha(0.8f);
    g.SetImageFont(PicsFont13);
    int vx = 0, vy = 0, vw = 0, vh = 0;
    // The caller's viewport is saved, narrowed to the area for the box, and restored before the
    // text is drawn.
    g.GetViewport(vx, vy, vw, vh);
    g.SetViewport(x, y, w, h);
    int W = 0, H = 0;
    const std::vector<std::string> wrapped = measureHint(lines, w, W, H);
    // The box hangs from the area's left edge (x), the text 3 pixels in.
    if (PicsHint) PicsHint->Draw(float(x - 3), float(y + h - H - 7), float(W + 12), float(H + 11));
    g.SetViewport(vx, vy, vw, vh);
    g.SetColor(0, 0, 0);
    g.SetAlpha(1);
    const int lineHeight = g.TextHeight(" ");
    for (int i = 0; i < int(wrapped.size()); ++i)
        TFastText::drawStaticText(wrapped[size_t(i)], float(x + 3), float(i * lineHeight + y + h - H - 1), 2);
    g.ResetState();
}

void THints::DrawPopup(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t start,
                       int64_t now)
{
    // The popup animates only in the 200 ms after start, and not before start.
    if (now - start > 200 || now < start) return;
    int bw = 0, bh = 0;
    Size(lines, w, bw, bh);
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    // f falls from 1 to 0 along a sine; at 100 ms it is about 0.29, so the rectangle is 200f
    // larger than the box and fades in to an alpha of 0.1.
    const double f = 1.0 - std::sin(90.0 * double(now - start) / 200.0 * kDegree);
    TGraphics& g = CurrentGraphics();
    g.ResetState();
    g.SetColor(0, 0, 0);
    g.SetAlpha(float(0.1 * (1.0 - f)));
    g.DrawRect(float(x), float(y + h - 200 * f - bh), float(bw + 200 * f), float(bh + 200 * f));
    g.ResetState();
}

void THints::Show(const std::vector<std::string>& lines, int x, int y, int w, int h, int64_t now, bool always)
{
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    // lastChange moves only when the joined text differs; {"a"} and {"a",""} count as different.
    if (text != last) {
        lastChange = now;
        last = text;
    }
    lastLines = lines;
    // Text made only of whitespace is not drawn, but it is still remembered.
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) Draw(lines, x, y, w, h, lastChange, always);
}
