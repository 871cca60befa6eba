// Text encodings at file boundaries. Strings inside the program are UTF-8;
// files are Latin-1 (one byte per character, U+0000-U+00FF), UTF-8 or
// UTF-16LE, optionally starting with a byte order mark.
#pragma once

#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum TTextEncoding { TE_LATIN1 = 0, TE_UTF8 = 1, TE_UTF16LE = 2 };

// The replacement for anything that cannot be decoded.
constexpr char32_t kReplacementChar = 0xFFFD;

// UTF-8 <-> code points. Broken UTF-8 (bad or missing continuation bytes,
// overlong forms, surrogates, values above U+10FFFF) decodes to U+FFFD, one
// per broken sequence. Surrogates and values above U+10FFFF encode as U+FFFD.
std::u32string Utf8ToCodepoints(const std::string& utf8);
std::string CodepointsToUtf8(const std::u32string& text);
void AppendUtf8(std::string& out, char32_t cp);
// The text with every broken sequence replaced by U+FFFD.
std::string SanitizeUtf8(const std::string& bytes);

// Bytes of a file in the given encoding (no byte order mark) <-> UTF-8.
// Latin-1 encodes characters above U+00FF as "?"; UTF-16LE decodes a lone
// surrogate or an odd last byte to U+FFFD.
std::string DecodeText(const std::string& bytes, TTextEncoding encoding);
std::string EncodeText(const std::string& utf8, TTextEncoding encoding);

// The byte order mark of an encoding ("" for Latin-1).
std::string ByteOrderMark(TTextEncoding encoding);
// Looks for a byte order mark (FF FE: UTF-16LE, EF BB BF: UTF-8) at the start
// of data; without one the declared default holds. *bomLength gets the
// length of the mark found (0 for none).
TTextEncoding DetectTextEncoding(const std::string& bytes, TTextEncoding fallback, size_t* bomLength = nullptr);

// Reads the rest of a stream as text, detecting the byte order mark.
std::string ReadText(TStream& stream, TTextEncoding fallback, TTextEncoding* detected = nullptr);
// Reads a whole file ("incbin::" names too). False when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& utf8, TTextEncoding fallback,
                  TTextEncoding* detected = nullptr);
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines, TTextEncoding fallback,
                   TTextEncoding* detected = nullptr);

// Splits text at CR LF or a bare LF. A line end after the last line does not
// start another (empty) line; "" gives no lines.
std::vector<std::string> SplitLines(const std::string& text);
// Splits text at every separator: n separators give n + 1 parts, empty
// ones included ("" gives one empty part).
std::vector<std::string> SplitAt(const std::string& text, char separator);
// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// Writes text in an encoding, after the byte order mark when withBom is set.
void WriteText(TStream& stream, const std::string& utf8, TTextEncoding encoding, bool withBom);
// The same as a whole file through the atomic write; false on failure.
bool WriteTextFile(const std::string& path, const std::string& utf8, TTextEncoding encoding, bool withBom);
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines, TTextEncoding encoding,
                    bool withBom);
