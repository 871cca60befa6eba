#include "gui/PolledInput.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <string>

TGuiRawInput GuiRawInput;
TGuiFrameInput GuiFrameInput;

namespace {
TGuiFrameInput* inputInForce = &GuiFrameInput;
uint64_t lastPoll = 0;
} // namespace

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
    // The waiting characters stay, in their order.
    std::deque<TGuiInputEvent>& events = GuiRawInput.events;
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const TGuiInputEvent& e) { return e.kind != TGuiInputEvent::Character; }),
                 events.end());
}

void DropPendingInput()
{
    TGuiRawInput& raw = GuiRawInput;
    TGuiFrameInput& in = GuiFrameInput;
    std::deque<TGuiInputEvent>().swap(raw.events);
    raw.pendingChars = 0;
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

// What one frame takes out of the event queue.
struct TFrameEvents {
    std::array<uint8_t, 256> keyPressed{};
    std::array<uint8_t, 3> buttonPressed{};
    int character = 0;
    bool taken = false;        // at least one event was taken
    bool buttonStroke = false; // the frame's press is a button's
    int x = 0, y = 0;          // where the mouse was at the last one taken
};

bool IsStroke(const TGuiInputEvent& e)
{
    switch (e.kind) {
    case TGuiInputEvent::KeyPress:
    case TGuiInputEvent::ButtonPress:
    case TGuiInputEvent::Character: return true;
    default: return false;
    }
}

// Takes the waiting events up to and including the frame's stroke (a press
// or a character; a key press keeps the character it typed right after it),
// so the frame sees what was held when the stroke was made, and replays them
// onto keyDown and mouseDown, which hold the previous frame's flags on entry.
TFrameEvents TakeFrameEvents(TGuiRawInput& raw, std::array<uint8_t, 256>& keyDown, std::array<uint8_t, 3>& mouseDown)
{
    TFrameEvents taken;
    bool stroke = false, keyTyping = false;
    while (raw.Pending() > 0) {
        const TGuiInputEvent e = raw.events.front();
        const bool typedByKey = keyTyping && e.kind == TGuiInputEvent::Character;
        if (stroke && !typedByKey) break;
        raw.events.pop_front();
        keyTyping = false;
        const size_t key = size_t(e.code & 255), button = size_t(std::clamp(e.code, 0, 2));
        switch (e.kind) {
        case TGuiInputEvent::KeyPress:
            keyDown[key] = taken.keyPressed[key] = 1;
            keyTyping = true;
            break;
        case TGuiInputEvent::KeyHeld: keyDown[key] = 1; break;
        case TGuiInputEvent::KeyRelease: keyDown[key] = 0; break;
        case TGuiInputEvent::Character:
            --raw.pendingChars;
            if (e.code != CHAR_BACKSPACE) taken.character = e.code;
            break;
        case TGuiInputEvent::ButtonPress:
            mouseDown[button] = taken.buttonPressed[button] = 1;
            taken.buttonStroke = true;
            break;
        case TGuiInputEvent::ButtonRelease: mouseDown[button] = 0; break;
        case TGuiInputEvent::LetGo:
            keyDown.fill(0);
            mouseDown.fill(0);
            break;
        }
        stroke = stroke || IsStroke(e);
        taken.taken = true;
        taken.x = e.x;
        taken.y = e.y;
    }
    return taken;
}

// Logs the input dropped since the last report, at most once a second, and
// returns the characters among it (0 when nothing is reported now).
uint64_t ReportDroppedInput(TGuiRawInput& raw, int64_t now)
{
    if (raw.droppedChars == 0 && raw.droppedEvents == 0) return 0;
    if (raw.droppedReportTime != 0 && now - raw.droppedReportTime < 1000) return 0;
    DebugLog("Input came faster than it was taken: " + std::to_string(raw.droppedChars) +
             " typed characters and " + std::to_string(raw.droppedEvents) +
             " key and button events were dropped (more than " + std::to_string(TGuiRawInput::kMaxPendingChars) +
             " characters or " + std::to_string(TGuiRawInput::kMaxPendingEvents) + " events were waiting)");
    const uint64_t chars = raw.droppedChars;
    raw.droppedChars = raw.droppedEvents = 0;
    raw.droppedReportTime = now;
    return chars;
}

bool Printable(int c) { return c >= CHAR_FIRST_PRINTABLE && c != CHAR_DELETE; }
bool IsShift(int k) { return k == KEY_LSHIFT || k == KEY_RSHIFT || k == 16; }
} // namespace

std::vector<int> TakeTypedRun(size_t most, bool lineBreaks)
{
    if (GuiInput().poll == 0 || GuiInput().poll != lastPoll) return {};
    TGuiRawInput& raw = GuiRawInput;
    std::array<uint8_t, 256>& down = GuiFrameInput.keyDown;
    auto held = [&down](std::initializer_list<int> keys) {
        return std::any_of(keys.begin(), keys.end(), [&down](int k) { return down[size_t(k)] != 0; });
    };
    auto typing = [lineBreaks](int c) { return Printable(c) || (lineBreaks && c == CHAR_RETURN); };
    std::vector<int> typed;
    std::deque<TGuiInputEvent>& events = raw.events;
    while (!events.empty()) {
        const TGuiInputEvent e = events.front();
        const size_t key = size_t(e.code & 255);
        if (e.kind == TGuiInputEvent::Character) {
            if (!typing(e.code) || typed.size() >= most) break;
            typed.push_back(e.code);
            --raw.pendingChars;
        } else if (e.kind == TGuiInputEvent::KeyPress) {
            if (!IsShift(e.code)) {
                if (typed.size() >= most) break;
                // A key counts with the printable character it typed, and
                // only without Ctrl or Alt (a command, not typing).
                if (held({KEY_LCONTROL, KEY_RCONTROL, 17, KEY_LALT, KEY_RALT, 18})) break;
                if (events.size() < 2 || events[1].kind != TGuiInputEvent::Character || !typing(events[1].code))
                    break;
            }
            down[key] = 1;
        } else if (e.kind == TGuiInputEvent::KeyHeld) {
            down[key] = 1;
        } else if (e.kind == TGuiInputEvent::KeyRelease) {
            down[key] = 0;
        } else {
            break;
        }
        events.pop_front();
    }
    return typed;
}

void PollInput()
{
    const int64_t now = MilliSecs();
    TGuiFrameInput& in = GuiFrameInput;
    TGuiRawInput& raw = GuiRawInput;

    in.mouseDownBefore = in.mouseDown;
    in.mouseHitBefore = in.mouseHit;
    in.keyDownBefore = in.keyDown;
    const TFrameEvents taken = TakeFrameEvents(raw, in.keyDown, in.mouseDown);
    // With nothing left waiting the frame is up to date.
    const bool caughtUp = raw.Pending() == 0;

    for (size_t b = 0; b < 3; ++b) {
        if (caughtUp) in.mouseDown[b] = raw.mouseDown[b] || taken.buttonPressed[b] ? 1 : 0;
        in.mouseHit[b] = taken.buttonPressed[b] || (in.mouseDown[b] && !in.mouseDownBefore[b]);
    }

    in.mouseXBefore = in.mouseX;
    in.mouseYBefore = in.mouseY;
    in.mouseZBefore = in.mouseZ;
    // A click lands where it was made.
    const bool atEvent = taken.taken && (!caughtUp || taken.buttonStroke);
    in.mouseX = atEvent ? taken.x : raw.mouseX;
    in.mouseY = atEvent ? taken.y : raw.mouseY;
    in.mouseZ = raw.mouseZ;
    in.mouseXSpeed = in.mouseX - in.mouseXBefore;
    in.mouseYSpeed = in.mouseY - in.mouseYBefore;
    in.mouseZSpeed = in.mouseZ - in.mouseZBefore;

    in.character = taken.character;
    in.keyboard = raw.keyboard;
    in.droppedChars = ReportDroppedInput(raw, now);
    in.poll = ++lastPoll;

    for (int k = 0; k < 256; ++k) {
        const size_t key = size_t(k);
        if (caughtUp) in.keyDown[key] = raw.keyDown[key] || taken.keyPressed[key] ? 1 : 0;
        in.keyHit[key] = taken.keyPressed[key] || (in.keyDown[key] && !in.keyDownBefore[key]);
        CharRepeat(in, k, now);
        KeyRepeat(in, k, now);
    }

    TGraphics& g = CurrentGraphics();
    in.screenWidth = uint16_t(std::clamp(g.Width(), 0, 65535));
    in.screenHeight = uint16_t(std::clamp(g.Height(), 0, 65535));
}

namespace {
void Queue(TGuiRawInput& raw, TGuiInputEvent::Kind kind, int code)
{
    const bool character = kind == TGuiInputEvent::Character;
    if (raw.Pending() >= TGuiRawInput::kMaxPendingEvents ||
        (character && raw.pendingChars >= TGuiRawInput::kMaxPendingChars)) {
        ++(character ? raw.droppedChars : raw.droppedEvents);
        return;
    }
    if (character) ++raw.pendingChars;
    raw.events.push_back(TGuiInputEvent{kind, code, raw.mouseX, raw.mouseY});
}
} // namespace

TEventPtr PolledInputHook(int, const TEventPtr& event, void*)
{
    if (!event) return event;
    TGuiRawInput& raw = GuiRawInput;
    const int data = event->data;
    const bool key = data >= 0 && data < 256, button = data >= 1 && data <= 3;
    switch (event->id) {
    case EVENT_APPTERMINATE: raw.terminate = 1; break;
    case EVENT_APPSUSPEND:
    case EVENT_GADGETLOSTFOCUS:
        // Releases made while the keyboard is elsewhere (a dialog or notice
        // blocking the window, a menu, another program) never reach the
        // canvas: what it saw held is let go.
        raw.keyDown.fill(0);
        raw.mouseDown.fill(0);
        Queue(raw, TGuiInputEvent::LetGo, 0);
        if (event->id == EVENT_GADGETLOSTFOCUS) raw.keyboard = 0;
        break;
    case EVENT_KEYDOWN:
    case EVENT_KEYREPEAT:
    case EVENT_KEYUP:
        if (!key) break;
        raw.keyDown[size_t(data)] = event->id != EVENT_KEYUP;
        Queue(raw,
              event->id == EVENT_KEYDOWN     ? TGuiInputEvent::KeyPress
              : event->id == EVENT_KEYREPEAT ? TGuiInputEvent::KeyHeld
                                             : TGuiInputEvent::KeyRelease,
              data);
        break;
    case EVENT_KEYCHAR: Queue(raw, TGuiInputEvent::Character, data); break;
    case EVENT_MOUSEDOWN:
    case EVENT_MOUSEUP:
        raw.mouseX = event->x;
        raw.mouseY = event->y;
        if (!button) break;
        raw.mouseDown[size_t(data - 1)] = event->id == EVENT_MOUSEDOWN;
        Queue(raw, event->id == EVENT_MOUSEDOWN ? TGuiInputEvent::ButtonPress : TGuiInputEvent::ButtonRelease,
              data - 1);
        break;
    case EVENT_MOUSEMOVE:
        raw.mouseX = event->x;
        raw.mouseY = event->y;
        break;
    case EVENT_MOUSEWHEEL: raw.mouseZ += data; break;
    case EVENT_GADGETGOTFOCUS: raw.keyboard = 1; break;
    default: break;
    }
    return event;
}
