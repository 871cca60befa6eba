// The clipboard of the drawn text widgets. The system clipboard is reached
// through two functions the application installs (this library has no
// window system); without them the clipboard is a text kept in memory.
//
// Widget text is Latin-1: read converts the system's text, and characters
// above U+00FF become "?"; Write converts back.
#pragma once

#include "gui/TextLine.h"

#include <functional>
#include <string>

class TClipboard {
public:
    // The clipboard text as Latin-1 ("" when there is none).
    static std::string read();
    // Replaces the clipboard text; nothing for "".
    static int Write(const std::string& latin1);
    // The system clipboard (UTF-8 text); empty functions: the in-memory one.
    static void SetBackend(std::function<std::string()> reader, std::function<void(const std::string&)> writer);
};

// The items last copied, cut or pasted by a text widget.
extern TLineItems GuiClipList;

// The clipboard text as an item list holding one plain string: line breaks
// (CR LF, LF or CR) become "\r", tabs two spaces.
TLineItems ClipboardTextLine();
// Writes the strings and run texts of the list (pictures give nothing) to
// the clipboard, each "\r" as a line break of the system ("\n").
int CopyTextListToClipboard(const TLineItems& list);
// Characters typed: codes above 255 become "?".
char TypedChar(int code);
