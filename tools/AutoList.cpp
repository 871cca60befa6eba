#include "tools/AutoList.h"

#include "gui/TextArea.h"
#include "platform/TextCase.h"

#include <algorithm>

std::vector<THighlightPtr> TAutoList::lastResult;

namespace {

// The text without its double-quoted parts; an unclosed quote drops the rest.
std::string WithoutStrings(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('"', i);
        if (open == std::string::npos) return out + text.substr(i);
        out += text.substr(i, open - i);
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        i = close + 1;
    }
    return out;
}

// 0-based start of the word that ends text: just after the last separator
// (an operator entry other than "."; "." keeps a library name and its
// function together). lower compares the lower-cased separators.
size_t WordStart(const std::string& text, bool lower)
{
    size_t start = 0;
    for (const THighlightPtr& e : HighlightEntries) {
        if (e->op != 1 || e->cmd.empty() || e->cmd == ".") continue;
        const size_t at = text.rfind(lower ? AsciiLowerCase(e->cmd) : e->cmd);
        if (at != std::string::npos) start = std::max(start, at + 1);
    }
    return std::min(start, text.size());
}

// The caret's line of the area, or null when the caret lies on no line.
TTextLine* CaretLine(TTextArea& area)
{
    TContentPtr content = area.Content();
    const TTextPos p = area.pos1;
    if (p.column < 0 || p.row < 0 || p.row >= content->LineCount()) return nullptr;
    return content->LineList[size_t(p.row)].get();
}

// The line's text before the caret.
std::string TextBeforeCaret(const TTextLine& line, int column)
{
    const std::string text = THighlight::getLineText(line);
    return text.substr(0, std::min(text.size(), size_t(column)));
}
} // namespace

std::vector<THighlightPtr> TAutoList::Get(TTextArea& area)
{
    lastResult.clear();
    if (!area.clicked || !area.editable || area.disablev || area.textIsSelected()) return lastResult;
    const TTextLine* line = CaretLine(area);
    if (!line) return lastResult;
    std::string t = TextBeforeCaret(*line, area.pos1.column);
    const size_t row = size_t(area.pos1.row);
    const bool inBlock = row < HighlightLineFlags.size() && InBlockComment(HighlightLineFlags[row]);
    if (t.empty() || inBlock || t.find("--") != std::string::npos) return lastResult;
    if (t.find('"') != std::string::npos) t = WithoutStrings(t);

    const std::string typed = t.substr(WordStart(t, false));
    const std::string word = AsciiLowerCase(typed);
    if (word.size() < 2) return lastResult;
    for (const THighlightPtr& e : HighlightEntries)
        if (e->op == 2 && AsciiLowerCase(e->cmd).compare(0, word.size(), word) == 0) lastResult.push_back(e);
    // The only candidate is typed out already, letter case and all (as a
    // completion leaves it): nothing to offer, so Enter breaks the line. In
    // another letter case it is offered, and accepting it mends the case.
    if (lastResult.size() == 1 && lastResult[0]->cmd == typed) lastResult.clear();
    return lastResult;
}

int TAutoList::Complete(TTextArea& area, const THighlight& candidate)
{
    TTextLine* line = CaretLine(area);
    if (!line) return 0;
    const std::string text = THighlight::getLineText(*line);
    const int column = std::min(area.pos1.column, int(text.size()));
    const std::string s = AsciiLowerCase(text.substr(0, size_t(column)));
    if (s.empty()) return 0;
    const std::string typed = s.substr(WordStart(s, true));

    // The rest of the word after the caret goes as well.
    size_t end = size_t(column) - 1;
    while (end < text.size() && !THighlight::isCharExtraordinary(std::string(1, text[end]))) ++end;
    end = std::max(end, size_t(column));
    const int from = column - int(typed.size());
    line->RemoveLine(from + 1, int(end) - from);
    line->AddLine({TLineItem(candidate.cmd)}, from);
    area.event = TTextArea::kEventCompleted;

    const size_t at = AsciiLowerCase(candidate.cmd).find(typed);
    if (at != std::string::npos) area.pos1 = {column + int(candidate.cmd.size() - at - typed.size()), area.pos1.row};
    else area.pos1 = {from + int(candidate.cmd.size()), area.pos1.row};
    area.pos2 = {-1, -1};
    area.clicked = 1;
    return 0;
}
