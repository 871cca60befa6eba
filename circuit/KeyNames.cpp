/*
 * Fills a table of key names by virtual-key code once: single entries, runs of consecutive codes,
 * and generated digit, letter, number-pad and function-key names. KeyName reads it with a bounds
 * check.
 */
#include "circuit/KeyNames.h"

#include "platform/KeyCodes.h"

std::array<std::string, kKeyNameCount> KeyNames;

namespace {
// Names consecutive codes starting at first, one per entry; an "" entry leaves that code nameless.
// The caller keeps the run within 0..254.
void setRange(int first, std::initializer_list<const char*> names)
{
    int code = first;
    for (const char* n : names) KeyNames[size_t(code++)] = n;
}
} // namespace

void InitKeyNames()
{
    static bool done = false;
    if (done) return;
    // Set before filling, so a later call returns at once.
    done = true;

    KeyNames[KEY_BACKSPACE] = "Backspace";
    KeyNames[KEY_TAB] = "Tab";
    KeyNames[KEY_CLEAR] = "Clear";
    KeyNames[KEY_RETURN] = "Return";
    KeyNames[KEY_ESCAPE] = "Escape";
    KeyNames[KEY_SPACE] = "Space";
    setRange(KEY_PAGEUP, {"PageUp", "PageDown", "End", "Home", "Left", "Up", "Right", "Down"});
    setRange(KEY_SELECT, {"Select", "Print", "Execute", "Screen", "Insert", "Delete"});
    // Digits and capital letters use their own character codes as key codes, e.g. 65 is "A".
    for (int c = '0'; c <= '9'; ++c) KeyNames[size_t(c)] = std::string(1, char(c));
    for (int c = 'A'; c <= 'Z'; ++c) KeyNames[size_t(c)] = std::string(1, char(c));
    setRange(KEY_LSYSTEM, {"LeftSystem", "RightSystem"});
    for (int n = 0; n <= 9; ++n) KeyNames[size_t(KEY_NUM0 + n)] = "Num" + std::to_string(n);
    setRange(KEY_NUMMULTIPLY, {"NumMultiply", "NumAdd", "", "NumSubtract", "NumDecimal", "NumDivide"});
    for (int n = 1; n <= 12; ++n) KeyNames[size_t(KEY_F1 + n - 1)] = "F" + std::to_string(n);
    setRange(KEY_LSHIFT, {"LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt"});
    setRange(KEY_SEMICOLON, {"Semicolon", "Equals", "Comma", "Minus", "Period", "Slash", "Tilde"});
    KeyNames[KEY_OPENBRACKET] = "OpenBracket";
    KeyNames[KEY_CLOSEBRACKET] = "CloseBracket";
    KeyNames[KEY_QUOTES] = "Quotes";
    KeyNames[KEY_BACKSLASH2] = "BlackSplash";
}

const std::string& KeyName(int code)
{
    // A static empty string lets an out-of-range code return a reference that stays valid.
    static const std::string none;
    if (code < 0 || code >= kKeyNameCount) return none;
    return KeyNames[size_t(code)];
}
