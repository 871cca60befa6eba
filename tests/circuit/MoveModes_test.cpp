/*
 * Drives move mode and diode mode through ModeRig frames and checks the edits they make. Most move
 * tests build the same Group: nets A, B and C, the delay line between A and B, and a diode at the
 * B/C crossing, so that a press on any part marks all five. A drag is a hover, a press, two held
 * frames and a release, and the tile offset is the pixel offset rounded to whole tiles. Tests
 * check positions, links and the undo labels in arrDoneChangesCap, and they compare undo and redo
 * against bodies stored by record(). Cross-board tests hand a held drag to a second board with
 * takeOverMoveDrag.
 */
#include "ModeTestRig.h"

#include "circuit/LoadedDraft.h"

namespace {

// A delay line at (3,5) fed by net A (0,5)-(2,5), driving net B (4,5)-(6,5),
// which crosses net C (5,4)-(5,6) at (5,5), where a diode feeds B from C.
struct Group {
    // The nets are raw pointers into the board's wireComplexList, which holds them; the device and
    // diode are shared pointers also held in the board's lists.
    TWireComplex *a, *b, *c;
    TDevicePtr d;
    TDiodePtr diode;
};

Group buildGroup(ModeRig& r, TBoardEngine* on = nullptr)
{
    // With on set, the group is built on a second board, as the cross-board tests need.
    TBoardEngine& board = on ? *on : *r.board;
    Group g;
    g.a = r.net({{0, 5, 1, 5}, {1, 5, 2, 5}}, &board);
    g.b = r.net({{4, 5, 5, 5}, {5, 5, 6, 5}}, &board);
    g.c = r.net({{5, 4, 5, 5}, {5, 5, 5, 6}}, &board);
    // The creation info "7|8" is there so the clone test can see it copied.
    g.d = board.addDevice(r.delay, 3, 5, 0, "7|8");
    g.diode = TDiode::Create(5, 5, 0, g.c, g.b);
    board.diodeList.push_back(g.diode);
    return g;
}

// Press at tile (x, y), drag by (dx, dy) pixels, release; ctrl throughout.
void drag(ModeRig& r, int x, int y, int dx, int dy, int ctrl = 0)
{
    // The first frame only hovers over the start tile before the press; the middle frame moves by
    // dx / 2 in integer division.
    r.frame(20 * x, 20 * y, 0, 0, ctrl);
    r.frame(20 * x, 20 * y, 1, 1, ctrl);
    r.frame(20 * x + dx / 2, 20 * y + dy / 2, 0, 1, ctrl);
    r.frame(20 * x + dx, 20 * y + dy, 0, 1, ctrl);
    r.frame(20 * x + dx, 20 * y + dy, 0, 0, ctrl);
    // The pause keeps the next drag's press from counting as a double click.
    r.now += 1000;
}

} // namespace

// ---- move mode ------------------------------------------------------------------

TEST(MoveMode, MovesTheWholeConnectedGroup)
{
    ModeRig r;
    Group g = buildGroup(r);
    // A device far from the group, which the move must leave at (20, 20).
    auto apart = r.board->addDevice(r.delay, 20, 20, 0, "");
    r.record();
    r.board->startMoveMode();
    r.frame(0, 0);   // empty ground: nothing under the pointer
    EXPECT_EQ(r.board->modeMove_markEnable, 0);
    // Tile (1, 5) on net A marks the whole group: one device, three nets and one diode, but not
    // the far device.
    r.frame(20, 100);
    EXPECT_EQ(r.board->modeMove_markEnable, 1);
    EXPECT_EQ(r.board->modeMove_currentDevices.size(), 1u);
    EXPECT_EQ(r.board->modeMove_currentWires.size(), 3u);
    EXPECT_EQ(r.board->modeMove_currentDiodes.size(), 1u);
    drag(r, 1, 5, 38, 21);   // (1.9, 1.05) tiles: offset (2, 1)
    r.record();
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"move things"});
    // Every part shifts by (2, 1): the device from (3, 5) to (5, 6), A's first segment from
    // (0,5)-(1,5) to (2,6)-(3,6), C's second from (5,5)-(5,6) to (7,6)-(7,7), and the diode to (7,
    // 6).
    EXPECT_EQ(g.d->xPos, 5);
    EXPECT_EQ(g.d->yPos, 6);
    EXPECT_EQ(*g.a->lineList[0], (TLine{2, 6, 3, 6}));
    EXPECT_EQ(*g.c->lineList[1], (TLine{7, 6, 7, 7}));
    EXPECT_EQ(g.diode->x, 7);
    EXPECT_EQ(g.diode->y, 6);
    EXPECT_EQ(apart->xPos, 20);
    // Links are kept.
    EXPECT_EQ(g.b->Input, g.d.get());
    // Dropping at the start position records nothing.
    drag(r, 2, 6, 3, -2);
    // The drag of (3, -2) pixels rounds to (0, 0), so the first move stays the only change.
    EXPECT_EQ(r.board->arrDoneChanges.size(), 1u);
    r.expectUndoRedo();
}

TEST(MoveMode, AMoveMayOverlapItsOwnPlaceButNotOthers)
{
    ModeRig r;
    Group g = buildGroup(r);
    r.board->addDevice(r.delay, 3, 9, 0, "");
    r.board->startMoveMode();
    drag(r, 1, 5, 20, 0);   // one tile right: onto its own old place
    EXPECT_EQ(g.d->xPos, 4);
    drag(r, 2, 5, 0, 60);   // three down: the other device's centre
    // Three tiles down would put the delay line onto the device at (3, 9), so the drop is refused
    // and only the first move is recorded.
    EXPECT_EQ(g.d->yPos, 5);
    EXPECT_EQ(r.board->arrDoneChanges.size(), 1u);
}

TEST(MoveMode, CtrlClonesWithLinksAndCreationInfo)
{
    ModeRig r;
    Group g = buildGroup(r);
    // A state on net B, to see that the clone's copy of B carries it.
    g.b->GetState = 1;
    r.record();
    r.board->startMoveMode();
    drag(r, 1, 5, 20, 0, 1);   // overlaps the original: refused
    EXPECT_TRUE(r.board->arrDoneChanges.empty());
    // Four tiles down is clear of the original, so the clone lands at y 9 with its own three nets
    // and diode.
    drag(r, 1, 5, 0, 80, 1);
    r.record();
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"clone things"});
    ASSERT_EQ(r.board->deviceList.size(), 2u);
    ASSERT_EQ(r.board->wireComplexList.size(), 6u);
    ASSERT_EQ(r.board->diodeList.size(), 2u);
    EXPECT_EQ(g.d->yPos, 5);
    TDevice* copy = r.board->deviceList[1].get();
    EXPECT_EQ(copy->yPos, 9);
    EXPECT_EQ(copy->creationInfo, "7|8");
    TWireComplex* a2 = std::as_const(copy->inputs)[0];
    TWireComplex* b2 = std::as_const(copy->outputs)[0];
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(b2, nullptr);
    EXPECT_NE(a2, g.a);
    EXPECT_EQ(a2->outputList, std::vector<TDevice*>{copy});
    EXPECT_EQ(b2->Input, copy);
    EXPECT_EQ(b2->GetState, 1);
    EXPECT_EQ(*b2->lineList[0], (TLine{4, 9, 5, 9}));
    TDiode* d2 = r.board->diodeList[1].get();
    EXPECT_EQ(d2->toWire, b2);
    EXPECT_EQ(d2->y, 9);
    // The cloned diode feeds the copied B from a copy of C, not from the original C.
    EXPECT_NE(d2->fromWire, g.c);
    // The original is untouched.
    EXPECT_EQ(g.b->Input, g.d.get());
    EXPECT_EQ(g.a->outputList, std::vector<TDevice*>{g.d.get()});
    r.expectUndoRedo();
}

TEST(MoveMode, EnterTurnsASingleTurnableDeviceDuringTheDrag)
{
    ModeRig r;
    // Added before the group, so it is deviceList[0] and stands alone with no nets.
    auto lone = r.board->addDevice(r.delay, 10, 10, 0, "");
    Group g = buildGroup(r);
    r.record();
    r.board->startMoveMode();
    r.frame(200, 200);
    r.frame(200, 200, 1, 1);
    // Enter on a held frame over the lone device at tile (10, 10) turns it one step.
    r.frame(200, 200, 0, 1, 0, 1);
    r.record();
    r.frame(200, 200);
    EXPECT_EQ(lone->rot, 1);
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"turn"});
    // A device with nets is a group: no turn.
    r.now += 1000;
    r.frame(60, 100);
    r.frame(60, 100, 1, 1);
    r.frame(60, 100, 0, 1, 0, 1);
    r.frame(60, 100);
    EXPECT_EQ(g.d->rot, 0);
    r.expectUndoRedo();
}

TEST(MoveMode, UndoDuringADragDropsIt)
{
    ModeRig r;
    buildGroup(r);
    r.board->startMoveMode();
    r.board->willChange("build device");
    r.frame(20, 100);
    r.frame(20, 100, 1, 1);
    r.frame(60, 120, 0, 1);
    // Undo reloads the board while the drag is held; the release after it must neither change the
    // restored body nor record a move.
    r.board->undoChange();
    const std::string restored = r.body();
    r.frame(60, 120, 0, 0);
    EXPECT_EQ(r.body(), restored);
    EXPECT_EQ(r.board->arrDoneChanges.size(), 0u);
}

TEST(MoveMode, DraggingToAnotherBoardMovesTheGroupThere)
{
    ModeRig r;
    Group g = buildGroup(r);
    TBoardEnginePtr target = r.newBoard();
    const std::string sourceBefore = r.body();
    const std::string targetBefore = ModeRig::body(*target);
    r.board->startMoveMode();
    target->startMoveMode();
    r.frame(20, 100);
    r.frame(20, 100, 1, 1);
    // From here the target board owns the drag: the source stops its own, and the next frames go
    // to the target.
    target->takeOverMoveDrag(r.board);
    EXPECT_EQ(r.board->modeMove_onMove, 0);
    // The pointer is now 40 pixels right of the press, so the group lands two tiles right on the
    // target, with the device at x 5.
    r.frame(60, 100, 0, 1, 0, 0, target.get());
    r.frame(60, 100, 0, 0, 0, 0, target.get());
    EXPECT_EQ(target->arrDoneChangesCap, std::vector<std::string>{"move things from other board"});
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"move things to other board"});
    EXPECT_TRUE(r.board->deviceList.empty());
    EXPECT_TRUE(r.board->wireComplexList.empty());
    EXPECT_TRUE(r.board->diodeList.empty());
    EXPECT_EQ(g.d->notValid, 1);
    ASSERT_EQ(target->deviceList.size(), 1u);
    EXPECT_EQ(target->deviceList[0]->xPos, 5);
    EXPECT_EQ(target->wireComplexList.size(), 3u);
    EXPECT_EQ(target->diodeList.size(), 1u);
    // After the drop the target no longer refers to the source board.
    EXPECT_TRUE(target->modeMove_fromOtherBoard.expired());
    // Each board undoes its own half.
    const std::string sourceAfter = r.body(), targetAfter = ModeRig::body(*target);
    r.board->undoChange();
    target->undoChange();
    EXPECT_EQ(r.body(), sourceBefore);
    EXPECT_EQ(ModeRig::body(*target), targetBefore);
    r.board->redoChange();
    target->redoChange();
    EXPECT_EQ(r.body(), sourceAfter);
    EXPECT_EQ(ModeRig::body(*target), targetAfter);
}

// Undo and redo reload a board; it stays open, so its things can still be
// dragged to another board afterwards.
TEST(MoveMode, AGroupMovesToAnotherBoardAfterUndoAndRedo)
{
    for (const bool redo : {false, true}) {
        // A distinct tag gives each pass its own scratch history folder.
        ModeRig r(redo ? "redo" : "undo");
        buildGroup(r);
        r.board->willChange("build device");
        r.board->addDevice(r.delay, 10, 10, 0, "");
        r.board->undoChange();
        if (redo) {
            r.board->redoChange();
            ASSERT_EQ(r.board->deviceList.size(), 2u);
        } else {
            ASSERT_EQ(r.board->deviceList.size(), 1u);
        }
        EXPECT_EQ(r.board->boardOpen, 1);
        TBoardEnginePtr target = r.newBoard();
        r.board->startMoveMode();
        target->startMoveMode();
        r.frame(20, 100);
        r.frame(20, 100, 1, 1);
        target->takeOverMoveDrag(r.board);
        r.frame(60, 100, 0, 1, 0, 0, target.get());
        r.frame(60, 100, 0, 0, 0, 0, target.get());
        EXPECT_EQ(target->deviceList.size(), 1u) << (redo ? "after redo" : "after undo");
        EXPECT_EQ(target->wireComplexList.size(), 3u);
        // Only the group moves; the extra device, present after redo, stays on the source.
        EXPECT_EQ(r.board->deviceList.size(), redo ? 1u : 0u);
        ASSERT_FALSE(r.board->arrDoneChangesCap.empty());
        EXPECT_EQ(r.board->arrDoneChangesCap.back(), "move things to other board");
    }
}

TEST(MoveMode, CtrlOnAnotherBoardOnlyCopies)
{
    ModeRig r;
    buildGroup(r);
    TBoardEnginePtr target = r.newBoard();
    r.board->startMoveMode();
    target->startMoveMode();
    r.frame(20, 100, 0, 0, 1);
    r.frame(20, 100, 1, 1, 1);
    target->takeOverMoveDrag(r.board);
    // With Ctrl held through the handover the drop is a copy, so the source keeps its group and
    // records no change.
    r.frame(20, 100, 0, 1, 1, 0, target.get());
    r.frame(20, 100, 0, 0, 1, 0, target.get());
    EXPECT_EQ(target->arrDoneChangesCap, std::vector<std::string>{"clone things"});
    EXPECT_TRUE(r.board->arrDoneChanges.empty());
    EXPECT_EQ(r.board->deviceList.size(), 1u);
    EXPECT_EQ(target->deviceList.size(), 1u);
}

TEST(MoveMode, NothingIsTakenFromABoardClosedDuringTheDrag)
{
    ModeRig r;
    buildGroup(r);
    TBoardEnginePtr target = r.newBoard();
    r.board->startMoveMode();
    target->startMoveMode();
    r.frame(20, 100);
    r.frame(20, 100, 1, 1);
    target->takeOverMoveDrag(r.board);
    // The source is destroyed while the target holds the drag, so the release takes nothing and
    // ends the target's drag.
    r.board->Destroy();
    r.frame(60, 100, 0, 1, 0, 0, target.get());
    r.frame(60, 100, 0, 0, 0, 0, target.get());
    EXPECT_TRUE(target->deviceList.empty());
    EXPECT_TRUE(target->arrDoneChanges.empty());
    EXPECT_EQ(target->modeMove_onMove, 0);
    // The source board going away altogether is the same.
    ModeRig r2("again");
    buildGroup(r2);
    TBoardEnginePtr target2 = r2.newBoard();
    r2.board->startMoveMode();
    target2->startMoveMode();
    r2.frame(20, 100);
    r2.frame(20, 100, 1, 1);
    target2->takeOverMoveDrag(r2.board);
    r2.board.reset();
    r2.frame(60, 100, 0, 1, 0, 0, target2.get());
    r2.frame(60, 100, 0, 0, 0, 0, target2.get());
    EXPECT_TRUE(target2->deviceList.empty());
}

// ---- diode mode -------------------------------------------------------------------

TEST(DiodeMode, OrientationFollowsThePointerAroundTheGridPoint)
{
    // Pointer offsets from the grid point (5,5) at pixel (100,100).
    struct Case {
        // The expected align for each pointer offset: 0 right, 1 below, 2 left, 3 above;
        // neighbouring rows mark the borders, such as (-6, -4) giving 2 but (-6, -5) giving 3.
        int dx, dy, align;
    } cases[] = {
        {6, 0, 0}, {6, 5, 0}, {6, 6, 1}, {0, 6, 1}, {-6, 6, 2}, {-6, 0, 2},
        {-6, -4, 2}, {-6, -5, 3}, {0, -6, 3}, {6, -6, 3}, {9, -8, 0},
    };
    ModeRig r;
    r.board->startDiodeMode();
    for (const Case& c : cases) {
        r.frame(100 + c.dx, 100 + c.dy);
        EXPECT_EQ(r.board->modeDiode_align, c.align) << c.dx << "," << c.dy;
        // No nets cross here, so nothing is buildable in any direction.
        EXPECT_EQ(r.board->modeDiode_buildable, 0);
    }
}

TEST(DiodeMode, PlacesAtAStraightCrossingAndRemovesOnClick)
{
    ModeRig r;
    TWireComplex* h = r.net({{4, 5, 5, 5}, {5, 5, 6, 5}});
    TWireComplex* v = r.net({{5, 4, 5, 5}, {5, 5, 5, 6}});
    // These two nets both bend at (10, 5), so they meet there without a straight crossing.
    r.net({{9, 5, 10, 5}, {10, 5, 10, 6}});   // a bend at (10,5)
    r.net({{10, 5, 11, 5}, {10, 4, 10, 5}});
    r.record();
    r.board->startDiodeMode();
    r.frame(205, 100);
    EXPECT_EQ(r.board->modeDiode_buildable, 0);
    r.frame(205, 100, 1, 1);
    EXPECT_TRUE(r.board->diodeList.empty());
    r.now += 1000;
    r.frame(100, 106);   // below: align 1, the horizontal net feeds the vertical one
    r.frame(100, 106, 1, 1);
    r.frame(100, 106);
    r.record();
    ASSERT_EQ(r.board->diodeList.size(), 1u);
    EXPECT_EQ(r.board->diodeList[0]->align, 1);
    EXPECT_EQ(r.board->diodeList[0]->fromWire, h);
    EXPECT_EQ(r.board->diodeList[0]->toWire, v);
    r.now += 1000;
    // Over the existing diode the mode switches to removal and shows align 1, the diode's own,
    // even though the pointer is to the right.
    r.frame(106, 100);
    EXPECT_EQ(r.board->modeDiode_remove, 1);
    EXPECT_EQ(r.board->modeDiode_align, 1);
    r.frame(106, 100, 1, 1);
    r.frame(106, 100);
    r.record();
    EXPECT_TRUE(r.board->diodeList.empty());
    r.now += 1000;
    // With the diode gone, the same pointer gives align 0, so the vertical net now feeds the
    // horizontal one; the press alone adds it.
    r.frame(106, 100);
    r.frame(106, 100, 1, 1);
    r.record();
    ASSERT_EQ(r.board->diodeList.size(), 1u);
    EXPECT_EQ(r.board->diodeList[0]->fromWire, v);
    EXPECT_EQ(r.board->arrDoneChangesCap, (std::vector<std::string>{"add diode", "remove diode", "add diode"}));
    r.expectUndoRedo();
}

TEST(MoveMode, ACloneOfAUserICRunsItsOwnInnerCircuitInTheSameState)
{
    ModeRig r;
    auto ic = TLoadedDraft::Create(InverterDescription());
    draftRegistry[ic->getID()] = ic;
    auto d = r.board->addDevice(ic, 3, 5, 0, "");
    // The placed IC's inner circuit; wire 1 is set high so that the clone's state can be compared
    // with it.
    TVDraft* inner = ic->generateVirtualDraft(d.get());
    ASSERT_NE(inner, nullptr);
    inner->vWires[1]->GetState = 1;
    r.board->startMoveMode();
    drag(r, 3, 5, 0, 80, 1);
    ASSERT_EQ(r.board->deviceList.size(), 2u);
    const TVDraft* copied = TLoadedDraft::virtualDraftOf(r.board->deviceList[1].get());
    ASSERT_NE(copied, nullptr);
    // The clone has a separate inner circuit with the same wire states: 1 on wire 1 and 0 on wire
    // 0.
    EXPECT_NE(copied, inner);
    EXPECT_EQ(copied->vWires[1]->GetState, 1);
    EXPECT_EQ(copied->vWires[0]->GetState, 0);
}
