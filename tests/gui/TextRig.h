// Shared set-up of the rich-text tests: fixed character metrics (8 pixels a
// character, rows of 16) so layouts are exact without fonts, and helpers
// that describe lines and contents as text.
#pragma once

#include "WidgetRig.h"

#include "gui/Content.h"
#include "gui/TextMetrics.h"

#include <string>
#include <vector>

class TFixedMetrics : public TTextMetrics {
public:
    int CharWidth(const TImageFontPtr&, unsigned char) override { return 8; }
    int LineHeight(const TImageFontPtr&) override { return 16; }
};

class TextRig : public WidgetRig {
protected:
    void SetUp() override
    {
        WidgetRig::SetUp();
        SetTextMetrics(std::make_shared<TFixedMetrics>());
    }
    void TearDown() override
    {
        SetTextMetrics(nullptr);
        WidgetRig::TearDown();
    }
};

// A line's items as text: runs in [brackets], strings in "quotes", pictures as #.
inline std::string Items(const TLineItems& items)
{
    std::string out;
    for (const TLineItem& item : items) {
        if (const TText* t = item.AsText()) out += "[" + t->txt + "]";
        else if (const std::string* s = item.AsString()) out += "\"" + *s + "\"";
        else if (item.IsPicture()) out += "#";
    }
    return out;
}

inline std::vector<std::string> Lines(const TContent& c)
{
    std::vector<std::string> out;
    for (const TTextLinePtr& l : c.LineList) out.push_back(l->ToString());
    return out;
}

inline TContentPtr ContentOf(const std::vector<std::string>& lines)
{
    TContentPtr c = TContent::Create();
    for (const std::string& s : lines) c->NewLine()->AddString(s);
    return c;
}
