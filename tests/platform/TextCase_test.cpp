#include "platform/TextCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextCase, AsciiLowerCaseLowersOnlyAsciiLetters)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"MenuAction", "menuaction"},
        {"Board.QVX", "board.qvx"},
        {"@[`{", "@[`{"},                     // the neighbours of the letter ranges
        {"\xC3\x84rger", "\xC3\x84rger"},     // UTF-8 bytes stay as they are
        {"\xC4X", "\xC4x"},                   // so do Latin-1 bytes
        {std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(AsciiLowerCase(c.in), c.out) << c.in;
}

} // namespace
