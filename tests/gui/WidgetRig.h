// Shared set-up of the widget tests: a fresh gadget list, cleared input, a
// fake clock, a recording drawing target, and synthetic canvas events fed
// through the toolkit's input hook.
#pragma once

#include "gui/Gadget.h"
#include "gui/PolledInput.h"
#include "gui/Skin.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/GraphicsRecorder.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

class WidgetRig : public ::testing::Test {
protected:
    TGraphicsRecorder g{800, 600};
    int64_t now = 100000;

    void SetUp() override
    {
        RegisterEmbeddedResources();
        SetGuiSpace(nullptr);
        GuiRawInput = TGuiRawInput();
        GuiFrameInput = TGuiFrameInput();
        SetMilliSecsSource([this] { return now; });
        SetGraphics(&g);
        GuiDefaultSkin = nullptr;
    }
    void TearDown() override
    {
        SetGraphics(nullptr);
        SetMilliSecsSource({});
        SetGuiSpace(nullptr);
        GuiDefaultSkin = nullptr;
    }

    static void Feed(int id, int data = 0, int x = 0, int y = 0)
    {
        PolledInputHook(0, TEvent::Create(id, nullptr, data, 0, x, y), nullptr);
    }
    static void MoveTo(int x, int y) { Feed(EVENT_MOUSEMOVE, 0, x, y); }
    static void Press(int x, int y) { Feed(EVENT_MOUSEDOWN, 1, x, y); }
    static void Release(int x, int y) { Feed(EVENT_MOUSEUP, 1, x, y); }
    static void KeyDown(int key) { Feed(EVENT_KEYDOWN, key); }
    static void KeyUp(int key) { Feed(EVENT_KEYUP, key); }
    static void Type(int c) { Feed(EVENT_KEYCHAR, c); }
    // Key strokes as the system sends them: each key's press, the character
    // it types and its release. A letter is typed with its key, '\b' is
    // Backspace.
    static void Strokes(const std::string& typed)
    {
        for (char c : typed) {
            const int character = static_cast<unsigned char>(c);
            const int key = c == '\b' ? KEY_BACKSPACE : std::toupper(character);
            KeyDown(key);
            Type(character);
            KeyUp(key);
        }
    }

    // Text as a keyboard macro or a barcode reader types it, all before the
    // next frame: each character with its key's press and release, capitals
    // and punctuation with Shift around them, '\n' as Enter, '\b' as
    // Backspace.
    static void TypeAsMacro(const std::string& text)
    {
        for (char c : text) {
            const int character = c == '\n' ? int(CHAR_RETURN) : int(static_cast<unsigned char>(c));
            const bool letter = std::isalpha(character) != 0, digit = std::isdigit(character) != 0;
            const bool shift = std::isupper(character) != 0 || (!letter && !digit && character > ' ');
            const int key = c == '\n'           ? int(KEY_RETURN)
                            : c == '\b'         ? int(KEY_BACKSPACE)
                            : c == ' '          ? int(KEY_SPACE)
                            : letter || digit   ? std::toupper(character)
                                                : int(KEY_SEMICOLON);
            if (shift) KeyDown(KEY_LSHIFT);
            KeyDown(key);
            Type(character);
            KeyUp(key);
            if (shift) KeyUp(KEY_LSHIFT);
        }
    }

    // One frame of the toolkit: poll, then update the whole list.
    void Frame(int64_t ms = 16)
    {
        now += ms;
        PollInput();
        TPMGadget::UpdateAll();
    }
    // A click at (x, y) as a user makes it: move there, press, release,
    // one frame each.
    void Click(int x, int y)
    {
        MoveTo(x, y);
        Frame();
        Press(x, y);
        Frame();
        Release(x, y);
        Frame();
    }
};
