// Polled input of the drawn widgets. Canvas events are fed into the raw
// input (PolledInputHook) as they arrive; once per frame PollInput turns the
// raw input into the frame input (GuiFrameInput): what is held, what was
// pressed this frame, where the mouse is and how far it moved, and at most one
// typed character. Widgets read the input in force (GuiInput) in their
// Update: the frame input, or the input their owner gives the widget tree it
// updates (TGuiInputScope), such as a copy without the keys another part of
// the owner takes.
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

// Written by the event feed only.
struct TGuiRawInput {
    std::array<uint8_t, 256> keyDown{};
    int mouseX = 0, mouseY = 0;
    int mouseZ = 0; // sum of the wheel notches
    std::array<uint8_t, 3> mouseDown{};
    // Presses since the last poll: a key or button pressed and released
    // between two frames (a touchpad tap, a quick key stroke) is still seen
    // held for one frame.
    std::array<uint8_t, 256> keyPressed{};
    std::array<uint8_t, 3> mousePressed{};
    // Ring of typed characters; readIndex .. writeIndex - 1 are pending (at
    // most 256). Both only grow (unsigned wrap-around keeps the distance).
    std::array<int, 256> chars{};
    uint32_t readIndex = 0, writeIndex = 0;
    int terminate = 0;

    uint32_t Pending() const { return writeIndex - readIndex; }
};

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
// buttons' previous hit) and the presses not polled yet. Positions, the
// character, the repeat state and what the raw input holds down are left alone.
void ResetInput();
// Hands the input over to a new owner (the input so far belonged to another
// one): pending characters are dropped, presses not polled yet are
// forgotten, repeats end, and what is held now counts as held in the
// previous frame, so that it gives no hit when polled next.
void DropPendingInput();
// Builds GuiFrameInput from GuiRawInput, with the time read once from
// MilliSecs() and the size of the current drawing target.
void PollInput();

// Feeds one event into GuiRawInput and returns it unchanged (an event hook):
// key down/up/repeat set the key's flag (a down also notes the press); characters go into the ring while
// fewer than 256 are pending (later ones are dropped); mouse down/up set the
// button's flag and, like a move, the position; the wheel adds its notches;
// terminate sets the flag. When the program loses the focus (suspend) every
// key and button flag is cleared, as their releases never arrive.
TEventPtr PolledInputHook(int hookId, const TEventPtr& event, void* context);
