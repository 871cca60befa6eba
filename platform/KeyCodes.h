// The codes keys arrive with, by name. A key event (EVENT_KEYDOWN, EVENT_KEYUP,
// EVENT_KEYREPEAT) carries the key's virtual-key code (0..255); the drawn
// widgets' polled key tables, the simulation's key table and the hot keys are
// indexed by it. A letter or digit key has the code of its character ('A' ..
// 'Z', '0' .. '9'); KEY_F1 + n - 1 is function key n.
//
// A character event (EVENT_KEYCHAR) carries the typed character: printable
// ones from CHAR_FIRST_PRINTABLE on, Backspace, Tab, Enter and Escape as their
// CHAR_* codes, and Ctrl with a letter as that letter's control character
// (Ctrl+A 1 .. Ctrl+Z 26), which the text widgets read as commands.
#pragma once

enum TKeyCode : int {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_CLEAR = 12,
    KEY_RETURN = 13,
    KEY_PAUSE = 19,
    KEY_CAPSLOCK = 20,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_PAGEUP = 33,
    KEY_PAGEDOWN = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_SELECT = 41,
    KEY_PRINT = 42,
    KEY_EXECUTE = 43,
    KEY_PRINTSCREEN = 44,
    KEY_INSERT = 45,
    KEY_DELETE = 46,
    KEY_LSYSTEM = 91,
    KEY_RSYSTEM = 92,
    KEY_MENU = 93,
    KEY_NUM0 = 96, // .. KEY_NUM0 + 9
    KEY_NUMMULTIPLY = 106,
    KEY_NUMADD = 107,
    KEY_NUMSUBTRACT = 109,
    KEY_NUMDECIMAL = 110,
    KEY_NUMDIVIDE = 111,
    KEY_F1 = 112, // .. KEY_F1 + 23 (F24)
    KEY_NUMLOCK = 144,
    KEY_SCROLLLOCK = 145,
    KEY_LSHIFT = 160,
    KEY_RSHIFT = 161,
    KEY_LCONTROL = 162,
    KEY_RCONTROL = 163,
    KEY_LALT = 164,
    KEY_RALT = 165,
    // Punctuation keys, at their places on a US keyboard.
    KEY_SEMICOLON = 186,
    KEY_EQUALS = 187, // the main keyboard's plus key
    KEY_COMMA = 188,
    KEY_MINUS = 189,
    KEY_PERIOD = 190,
    KEY_SLASH = 191,
    KEY_TILDE = 192,
    KEY_OPENBRACKET = 219,
    KEY_BACKSLASH = 220,
    KEY_CLOSEBRACKET = 221,
    KEY_QUOTES = 222,
    KEY_BACKSLASH2 = 226, // the extra key next to the left Shift
};

enum TKeyChar : int {
    CHAR_CTRL_A = 1,
    CHAR_CTRL_C = 3,
    CHAR_BACKSPACE = 8,
    CHAR_TAB = 9,
    CHAR_RETURN = 13,
    CHAR_CTRL_P = 16,
    CHAR_CTRL_V = 22,
    CHAR_CTRL_X = 24,
    CHAR_ESCAPE = 27,
    CHAR_FIRST_PRINTABLE = 32,
    CHAR_DELETE = 127, // never sent: the Delete key arrives as a key only
};
