/*
 * Turns a picture into a nine-part frame: it is cut into 3 x 3 equal cells, loaded as animation
 * frames 0 to 8 row by row. Draw puts the four corner cells at the current scale and stretches the
 * edge and centre cells between them.
 */
#include "gui/ImageRect.h"

#include "gui/Pics.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>

TImageRectPtr TImageRect::Load(const std::string& path, int flags)
{
    TPixmapPtr picture = TPics::ReadPicture(path);
    return picture ? FromPicture(*picture, flags) : nullptr;
}

TImageRectPtr TImageRect::FromPicture(const TPixmap& picture, int flags)
{
    const int cw = picture.width / 3, ch = picture.height / 3;
    if (cw < 1 || ch < 1) return nullptr;
    TImagePtr image = LoadAnimImage(picture, cw, ch, 0, 9, flags);
    if (!image) return nullptr;
    auto rect = std::make_shared<TImageRect>();
    rect->image = std::move(image);
    rect->tilewidth = cw;
    rect->TileHeight = ch;
    return rect;
}

void TImageRect::Draw(float x, float y, float w, float h) const
{
    if (!image || tilewidth < 1 || TileHeight < 1) return;
    TGraphics& g = CurrentGraphics();
    float sx0, sy0;
    g.GetScale(sx0, sy0);
    const float W = w * sx0, H = h * sy0;
    // Also false for NaN: an empty, mirrored or broken rectangle draws nothing.
    if (!(W > 0 && H > 0) || !std::isfinite(W) || !std::isfinite(H)) return;

    const float cw = float(tilewidth), ch = float(TileHeight);
    float sx = sx0, sy = sy0;
    // When the rectangle is narrower or lower than two corners, both scales shrink by one factor:
    // 8-pixel cells at scale 1 in a 10 x 40 rectangle give f = 0.625 and 5-pixel corners.
    if (W < 2 * cw * sx || H < 2 * ch * sy) {
        const float f = std::min(W / (2 * cw * sx), H / (2 * ch * sy));
        sx *= f;
        sy *= f;
    }
    const float CW = cw * sx, CH = ch * sy;

    TGraphicsStateSaver keep(g);
    g.SetScale(sx, sy);
    g.DrawImage(image, x, y, 0);
    g.DrawImage(image, x + W - CW, y, 2);
    g.DrawImage(image, x, y + H - CH, 6);
    g.DrawImage(image, x + W - CW, y + H - CH, 8);

    // The stretched parts are sized in screen pixels, so the scale is reset to 1; the saver
    // restores the caller's scale on return.
    g.SetScale(1, 1);
    g.DrawImageRect(image, x + CW, y, W - 2 * CW, CH, 1);
    g.DrawImageRect(image, x, y + CH, CW, H - 2 * CH, 3);
    g.DrawImageRect(image, x + W - CW, y + CH, CW, H - 2 * CH, 5);
    g.DrawImageRect(image, x + CW, y + H - CH, W - 2 * CW, CH, 7);
    g.DrawImageRect(image, x + CW, y + CH, W - 2 * CW, H - 2 * CH, 4);
}
