// Case conversion of UTF-8 text that does not depend on the locale: ASCII
// letters plus the simple one-to-one mappings of the Latin-1, Latin
// Extended-A, Greek and Cyrillic letters. Names that the program compares
// without regard to case (settings keys, language keys) go through LowerCase.
#pragma once
#include "platform/TextCodec.h"

#include <cstdint>
#include <string>
#include <string_view>

uint32_t LowerCodePoint(uint32_t c);
uint32_t UpperCodePoint(uint32_t c);
std::string LowerCase(const std::string& utf8);
std::string UpperCase(const std::string& utf8);


// ASCII letters lowered, every other byte kept as it is: for words of the
// program's own that are compared without regard to case (file extensions,
// command words, month names, hexadecimal digests). The locale plays no part.
std::string AsciiLowerCase(std::string_view text);
