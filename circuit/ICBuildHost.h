// What a board asks of the application it is shown in about user ICs whose
// running circuit takes long to build: a narrow interface, so that the board
// never includes app/. The application gives it to every board it shows in a
// tab (TBoardEngine::icHost); a board without one builds every running
// circuit at once, at its IC devices' first step.
#pragma once

#include <memory>

class TBoardEngine;
class TDraft;

class TICBuildHost {
public:
    virtual ~TICBuildHost() = default;
    // A click in device mode is to place a device of draft at tile (tx, ty):
    // true when the host places it later itself (TBoardEngine::placeDeviceAt),
    // once the type's running circuit is built; false: place it now.
    virtual bool placeICFirst(TBoardEngine& board, const std::shared_ptr<TDraft>& draft, int tx, int ty) = 0;
    // board holds IC devices whose running circuit is being built in pieces
    // (TBoardEngine::continueICBuilds); asked before each of its steps while
    // it does. True: the host builds them on in the frames and the board
    // does not step meanwhile; false: the board builds them at once.
    virtual bool buildICsLater(TBoardEngine& board) = 0;
};
