// The splash window shown while the program starts: the start picture with
// one status line in its bottom-left corner. The application owns it and
// frees its window once the main window comes up.
#pragma once

#include "platform/qt/CanvasBuffer.h"

#include <memory>
#include <string>

class TImage;
class TImageFont;

class TSplashWindow {
public:
    // Loads the start picture and its font from resourceDir; a picture that
    // cannot be loaded is logged and replaced by a blank 1 x 1 one.
    void LoadPictures(const std::string& resourceDir);
    // Makes the window (the picture's size, centred on the desktop, no title
    // bar) with a canvas filling it, shows it and gives it the focus; each
    // failure is logged.
    void Open();
    // Draws the picture with the localised text at its bottom-left corner
    // and shows it; nothing without a canvas.
    void SetText(const std::string& text);
    // Frees the window (nothing when none is open).
    void Close();

    // The window and its canvas (null while closed).
    TGadgetPtr window, canvas;
    std::shared_ptr<TImage> image;
    std::shared_ptr<TImageFont> font;

private:
    TCanvasBuffer buffer_;
};
