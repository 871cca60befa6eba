// How transmitters and receivers look on the board.
#include "circuit/DeviceLabel.h"
#include "circuit/WirelessChannels.h"

#include "gui/Pics.h"

void TWireless::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    TDraft::Draw(x, y, zoomX, zoomY, tileW, tileH, device);
    DrawDeviceLabel(std::to_string(channel + 1), PicsFont13, x, y + 0.9f * tileH * zoomY + 1.0f, 0.5f, zoomX, zoomY);
}
