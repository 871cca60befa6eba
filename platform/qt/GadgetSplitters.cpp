// Hyperlinks, splitters and HTML views.
#include "platform/qt/GuiPrivate.h"

#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>

#include <algorithm>

// ---- hyperlinks, splitters, HTML ---------------------------------------------

void TGadget::SetURL(const std::string& url) { impl->url = url; }
std::string TGadget::URL() const { return impl->url; }

// Panels are looked up in impl->splitPanels, so the index range is set by that list, not by the
// widget's children.
TGadgetPtr TGadget::SplitterPanel(int index)
{
    if (index < 0 || index >= int(impl->splitPanels.size())) return nullptr;
    return impl->splitPanels[size_t(index)];
}

void TGadget::SetSplitterPosition(int pixels)
{
    if (impl->cls != GADGET_SPLITTER || !impl->widget) return;
    auto* s = static_cast<QSplitter*>(impl->widget.data());
    // The size along the split direction: width for a horizontal splitter, height otherwise. For
    // example, a width of 400, pixels of 150 and a handle of 5 give sizes {150, 245}. The second
    // size never goes below 0.
    int total = s->orientation() == Qt::Horizontal ? s->width() : s->height();
    s->setSizes({pixels, std::max(0, total - pixels - s->handleWidth())});
}

int TGadget::SplitterPosition() const
{
    if (impl->cls != GADGET_SPLITTER || !impl->widget) return 0;
    auto sizes = static_cast<QSplitter*>(impl->widget.data())->sizes();
    // The first panel's size, which is the position SetSplitterPosition sets.
    return sizes.isEmpty() ? 0 : sizes.front();
}

void TGadget::SetSplitterHandleWidth(int pixels)
{
    if (impl->cls != GADGET_SPLITTER || !impl->widget) return;
    // A negative width is taken as 0.
    static_cast<QSplitter*>(impl->widget.data())->setHandleWidth(std::max(0, pixels));
}

int TGadget::SplitterHandleWidth() const
{
    if (impl->cls != GADGET_SPLITTER || !impl->widget) return 0;
    return static_cast<QSplitter*>(impl->widget.data())->handleWidth();
}

void TGadget::HtmlViewGo(const std::string& pathOrUrl)
{
    if (impl->cls != GADGET_HTMLVIEW || !impl->widget) return;
    // A bare path is taken as a local file, while a text that parses as a URL is used as it is.
    QUrl u = QUrl::fromUserInput(ToQString(pathOrUrl), QString(), QUrl::AssumeLocalFile);
    static_cast<QTextBrowser*>(impl->widget.data())->setSource(u);
}

std::string TGadget::HtmlViewSource() const
{
    if (impl->cls != GADGET_HTMLVIEW || !impl->widget) return "";
    // The source reads back as a URL string, so a path given to HtmlViewGo may return in file URL
    // form.
    return FromQString(static_cast<QTextBrowser*>(impl->widget.data())->source().toString());
}
