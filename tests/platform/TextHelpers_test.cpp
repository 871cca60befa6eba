/*
 * Checks the small string helpers with tables of input and expected output: two kinds of trimming,
 * in-place replacement, two integer parsers of different strictness, exact suffix tests and a
 * UTF-8 prefix cut by character count. Each loop prints the failing input, so a broken row can be
 * found at once.
 */
#include "platform/TextHelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(TextHelpers, TrimmedDropsBlanksAndControlCharactersAtBothEnds)
{
    // Trimmed treats space and control bytes, NUL included, as blanks at both ends, while inner
    // blanks, tabs and bytes above 127 stay.
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"  a b  ", "a b"},
        {"\x01x\x1f", "x"},
        {std::string("\0y\0", 3), "y"},
        {"\xC3\xA9 ", "\xC3\xA9"}, // bytes above 127 are text, not blanks
        {"a\tb", "a\tb"},
    };
    for (const auto& c : cases) EXPECT_EQ(Trimmed(c.in), c.out) << c.in;
}

TEST(TextHelpers, TrimmedSpacesKeepsLineEndsAndControlCharacters)
{
    // TrimmedSpaces removes only spaces and tabs, so a line end or control byte at an edge stops
    // the trim on that side.
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {" \t ", ""},
        {"\t key = ", "key ="},
        {"text\n ", "text\n"},
        {"\r x \x01", "\r x \x01"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimmedSpaces(c.in), c.out) << c.in;
}

TEST(TextHelpers, ReplaceAllReplacesEveryOccurrenceOnce)
{
    const struct {
        std::string text, from, to, out;
    } cases[] = {
        {"a~b~", "~", "\x07", "a\x07" "b\x07"},
        {"aaa", "a", "aa", "aaaaaa"},       // inserted text is not searched again
        {"~n~n", "~n", "\n", "\n\n"},
        {"abc", "", "x", "abc"},            // empty pattern: unchanged, terminates
        {"abcabc", "bc", "", "aa"},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        // ReplaceAll changes the string in place, so each row's text is copied first.
        std::string t = c.text;
        ReplaceAll(t, c.from, c.to);
        EXPECT_EQ(t, c.out) << c.text << " / " << c.from;
    }
}

TEST(TextHelpers, LeadingIntegerReadsSignAndDigitsAndClamps)
{
    // LeadingInteger skips leading blanks and line ends, reads an optional sign and the digits
    // after it, and stops at the first other byte. With no digit it gives 0, and a value outside
    // int is clamped to its limits.
    const struct {
        std::string in;
        int out;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"80a", 80},
        {"07", 7},
        {" \t-5", -5},
        {"\r\n+12;", 12},
        {"1 2", 1},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999999", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.in), c.out) << c.in;
}

TEST(TextHelpers, WholeIntegerTakesOnlyATextThatIsOneInteger)
{
    // WholeInteger is stricter: blanks around the number are allowed, but a plus sign, any other
    // byte, a hex prefix or a value outside int gives no result instead of a clamped one.
    const struct {
        std::string in;
        std::optional<int> out;
    } cases[] = {
        {"42", 42},
        {" \t-7\r\n", -7},
        {"0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"+4", std::nullopt},
        {"4a", std::nullopt},
        {"4 2", std::nullopt},
        {"0x10", std::nullopt},
        {"2147483648", std::nullopt},
        {"-99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WholeInteger(c.in), c.out) << c.in;
}

TEST(TextHelpers, EndsWithComparesTheTailExactly)
{
    EXPECT_TRUE(EndsWith("board.tmp", ".tmp"));
    EXPECT_TRUE(EndsWith("x", ""));
    EXPECT_TRUE(EndsWith(".lng", ".lng"));
    // The comparison is case-sensitive and looks only at the last bytes, so a match in the middle
    // does not count.
    EXPECT_FALSE(EndsWith("board.TMP", ".tmp"));
    EXPECT_FALSE(EndsWith("tmp", ".tmp"));
    EXPECT_FALSE(EndsWith("a.tmp.qvx", ".tmp"));
}

} // namespace

TEST(TextHelpers, Utf8PrefixCountsCharactersAndNeverSplitsOne)
{
    struct TCase {
        std::string text;
        size_t chars;
        // The count is in characters, not bytes, and a count beyond the text gives the whole text.
        std::string prefix;
    } const cases[] = {
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"ab", 5, "ab"},
        {"", 3, ""},
        {"\xc3\xa9\xe2\x82\xac" "x", 2, "\xc3\xa9\xe2\x82\xac"},   // é€x: two characters of five bytes
        {"\xc3\xa9\xe2\x82\xac" "x", 1, "\xc3\xa9"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Utf8Prefix(c.text, c.chars), c.prefix) << c.text << " " << c.chars;
}
