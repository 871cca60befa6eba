// How switches and clocks look on the board.
#include "circuit/DeviceLabel.h"
#include "circuit/Device.h"
#include "circuit/KeyNames.h"
#include "circuit/Switches.h"

#include "gui/Pics.h"

void TSwich::Draw(float x, float y, float zoomX, float zoomY, float, float tileH, TDevice* device)
{
    // The zoom transform is set before the image is drawn, so the picture scales with the board.
    SetTransform(0, zoomX, zoomY);
    TPics::DrawImage(PicsSwitch, x, y, frameFor(device));
    // The key name is centred 0.8 tile heights below the device's top, scaled by the vertical
    // zoom.
    if (Key >= 0) DrawDeviceLabel(KeyName(Key), PicsFont24, x, y + 0.8f * tileH * zoomY, 0.5f, zoomX, zoomY);
}

void TSwich::DrawGhost(float x, float y, float zoomX, float zoomY, float, float)
{
    SetTransform(0, zoomX, zoomY);
    TPics::DrawImage(PicsSwitch, x, y, ghostFrame());
}

void TTicker::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    TDraft::Draw(x, y, zoomX, zoomY, tileW, tileH, device);
    // The font follows timeLabelSize. The label sits 0.9 tile heights below the top plus one unit,
    // centred like the switch key names.
    DrawDeviceLabel(timeLabel(device), timeLabelSize() == 8 ? PicsFont8 : PicsFont13, x,
                    y + 0.9f * tileH * zoomY + 1.0f, 0.5f, zoomX, zoomY);
}
