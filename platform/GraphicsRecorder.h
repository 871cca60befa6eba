// A drawing target that draws nothing and records every drawing call with
// the drawing state at the time, for tests of drawing code. Texts are
// measured with the real fonts.
#pragma once

#include "platform/Graphics.h"

#include <string>
#include <vector>

enum class TDrawOp { Cls, Image, ImageRect, Rect, Line, Text, Grab, Flip };

struct TDrawCall {
    TDrawOp op = TDrawOp::Cls;
    const TImage* image = nullptr; // Image, ImageRect
    int frame = 0;
    // Image/Text: x, y. ImageRect/Rect/Grab: x, y, w, h. Line: x, y to x2, y2.
    float x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0;
    std::string text;
    TDrawState state;
};

class TGraphicsRecorder : public TGraphics {
public:
    explicit TGraphicsRecorder(int width = 800, int height = 600) : TGraphics(width, height) {}

    std::vector<TDrawCall> calls;

    void Clear() { calls.clear(); }
    // The recorded calls of one kind, in order.
    std::vector<TDrawCall> Calls(TDrawOp op) const;

    void Cls() override;
    // Null images and null frames are not recorded (they draw nothing).
    void DrawImage(const TImage* image, float x, float y, int frame = 0) override;
    void DrawImageRect(const TImage* image, float x, float y, float w, float h, int frame = 0) override;
    void DrawRect(float x, float y, float w, float h) override;
    void DrawLine(float x1, float y1, float x2, float y2) override;
    void DrawText(const std::string& utf8, float x, float y) override;
    // A transparent pixmap of the area that lies on the canvas.
    TPixmapPtr GrabPixmap(int x, int y, int w, int h) override;
    void Flip() override;

    using TGraphics::DrawImage;
    using TGraphics::DrawImageRect;

private:
    TDrawCall& Add(TDrawOp op);
};
