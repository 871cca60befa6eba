// Joysticks and gamepads, read by polling once per frame: how many are
// present and where the axes of one of them stand. The program pans and
// zooms the board view with them when the user has turned that on.
#pragma once

#include <memory>

// Axis positions, each in -1..1 (0 at rest). x and y are the first two axes,
// r the fourth (the second stick's horizontal axis on most gamepads).
struct TJoystickAxes {
    float x = 0, y = 0, r = 0;
};

class TJoysticks {
public:
    virtual ~TJoysticks() = default;
    // Number of joysticks present now (0 when joysticks are unavailable).
    virtual int Count() = 0;
    // The axes of joystick `index` (0-based); false, with `axes` at rest,
    // when there is no such joystick or it cannot be read.
    virtual bool ReadAxes(int index, TJoystickAxes& axes) = 0;
};

// The joystick source the program reads. Until one is set, the SDL source is
// created on first use, so a program that never asks opens no device.
TJoysticks& Joysticks();
void SetJoysticks(std::unique_ptr<TJoysticks> joysticks);

// Joysticks through SDL2's joystick interface. When SDL cannot start its
// joystick part the source logs once and reports no joystick.
std::unique_ptr<TJoysticks> CreateSDLJoysticks();
