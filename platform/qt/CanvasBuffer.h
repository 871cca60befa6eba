// The back buffer of a canvas gadget: its owner draws a frame into it and
// shows the frame on the gadget (the application's main canvas, its notice
// and splash windows each own one).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TGadget;
class TRasterGraphics;
using TGadgetPtr = std::shared_ptr<TGadget>;

class TCanvasBuffer {
public:
    TCanvasBuffer();
    ~TCanvasBuffer();
    TCanvasBuffer(const TCanvasBuffer&) = delete;
    TCanvasBuffer& operator=(const TCanvasBuffer&) = delete;

    // The back buffer at w x h pixels: made on first use, resized when its
    // size differs.
    TRasterGraphics& Prepare(int w, int h);
    // The back buffer; null before the first Prepare and after Drop.
    TRasterGraphics* Graphics() const { return graphics_.get(); }
    // Shows the back buffer on the canvas gadget; nothing without a buffer
    // or with a null or freed gadget.
    void Flip(const TGadgetPtr& canvas);
    // Stops drawing into the back buffer when it is the current target.
    void Release();
    // Release, then frees the back buffer (the next Prepare makes a new one).
    void Drop();

private:
    std::unique_ptr<TRasterGraphics> graphics_;
    std::vector<uint8_t> rgba_;   // the frame as the gadget takes it
};
