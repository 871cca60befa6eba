// Multi-line text areas: appending, styles, selection and the clipboard.
#include "platform/qt/GuiPrivate.h"

#include <QLineEdit>
#include <QTextBlock>
#include <QTextEdit>

// ---- text areas -------------------------------------------------------------

static QTextEdit* textEditOf(const TGadget& g)
{
    // Null unless the gadget is a text area with a live widget, so every caller below does nothing
    // on other gadgets.
    return g.impl->cls == GADGET_TEXTAREA && g.impl->widget ? static_cast<QTextEdit*>(g.impl->widget.data()) : nullptr;
}

void TGadget::AddText(const std::string& text)
{
    QTextEdit* t = textEditOf(*this);
    if (!t) return;
    TProgrammatic guard(*this);
    // The cursor is built on the document, not taken from the widget, so the user's caret and
    // selection stay where they are while text is appended.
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
    // The same format covers the text and the optional line break, so an empty next line starts
    // with that colour and style.
    QTextCharFormat f;
    f.setForeground(QColor(r, g, b));
    f.setFontWeight((style & FONT_BOLD) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style & FONT_ITALIC);
    f.setFontUnderline(style & FONT_UNDERLINE);
    f.setFontStrikeOut(style & FONT_STRIKETHROUGH);
    c.insertText(ToQString(text), f);
    if (newLine) c.insertText("\n", f);
}

bool TGadget::StyledLine(int index, std::string& text, int& r, int& g, int& b, int& style) const
{
    QTextEdit* t = textEditOf(*this);
    if (!t || index < 0) return false;
    // Each line is one text block, so index counts lines from 0.
    QTextBlock block = t->document()->findBlockByNumber(index);
    if (!block.isValid()) return false;
    text = FromQString(block.text());
    QTextCursor c(block);
    // A cursor's charFormat is that of the character before it, so the cursor steps past the first
    // character. length() counts the block separator, so an empty line has length 1 and gives the
    // block's own format instead.
    c.movePosition(QTextCursor::NextCharacter);   // the format of the first character
    const QTextCharFormat f = block.length() > 1 ? c.charFormat() : block.charFormat();
    const QColor col = f.foreground().color();
    r = col.red();
    g = col.green();
    b = col.blue();
    style = (f.fontWeight() >= QFont::Bold ? FONT_BOLD : 0) | (f.fontItalic() ? FONT_ITALIC : 0) |
            (f.fontUnderline() ? FONT_UNDERLINE : 0) | (f.fontStrikeOut() ? FONT_STRIKETHROUGH : 0);
    return true;
}

void TGadget::CaretToLastLine()
{
    QTextEdit* t = textEditOf(*this);
    if (!t) return;
    // The caret goes to the start of the last line, not to its end.
    QTextCursor c(t->document()->lastBlock());
    c.movePosition(QTextCursor::StartOfBlock);
    t->setTextCursor(c);
    t->ensureCursorVisible();
}

void TGadget::RemoveLeadingLines(int count)
{
    QTextEdit* t = textEditOf(*this);
    if (!t || count <= 0) return;
    TProgrammatic guard(*this);
    QTextCursor c(t->document());
    c.movePosition(QTextCursor::Start);
    if (!c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count)) c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

void TGadget::SetReadOnly(bool on)
{
    if (QTextEdit* t = textEditOf(*this)) t->setReadOnly(on);
    // Single-line text fields take read-only and select-all too, but not the clipboard calls
    // below.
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
    // The length is counted in QString units, which are UTF-16 code units rather than bytes.
    if (QTextEdit* t = textEditOf(*this)) return int(t->textCursor().selectedText().size());
    return 0;
}

void TGadget::ScrollToEnd()
{
    if (QTextEdit* t = textEditOf(*this)) {
        // Unlike AddText, this moves the widget's own caret, which drops any selection.
        t->moveCursor(QTextCursor::End);
        t->ensureCursorVisible();
    }
}
