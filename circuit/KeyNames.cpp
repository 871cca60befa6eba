#include "circuit/KeyNames.h"

std::array<std::string, kKeyNameCount> KeyNames;

namespace {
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
    done = true;

    KeyNames[8] = "Backspace";
    KeyNames[9] = "Tab";
    KeyNames[12] = "Clear";
    KeyNames[13] = "Return";
    KeyNames[27] = "Escape";
    KeyNames[32] = "Space";
    setRange(33, {"PageUp", "PageDown", "End", "Home", "Left", "Up", "Right", "Down"});
    setRange(41, {"Select", "Print", "Execute", "Screen", "Insert", "Delete"});
    for (int c = 48; c <= 57; ++c) KeyNames[size_t(c)] = std::string(1, char(c));
    for (int c = 65; c <= 90; ++c) KeyNames[size_t(c)] = std::string(1, char(c));
    setRange(91, {"LeftSystem", "RightSystem"});
    for (int c = 96; c <= 105; ++c) KeyNames[size_t(c)] = "Num" + std::to_string(c - 96);
    setRange(106, {"NumMultiply", "NumAdd", "", "NumSubtract", "NumDecimal", "NumDivide"});
    for (int c = 112; c <= 123; ++c) KeyNames[size_t(c)] = "F" + std::to_string(c - 111);
    setRange(160, {"LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt"});
    setRange(186, {"Semicolon", "Equals", "Comma", "Minus", "Period", "Slash", "Tilde"});
    KeyNames[219] = "OpenBracket";
    KeyNames[221] = "CloseBracket";
    KeyNames[222] = "Quotes";
    KeyNames[226] = "BlackSplash";
}

const std::string& KeyName(int code)
{
    static const std::string none;
    if (code < 0 || code >= kKeyNameCount) return none;
    return KeyNames[size_t(code)];
}
