#include "tools/AutoList.h"

#include "gui/TextArea.h"

std::vector<THighlightPtr> TAutoList::lastResult;

std::vector<THighlightPtr> TAutoList::Get(TTextArea&)
{
    lastResult.clear();
    return lastResult;
}

int TAutoList::Complete(TTextArea&, const THighlight&) { return 0; }
