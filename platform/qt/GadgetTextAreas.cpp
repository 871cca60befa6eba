// Multi-line text areas: appending, styles, selection and the clipboard.
#include "platform/qt/GuiPrivate.h"

#include <QLineEdit>
#include <QTextEdit>

// ---- text areas -------------------------------------------------------------

static QTextEdit* textEditOf(const TGadget& g)
{
    return g.impl->cls == GADGET_TEXTAREA && g.impl->widget ? static_cast<QTextEdit*>(g.impl->widget.data()) : nullptr;
}

void TGadget::AddText(const std::string& text)
{
    QTextEdit* t = textEditOf(*this);
    if (!t) return;
    TProgrammatic guard(*this);
    QTextCursor c(t->document());
    c.movePosition(QTextCursor::End);
    c.insertText(ToQString(text));
}

void TGadget::AddStyledText(const std::string& text, int r, int g, int b, int style, bool newLine)
{
    QTextEdit* t = textEditOf(*this);
    if (!t) return;
    TProgrammatic guard(*this);
    QTextCursor c(t->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(QColor(r, g, b));
    f.setFontWeight((style & FONT_BOLD) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style & FONT_ITALIC);
    f.setFontUnderline(style & FONT_UNDERLINE);
    f.setFontStrikeOut(style & FONT_STRIKETHROUGH);
    c.insertText(ToQString(text), f);
    if (newLine) c.insertText("\n", f);
}

void TGadget::SetReadOnly(bool on)
{
    if (QTextEdit* t = textEditOf(*this)) t->setReadOnly(on);
    if (impl->cls == GADGET_TEXTFIELD && impl->widget) static_cast<QLineEdit*>(impl->widget.data())->setReadOnly(on);
}

void TGadget::SelectAllText()
{
    if (QTextEdit* t = textEditOf(*this)) t->selectAll();
    if (impl->cls == GADGET_TEXTFIELD && impl->widget) static_cast<QLineEdit*>(impl->widget.data())->selectAll();
}

void TGadget::CopyText()
{
    if (QTextEdit* t = textEditOf(*this)) t->copy();
}

void TGadget::CutText()
{
    if (QTextEdit* t = textEditOf(*this)) t->cut();
}

void TGadget::PasteText()
{
    if (QTextEdit* t = textEditOf(*this)) t->paste();
}

int TGadget::SelectionLength() const
{
    if (QTextEdit* t = textEditOf(*this)) return int(t->textCursor().selectedText().size());
    return 0;
}

void TGadget::ScrollToEnd()
{
    if (QTextEdit* t = textEditOf(*this)) {
        t->moveCursor(QTextCursor::End);
        t->ensureCursorVisible();
    }
}
