// The pictures and fonts of the drawing benchmarks, loaded once per program.
#pragma once

#include "gui/Pics.h"
#include "platform/Resources.h"

inline void LoadBenchPictures()
{
    static bool done = false;
    if (done) return;
    RegisterEmbeddedResources();
    TPics::Load("incbin::res");
    TPics::selectSkin(1);
    done = true;
}
