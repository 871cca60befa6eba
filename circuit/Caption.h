// A caption: a free text label on a board, anchored to a grid cell. This file
// holds its data (what the board file stores); rendering and drawing come with
// the board drawing code.
#pragma once

#include <memory>
#include <string>

class TPixmap;
class TCaption;
using TCaptionPtr = std::shared_ptr<TCaption>;

class TCaption {
public:
    static TCaptionPtr Create();
    virtual ~TCaption() = default;

    std::string txt;            // lines separated by LF (UTF-8)
    int xPos = 0, yPos = 0;     // top-left grid cell
    int Size = 0;               // font size code: 0 small, 1 normal, 2 large
    int width = 0, Height = 0;  // size in cells, known after rendering
    int colR = 0, colG = 0, colB = 0;
    int bShadow = 0;
    int IsValid = 1;            // 0 after Destroy (holders test it)
    float align = 0;            // 0 left, 0.5 centre, 1 right
    std::shared_ptr<TPixmap> renderedImage;   // null until rendered

    // IsValid = 0. Safe to call twice.
    virtual int Destroy() { IsValid = 0; return 1; }
    // A new caption with the same text, place, size, colour, shadow and
    // alignment; not rendered.
    virtual TCaptionPtr Copy();
};
