/*
 * Moves clipboard text between the widgets' Latin-1 strings and an installable UTF-8 backend. read
 * and Write convert at that boundary and fall back to a string kept in memory when no reader or
 * writer is set. The list helpers convert between the widgets' "\r" line breaks and the system's.
 */
#include "gui/Clipboard.h"

#include "platform/Stream.h"

TLineItems GuiClipList;

namespace {
struct TBackend {
    std::function<std::string()> reader;
    std::function<void(const std::string&)> writer;
    std::string memory; // UTF-8, without a system clipboard
};

TBackend& Backend()
{
    // A function-local static is built on first use, so it exists even when SetBackend is called
    // during the setup of other globals.
    static TBackend b;
    return b;
}
} // namespace

void TClipboard::SetBackend(std::function<std::string()> reader, std::function<void(const std::string&)> writer)
{
    Backend().reader = std::move(reader);
    Backend().writer = std::move(writer);
}

std::string TClipboard::read()
{
    TBackend& b = Backend();
    // The reader and the writer are checked separately, so each falls back to memory on its own.
    return Utf8ToLatin1(b.reader ? b.reader() : b.memory);
}

int TClipboard::Write(const std::string& latin1)
{
    if (latin1.empty()) return 0;
    TBackend& b = Backend();
    const std::string utf8 = Latin1ToUtf8(latin1);
    if (b.writer) b.writer(utf8);
    else b.memory = utf8;
    return 0;
}

TLineItems ClipboardTextLine()
{
    const std::string raw = TClipboard::read();
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            // CR LF counts as one break: "a\r\nb" becomes "a\rb", not two breaks.
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            text += '\r';
        } else if (c == '\n') {
            text += '\r';
        } else if (c == '\t') {
            text += "  ";
        } else {
            text += c;
        }
    }
    // The whole clipboard is returned as one string item; TContent::AddPlace later splits its
    // "\r"s into rows.
    return {TLineItem(std::move(text))};
}

int CopyTextListToClipboard(const TLineItems& list)
{
    std::string text;
    for (const TLineItem& item : list)
        if (const std::string* s = item.Chars()) text += *s;
    // Converting after joining also catches "\r" items that GetTextLine put between rows.
    for (char& c : text)
        if (c == '\r') c = '\n';
    return TClipboard::Write(text);
}

// Negative codes also become '?'.
char TypedChar(int code) { return code >= 0 && code <= 255 ? char(code) : '?'; }
