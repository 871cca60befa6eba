// Small text helpers shared by every layer. A "blank" here is any character
// up to code 32: the space, tabs, line ends and other control characters.
#pragma once

#include <string>
#include <string_view>

// text without its leading and trailing blanks.
std::string Trimmed(std::string_view text);

// Replaces every occurrence of from in text with to, left to right; the
// replaced text is not searched again ("aaa", "a", "aa" -> "aaaaaa"). An
// empty from leaves text as it is.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// The integer at the start of text: leading blanks, an optional sign, then
// decimal digits up to the first other character ("80a" -> 80, " -5" -> -5,
// "abc" -> 0, "" -> 0). Values beyond the int range clamp to it.
int LeadingInteger(std::string_view text);

// True when text ends with tail (every text ends with "").
bool EndsWith(std::string_view text, std::string_view tail);

// The first maxChars characters of UTF-8 text (all of it when it has no more),
// never ending inside a character.
std::string_view Utf8Prefix(std::string_view text, size_t maxChars);
