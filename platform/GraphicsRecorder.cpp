/*
 * Each drawing method appends one TDrawCall through Add, which stamps the op and a copy of the
 * current drawing state, then fills the fields that op uses. Image draws that would show nothing
 * are dropped before Add. Tests read calls directly or filter them with Calls. GrabPixmap records
 * the request and returns a pixmap sized to the part on the canvas.
 */
#include "platform/GraphicsRecorder.h"

#include <algorithm>

namespace {
// True only for a non-null image, a frame index inside frames and a non-null pixmap at that index.
bool FrameExists(const TImage* image, int frame)
{
    return image && frame >= 0 && frame < image->FrameCount() && image->frames[size_t(frame)];
}
} // namespace

// Returns copies, so the result stays valid after later drawing or Clear.
std::vector<TDrawCall> TGraphicsRecorder::Calls(TDrawOp op) const
{
    std::vector<TDrawCall> out;
    for (const TDrawCall& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

TDrawCall& TGraphicsRecorder::Add(TDrawOp op)
{
    // The reference is valid only until the next Add grows the vector, so each caller fills its
    // call before anything else is recorded.
    TDrawCall& c = calls.emplace_back();
    c.op = op;
    c.state = state_;
    return c;
}

void TGraphicsRecorder::Cls() { Add(TDrawOp::Cls); }

void TGraphicsRecorder::DrawImage(const TImage* image, float x, float y, int frame)
{
    if (!FrameExists(image, frame)) return;
    TDrawCall& c = Add(TDrawOp::Image);
    c.image = image;
    c.frame = frame;
    c.x = x;
    c.y = y;
}

void TGraphicsRecorder::DrawImageRect(const TImage* image, float x, float y, float w, float h, int frame)
{
    if (!FrameExists(image, frame)) return;
    TDrawCall& c = Add(TDrawOp::ImageRect);
    c.image = image;
    c.frame = frame;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
}

void TGraphicsRecorder::DrawRect(float x, float y, float w, float h)
{
    TDrawCall& c = Add(TDrawOp::Rect);
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
}

void TGraphicsRecorder::DrawLine(float x1, float y1, float x2, float y2)
{
    TDrawCall& c = Add(TDrawOp::Line);
    c.x = x1;
    c.y = y1;
    c.x2 = x2;
    c.y2 = y2;
}

void TGraphicsRecorder::DrawText(const std::string& utf8, float x, float y)
{
    TDrawCall& c = Add(TDrawOp::Text);
    c.text = utf8;
    c.x = x;
    c.y = y;
}

TPixmapPtr TGraphicsRecorder::GrabPixmap(int x, int y, int w, int h)
{
    TDrawCall& c = Add(TDrawOp::Grab);
    c.x = float(x);
    c.y = float(y);
    c.w = float(w);
    c.h = float(h);
    // Clips to the canvas in 64 bits so x + w cannot overflow. For example x = -10, w = 30 gives
    // x0 = 0, x1 = 20, a 20-pixel-wide pixmap. A rectangle wholly off the canvas returns null but
    // is still recorded.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, Width()), y1 = std::min<int64_t>(int64_t(y) + h, Height());
    if (x1 <= x0 || y1 <= y0) return nullptr;
    return TPixmap::Create(int(x1 - x0), int(y1 - y0), PF_RGBA8888);
}

void TGraphicsRecorder::Flip() { Add(TDrawOp::Flip); }
