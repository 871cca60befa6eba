// The joystick source: the SDL source answers sensibly on a machine with or
// without joysticks, and a source set by the program replaces it.
#include "platform/Joystick.h"

#include <gtest/gtest.h>

TEST(Joystick, SDLSourceRefusesJoysticksThatAreNotThere)
{
    auto sdl = CreateSDLJoysticks();
    const int n = sdl->Count();
    EXPECT_GE(n, 0);
    TJoystickAxes axes;
    axes.x = axes.y = axes.r = 0.7f;
    EXPECT_FALSE(sdl->ReadAxes(-1, axes));
    EXPECT_EQ(axes.x + axes.y + axes.r, 0.0f);   // left at rest
    axes.x = 0.7f;
    EXPECT_FALSE(sdl->ReadAxes(n, axes));
    EXPECT_EQ(axes.x, 0.0f);
    if (n > 0) {
        ASSERT_TRUE(sdl->ReadAxes(0, axes));
        for (float a : {axes.x, axes.y, axes.r}) {
            EXPECT_GE(a, -1.0f);
            EXPECT_LE(a, 1.0f);
        }
    }
}

TEST(Joystick, TheSourceSetIsTheOneRead)
{
    struct TNone : TJoysticks {
        int Count() override { return 42; }
        bool ReadAxes(int, TJoystickAxes&) override { return false; }
    };
    SetJoysticks(std::make_unique<TNone>());
    EXPECT_EQ(Joysticks().Count(), 42);
    SetJoysticks(nullptr);
}
