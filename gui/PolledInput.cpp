#include "gui/PolledInput.h"

#include "platform/Clock.h"
#include "platform/Graphics.h"

#include <algorithm>

TGuiRawInput GuiRawInput;
TGuiFrameInput GuiFrameInput;

namespace {
TGuiFrameInput* inputInForce = &GuiFrameInput;
}

TGuiFrameInput& GuiInput() { return *inputInForce; }

TGuiInputScope::TGuiInputScope(TGuiFrameInput& input) : previous_(inputInForce) { inputInForce = &input; }

TGuiInputScope::~TGuiInputScope() { inputInForce = previous_; }

void ResetInput()
{
    TGuiFrameInput& in = GuiFrameInput;
    in.mouseDown.fill(0);
    in.mouseDownBefore.fill(0);
    in.mouseHit.fill(0);
    in.mouseHitBefore.fill(0);
    in.keyDown.fill(0);
    in.keyDownBefore.fill(0);
    in.keyHit.fill(0);
    GuiRawInput.keyPressed.fill(0);
    GuiRawInput.mousePressed.fill(0);
}

void DropPendingInput()
{
    TGuiRawInput& raw = GuiRawInput;
    TGuiFrameInput& in = GuiFrameInput;
    raw.readIndex = raw.writeIndex;
    raw.keyPressed.fill(0);
    raw.mousePressed.fill(0);
    in.keyDown = raw.keyDown;
    in.mouseDown = raw.mouseDown;
    in.keyHit.fill(0);
    in.mouseHit.fill(0);
    in.character = 0;
    in.charRepeatKey = -1;
    in.keyRepeatKey = -1;
}

namespace {
// Character repeat of key k: starts on the press of a key that typed this
// frame's character, then fills frames without a typed character of their
// own (a character from the ring is never overwritten).
void CharRepeat(TGuiFrameInput& in, int k, int64_t now)
{
    if (in.keyHit[k] && in.character > 0 && in.charRepeatKey == -1) {
        in.charRepeatKey = k;
        in.charRepeatChar = in.character;
        in.charRepeatStart = now;
        in.charRepeatLast = 0;
    } else if (k == in.charRepeatKey) {
        if (!in.keyDown[k]) {
            in.charRepeatKey = -1;
        } else if (now - in.charRepeatStart > kRepeatDelay && now - in.charRepeatLast > kCharRepeatInterval &&
                   in.character == 0) {
            in.character = in.charRepeatChar;
            in.charRepeatLast = now;
        }
    }
}

// Key repeat of key k.
void KeyRepeat(TGuiFrameInput& in, int k, int64_t now)
{
    if (in.keyHit[k] && k != in.charRepeatKey && in.keyRepeatKey == -1 && k != KEY_LSHIFT &&
        k != KEY_RSHIFT) {
        in.keyRepeatKey = k;
        in.keyRepeatStart = in.keyRepeatLast = now;
        return;
    }
    if (k == in.keyRepeatKey) {
        if (!in.keyDown[k]) {
            in.keyRepeatKey = -1;
        } else if (now - in.keyRepeatStart > kRepeatDelay && now - in.keyRepeatLast > kKeyRepeatInterval) {
            in.keyHit[k] = 1;
            in.keyRepeatLast = now;
        }
    }
}
} // namespace

void PollInput()
{
    const int64_t now = MilliSecs();
    TGuiFrameInput& in = GuiFrameInput;
    TGuiRawInput& raw = GuiRawInput;

    for (size_t b = 0; b < 3; ++b) {
        in.mouseDownBefore[b] = in.mouseDown[b];
        in.mouseHitBefore[b] = in.mouseHit[b];
        in.mouseDown[b] = raw.mouseDown[b] || raw.mousePressed[b] ? 1 : 0;
        raw.mousePressed[b] = 0;
        in.mouseHit[b] = in.mouseDown[b] && !in.mouseDownBefore[b];
    }

    in.mouseXBefore = in.mouseX;
    in.mouseYBefore = in.mouseY;
    in.mouseZBefore = in.mouseZ;
    in.mouseX = raw.mouseX;
    in.mouseY = raw.mouseY;
    in.mouseZ = raw.mouseZ;
    in.mouseXSpeed = in.mouseX - in.mouseXBefore;
    in.mouseYSpeed = in.mouseY - in.mouseYBefore;
    in.mouseZSpeed = in.mouseZ - in.mouseZBefore;

    in.character = 0;
    if (raw.Pending() > 0) {
        in.character = raw.chars[raw.readIndex % 256];
        ++raw.readIndex;
        if (in.character == CHAR_BACKSPACE) in.character = 0; // Backspace is read as a key
    }

    for (int k = 0; k < 256; ++k) {
        in.keyDownBefore[k] = in.keyDown[k];
        in.keyDown[k] = raw.keyDown[k] || raw.keyPressed[k] ? 1 : 0;
        raw.keyPressed[size_t(k)] = 0;
        in.keyHit[k] = in.keyDown[k] && !in.keyDownBefore[k];
        CharRepeat(in, k, now);
        KeyRepeat(in, k, now);
    }

    TGraphics& g = CurrentGraphics();
    in.screenWidth = uint16_t(std::clamp(g.Width(), 0, 65535));
    in.screenHeight = uint16_t(std::clamp(g.Height(), 0, 65535));
}

TEventPtr PolledInputHook(int, const TEventPtr& event, void*)
{
    if (!event) return event;
    TGuiRawInput& raw = GuiRawInput;
    const int data = event->data;
    switch (event->id) {
    case EVENT_APPTERMINATE: raw.terminate = 1; break;
    case EVENT_APPSUSPEND:
        raw.keyDown.fill(0);
        raw.mouseDown.fill(0);
        raw.keyPressed.fill(0);
        raw.mousePressed.fill(0);
        break;
    case EVENT_KEYDOWN:
        if (data >= 0 && data < 256) raw.keyDown[size_t(data)] = raw.keyPressed[size_t(data)] = 1;
        break;
    case EVENT_KEYREPEAT:
        if (data >= 0 && data < 256) raw.keyDown[size_t(data)] = 1;
        break;
    case EVENT_KEYUP:
        if (data >= 0 && data < 256) raw.keyDown[size_t(data)] = 0;
        break;
    case EVENT_KEYCHAR:
        if (raw.Pending() < 256) {
            raw.chars[raw.writeIndex % 256] = data;
            ++raw.writeIndex;
        }
        break;
    case EVENT_MOUSEDOWN:
    case EVENT_MOUSEUP:
        if (data >= 1 && data <= 3) {
            raw.mouseDown[size_t(data - 1)] = event->id == EVENT_MOUSEDOWN;
            if (event->id == EVENT_MOUSEDOWN) raw.mousePressed[size_t(data - 1)] = 1;
        }
        raw.mouseX = event->x;
        raw.mouseY = event->y;
        break;
    case EVENT_MOUSEMOVE:
        raw.mouseX = event->x;
        raw.mouseY = event->y;
        break;
    case EVENT_MOUSEWHEEL: raw.mouseZ += data; break;
    default: break;
    }
    return event;
}
