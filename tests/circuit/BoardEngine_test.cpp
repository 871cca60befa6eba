/*
 * Exercises the board engine: speed settings and how many steps each Update makes, pause and
 * modes, pointer timing (double click, drag) against a replaceable millisecond clock, tile
 * conversions, callbacks, teardown, type reloads, and the rule that each device or diode delays a
 * signal by one step. SpeedRig measures steps per Update by counting how often its single source
 * type is stepped. ClockTest swaps in a clock that reads the fixture's now field and puts the
 * default back afterwards. The step tests drive nets from a test source whose data word sets its
 * outputs.
 */
#include "CircuitTestUtil.h"

#include "circuit/Diode.h"
#include "circuit/FastRandom.h"
#include "circuit/Gates.h"
#include "circuit/ScriptedTypes.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

// Counts steps through a source device's type.
struct SpeedRig {
    TTestBoard tb;
    // A source with one output; its calls counter goes up each time the board steps its type, so
    // the count stands for simulation steps.
    std::shared_ptr<TTestSource> src = TTestSource::Create(1);
    SpeedRig() { tb.place(src); }
    // Steps made by each of n updates.
    std::vector<int> run(int n)
    {
        std::vector<int> steps;
        for (int i = 0; i < n; ++i) {
            // Steps made by this Update are the rise in calls across it.
            int before = src->calls;
            // All-zero arguments: pointer at the origin, no button, no keys, so only the
            // simulation part of Update acts.
            tb.board->Update(0, 0, 0, 0, 0, 0);
            steps.push_back(src->calls - before);
        }
        return steps;
    }
};

TEST(BoardSpeed, SpeedTable)
{
    // x is the speed given; word and reversed are the fields it must set; get is what
    // getSimulationSpeed returns; steps are the steps made by each of eight Updates.
    struct Case {
        double x;
        int word, reversed;
        double get;
        std::vector<int> steps;
    } cases[] = {
        {3, 3, 0, 3.0, {3, 3, 3, 3, 3, 3, 3, 3}},
        {0.25, 4, 1, 0.25, {0, 0, 0, 1, 0, 0, 0, 1}},
        {0.3, 3, 1, 1.0 / 3, {0, 0, 1, 0, 0, 1, 0, 0}},
        {2.7, 2, 0, 2.0, {2, 2, 2, 2, 2, 2, 2, 2}},
        {0, 0, 0, 0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 1, 0, 1.0, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // A fresh rig for each case, so the step counter of a reversed speed starts at zero; 0.25
    // gives word 4 reversed, one step on every fourth Update; 0.3 gives 1/0.3 ≈ 3.33, word 3,
    // reported back as 1/3; 2.7 keeps only the whole 2.
    for (const auto& c : cases) {
        SpeedRig r;
        r.tb.board->setSimulationSpeed(c.x);
        EXPECT_EQ(r.tb.board->simulationSpeed, c.word) << c.x;
        EXPECT_EQ(r.tb.board->simulationSpeedReversed, c.reversed) << c.x;
        EXPECT_DOUBLE_EQ(r.tb.board->getSimulationSpeed(), c.get) << c.x;
        EXPECT_EQ(r.run(8), c.steps) << c.x;
        // No speed, not even 0, sets the pause flag.
        EXPECT_EQ(r.tb.board->paused, 0);
    }
}

// After two Updates at 0.25 the part counter stands at 2; a negative speed leaves word, flag and
// counter alone, a forward speed keeps the counter, and setting a reversed speed again resets it,
// so the next step comes on the fourth Update.
TEST(BoardSpeed, NegativeChangesNothingAndThePartCounterRules)
{
    SpeedRig r;
    auto& b = *r.tb.board;
    b.setSimulationSpeed(0.25);
    r.run(2);
    EXPECT_EQ(b.simulationSpeedPart, 2);
    b.setSimulationSpeed(-1);
    EXPECT_EQ(b.simulationSpeed, 4);
    EXPECT_EQ(b.simulationSpeedReversed, 1);
    EXPECT_EQ(b.simulationSpeedPart, 2);
    b.setSimulationSpeed(2);   // keeps the step counter of the reversed speed
    EXPECT_EQ(b.simulationSpeedPart, 2);
    b.setSimulationSpeed(0.25);   // resets it
    EXPECT_EQ(b.simulationSpeedPart, 0);
    EXPECT_EQ(r.run(4), (std::vector<int>{0, 0, 0, 1}));
}

TEST(BoardSpeed, ReversedSpeedBelowOneIsTakenAsOne)
{
    // As a damaged board file can leave it: reversed with a zero or negative word.
    for (int word : {0, -5}) {
        SpeedRig r;
        // Written straight into the fields, past setSimulationSpeed, as a read file can set them.
        r.tb.board->simulationSpeed = word;
        r.tb.board->simulationSpeedReversed = 1;
        // A word of 0 or -5 steps once per Update, as if the speed were 1.
        EXPECT_EQ(r.run(3), (std::vector<int>{1, 1, 1}));
        EXPECT_DOUBLE_EQ(r.tb.board->getSimulationSpeed(), 1.0);
    }
}

TEST(BoardSpeed, PausedRunsTheModeButNoSteps)
{
    class TModeBoard : public TBoardEngine {
    public:
        TModeBoard() : TBoardEngine(NoScriptedTypes()) {}
        int modeRuns = 0;
        // Counts the runs of the default mode in place of its real work.
        void updateDefaultMode() override { ++modeRuns; }
    };
    TModeBoard b;
    auto src = TTestSource::Create(1);
    // Put straight into the device list, with no net attached.
    b.deviceList.push_back(TDevice::Create(src, 0, 0));
    b.paused = 1;
    // While paused, Update still runs the current mode but steps no device.
    b.Update(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(b.modeRuns, 1);
    EXPECT_EQ(src->calls, 0);
    b.updateDevices();   // the single-step command still steps
    EXPECT_EQ(src->calls, 1);
    b.currentMode = 42;  // an unknown mode runs nothing
    // Mode 42 has no handler, so modeRuns stays at 1.
    b.Update(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(b.modeRuns, 1);
}

TEST(BoardSpeed, UpdatePublishesSpeedForClockDevices)
{
    auto b = TBoardEngine::Create(NoScriptedTypes());
    b->setSimulationSpeed(0.5);
    b->setSimulationInfTimer(1);
    // Update copies the speed into SimulationSpeedGlobal (as a float) and the flag set by
    // setSimulationInfTimer into ScaledTimeFlag.
    b->Update(0, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(SimulationSpeedGlobal, 0.5f);
    EXPECT_EQ(ScaledTimeFlag, 1);
}

class ClockTest : public testing::Test {
protected:
    int64_t now = 1000;
    // The lambda reads now at each call, so a test moves time by changing now.
    void SetUp() override { SetMilliSecsSource([this] { return now; }); }
    void TearDown() override { SetMilliSecsSource(nullptr); }
};

TEST_F(ClockTest, DoubleClickBelow500ms)
{
    auto b = TBoardEngine::Create(NoScriptedTypes());
    now = 5;   // the clock may start near 0: the first press is never a double click
    // As these tests call Update: x, y, then 1, 1 for a new press, 0, 1 for a held button, 0, 0
    // for a release, then ctrl and enter.
    b->Update(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(b->mhm, 0);
    // A release between presses, so the next call is a new press.
    b->Update(0, 0, 0, 0, 0, 0);
    now += 499;
    b->Update(0, 0, 1, 1, 0, 0);
    // 499 ms after the first press is a double click.
    EXPECT_EQ(b->mhm, 1);
    b->Update(0, 0, 0, 0, 0, 0);
    now += 500;
    b->Update(0, 0, 1, 1, 0, 0);
    // 500 ms after the previous press is not: the gap must stay below 500.
    EXPECT_EQ(b->mhm, 0);
}

TEST_F(ClockTest, DoubleClickByWhenThePressesWereMade)
{
    auto b = TBoardEngine::Create(NoScriptedTypes());
    const auto press = [&](int64_t made, int64_t handed) {
        now = handed;
        // clickTime is when the press was made, now when Update takes it; Update measures the gap
        // from clickTime.
        b->clickTime = made;
        b->Update(0, 0, 1, 1, 0, 0);
        const int doubleClick = b->mhm;
        b->Update(0, 0, 0, 0, 0, 0);
        return doubleClick;
    };
    // Traced: 1000 first press; 1600 is 600 after it, no; 1900 is 300 after 1600, yes, though
    // handed at 2500; 0 means use now, 2300 is 400 after 1900, yes; 9000 is clamped to now 3000,
    // 700 after 2300, no.
    EXPECT_EQ(press(1000, 1000), 0);
    EXPECT_EQ(press(1600, 1650), 0) << "made 600 ms after the first";
    EXPECT_EQ(press(1900, 2500), 1) << "made 300 ms after the second, handed over late";
    EXPECT_EQ(press(0, 2300), 1) << "no time given: as it is handed over";
    EXPECT_EQ(press(9000, 3000), 0) << "a time after now counts as now";
    EXPECT_EQ(b->lastClick, 3000);
    EXPECT_EQ(b->clickTime, 0) << "Update clears the time it took";
}

TEST_F(ClockTest, DragAfterHalfASecondOrOnMovement)
{
    auto b = TBoardEngine::Create(NoScriptedTypes());
    // A first Update at the press position, so the press that follows comes with no movement.
    b->Update(100, 100, 0, 0, 0, 0);
    b->Update(100, 100, 1, 1, 0, 0);
    EXPECT_EQ(b->mdm, 0);
    now += 500;
    b->Update(100, 100, 0, 1, 0, 0);
    // Held exactly 500 ms: not yet a drag.
    EXPECT_EQ(b->mdm, 0);
    now += 1;
    b->Update(100, 100, 0, 1, 0, 0);
    // 501 ms held makes mdm 1.
    EXPECT_EQ(b->mdm, 1);
    b->Update(100, 100, 0, 0, 0, 0);
    // Releasing clears it.
    EXPECT_EQ(b->mdm, 0);
    now += 1000;
    b->Update(100, 100, 1, 1, 0, 0);
    EXPECT_EQ(b->mdm, 0);
    b->Update(101, 100, 0, 1, 0, 0);   // one pixel is enough
    EXPECT_EQ(b->mdm, 1);
}

TEST(BoardPointer, TilesAndMouseMoved)
{
    auto b = TBoardEngine::Create(NoScriptedTypes());
    int tx = 9, ty = 9;
    // Tiles are 20 pixels with a half-tile offset: x/20 + 0.5 floored, so -10 gives 0.0 → 0, -11
    // gives -0.05 → -1, 9 gives 0.95 → 0, 10 gives 1.0 → 1.
    b->MouseToTilePos(-10, 9, tx, ty);
    EXPECT_EQ(tx, 0);
    EXPECT_EQ(ty, 0);
    b->MouseToTilePos(-11, 10, tx, ty);
    EXPECT_EQ(tx, -1);
    EXPECT_EQ(ty, 1);
    float fx, fy;
    // The float form keeps the fraction: -11/20 + 0.5 = -0.05, 10/20 + 0.5 = 1.0.
    b->MouseToTilePosf(-11, 10, fx, fy);
    EXPECT_FLOAT_EQ(fx, -0.05f);
    EXPECT_FLOAT_EQ(fy, 1.0f);
    int px, py;
    // Back to pixels by multiplying by 20: (-3, 2) → (-60, 40).
    b->TileToMousePos(-3, 2, px, py);
    EXPECT_EQ(px, -60);
    EXPECT_EQ(py, 40);

    // The fifth argument sets ctrl and the sixth enter; a move with no button leaves mouseMoved at
    // 0.
    b->Update(5, 5, 0, 0, 1, 0);
    EXPECT_EQ(b->mouseMoved, 0);
    EXPECT_EQ(b->ctrl, 1);
    b->Update(9, 5, 0, 0, 0, 1);
    EXPECT_EQ(b->mouseMoved, 0);
    // lastmx keeps the x of the previous Update, not the current 9.
    EXPECT_EQ(b->lastmx, 5);
    EXPECT_EQ(b->enter, 1);
    b->Update(9, 5, 1, 1, 0, 0);
    EXPECT_EQ(b->mouseMoved, 1);   // a press counts
    b->Update(10, 5, 0, 1, 0, 0);
    // x 10 lands in tile 1 (10/20 + 0.5 = 1.0), while lastTX keeps the previous tile 0.
    EXPECT_EQ(b->tx, 1);
    EXPECT_EQ(b->lastTX, 0);
    EXPECT_EQ(b->mouseMoved, 1);
}

TEST(BoardCallbacks, ChangedFiresOnlyWhenTheFlagFlips)
{
    int calls = 0;
    int app = 0;
    void* seenObj = nullptr;
    auto b = TBoardEngine::Create(NoScriptedTypes(), nullptr, nullptr, nullptr, nullptr,
                                  [&](void* obj) { ++calls; seenObj = obj; }, &app, nullptr, nullptr, nullptr,
                                  nullptr);
    // The flag starts at 0, so setting 0 is no flip and no call.
    b->setChanged(0);
    EXPECT_EQ(calls, 0);
    b->setChanged(1);
    // A second 1 is no flip either; each flip calls once with the object given at creation.
    b->setChanged(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenObj, &app);
    EXPECT_EQ(b->isChanged(), 1);
    b->setChanged(0);
    EXPECT_EQ(calls, 2);
}

TEST(BoardCallbacks, AddICAndLuaReachTheApplicationOrNothing)
{
    int ics = 0, luas = 0;
    int app = 0;
    auto b = TBoardEngine::Create(NoScriptedTypes(), nullptr, nullptr, [&](std::shared_ptr<TICDescription>, void* o) { ics += o == &app; },
                                  &app, nullptr, nullptr, nullptr, nullptr,
                                  [&](std::shared_ptr<TLuaDraft>, void* o) { luas += o == &app; }, &app);
    // Each callback is reached once, with its own object passed back.
    b->_addIC(nullptr);
    b->_addLua(nullptr);
    EXPECT_EQ(ics, 1);
    EXPECT_EQ(luas, 1);
    auto quiet = TBoardEngine::Create(NoScriptedTypes());   // no-op callbacks
    // The board made without callbacks takes these calls and reaches nothing.
    quiet->_addIC(nullptr);
    quiet->_addLua(nullptr);
    quiet->setChanged(1);
}

TEST(BoardLife, NewBoardDefaults)
{
    auto a = TBoardEngine::Create(NoScriptedTypes());
    auto b = TBoardEngine::Create(NoScriptedTypes());
    // Each new board takes the next tempID.
    EXPECT_EQ(b->tempID, a->tempID + 1);
    EXPECT_EQ(b->simulationSpeed, 1);
    EXPECT_EQ(b->simulationSpeedReversed, 0);
    int r, g, bl;
    b->getBackgroundColor(r, g, bl);
    // Each colour packed as r·65536 + g·256 + b so one comparison checks all three parts.
    EXPECT_EQ(r * 65536 + g * 256 + bl, 255 * 65536 + 243 * 256 + 200);
    b->getNetColor(r, g, bl);
    EXPECT_EQ(r * 65536 + g * 256 + bl, 226 * 65536 + 222 * 256 + 173);
    EXPECT_EQ(b->energyB, 200);
    EXPECT_EQ(b->prerenderedScaleX, -1.0f);
    EXPECT_EQ(b->buildDevice->notValid, 1);
    EXPECT_EQ(b->creationDate.size(), 11u);   // "14 Dec 2026"
    EXPECT_EQ(b->creationTime.size(), 8u);    // "09:05:03"
    EXPECT_EQ(b->bNetOn + b->bGridOn + b->bBorderOn, 3);
}

TEST(BoardLife, ShutdownAndDestroyReleaseDevicesOnceAndMarkEverything)
{
    auto probe = TTestProbe::Create(1, 1);
    TTestBoard tb;
    // One probe type placed twice: one close per device means two closes in all.
    TDevice* d1 = tb.place(probe);
    tb.place(probe);
    TWireComplex* w = tb.net();
    TTestBoard::out(d1, 0, w);
    TTestBoard::in(d1, 0, w);
    auto cap = TCaption::Create();
    tb.board->captionList.push_back(cap);
    auto diode = TDiode::Create(0, 0, 0, w, w);
    tb.board->diodeList.push_back(diode);
    // Shared pointers kept past Destroy, so the test can look at the released objects.
    TDevicePtr held = tb.board->deviceList[0];
    TWireComplexPtr heldNet = tb.board->wireComplexList[0];

    tb.board->Shutdown();
    // Shutdown closes each device once, marks devices invalid and captions not valid.
    EXPECT_EQ(probe->closes, 2);
    EXPECT_EQ(held->notValid, 1);
    EXPECT_EQ(cap->IsValid, 0);
    // A second Shutdown and two Destroys close nothing more: the count stays 2.
    tb.board->Shutdown();
    tb.board->Destroy();
    tb.board->Destroy();
    EXPECT_EQ(probe->closes, 2);
    EXPECT_TRUE(tb.board->deviceList.empty());
    EXPECT_TRUE(tb.board->wireComplexList.empty());
    EXPECT_EQ(heldNet->notValid, 1);
    // Destroy empties the lists, unlinks device pins and net drivers, and marks nets and diodes
    // invalid.
    EXPECT_EQ(held->inputs[0], nullptr);
    EXPECT_EQ(heldNet->Input, nullptr);
    EXPECT_EQ(diode->notValid, 1);
    held->Update();   // a holder may still step it: nothing left to touch
}

TEST(BoardLife, DestroyingTheBoardObjectClosesItsDevices)
{
    auto probe = TTestProbe::Create(0, 0);
    {
        TTestBoard tb;
        tb.place(probe);
    }
    // The board leaving scope closes its device as Shutdown does.
    EXPECT_EQ(probe->closes, 1);
}

TEST(BoardTypes, DraftInUseByIdentityAndReloadByIdentifier)
{
    auto oldType = TTestProbe::Create(2, 1);
    // Same identifier as oldType but one input less; other has its own identifier.
    auto newType = TTestProbe::Create(1, 1);
    auto other = TTestProbe::Create(1, 1);
    other->id = "$other";
    TTestBoard tb;
    TDevice* a = tb.place(oldType);
    TDevice* b = tb.place(other);
    TWireComplex* w = tb.net();
    // Input 1 of a exists only in the old type, so reloading has to drop this link.
    TTestBoard::in(a, 1, w);
    // draftInUse goes by the type object, not its identifier.
    EXPECT_EQ(tb.board->draftInUse(oldType.get()), 1);
    EXPECT_EQ(tb.board->draftInUse(newType.get()), 0);
    // reloadDraft swaps the type of every device whose type has the new type's identifier and fits
    // the pin lists to it: two inputs become one and w no longer lists a.
    EXPECT_EQ(tb.board->reloadDraft(newType), 1);
    EXPECT_EQ(a->draft, newType);
    EXPECT_EQ(b->draft, other);
    EXPECT_EQ(a->inputs.size(), 1u);
    EXPECT_EQ(a->invertedInputs.size(), 1u);
    EXPECT_TRUE(w->outputList.empty());
    EXPECT_EQ(tb.board->draftInUse(oldType.get()), 0);
}

TEST(BoardTypes, MuteOncePerUpdate)
{
    auto probe = TTestProbe::Create(0, 0);
    TTestBoard tb;
    tb.place(probe);
    tb.place(probe);
    // A second call in the same Update mutes nothing more: two devices, two mutes.
    tb.board->muteDevices();
    tb.board->muteDevices();
    EXPECT_EQ(probe->mutes, 2);
    tb.board->Update(0, 0, 0, 0, 0, 0);
    // After an Update the devices can be muted again, giving 4.
    tb.board->muteDevices();
    EXPECT_EQ(probe->mutes, 4);
}

// ------------------------------------------------------------------ step semantics

TEST(BoardStep, EachDeviceAddsOneStep)
{
    // switch -> AND(1 input) -> inverter -> lamp input net
    TTestBoard tb;
    auto src = TTestSource::Create(1);
    TDevice* sw = tb.place(src);
    TDevice* gate = tb.place(TLogic::Create(1, TLogic::kindAnd, 0));
    // A one-input delay with its inversion flag set acts as the inverter.
    TDevice* inv = tb.place(TLogic::Create(1, TLogic::kindDelay, 1));
    TWireComplex* a = tb.net();
    TWireComplex* b = tb.net();
    TWireComplex* c = tb.net();
    TTestBoard::out(sw, 0, a);
    TTestBoard::in(gate, 0, a);
    TTestBoard::out(gate, 0, b);
    TTestBoard::in(inv, 0, b);
    TTestBoard::out(inv, 0, c);

    // Five steps settle the chain with the switch at 0: the inverter then gives 1.
    tb.step(5);
    EXPECT_EQ(c->GetState, 1);   // inverter of 0
    sw->data = 1;
    // The new value moves one net per step: a now, b after the next step, c after the third.
    tb.step();
    EXPECT_EQ(a->GetState, 1);
    EXPECT_EQ(b->GetState, 0);
    tb.step();
    EXPECT_EQ(b->GetState, 1);
    EXPECT_EQ(c->GetState, 1);
    tb.step();
    EXPECT_EQ(c->GetState, 0);
    // After a step every net's State reads 0, while GetState holds the value.
    for (const auto& w : tb.board->wireComplexList) EXPECT_EQ(w->State, 0);
}

TEST(BoardStep, DiodeAddsOneStepAndOrsWithTheDriver)
{
    TTestBoard tb;
    auto src = TTestSource::Create(2);
    TDevice* sw = tb.place(src);
    TWireComplex* from = tb.net();
    TWireComplex* to = tb.net();
    TTestBoard::out(sw, 0, from);
    TTestBoard::out(sw, 1, to);
    // The diode feeds from into to; to is also driven by the source's second output.
    tb.board->diodeList.push_back(TDiode::Create(0, 0, 0, from, to));

    sw->data = 0b01;   // from = 1, to driven 0
    tb.step();
    EXPECT_EQ(from->GetState, 1);
    EXPECT_EQ(to->GetState, 0);   // the diode reads from's previous step
    tb.step();
    EXPECT_EQ(to->GetState, 1);
    sw->data = 0b10;   // from = 0, to driven 1
    tb.step();
    EXPECT_EQ(to->GetState, 1);
    tb.step();
    EXPECT_EQ(to->GetState, 1);   // driver alone
    sw->data = 0;
    tb.step();
    // With from at 0 since the step before and the driver at 0, to falls.
    EXPECT_EQ(to->GetState, 0);
    EXPECT_EQ(from->GetState, 0);
}

// Random circuits of pure gates give the same net history whatever the order
// of the device list.
TEST(BoardStep, DeviceOrderDoesNotMatter)
{
    // Built twice from seed 77, so both runs make the same circuit: 4 source nets and 36 more,
    // each driven by a random two-input XOR or OR, maybe inverted, reading any nets, loops
    // included.
    auto build = [](bool reversed, std::vector<std::vector<int>>& history) {
        TTestBoard tb;
        TFastRandom rnd;
        rnd.setSeed(77);
        const int nNets = 40;
        std::vector<TWireComplex*> nets;
        for (int i = 0; i < nNets; ++i) nets.push_back(tb.net());
        auto src = TTestSource::Create(4);
        std::vector<TDevicePtr> devices;
        // Made outside tb.place, so the whole list can be set in either order.
        auto srcDev = TDevice::Create(src, 0, 0);
        for (int i = 0; i < 4; ++i) TTestBoard::out(srcDev.get(), i, nets[size_t(i)]);
        devices.push_back(srcDev);
        for (int n = 4; n < nNets; ++n) {
            auto type = TLogic::Create(2, rnd.GetIntIn(0, 1) ? TLogic::kindXor : TLogic::kindOr, rnd.GetIntIn(0, 1));
            auto d = TDevice::Create(type, n, 0);
            TTestBoard::in(d.get(), 0, nets[size_t(rnd.GetIntIn(0, nNets - 1))]);
            TTestBoard::in(d.get(), 1, nets[size_t(rnd.GetIntIn(0, nNets - 1))]);
            TTestBoard::out(d.get(), 0, nets[size_t(n)]);
            devices.push_back(d);
        }
        if (reversed) std::reverse(devices.begin(), devices.end());
        // Replaces the device list with the ordered copy.
        tb.board->deviceList = devices;
        for (int s = 0; s < 30; ++s) {
            // The source words come from the same generator after building, so both runs see the
            // same inputs.
            srcDev->data = rnd.GetIntIn(0, 15);
            tb.step();
            std::vector<int> row;
            for (auto* w : nets) row.push_back(w->GetState);
            history.push_back(row);
        }
    };
    std::vector<std::vector<int>> forward, backward;
    build(false, forward);
    build(true, backward);
    // Equal histories show each device reads only the previous step's net values.
    EXPECT_EQ(forward, backward);
}

} // namespace
