// The main function of the small programs that write a board for an
// end-to-end test: "<name> FILE" builds the board and writes it compressed.
#pragma once

#include "circuit/BoardEngine.h"
#include "platform/DebugLog.h"
#include "script/LuaDraft.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// A scripted type as a board file carries it, 2 x 2 with one output on the
// right: its source (setID, setMenuName, the size and the pin in init, the
// given update body, empty click callbacks), its identifier and its pins.
inline std::shared_ptr<TLuaDraft> CarriedScriptType(const std::string& id, const std::string& update,
                                                    const std::string& top = "")
{
    auto t = std::make_shared<TLuaDraft>();
    t->id = id;
    t->source = top + "function init() setID('" + id + "') setMenuName('" + id.substr(1) +
                "') setSize(2, 2) addOutputRight('q', 0, 0) end\n"
                "function update() " + update + " end\n"
                "function onClick() end function whileClick() end function noClick() end\n";
    t->width = 2;
    t->Height = 2;
    t->_AddConOutput(0, "q", TDraft::SIDE_RIGHT);
    return t;
}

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
