// The main function of the small programs that write a board for an
// end-to-end test: "<name> FILE" builds the board and writes it compressed.
#pragma once

#include "circuit/BoardEngine.h"
#include "platform/DebugLog.h"
#include "script/LuaDraft.h"

#include <cstdio>
#include <functional>

// Runs build on a new board and writes it to argv[1] as the application
// writes it (scripted types as their sources). 0 on success; 2 with
// the usage text when not one argument is given; 1 with the log when the
// file cannot be written.
inline int WriteTestBoard(int argc, char** argv, const char* name, const std::function<void(TBoardEngine&)>& build)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", name);
        return 2;
    }
    TLog log;
    SetCurrentLog(&log);
    TBoardEnginePtr board = TBoardEngine::Create(LuaScriptedTypes());
    build(*board);
    const int ok = board->writeToFile(argv[1], 1);
    board->Destroy();
    if (ok != 1) {
        std::fprintf(stderr, "cannot write %s\n%s", argv[1], log.debugData.c_str());
        return 1;
    }
    return 0;
}
