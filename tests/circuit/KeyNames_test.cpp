/*
 * Checks that InitKeyNames fills KeyNames with exactly 102 non-empty names indexed by key code,
 * including letters, digits, numpad, function and modifier keys, and leaves gaps such as 0, 47,
 * 108, 124 and 220 empty. It also checks that KeyName gives "" for codes with no name, whether
 * negative, large or unnamed.
 */
#include "circuit/KeyNames.h"

#include <gtest/gtest.h>

TEST(KeyNames, TableHoldsTheNamedKeysOnly)
{
    InitKeyNames();
    InitKeyNames(); // a second call changes nothing
    int named = 0;
    for (const std::string& n : KeyNames)
        if (!n.empty()) ++named;
    EXPECT_EQ(named, 102);

    const std::pair<int, const char*> cases[] = {
        {8, "Backspace"},   {13, "Return"},       {32, "Space"},        {33, "PageUp"},
        {40, "Down"},       {46, "Delete"},       {48, "0"},            {57, "9"},
        {65, "A"},          {90, "Z"},            {92, "RightSystem"},  {96, "Num0"},
        {105, "Num9"},      {107, "NumAdd"},      {108, ""},            {109, "NumSubtract"},
        {111, "NumDivide"}, {112, "F1"},          {123, "F12"},         {124, ""},
        {160, "LeftShift"}, {165, "RightAlt"},    {186, "Semicolon"},   {192, "Tilde"},
        {219, "OpenBracket"}, {220, ""},          {222, "Quotes"},      {226, "BlackSplash"},
        {47, ""},           {0, ""},
    };
    for (auto [code, name] : cases) EXPECT_EQ(KeyNames[size_t(code)], name) << "code " << code;
}

TEST(KeyNames, CodesOutsideTheTableHaveNoName)
{
    InitKeyNames();
    EXPECT_EQ(KeyName(65), "A");
    // 255, 1000 and -1 all give an empty name.
    EXPECT_EQ(KeyName(255), "");
    EXPECT_EQ(KeyName(1000), "");
    EXPECT_EQ(KeyName(-1), "");
}
