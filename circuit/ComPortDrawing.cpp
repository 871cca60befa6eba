// How the serial-port devices look on the board.
#include "circuit/ComPort.h"
#include "circuit/DeviceLabel.h"

#include "gui/Pics.h"

void TComPort::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    TDraft::Draw(x, y, zoomX, zoomY, tileW, tileH, device);
    DrawDeviceLabel(label(), PicsFont13, x, y + 0.9f * tileH * zoomY + 1.0f, 0.5f, zoomX, zoomY);
}
