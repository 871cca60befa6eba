// Skin colours: a red, green, blue and alpha that a skin sets before it draws
// a widget's text. On disk a colour is a ".col" file of four lines: red,
// green and blue as integers ("$" hexadecimal, "%" binary or decimal, with
// an optional sign after leading blanks; reading stops at the first other
// character, no digits read 0) and alpha as a decimal number. Missing lines
// read 0, so a file of three lines gives an invisible colour.
#pragma once

#include <memory>
#include <string>

class TColor;
using TColorPtr = std::shared_ptr<TColor>;

class TColor {
public:
    int r = 0, g = 0, b = 0;
    float a = 0;

    static TColorPtr Create(int r, int g, int b, float a);
    // Null when the file cannot be opened.
    static TColorPtr Load(const std::string& path);
    // Sets the drawing colour and alpha to this colour. Returns 0.
    int Set() const;
    // Sets the drawing colour to white and alpha 1. Returns 0.
    static int Def();
};

// One integer line and the alpha line of a ".col" file.
int ParseColorInt(const std::string& line);
float ParseColorAlpha(const std::string& line);
