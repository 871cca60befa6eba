// A link of the start panel: a text with a colour, an action and a tooltip,
// rendered once into an alpha image, optionally with a wave-like underline
// that fades towards both ends and moves when the phase changes. The panel
// (app/StartPanel.cpp) places the links, decides hover and clicks, and calls
// prerender with a new phase to animate the underline.
#pragma once

#include "gui/FastText.h"
#include "platform/Events.h"
#include "platform/Image.h"
#include "platform/Pixmap.h"

#include <memory>
#include <string>

class THypText {
public:
    std::string txt;
    float x = 0, y = 0;
    std::string action;          // what the panel does on a click ("" for a heading)
    TGuiObjectPtr context;
    int r = 0, g = 0, b = 0;
    float a = 0;
    int underlined = 0;
    int hover = 0;               // kept by the panel
    TImagePtr _prerendered;      // text and underline as coverage, handle (5, 5)
    float phase = 0;             // underline phase (degrees) of the current image
    std::string tip;

    // Stores the values and renders with phase 0 in the current image font.
    static std::shared_ptr<THypText> Create(const std::string& txt, float x, float y, const std::string& action,
                                            TGuiObjectPtr context, int r, int g, int b, float a, int underlined,
                                            const std::string& tip);
    // Renders the image again with the phase, in the current image font or
    // in the given glyphs. Returns 0.
    int prerender(float phase);
    int prerender(const TGlyphSource& font, float phase);
    TImagePtr getImage() const { return _prerendered; }
    // The text's size without the 5-pixel margins (0 for "").
    int getWidth() const;
    int getHeight() const;

    // Writes the underline into row H - 8 of a rendered text (A8, 5-pixel
    // margins), replacing what is there. Returns 0.
    static int drawUnderline(TPixmap& rendered, float phase);

private:
    int finish(TPixmapPtr rendered, float phase);
};
using THypTextPtr = std::shared_ptr<THypText>;
