// Word completion of the script editor. Get finds the entries of the
// highlighter (HighlightEntries, then the script's own functions) whose name
// begins with the word being typed at the caret; Complete replaces that word
// by the chosen name.
#pragma once

#include "tools/Highlight.h"

#include <vector>

class TTextArea;

class TAutoList {
public:
    // The candidates (empty when there is nothing to offer); also kept as
    // lastResult.
    static std::vector<THighlightPtr> Get(TTextArea& area);
    // Replaces the word at the caret by the candidate's name and reports an
    // edit (TTextArea::kEventCompleted); returns 0.
    static int Complete(TTextArea& area, const THighlight& candidate);

    static std::vector<THighlightPtr> lastResult;
};
