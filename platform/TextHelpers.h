// Small text helpers shared by every layer. A "blank" here is any character
// up to code 32: the space, tabs, line ends and other control characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// text without its leading and trailing blanks.
std::string Trimmed(std::string_view text);

// text without its leading and trailing spaces and tabs; line ends and other
// control characters stay (a value that ends in an escaped line end keeps it).
std::string TrimmedSpaces(std::string_view text);

// Replaces every occurrence of from in text with to, left to right; the
// replaced text is not searched again ("aaa", "a", "aa" -> "aaaaaa"). An
// empty from leaves text as it is.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// The integer at the start of text: leading blanks, an optional sign, then
// decimal digits up to the first other character ("80a" -> 80, " -5" -> -5,
// "abc" -> 0, "" -> 0). Values beyond the int range clamp to it.
int LeadingInteger(std::string_view text);

// The integer text holds as a whole: blanks around it, an optional "-", then
// decimal digits (" 42 " -> 42, "-7" -> -7). Anything else ("", "4a", "4 2",
// "+4") and values beyond the int range give nullopt.
std::optional<int> WholeInteger(std::string_view text);

// True when text ends with tail (every text ends with "").
bool EndsWith(std::string_view text, std::string_view tail);

// The first maxChars characters of UTF-8 text (all of it when it has no more),
// never ending inside a character.
std::string_view Utf8Prefix(std::string_view text, size_t maxChars);
