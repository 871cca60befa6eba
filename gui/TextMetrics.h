// How rich text measures its characters. Rich text holds Latin-1 (one byte a
// character), and the image fonts have no kerning, so a text's width is the
// sum of its characters' widths: the default metrics keep a table of the 256
// widths per font. Tests install fixed metrics to lay text out without fonts.
#pragma once

#include "platform/ImageFont.h"

#include <cstddef>
#include <memory>
#include <string>

class TTextMetrics {
public:
    virtual ~TTextMetrics() = default;
    // Width in pixels of the character c in font (null: the current drawing font).
    virtual int CharWidth(const TImageFontPtr& font, unsigned char c) = 0;
    // Height of a row of text in font (null: the current drawing font).
    virtual int LineHeight(const TImageFontPtr& font) = 0;

    // Width of n characters of text.
    int Width(const TImageFontPtr& font, const char* text, size_t n);
    int Width(const TImageFontPtr& font, const std::string& text) { return Width(font, text.data(), text.size()); }
};

// The metrics in use: the fonts' own unless replaced; never null.
TTextMetrics& TextMetrics();
// Replaces the metrics (null: back to the fonts' own).
void SetTextMetrics(std::shared_ptr<TTextMetrics> metrics);

// Latin-1 text as the UTF-8 the drawing layer takes (ASCII is returned as it is).
std::string Latin1Text(const std::string& latin1);

// Makes font the drawing font for measuring and puts the previous one back.
class TMeasureFont {
public:
    explicit TMeasureFont(TImageFontPtr font);
    ~TMeasureFont();
    TMeasureFont(const TMeasureFont&) = delete;
    TMeasureFont& operator=(const TMeasureFont&) = delete;

private:
    TImageFontPtr saved_;
};
