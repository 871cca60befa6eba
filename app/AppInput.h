// What the application keeps of the input between events, and the view of the
// current board: where the pointer is and was, the buttons and keys held, as
// the dispatcher recorded them (AppDispatch.cpp), read by the frame function,
// the modes and the tools. TApp holds it as its base, so that these fields are
// read as the application's own.
#pragma once

#include "circuit/KeyTable.h"

#include <array>
#include <cstdint>
#include <memory>

class TBoardEngine;

struct TAppInput {
    // View of the current board.
    float xMove = 0, yMove = 0, xScale = 1.0f, yScale = 1.0f;

    // Input state kept by the dispatcher.
    int mx = 0, my = 0, mz = 0;
    int amx = 0, amy = 0, amz = 0;
    std::array<int, 3> md{}, amd{};
    std::array<int64_t, 3> pressTime{};   // when each button was last pressed (its event's time)
    int ctrl_Down = 0, enter_Down = 0, alt_down = 0;
    int keyUp_down = 0, keyDown_down = 0, keyLeft_down = 0, keyRight_down = 0;
    TKeyTable keyVar_down{};
    int hoverCan = 0;
    float avgMouseSpeedX = 0, avgMouseSpeedY = 0;
    int OnMove = 0;
    int pointerShape = 0;   // shape last given to the canvas
    // The board the drawn widgets' input was last polled for (AppFrame.cpp).
    std::weak_ptr<TBoardEngine> inputBoard;
    // Per button: its press was made outside the board area and it is still
    // held (the board's widgets do not see it; AppFrame.cpp).
    std::array<uint8_t, 3> pressOutsideBoard{};
};
