#include "CircuitTestUtil.h"
#include "DrawTestSupport.h"
#include "FileTestSupport.h"
#include "ModeTestRig.h"

#include "circuit/BoardFile.h"
#include "circuit/BoardLinks.h"
#include "circuit/Routing.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Stops the clock while alive: the search's time limit never cuts a test
// short, however slow the machine; advance() moves it on.
struct TFrozenClock {
    int64_t now = 1000000;
    TFrozenClock()
    {
        SetMilliSecsSource([this] { return now; });
    }
    ~TFrozenClock() { SetMilliSecsSource(nullptr); }
    void advance(int64_t ms) { now += ms; }
};

using TPath = std::vector<std::pair<int, int>>;

TPath pathOf(const std::vector<int>& xs, const std::vector<int>& ys)
{
    TPath p;
    for (size_t i = 0; i < xs.size(); ++i) p.emplace_back(xs[i], ys[i]);
    return p;
}

// Adds the unit steps of a straight run (a, b) -> (c, d) to a net.
void run(TWireComplex* w, int a, int b, int c, int d)
{
    std::vector<int> xs, ys;
    TBoardEngine::_collectWireDots(a, b, c, d, xs, ys, 1);
    for (size_t k = 0; k + 1 < xs.size(); ++k) w->addWire(xs[k], ys[k], xs[k + 1], ys[k + 1]);
}

// A board in wire mode driven through Update with board pixels; the mode
// rig gives it a scratch history folder, the stopped clock and the registry.
struct WireRig : TTestBoard {
    ModeRig rig{"wire_"};
    TCapturedLog log;
    // 2 x 2 types: probe(1, 1) at (x, y) has its input at (x-1, y) and its output at (x+1, y).
    std::shared_ptr<TTestProbe> gate = TTestProbe::Create(1, 1);
    std::shared_ptr<TTestSource> src = TTestSource::Create(1);

    WireRig()
    {
        draftRegistry[gate->getID()] = gate;
        draftRegistry[src->getID()] = src;
        board->startWireMode();
        board->modeWire_rect = 1;
    }

    // One update, 600 ms after the last: no two presses make a double click.
    void frame(int x, int y, int press, int held, int ctrl = 0)
    {
        rig.now += 600;
        board->Update(x * 20, y * 20, press, held, ctrl, 0);
    }
    void moveTo(int x, int y, int ctrl = 0) { frame(x, y, 0, 0, ctrl); }
    // Press and release at a tile.
    void click(int x, int y, int ctrl = 0)
    {
        frame(x, y, 1, 1, ctrl);
        frame(x, y, 0, 0, ctrl);
    }
    void wire(int x1, int y1, int x2, int y2, int ctrl = 0)
    {
        moveTo(x1, y1);
        click(x1, y1);
        moveTo(x2, y2);
        click(x2, y2, ctrl);
    }
    TBank body() { return WriteBody(*board); }
    // Undo then redo: the body before the undo comes back, the one before the edit is restored by the undo.
    void expectUndoRedo(const TBank& before)
    {
        const TBank after = body();
        ASSERT_EQ(board->undoChange(), 1);
        EXPECT_EQ(body(), before);
        ASSERT_EQ(board->redoChange(), 1);
        EXPECT_EQ(body(), after);
    }
    int markAt(int x, int y)
    {
        for (size_t i = 0; i < board->mark_x.size(); ++i)
            if (board->mark_x[i] == x && board->mark_y[i] == y) return board->mark_color[i];
        return -1;
    }
    TWireComplex* netAt(int x, int y)
    {
        auto ws = board->getWiresAt(x, y);
        return ws.size() == 1 ? ws[0].get() : nullptr;
    }
};

// ---- ghost wires ---------------------------------------------------------------------

TEST(WireRouting, StraightPiecesTakeOnlyLatticePoints)
{
    struct Case {
        int x1, y1, x2, y2;
        TPath expected;
    } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {3, 1}}},
        {0, 0, 4, 2, {{0, 0}, {2, 1}, {4, 2}}},
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {0, 0, 0, -2, {{0, 0}, {0, -1}, {0, -2}}},
        {0, 0, -3, 3, {{0, 0}, {-1, 1}, {-2, 2}, {-3, 3}}},
        {2, 2, 2, 2, {{2, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<int> xs, ys;
        TBoardEngine::_collectWireDots(c.x1, c.y1, c.x2, c.y2, xs, ys, 1);
        EXPECT_EQ(pathOf(xs, ys), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

TEST(WireRouting, GhostWireModes)
{
    TFrozenClock clock;
    TTestBoard tb;
    auto& b = *tb.board;
    // Straight: diagonals allowed; a leftward wire is listed from its left end.
    b._generateGhostWire(0, 0, 4, 2);
    EXPECT_EQ(pathOf(b.modeWire_posX, b.modeWire_posY), (TPath{{0, 0}, {2, 1}, {4, 2}}));
    b._generateGhostWire(3, 0, 0, 0);
    EXPECT_EQ(pathOf(b.modeWire_posX, b.modeWire_posY), (TPath{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    // Rectangular without search: Z through the middle column.
    b.modeWire_rect = 1;
    b._generateGhostWire(0, 0, 3, 2);
    EXPECT_EQ(pathOf(b.modeWire_posX, b.modeWire_posY), (TPath{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {3, 2}}));
    // 200 tiles or more apart: no search even in intelligent mode.
    b.modeWire_intelli = 1;
    b._generateGhostWire(0, 0, 200, 1);
    ASSERT_EQ(b.modeWire_posX.size(), 202u);
    EXPECT_EQ(b.modeWire_posX[100], 100);
    EXPECT_EQ(b.modeWire_posY[100], 0);
    EXPECT_EQ(b.modeWire_posX[101], 100);
    EXPECT_EQ(b.modeWire_posY[101], 1);
}

TEST(WireRouting, EntryMapListsBordersInteriorsAndSegmentEnds)
{
    TTestBoard tb;
    auto two = TTestProbe::Create(1, 1);   // 2 x 2
    TDevice* d = tb.place(two, 5, 5);
    TWireComplex* w = tb.net();
    w->addWire(0, 0, 1, 0);
    w->addWire(1, 0, 1, 1);
    tb.board->_regernateEntryMap();
    const TEntryMap& m = *tb.board->entryMap;
    for (int x = 4; x <= 6; ++x)
        for (int y = 4; y <= 6; ++y) {
            const TPointEntry* e = m.find(x, y);
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->arrDevices.size(), 1u);
            EXPECT_EQ(e->arrDevices[0], d);
            EXPECT_EQ(e->arrInBodys[0], (x == 5 && y == 5) ? 1 : 0);
        }
    EXPECT_EQ(m.find(7, 5), nullptr);
    const TPointEntry* a = m.find(0, 0);
    const TPointEntry* c = m.find(1, 0);
    ASSERT_TRUE(a && c);
    EXPECT_EQ((std::vector<int>{a->align[0], a->align[1], a->align[2], a->align[3]}), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ((std::vector<int>{c->align[0], c->align[1], c->align[2], c->align[3]}), (std::vector<int>{0, 1, 1, 0}));
    ASSERT_EQ(c->arrWires.size(), 1u);
    EXPECT_EQ(c->arrWireXAlign[0], 1);
    EXPECT_EQ(c->arrWireYAlign[0], 1);
    EXPECT_EQ(a->arrWireYAlign[0], 0);
    // Posability of a shifted net: only interiors of devices not ignored block it.
    EXPECT_EQ(tb.board->posAbleForWire(w, 4, 5, {}), 0);
    EXPECT_EQ(tb.board->posAbleForWire(w, 4, 5, {tb.board->deviceList[0]}), 1);
    EXPECT_EQ(tb.board->posAbleForWire(w, 3, 4, {}), 1);
}

// Traces of the search worked out by hand, pass by pass.
TEST(WireRouting, SearchTraces)
{
    TFrozenClock clock;
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        void (*setup)(TTestBoard&);
        TPath expected;
        int pass;
    } cases[] = {
        {"free straight", 0, 0, 3, 0, [](TTestBoard&) {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 4},
        // Re-parenting compares a step with the remaining wait: two bends win here.
        {"free diagonal", 0, 0, 2, 2, [](TTestBoard&) {}, {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}}, 7},
        {"free rising", 0, 2, 2, 0, [](TTestBoard&) {}, {{0, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}}, 7},
        {"around a device", 0, 0, 4, 0,
         [](TTestBoard& tb) { tb.place(TTestProbe::Create(1, 1), 2, 0); },
         {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 1}, {4, 0}}, 18},
        {"across a foreign net", 0, 0, 0, 3, [](TTestBoard& tb) { run(tb.net(), -2, 1, 2, 1); },
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 4},
        {"beside a foreign net", 0, 0, 4, 0, [](TTestBoard& tb) { run(tb.net(), 1, 0, 3, 0); },
         {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 0}}, 12},
        // Every neighbour of the end is a loose end of a foreign net: one of
        // them is entered at +200 and the search still succeeds.
        {"through a loose end", 0, 0, 5, 0,
         [](TTestBoard& tb) {
             tb.net()->addWire(6, 0, 7, 0);
             tb.net()->addWire(4, 0, 3, 0);
             tb.net()->addWire(5, 1, 5, 2);
             tb.net()->addWire(5, -1, 5, -2);
         },
         // (1, 1) is first reached downwards, so every way through it bends
         // twice: (4, 1) is at cost 14 at best, (5, 1) at 216.
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 0}}, 216},
    };
    for (const Case& c : cases) {
        TTestBoard tb;
        c.setup(tb);
        tb.board->_regernateEntryMap();
        std::vector<int> xs, ys;
        int pass = -1;
        ASSERT_TRUE(RouteSearch(*tb.board->entryMap, c.x1, c.y1, c.x2, c.y2, xs, ys, &pass)) << c.name;
        EXPECT_EQ(pathOf(xs, ys), c.expected) << c.name;
        EXPECT_EQ(pass, c.pass) << c.name;
    }
}

TEST(WireRouting, SearchRunsOntoTheEndNetCheaplyAndFallsBackToZWhenBlocked)
{
    TFrozenClock clock;
    // The end tile is the loose end of a net: the last step onto it costs 1.
    TTestBoard tb;
    run(tb.net(), 3, 0, 6, 0);
    tb.board->_regernateEntryMap();
    std::vector<int> xs, ys;
    int pass = -1;
    ASSERT_TRUE(RouteSearch(*tb.board->entryMap, 0, 0, 3, 0, xs, ys, &pass));
    EXPECT_EQ(pathOf(xs, ys), (TPath{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(pass, 4);

    // The end walled in by device interiors: no path, the Z path is used.
    TTestBoard walled;
    auto big = TTestProbe::Create(1, 1);
    big->width = 4;
    big->Height = 4;
    for (auto [x, y] : TPath{{10, 0}, {6, 0}, {8, 2}, {8, -2}}) walled.place(big, x, y);
    walled.board->modeWire_rect = 1;
    walled.board->modeWire_intelli = 1;
    walled.board->_generateGhostWire(0, 0, 8, 0);
    EXPECT_EQ(walled.board->modeWire_posX.size(), 9u);
    EXPECT_EQ(walled.board->modeWire_posY, std::vector<int>(9, 0));
}

// ---- drawing wires with the mouse ------------------------------------------------------------

TEST(WireMode, DrawsRoutedWireWithOneSnapshotAndUndoesExactly)
{
    WireRig r;
    r.board->modeWire_intelli = 1;
    r.place(r.gate, 2, 0);   // interior (2, 0): the wire goes round it
    const TBank before = r.body();
    r.wire(0, 0, 4, 0);
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    TWireComplex* w = r.board->wireComplexList[0].get();
    EXPECT_EQ(w->lineList.size(), 8u);
    EXPECT_TRUE(w->isAt(0, 2) && w->isAt(4, 2));
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"set wire"});
    EXPECT_EQ(r.board->modeWire_state, 0);
    // The wire ends on the gate's pins? (1,0) and (3,0) are not on the path, so nothing is linked.
    EXPECT_EQ(w->Input, nullptr);
    r.expectUndoRedo(before);
}

TEST(WireMode, PointerTileIsKeptEveryUpdate)
{
    WireRig r;
    r.moveTo(3, -2);
    EXPECT_EQ(r.board->modeWire_ex, 3);
    EXPECT_EQ(r.board->modeWire_ey, -2);
    r.click(3, -2);
    r.moveTo(7, 5);
    EXPECT_EQ(r.board->modeWire_ex, 7);
    EXPECT_EQ(r.board->modeWire_ey, 5);
}

TEST(WireMode, WireLinksOutputToInputAndExtendsTheNet)
{
    WireRig r;
    TDevice* s = r.place(r.src, 0, 0);     // 2 x 2 source: output at (1, 0)
    TDevice* g = r.place(r.gate, 6, 0);    // input at (5, 0), output at (7, 0)
    const TBank before = r.body();
    r.wire(1, 0, 5, 0);
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    TWireComplex* w = r.board->wireComplexList[0].get();
    EXPECT_EQ(w->Input, s);
    EXPECT_EQ(std::as_const(s->outputs)[0], w);
    EXPECT_EQ(w->outputList, std::vector<TDevice*>{g});
    EXPECT_EQ(std::as_const(g->inputs)[0], w);
    r.expectUndoRedo(before);

    // A branch from the middle of the net joins it (no new net).
    const TBank one = r.body();
    r.wire(3, 0, 3, 3);
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    EXPECT_EQ(r.board->wireComplexList[0]->lineList.size(), 7u);
    r.expectUndoRedo(one);

    // The source's bit reaches the net (the board was reloaded by undo and redo).
    s = r.board->deviceList[0].get();
    s->data = 1;
    r.board->paused = 1;
    r.step(2);
    EXPECT_EQ(r.board->wireComplexList[0]->GetState, 1);
}

TEST(WireMode, WireFromFreeGroundEndingOnANetJoinsIt)
{
    WireRig r;
    TWireComplex* n = r.net();
    run(n, 0, 0, 2, 0);
    r.wire(2, 3, 2, 0);
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    EXPECT_EQ(r.board->wireComplexList[0].get(), n);
    EXPECT_TRUE(n->isAt(2, 3));
}

TEST(WireMode, WireJoiningTwoNetsMergesIntoTheStartNet)
{
    WireRig r;
    TDevice* s = r.place(r.src, 0, 0);
    TDevice* g = r.place(r.gate, 10, 0);
    r.wire(1, 0, 3, 0);
    r.wire(9, 0, 7, 0);
    ASSERT_EQ(r.board->wireComplexList.size(), 2u);
    auto start = r.board->wireComplexList[1];   // the gate's net
    const TBank before = r.body();
    r.wire(7, 0, 3, 0);
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    EXPECT_EQ(r.board->wireComplexList[0], start);
    EXPECT_EQ(start->Input, s);
    EXPECT_EQ(std::as_const(s->outputs)[0], start.get());
    EXPECT_EQ(start->outputList, std::vector<TDevice*>{g});
    EXPECT_EQ(start->lineList.size(), 8u);
    r.expectUndoRedo(before);
}

TEST(WireMode, RefusedWiresMarkRedAndAreDropped)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
    } cases[] = {
        {"two driven nets", 3, 0, 11, -3},
        {"same net", 3, 0, 1, 0},
        {"output to output", 1, 4, 1, 8},
        {"driven net onto an output", 3, 0, 1, 4},
        {"output onto a driven net", 1, 4, 3, 0},
        {"through a device body", 10, 2, 10, 6},
    };
    for (const Case& c : cases) {
        WireRig r;
        r.place(r.src, 0, 0);
        r.place(r.src, 0, 4);      // output (1, 4), not wired
        r.place(r.src, 0, 8);      // output (1, 8), not wired
        r.place(r.src, 10, 0);
        r.place(r.src, 10, 4);     // body across (10, 2)-(10, 6)
        r.wire(1, 0, 3, 0);        // driven by the first source
        r.wire(11, 0, 11, -3);     // driven by the fourth
        const TBank before = r.body();
        const size_t done = r.board->arrDoneChanges.size();
        r.moveTo(c.x1, c.y1);
        r.click(c.x1, c.y1);
        r.moveTo(c.x2, c.y2);
        EXPECT_EQ(r.board->modeWire_buildable, 0) << c.name;
        r.click(c.x2, c.y2);
        EXPECT_EQ(r.board->modeWire_state, 0) << c.name;
        EXPECT_EQ(r.body(), before) << c.name;
        EXPECT_EQ(r.board->arrDoneChanges.size(), done) << c.name;
    }
}

TEST(WireMode, OutputPinJoinsOnlyAnUndrivenNet)
{
    WireRig r;
    TDevice* d1 = r.place(r.src, 0, 0);
    r.wire(1, 0, 4, 0);                           // driven by d1, ends at (4, 0)
    TWireComplex* n = r.netAt(4, 0);
    ASSERT_NE(n, nullptr);
    // A second source with its output exactly on the net's end.
    TDevice* d3 = r.place(r.src, 3, 0);           // output at (4, 0), left unconnected
    EXPECT_EQ(std::as_const(d3->outputs)[0], nullptr);
    r.wire(4, 0, 4, 3);                           // from that point to free ground
    EXPECT_EQ(n->Input, d1);
    EXPECT_EQ(std::as_const(d3->outputs)[0], nullptr);
    EXPECT_TRUE(n->isAt(4, 3));
}

TEST(WireMode, CtrlContinuesFromEachCommittedEnd)
{
    WireRig r;
    const TBank before = r.body();
    r.moveTo(0, 0);
    r.click(0, 0);
    r.moveTo(2, 0);
    r.click(2, 0, 1);
    EXPECT_EQ(r.board->modeWire_state, 1);
    EXPECT_EQ(r.board->modeWire_sx, 2);
    r.moveTo(2, 2, 1);
    r.click(2, 2, 1);
    r.moveTo(4, 2);
    r.click(4, 2);
    EXPECT_EQ(r.board->modeWire_state, 0);
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    EXPECT_EQ(r.board->wireComplexList[0]->lineList.size(), 6u);
    EXPECT_EQ(r.board->arrDoneChangesCap, (std::vector<std::string>{"set wire", "set wire", "set wire"}));
    r.board->undoChange();
    r.board->undoChange();
    EXPECT_EQ(r.board->undoChange(), 1);
    EXPECT_EQ(r.body(), before);
}

TEST(WireMode, StraightModeCommitsDiagonalSegments)
{
    WireRig r;
    r.board->modeWire_rect = 0;
    r.wire(0, 0, 4, 2);
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    const auto& ls = r.board->wireComplexList[0]->lineList;
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(*ls[0], (TLine{0, 0, 2, 1}));
    EXPECT_EQ(*ls[1], (TLine{2, 1, 4, 2}));
}

TEST(WireMode, ClickOnCrossingEndsCombinesNetsUnlessADiodeSitsThere)
{
    for (int withDiode = 0; withDiode < 2; ++withDiode) {
        WireRig r;
        TDevice* s = r.place(r.src, 0, 0);
        r.wire(1, 0, 3, 0);
        TWireComplex* a = r.netAt(1, 0);
        TWireComplex* b = r.net();
        run(b, 3, 0, 3, 3);
        if (withDiode) r.board->diodeList.push_back(TDiode::Create(3, 0, 0, b, a));
        const TBank before = r.body();
        r.moveTo(3, 0);
        EXPECT_EQ(r.markAt(3, 0), withDiode ? TBoardEngine::colorRed : TBoardEngine::colorBlue);
        r.click(3, 0);
        EXPECT_EQ(r.board->modeWire_state, 0);
        if (withDiode) {
            EXPECT_EQ(r.body(), before);
            continue;
        }
        ASSERT_EQ(r.board->wireComplexList.size(), 1u);
        EXPECT_EQ(r.board->wireComplexList[0].get(), a);
        EXPECT_EQ(a->Input, s);
        EXPECT_TRUE(a->isAt(3, 3));
        EXPECT_EQ(r.board->arrDoneChangesCap.back(), "combine wires");
        r.expectUndoRedo(before);
    }
}

TEST(WireMode, MergingNetsJoinedByADiodeRemovesTheDiode)
{
    WireRig r;
    TWireComplex* a = r.net();
    run(a, 0, 2, 4, 2);   // horizontal through (2, 2)
    TWireComplex* b = r.net();
    run(b, 2, 0, 2, 4);   // vertical through (2, 2)
    TWireComplex* c = r.net();
    run(c, 8, 0, 8, 4);   // an unrelated net with a diode of its own
    TWireComplex* d = r.net();
    run(d, 6, 2, 10, 2);
    r.board->diodeList.push_back(TDiode::Create(2, 2, 0, b, a));
    r.board->diodeList.push_back(TDiode::Create(8, 2, 0, c, d));
    const TBank before = r.body();
    r.wire(4, 2, 2, 4);   // joins a and b
    ASSERT_EQ(r.board->diodeList.size(), 1u);
    EXPECT_EQ(r.board->diodeList[0]->x, 8);
    for (const auto& dd : r.board->diodeList) EXPECT_NE(dd->fromWire, dd->toWire);
    r.expectUndoRedo(before);
}

// A wire drawn from net a to the middle of net b merges b into a, moving both
// ends of every diode on b; one that would join a net to itself goes (also
// one put from b into itself by hand: the readers refuse such a diode, the
// edit copes with it all the same). The board steps on, and undo brings the
// diode back where it was.
TEST(WireMode, MergingANetMovesBothEndsOfEveryDiodeOnIt)
{
    // Nets 0 (a), 1 (b, merged into a) and 2 (c, a bystander); -1: gone.
    struct Case {
        const char* name;
        int from, to, mergedFrom, mergedTo;
    };
    const Case cases[] = {
        {"fed by the merged net", 1, 2, 0, 2},
        {"feeding the merged net", 2, 1, 2, 0},
        {"from the merged net into itself", 1, 1, -1, -1},
        {"from the merged net into the net it merges into", 1, 0, -1, -1},
        {"into the merged net from the net it merges into", 0, 1, -1, -1},
        {"between the other two nets", 0, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WireRig r;
        TWireComplex* const n[] = {r.net(), r.net(), r.net()};
        run(n[0], 0, 2, 4, 2);
        run(n[1], 8, 0, 8, 4);
        run(n[2], 2, 0, 2, 4);
        TDevice* s = r.place(r.src, -2, 0);
        TTestBoard::out(s, 0, n[c.from]);
        r.board->diodeList.push_back(TDiode::Create(8, 3, 0, n[c.from], n[c.to]));
        const TBank before = r.body();
        r.wire(4, 2, 8, 2);
        ASSERT_EQ(r.board->wireComplexList.size(), 2u);
        EXPECT_TRUE(n[0]->isAt(8, 4));
        if (c.mergedFrom < 0) {
            EXPECT_TRUE(r.board->diodeList.empty());
        } else {
            ASSERT_EQ(r.board->diodeList.size(), 1u);
            EXPECT_EQ(r.board->diodeList[0]->fromWire, n[c.mergedFrom]);
            EXPECT_EQ(r.board->diodeList[0]->toWire, n[c.mergedTo]);
        }
        EXPECT_EQ(FirstBrokenLink(*r.board), std::nullopt);
        r.step(3);
        r.expectUndoRedo(before);
        r.step(3);
    }
}

// A wire starts and ends only on tiles a board file can hold (a device at the
// edge of that range has pins beyond it): one beyond is refused, so the
// board's snapshot reads back for undo. Driven frame by frame through the
// mode (the pointer's pixels cannot name single tiles that far out).
TEST(WireMode, NoWireReachesBeyondTheTilesAFileHolds)
{
    const int edge = int(kMaxTile);
    struct Case {
        int from, to;
        bool drawn;
    };
    const Case cases[] = {{edge - 3, edge, true}, {edge - 3, edge + 1, false}, {edge + 2, edge - 1, false},
                          {-edge + 3, -edge, true}, {-edge + 3, -edge - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        WireRig r;
        auto frame = [&r](int x, int press) {
            r.board->tx = x;
            r.board->ty = 5;
            r.board->mh = press;
            r.board->mouseMoved = 1;
            r.board->updateWireMode();
        };
        frame(c.from, 0);
        frame(c.from, 1);
        frame(c.to, 0);
        frame(c.to, 1);
        ASSERT_EQ(r.board->wireComplexList.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_TRUE(r.board->wireComplexList[0]->isAt(c.to, 5));
        }
    }
}

TEST(WireMode, UndoWhileDrawingEndsThePendingWire)
{
    WireRig r;
    TWireComplex* m = r.net();
    run(m, 0, 5, 3, 5);
    r.wire(0, 0, 3, 0);                       // net N, one snapshot
    r.moveTo(3, 0);
    r.click(3, 0);                            // start on N
    ASSERT_EQ(r.board->modeWire_state, 1);
    r.board->undoChange();                    // N is gone
    EXPECT_EQ(r.board->modeWire_state, 0);
    EXPECT_EQ(r.board->modeWire_wire, nullptr);
    const size_t nets = r.board->wireComplexList.size();
    r.moveTo(3, 5);
    r.click(3, 5);                            // starts a new wire on M, merges nothing
    EXPECT_EQ(r.board->wireComplexList.size(), nets);
    EXPECT_EQ(r.board->modeWire_state, 1);
    r.moveTo(3, 7);
    r.click(3, 7);
    ASSERT_NE(r.netAt(3, 7), nullptr);
    EXPECT_EQ(r.netAt(3, 7), r.netAt(0, 5));

    // Any other edit of the board ends it too.
    r.moveTo(0, 5);
    r.click(0, 5);
    ASSERT_EQ(r.board->modeWire_state, 1);
    r.board->willChange("turn device");
    EXPECT_EQ(r.board->modeWire_state, 0);
    EXPECT_EQ(r.board->modeWire_wire, nullptr);

    // A start net removed behind the mode's back ends the wire as well.
    r.moveTo(0, 5);
    r.click(0, 5);
    ASSERT_EQ(r.board->modeWire_state, 1);
    auto gone = r.board->wireComplexList[0];
    gone->Destroy();
    r.board->wireComplexList.clear();
    r.moveTo(0, 9);
    EXPECT_EQ(r.board->modeWire_state, 0);
}

// ---- splitting ---------------------------------------------------------------------------

TEST(WireMode, SplitNetKeepsPinsOnTheirPieces)
{
    WireRig r;
    TDevice* s = r.place(r.src, 0, 0);       // output (1, 0)
    TDevice* g = r.place(r.gate, 8, 0);      // input (7, 0)
    TDevice* h = r.place(r.gate, 2, 4);      // input (1, 4)
    r.wire(1, 0, 7, 0);
    r.wire(1, 0, 1, 4);
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    TWireComplexPtr held = r.board->wireComplexList[0];
    TWireComplex* n = held.get();
    ASSERT_EQ(n->outputList.size(), 2u);
    TWireComplex* across = r.net();
    run(across, 5, -1, 5, 1);
    r.board->diodeList.push_back(TDiode::Create(5, 0, 0, n, across));   // rides on the right piece
    // Cut out (3, 0)-(4, 0).
    auto& ls = n->lineList;
    ls.erase(std::remove_if(ls.begin(), ls.end(), [](const TLinePtr& l) { return l->sx == 3 && l->ex == 4; }),
             ls.end());
    r.board->_repairWireAfterSplit(n);
    EXPECT_TRUE(n->notValid);
    ASSERT_EQ(r.board->wireComplexList.size(), 3u);
    TWireComplex* left = r.netAt(1, 0);
    TWireComplex* right = r.netAt(7, 0);
    ASSERT_TRUE(left && right && left != right);
    EXPECT_EQ(left->lineList.size(), 6u);
    EXPECT_EQ(right->lineList.size(), 3u);
    EXPECT_EQ(left->Input, s);
    EXPECT_EQ(right->Input, nullptr);
    EXPECT_EQ(std::as_const(g->inputs)[0], right);
    EXPECT_EQ(std::as_const(h->inputs)[0], left);
    EXPECT_EQ(right->outputList, std::vector<TDevice*>{g});
    ASSERT_EQ(r.board->diodeList.size(), 1u);
    EXPECT_EQ(r.board->diodeList[0]->fromWire, right);
    EXPECT_EQ(r.board->diodeList[0]->toWire, across);

    // A net with no segment left vanishes; its pins end unconnected.
    TWireComplexPtr rightHeld = r.board->wireComplexList[size_t(r.board->getWireIdx(right))];
    right->lineList.clear();
    r.board->_repairWireAfterSplit(right);
    EXPECT_TRUE(rightHeld->notValid);
    EXPECT_EQ(r.board->wireComplexList.size(), 2u);
    EXPECT_EQ(std::as_const(g->inputs)[0], nullptr);
    EXPECT_TRUE(r.board->diodeList.empty());
}

// ---- registration --------------------------------------------------------------------------

TEST(WireMode, OversizedTypesAreNotRegistered)
{
    TRegistryGuard guard;
    TCapturedLog log;
    struct Case {
        int w, h, ok;
    } cases[] = {{256, 256, 1}, {257, 2, 0}, {2, 300, 0}, {2, 2, 1}};
    for (const Case& c : cases) {
        auto t = TTestProbe::Create(1, 1);
        t->id = "$big" + std::to_string(c.w) + "x" + std::to_string(c.h);
        t->width = c.w;
        t->Height = c.h;
        log.clear();
        EXPECT_EQ(TDraftTool::registerDraft(t), c.ok) << c.w << "x" << c.h;
        EXPECT_EQ(TDraftTool::getDraft(t->id) != nullptr, c.ok == 1);
        EXPECT_EQ(log.contains("not registered"), c.ok == 0);
    }
    EXPECT_EQ(TDraftTool::registerDraft(nullptr), 0);
}

} // namespace

// ---- overlay ------------------------------------------------------------------------------

namespace {

class WireOverlay : public DrawingTest {};

TEST_F(WireOverlay, GhostWireInMarkColourThenCursorAndReset)
{
    TTestBoard tb;
    TBoardEngine& b = *tb.board;
    b.startWireMode();
    b.modeWire_state = 1;
    b.modeWire_sx = 0;
    b.modeWire_sy = 0;
    b.modeWire_posX = {0, 1, 2};
    b.modeWire_posY = {0, 0, 1};
    b.mx = 45;
    b.my = 21;
    b.ShowMouse = 1;
    struct Case {
        int rect, buildable;
        int red, green;
        size_t strokes;
    } cases[] = {{1, 1, 0, 255, 2}, {1, 0, 255, 0, 2}, {0, 1, 0, 255, 3}};
    for (const Case& c : cases) {
        g.Clear();
        b.modeWire_rect = c.rect;
        b.modeWire_buildable = c.buildable;
        b.drawWireMode(10, 20, 2, 2, 800, 600);
        const auto starts = Draws(PicsWire, 0);
        ASSERT_EQ(starts.size(), c.strokes);
        EXPECT_FLOAT_EQ(starts[0].x, 10);
        EXPECT_FLOAT_EQ(starts[0].y, 20);
        EXPECT_FLOAT_EQ(starts[1].x, 50);
        EXPECT_FLOAT_EQ(starts[1].y, 20);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(starts[k].state.red, c.red);
            EXPECT_EQ(starts[k].state.green, c.green);
            EXPECT_FLOAT_EQ(starts[k].state.alpha, 0.5f);
            EXPECT_FLOAT_EQ(starts[k].state.scaleX, 2);
        }
        if (c.strokes == 3) {
            // Straight mode: a faint black stroke from the start to the pointer pixel.
            EXPECT_EQ(starts[2].state.red, 0);
            EXPECT_EQ(starts[2].state.green, 0);
            EXPECT_FLOAT_EQ(starts[2].state.alpha, 0.25f);
            EXPECT_FLOAT_EQ(starts[2].x, 10);
            const auto ends = Draws(PicsWire, 2);
            ASSERT_EQ(ends.size(), 3u);
            EXPECT_FLOAT_EQ(ends[2].x, 100);
            EXPECT_FLOAT_EQ(ends[2].y, 62);
        }
        const auto cursor = Draws(PicsMode, 1);
        ASSERT_EQ(cursor.size(), 1u);
        EXPECT_FLOAT_EQ(cursor[0].x, 100);
        EXPECT_FLOAT_EQ(cursor[0].y, 62);
        EXPECT_FLOAT_EQ(cursor[0].state.alpha, 1);
        EXPECT_FLOAT_EQ(cursor[0].state.scaleX, 1);
        EXPECT_EQ(cursor[0].state.red, 0);
    }
    // Without the mouse shown: nothing at all; idle: only the cursor.
    g.Clear();
    b.ShowMouse = 0;
    b.drawWireMode(10, 20, 2, 2, 800, 600);
    EXPECT_TRUE(Draws(PicsWire).empty());
    EXPECT_TRUE(Draws(PicsMode).empty());
    b.ShowMouse = 1;
    b.modeWire_state = 0;
    b.drawWireMode(10, 20, 2, 2, 800, 600);
    EXPECT_TRUE(Draws(PicsWire).empty());
    EXPECT_EQ(Draws(PicsMode, 1).size(), 1u);
}

} // namespace
