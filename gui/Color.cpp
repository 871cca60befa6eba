/*
 * Creates, loads and applies skin colours. Load reads the first four lines of a colour file and
 * parses them with ParseColorInt and ParseColorAlpha. Set and Def pass a colour, or white at full
 * alpha, to the graphics state.
 */
#include "gui/Color.h"

#include "platform/Graphics.h"
#include "platform/Stream.h"

#include <charconv>

TColorPtr TColor::Create(int r, int g, int b, float a)
{
    auto c = std::make_shared<TColor>();
    c->r = r, c->g = g, c->b = b, c->a = a;
    return c;
}

int ParseColorInt(const std::string& line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool negative = false;
    // The sign comes before the base prefix: "-$ff" reads -255, while "$-ff" stops at '-' and
    // reads 0.
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
    int base = 10;
    if (i < line.size() && line[i] == '$') base = 16, ++i;
    else if (i < line.size() && line[i] == '%') base = 2, ++i;
    int64_t value = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        // The first character that is not a digit of the base ends the number: "%102" reads binary
        // 10, that is 2, and "12ab" reads 12.
        if (d < 0 || d >= base) break;
        value = value * base + d;
        // Clamping at every step keeps long digit runs from overflowing int64_t; a negative
        // clamped value becomes -INT32_MAX.
        if (value > INT32_MAX) value = INT32_MAX; // a colour never needs more; keeps the sum bounded
    }
    return int(negative ? -value : value);
}

float ParseColorAlpha(const std::string& line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    // std::from_chars accepts no leading '+', so it is skipped here.
    if (line[i] == '+') ++i;
    float value = 0;
    std::from_chars(line.data() + i, line.data() + line.size(), value); // no digits: stays 0
    return value;
}

TColorPtr TColor::Load(const std::string& path)
{
    TStreamPtr stream = ReadStream(path);
    if (!stream) return nullptr;
    std::string lines[4];
    for (std::string& line : lines)
        if (!stream->Eof()) line = stream->ReadLine();
    auto c = std::make_shared<TColor>();
    c->r = ParseColorInt(lines[0]);
    c->g = ParseColorInt(lines[1]);
    c->b = ParseColorInt(lines[2]);
    c->a = ParseColorAlpha(lines[3]);
    return c;
}

int TColor::Set() const
{
    SetColor(r, g, b);
    SetAlpha(a);
    return 0;
}

int TColor::Def()
{
    SetColor(255, 255, 255);
    SetAlpha(1);
    return 0;
}
