// Helpers for the drawing tests: the picture registry loaded once from the
// embedded resources, a recording target, a type with one pin on each side,
// fixed glyphs, and look-ups in the recorded calls.
#pragma once

#include "../support/FakeGlyphs.h"

#include "circuit/Draft.h"
#include "gui/FastText.h"
#include "gui/Pics.h"
#include "platform/GraphicsRecorder.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The registry with every device picture of the current style decoded, so
// that recorded image pointers can be compared with the variables.
inline void LoadPicsForDrawing(int style = 0)
{
    static bool loaded = false;
    if (!loaded) {
        RegisterEmbeddedResources();
        TPics::Load("incbin::res");
        loaded = true;
    }
    TPics::selectSkin(style);
    for (TImagePtr* v : {&PicsWire, &PicsMark, &PicsConnections, &PicsDiode}) TPics::forceImageLoad(*v);
    TPics::takeLogQueue();
}

// Draws into a recorder; the text cache starts empty.
class DrawingTest : public ::testing::Test {
protected:
    TGraphicsRecorder g{800, 600};

    void SetUp() override
    {
        LoadPicsForDrawing(0);
        TFastText::Clear();
        SetGraphics(&g);
    }
    void TearDown() override
    {
        SetGraphics(nullptr);
        TFastText::Clear();
    }
    // Image draws of one picture, in order.
    std::vector<TDrawCall> Draws(const TImagePtr& img) const
    {
        std::vector<TDrawCall> out;
        for (const TDrawCall& c : g.calls)
            if (c.op == TDrawOp::Image && c.image == img.get()) out.push_back(c);
        return out;
    }
    std::vector<TDrawCall> Draws(const TImagePtr& img, int frame) const
    {
        std::vector<TDrawCall> out;
        for (const TDrawCall& c : Draws(img))
            if (c.frame == frame) out.push_back(c);
        return out;
    }
    // The text cache's picture of a text in a font (what drawStaticText draws).
    static TImagePtr TextImage(const TImageFontPtr& font, const std::string& text)
    {
        TImageFontPtr saved = GetImageFont();
        SetImageFont(font);
        TImagePtr img = TFastText::getImageForTextAndFont(text, 2);
        SetImageFont(saved);
        return img;
    }
    static int TextW(const TImageFontPtr& font, const std::string& text) { return font->TextWidth(text); }
    static int TextH(const TImageFontPtr& font) { return font->Height(); }
};

// A type of w x h tiles with one pin in the middle of each side: inputs "L"
// (left) and "T" (top), outputs "R" (right) and "B" (bottom).
class TBoxType : public TFeatureDraft {
public:
    static std::shared_ptr<TBoxType> Create(int w, int h)
    {
        auto t = std::make_shared<TBoxType>();
        t->width = w;
        t->Height = h;
        t->turnable = 1;
        t->_AddConInput((h - 1) / 2, "L", SIDE_LEFT);
        t->_AddConInput((w - 1) / 2, "T", SIDE_TOP);
        t->_AddConOutput((h - 1) / 2, "R", SIDE_RIGHT);
        t->_AddConOutput((w - 1) / 2, "B", SIDE_BOTTOM);
        return t;
    }
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 0; }
    int clickAble() override { return 0; }
    std::string GetName() override { return name; }
    std::string getID() override { return "$box"; }
    std::string name = "box";
};

