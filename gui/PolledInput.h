// Polled input of the drawn widgets. Canvas events are fed into the raw
// input (PolledInputHook) as they arrive; once per frame PollInput turns the
// raw input into the frame input (GuiFrameInput): what is held, what was
// pressed this frame, where the mouse is and how far it moved, and at most one
// typed character. Widgets read the input in force (GuiInput) in their
// Update: the frame input, or the input their owner gives the widget tree it
// updates (TGuiInputScope), such as a copy without the keys another part of
// the owner takes.
//
// Nothing typed or clicked is merged or reordered: key presses, button
// presses and characters wait in one queue in the order they arrived, and a
// frame takes one of them (a key press together with the character that key
// typed). Two presses of one key are two hits in two frames, and typing and
// deleting read the same under slow frames as under fast ones. A frame that
// leaves events waiting sees the keys and buttons held, and the mouse where
// it was, as of its last event; one that takes the last waiting event sees
// them as they are now. A text widget that inserts the frame's character
// takes the printable characters typed right after it in the same frame
// (TakeTypedRun), up to the next other key, button or control character, so
// a paste or a scanner's burst goes in whole without changing the order.
//
// The queue holds what a paste, a barcode reader or a keyboard macro types
// before the next frames take it: up to kMaxPendingChars characters and
// kMaxPendingEvents events in all (bounding its memory). Beyond that input is
// dropped; the next poll logs how much, and the frame reports it
// (droppedChars) so that the owner can say so.
//
// Keys are indexed by virtual-key code (platform/KeyCodes.h). Mouse buttons:
// index 0 left, 1 right, 2 middle.
//
// Repeat: a held key is hit again 800 ms after its press and then whenever
// more than 40 ms passed since its previous repeat (not for Shift; one key at
// a time). A key that typed a character repeats that character once 800 ms
// after the press and then every 5000 ms instead; characters the system
// repeats arrive as character events of their own.
#pragma once

#include "platform/Events.h"
#include "platform/KeyCodes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// One key, button or character event as the feed received it, with the
// mouse position at that moment.
struct TGuiInputEvent {
    enum Kind : uint8_t {
        KeyPress,      // code: key
        KeyHeld,       // a repeat of the system: the key is down, no new press
        KeyRelease,
        Character,     // code: character
        ButtonPress,   // code: button index
        ButtonRelease,
        LetGo,         // the focus went: every key and button is up
    };
    Kind kind = KeyPress;
    int code = 0;
    int x = 0, y = 0;
};

// Written by the event feed only (PollInput and TakeTypedRun read the queue
// out).
struct TGuiRawInput {
    static constexpr uint32_t kMaxPendingChars = 65536;
    // Each typed character comes with its key's press and release, and Shift
    // may come between them.
    static constexpr uint32_t kMaxPendingEvents = 5 * kMaxPendingChars;
    static constexpr size_t kMaxQueueBytes = 8u << 20;

    // What is held and where the mouse is now.
    std::array<uint8_t, 256> keyDown{};
    int mouseX = 0, mouseY = 0;
    int mouseZ = 0; // sum of the wheel notches
    std::array<uint8_t, 3> mouseDown{};
    // Events not polled yet, oldest first. At most kMaxPendingChars of them
    // are characters; a character beyond that, or any event while
    // kMaxPendingEvents wait, is dropped and counted (the held flags above
    // still follow it). The queue gives its memory back as it is read out.
    std::deque<TGuiInputEvent> events;
    uint32_t pendingChars = 0;
    // Dropped since the last report, and when that report was made.
    uint64_t droppedChars = 0, droppedEvents = 0;
    int64_t droppedReportTime = 0;
    int terminate = 0;
    // The canvas the widgets are drawn on has the keyboard focus (keys typed
    // now reach them).
    uint8_t keyboard = 1;

    uint32_t Pending() const { return uint32_t(events.size()); }
};
static_assert(TGuiRawInput::kMaxPendingEvents * sizeof(TGuiInputEvent) <= TGuiRawInput::kMaxQueueBytes,
              "the waiting input stays within its memory bound");

struct TGuiFrameInput {
    // Mouse buttons.
    std::array<uint8_t, 3> mouseDown{}, mouseDownBefore{}, mouseHit{}, mouseHitBefore{};
    // Mouse position and wheel, the previous frame's, and the differences.
    int mouseX = 0, mouseY = 0, mouseZ = 0;
    int mouseXBefore = 0, mouseYBefore = 0, mouseZBefore = 0;
    int mouseXSpeed = 0, mouseYSpeed = 0, mouseZSpeed = 0;
    // Keys: held, held in the previous frame, hit (pressed or repeated) this frame.
    std::array<uint8_t, 256> keyDown{}, keyDownBefore{}, keyHit{};
    // The character of this frame, 0 for none.
    int character = 0;
    // Character repeat: the key (-1 none), its character, start and last repeat time.
    int charRepeatKey = -1;
    int charRepeatChar = 0;
    int64_t charRepeatStart = 0, charRepeatLast = 0;
    // Key repeat: the key (-1 none), start and last repeat time.
    int keyRepeatKey = -1;
    int64_t keyRepeatStart = 0, keyRepeatLast = 0;
    // Size of the drawing target at the last poll.
    uint16_t screenWidth = 0, screenHeight = 0;
    // Keys typed now reach the widgets (their canvas has the keyboard focus):
    // a text widget shows its caret only then.
    uint8_t keyboard = 1;
    // Typed characters dropped because the queue was full, reported by this
    // poll (0 in most frames; at most one report a second).
    uint64_t droppedChars = 0;
    // The number of the PollInput that made this input; 0 for one made
    // otherwise (a hand-made input takes no typed run from the queue).
    uint64_t poll = 0;

    bool operator==(const TGuiFrameInput&) const = default;
};

extern TGuiRawInput GuiRawInput;
extern TGuiFrameInput GuiFrameInput;

// The input the widgets read: GuiFrameInput unless a TGuiInputScope is open.
// A widget that uses up the typed character clears it here.
TGuiFrameInput& GuiInput();

// Puts input in force for the length of a scope (an owner updating a widget
// tree with what that tree should see) and the previous one back after it.
// The input must outlive the scope.
class TGuiInputScope {
public:
    explicit TGuiInputScope(TGuiFrameInput& input);
    ~TGuiInputScope();
    TGuiInputScope(const TGuiInputScope&) = delete;
    TGuiInputScope& operator=(const TGuiInputScope&) = delete;

private:
    TGuiFrameInput* previous_;
};

// Repeat timing in milliseconds.
constexpr int64_t kRepeatDelay = 800;
constexpr int64_t kKeyRepeatInterval = 40;
constexpr int64_t kCharRepeatInterval = 5000;

// Clears the buttons' and keys' down, previous down and hit flags (and the
// buttons' previous hit) and the key and button events not polled yet.
// Positions, the characters (the frame's and those waiting), the repeat state
// and what the raw input holds down are left alone.
void ResetInput();
// Hands the input over to a new owner (the input so far belonged to another
// one): every event not polled yet is dropped, repeats end, and what is held
// now counts as held in the previous frame, so that it gives no hit when
// polled next.
void DropPendingInput();
// Builds GuiFrameInput from GuiRawInput, with the time read once from
// MilliSecs() and the size of the current drawing target. Takes the waiting
// events up to and including the first press or character (and the
// character a key press typed right after it); the rest wait for the next
// frames. A Backspace character reads as 0: Backspace is read as a key.
void PollInput();

// The printable characters typed right after this frame's character, at
// most `most` of them, for a text widget that inserted it: takes the
// waiting events while they are such characters, the presses and releases
// of the keys that typed them, Shift, and the system's key repeats. It
// stops at the first other event: a key press that types no printable
// character or comes with Ctrl or Alt held, a control character (Tab,
// Backspace, Ctrl+letter, and Enter unless lineBreaks is set, when Enter
// counts as typed), a button or the loss of the focus, which wait for the
// next frames. The keys the taken events press and release count for the
// next poll as held or let go. Nothing unless the input in force is (a copy
// of) the last poll's.
std::vector<int> TakeTypedRun(size_t most, bool lineBreaks = false);

// Feeds one event into GuiRawInput and returns it unchanged (an event hook):
// key down/up/repeat set the key's flag, mouse down/up the button's flag and,
// like a move, the position, and each of them (and every character) is queued;
// the wheel adds its notches; terminate sets the flag; the canvas losing and
// getting the keyboard focus clear and set keyboard. When the canvas loses the
// keyboard (a window blocking it, a menu) or the program loses the focus
// (suspend) every key and button flag is cleared, as their releases never
// arrive.
TEventPtr PolledInputHook(int hookId, const TEventPtr& event, void* context);
