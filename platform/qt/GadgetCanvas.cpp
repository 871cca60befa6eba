// The canvas: showing a finished frame.
#include "platform/qt/GuiPrivate.h"

// ---- canvas -----------------------------------------------------------------

void TGadget::Flip(const uint8_t* rgba, int width, int height, int stride)
{
    if (impl->cls != GADGET_CANVAS || !impl->widget || !rgba || width <= 0 || height <= 0) return;
    if (stride < width * 4) stride = width * 4;
    // The frame is opaque: its alpha bytes are ignored, and converting to the
    // screen's format here (one pass that also copies) keeps paints a plain blit.
    impl->front = QImage(rgba, width, height, stride, QImage::Format_RGBX8888).convertToFormat(QImage::Format_RGB32);
    ++impl->flips;
    Redraw();
}

int TGadget::FlipCount() const { return impl->flips; }
