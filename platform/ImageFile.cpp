// Images from PNG files. Kept apart from Image.cpp so that programs which
// never load a file do not pull in the PNG reader.
#include "platform/Image.h"

TImagePtr LoadImage(const std::string& path, int flags, std::string* error)
{
    TPixmapPtr pic = LoadPixmapPNG(path, error);
    if (!pic) return nullptr;
    TImagePtr img = LoadImage(*pic, flags);
    if (!img && error) *error = "picture '" + path + "' is too large or malformed";
    return img;
}

TImagePtr LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int first, int count, int flags,
                        std::string* error)
{
    TPixmapPtr pic = LoadPixmapPNG(path, error);
    if (!pic) return nullptr;
    TImagePtr img = LoadAnimImage(*pic, cellWidth, cellHeight, first, count, flags);
    if (!img && error) *error = "picture '" + path + "' does not hold the requested cells";
    return img;
}
