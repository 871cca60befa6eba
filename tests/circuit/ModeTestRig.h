// A board driven like the application drives it: one Update per frame with
// the pointer in board pixels, a clock the test moves, the history in a
// scratch folder, and the board body recorded after every edit so that undo
// and redo can be checked against it.
#pragma once

#include "CircuitTestUtil.h"
#include "FileTestSupport.h"

#include "circuit/Gates.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/Switches.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

struct ModeRig {
    TRegistryGuard registry;
    std::string base;
    int64_t now = 1000000;
    TBoardEnginePtr board;
    std::vector<TCaption*> captionCalls;   // what the edit-caption callback got
    std::vector<std::string> states;        // body at the start and after each edit
    // A delay line: 2 x 2, input at (-1, 0), output at (1, 0), turnable.
    std::shared_ptr<TLogic> delay = TLogic::Create(1, TLogic::kindDelay, 0);
    // A toggle switch: 2 x 2, outputs on the four sides, clickable, not turnable.
    std::shared_ptr<TSwich> toggle = TSwich::Create(1, 0, -1);

    explicit ModeRig(const char* tag = "")
    {
        // Every rig starts from an empty history, also a second one in a test.
        base = ScratchFile(std::string("modes") + tag) + "/";
        DeleteDir(base, true);
        CreateDir(base);
        TBoardEngine::historyBase = base;
        SetMilliSecsSource([this] { return now; });
        draftRegistry[delay->getID()] = delay;
        draftRegistry[toggle->getID()] = toggle;
        board = newBoard();
    }
    ~ModeRig()
    {
        TBoardEngine::historyBase.clear();
        SetMilliSecsSource(nullptr);
    }

    TBoardEnginePtr newBoard()
    {
        auto b = TBoardEngine::Create(NoScriptedTypes(), [this](TCaption* c, void*) { captionCalls.push_back(c); }, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        b->paused = 1;   // bodies stay put between frames
        return b;
    }

    // One frame with the pointer at board pixel (px, py).
    void frame(int px, int py, int press = 0, int held = 0, int ctrl = 0, int enter = 0, TBoardEngine* on = nullptr)
    {
        now += 40;
        (on ? on : board.get())->Update(px, py, press, held, ctrl, enter);
    }
    // Hover, press, release at tile (x, y); then a pause so the next press is
    // no double click.
    void click(int x, int y, int ctrl = 0, TBoardEngine* on = nullptr)
    {
        frame(20 * x, 20 * y, 0, 0, ctrl, 0, on);
        frame(20 * x, 20 * y, 1, 1, ctrl, 0, on);
        frame(20 * x, 20 * y, 0, 0, ctrl, 0, on);
        now += 1000;
    }

    // A net with the given unit segments. Like every edit, it drops the
    // board's routing map.
    TWireComplex* net(std::initializer_list<std::array<int, 4>> segs, TBoardEngine* on = nullptr)
    {
        auto w = TWireComplex::Create();
        for (const auto& s : segs) w->addWire(s[0], s[1], s[2], s[3]);
        TBoardEngine* b = on ? on : board.get();
        b->wireComplexList.push_back(w);
        b->entryMap.reset();
        return w.get();
    }

    static std::string body(TBoardEngine& b)
    {
        TBankStream s;
        b.WriteToStream(s);
        return std::string(s.Bank().begin(), s.Bank().end());
    }
    std::string body() { return body(*board); }
    void record() { states.push_back(body()); }

    // Undo every recorded edit back to the first body, then redo them all.
    void expectUndoRedo()
    {
        ASSERT_EQ(board->arrDoneChanges.size() + 1, states.size());
        for (size_t i = states.size() - 1; i > 0; --i) {
            board->undoChange();
            EXPECT_EQ(body(), states[i - 1]) << "after undoing edit " << i;
        }
        for (size_t i = 1; i < states.size(); ++i) {
            board->redoChange();
            EXPECT_EQ(body(), states[i]) << "after redoing edit " << i;
        }
    }
};
