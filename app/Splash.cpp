/*
 * Loads the start picture and font, opens a tool window the picture's size with a canvas filling
 * it, and repaints that canvas with the picture and a localised status line through an off-screen
 * buffer. LoadPictures belongs before Open and SetText, since both take their size from image and
 * fall back to 1 x 1 without one. SetText does nothing until Open has made a canvas, and Close
 * frees the window and drops both gadget pointers.
 */
#include "app/Splash.h"

#include "platform/DebugLog.h"
#include "platform/Image.h"
#include "platform/ImageFont.h"
#include "platform/Localization.h"
#include "platform/Pixmap.h"
#include "platform/qt/Gui.h"
#include "platform/qt/RasterGraphics.h"

#include <algorithm>

void TSplashWindow::LoadPictures(const std::string& resourceDir)
{
    font = TImageFont::Load(resourceDir + "/font.ttf", 10, FONT_SMOOTH);
    TPixmapPtr picture = LoadPixmapPNG(resourceDir + "/startscreenVV.png");
    // A missing file and a picture that LoadImage rejects end the same way: image stays null and
    // the blank 1 x 1 image below takes its place.
    image = picture ? LoadImage(*picture) : nullptr;
    if (!image) {
        DebugLog("Could not load logo image!");
        image = CreateImage(1, 1);
    }
}

void TSplashWindow::Open()
{
    // std::max keeps a zero-sized picture from asking for an empty window.
    const int w = image ? std::max(image->width, 1) : 1;
    const int h = image ? std::max(image->height, 1) : 1;
    window = CreateWindow("", 0, 0, w, h, nullptr, WINDOW_TOOL | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!window) {
        DebugLog("Cannot create logo window!");
        return;
    }
    canvas = CreateCanvas(0, 0, w, h, window);
    // A failed canvas is only logged: the window is still shown, and SetText then draws nothing.
    if (!canvas) DebugLog("Cannot create logo panel!");
    window->Show();
    window->Activate();
}

void TSplashWindow::SetText(const std::string& text)
{
    if (!canvas) return;
    const int w = image ? std::max(image->width, 1) : 1;
    const int h = image ? std::max(image->height, 1) : 1;
    // Drawing goes into the buffer at the picture's size, and only Flip at the end hands the
    // finished frame to the canvas.
    TRasterGraphics& g = buffer_.Prepare(w, h);
    g.ResetState();
    g.SetBlend(BLEND_ALPHA);
    g.SetColor(255, 255, 255);
    g.Cls();
    if (image) g.DrawImage(image, 0, 0);
    g.SetImageFont(font);
    const std::string shown = LocalizeString(text);
    // x is 2 and y is the height minus the text height, so the line sits on the bottom edge; e.g.
    // height 300 and text height 14 give y 286.
    g.DrawText(shown, 2, float(g.Height() - g.TextHeight(shown)));
    // Reset again after drawing so the font and blend do not stay set in the buffer's graphics.
    g.ResetState();
    buffer_.Flip(canvas);
}

void TSplashWindow::Close()
{
    if (window) window->Free();
    window = nullptr;
    canvas = nullptr;
}
