// Nine-slice images: a picture cut into 3 x 3 cells that stretches to any
// rectangle with its corners kept at their natural (scaled) size. Every
// resizable frame of the program is one: tabs, hint boxes, device bodies, the
// view border.
//
// Frames: 0 1 2 (top row), 3 4 5 (middle), 6 7 8 (bottom); 0, 2, 6, 8 are the
// corners, 1 and 7 the top and bottom edges, 3 and 5 the left and right
// edges, 4 the centre.
#pragma once

#include "platform/Image.h"

#include <memory>
#include <string>

class TImageRect;
using TImageRectPtr = std::shared_ptr<TImageRect>;

class TImageRect {
public:
    TImagePtr image;   // 9 frames, handle (0, 0)
    int tilewidth = 0; // size of one cell in picture pixels
    int TileHeight = 0;

    // Reads the picture (through the registry's picture reader) and cuts it
    // into 9 cells of width / 3 x height / 3; the remainder pixels on the
    // right and bottom are dropped. Null when it cannot be read or is smaller
    // than 3 x 3.
    static TImageRectPtr Load(const std::string& path, int flags = IMG_DEFAULT);
    // The same from a picture in memory.
    static TImageRectPtr FromPicture(const TPixmap& picture, int flags = IMG_DEFAULT);

    // Draws the frame into the rectangle (x, y, w, h) of the current target:
    // w and h are scaled by the current scale; when the rectangle is smaller
    // than two corners, the corners shrink evenly so they keep their aspect.
    // Nothing is drawn when the scaled width or height is not above 0 (or not
    // a number). Colour, alpha and rotation are the caller's; the scale is
    // left as it was.
    void Draw(float x, float y, float w, float h) const;
};
