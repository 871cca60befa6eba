// The joystick source in use and its SDL2 implementation.
#include "platform/Joystick.h"
#include "platform/DebugLog.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace {

// Holds the process-wide source behind Joysticks() and SetJoysticks(). It is created on first
// call, and replacing it destroys the previous source.
std::unique_ptr<TJoysticks>& current()
{
    static std::unique_ptr<TJoysticks> joysticks;
    return joysticks;
}

class TSDLJoysticks : public TJoysticks {
public:
    TSDLJoysticks()
    {
        // The program has no SDL window, so input must not wait for one to have the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // On failure started_ stays false, so Count reports 0, ReadAxes returns false and the
        // destructor leaves SDL alone.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            DebugLog(std::string("Joysticks are not available: ") + SDL_GetError());
            return;
        }
        started_ = true;
    }
    ~TSDLJoysticks() override
    {
        // Only a source whose subsystem started shuts it down, closing its one open device first.
        if (!started_) return;
        if (open_) SDL_JoystickClose(open_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    int Count() override
    {
        if (!started_) return 0;
        SDL_JoystickUpdate();   // also notices joysticks plugged in or out
        return std::max(SDL_NumJoysticks(), 0);
    }

    bool ReadAxes(int index, TJoystickAxes& axes) override
    {
        axes = TJoystickAxes{};
        if (!started_ || index < 0 || index >= SDL_NumJoysticks()) return false;
        // Only one device is open at a time. Asking for another index, or finding the open one
        // unplugged, closes it before the requested one is opened.
        if (open_ && (openIndex_ != index || !SDL_JoystickGetAttached(open_))) {
            SDL_JoystickClose(open_);
            open_ = nullptr;
        }
        if (!open_) {
            open_ = SDL_JoystickOpen(index);
            openIndex_ = index;
            if (!open_) {
                DebugLog(std::string("Cannot open joystick: ") + SDL_GetError());
                return false;
            }
        }
        // Refreshes the device state so the axis values read below are current.
        SDL_JoystickUpdate();
        const int n = SDL_JoystickNumAxes(open_);
        auto axis = [&](int i) {
            if (i >= n) return 0.0f;
            // SDL axes run from -32768 to 32767. Dividing by 32767 maps 32767 to 1 and -32768 to
            // about -1.00003, which the clamp brings to -1. An axis the device lacks reads 0.
            return std::clamp(float(SDL_JoystickGetAxis(open_, i)) / 32767.0f, -1.0f, 1.0f);
        };
        axes.x = axis(0);
        axes.y = axis(1);
        axes.r = axis(3);
        return true;
    }

private:
    bool started_ = false;
    SDL_Joystick* open_ = nullptr;
    int openIndex_ = -1;
};

} // namespace

TJoysticks& Joysticks()
{
    auto& j = current();
    // Built lazily, so no SDL subsystem starts until something asks.
    if (!j) j = CreateSDLJoysticks();
    return *j;
}

void SetJoysticks(std::unique_ptr<TJoysticks> joysticks) { current() = std::move(joysticks); }

std::unique_ptr<TJoysticks> CreateSDLJoysticks() { return std::make_unique<TSDLJoysticks>(); }
