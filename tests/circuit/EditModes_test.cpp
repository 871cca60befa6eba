/*
 * Drives the board engine's edit modes (device, default, caption, invert, remove and IC) through a
 * ModeRig. Each test builds nets, devices, diodes or captions on a fresh rig, enters a mode, and
 * feeds pointer frames in pixels, 20 pixels to a tile. It then checks the board's lists, pin
 * marks, mode fields and the undo list with its action names. markAt reads the marks a mode
 * leaves. The two local types give pin and body shapes the tests need. Tests that bracket an edit
 * with r.record() end with r.expectUndoRedo().
 */
#include "ModeTestRig.h"

#include <algorithm>

namespace {

// Scans the parallel arrays mark_x, mark_y and mark_color for tile (x, y) and returns the first
// match's colour, or -1 when no mark is there. The size of mark_x bounds the scan, so the three
// arrays must be equally long.
int markAt(const TBoardEngine& b, int x, int y)
{
    for (size_t i = 0; i < b.mark_x.size(); ++i)
        if (b.mark_x[i] == x && b.mark_y[i] == y) return b.mark_color[i];
    return -1;
}

// A 2 x 2 type with one input and one output on the same point (1, 0).
class TSamePointType : public TFeatureDraft {
public:
    // Fills the pin arrays directly rather than through _AddConInput and _AddConOutput, which is
    // how both pins end up on the one point; the invert test uses this to see which pin a click
    // there picks.
    TSamePointType()
    {
        width = 2;
        Height = 2;
        input_xpos = {1};
        input_ypos = {0};
        input_cap = {""};
        output_xpos = {1};
        output_ypos = {0};
        output_cap = {""};
    }
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 0; }
    int clickAble() override { return 0; }
    std::string GetName() override { return "same"; }
    std::string getID() override { return "$testsame"; }
};

// A type one tile wide and three high, without pins.
class TThinType : public TFeatureDraft {
public:
    // Having no pins, its width and Height are overwritten by the placement tests to make bodies
    // of other sizes, such as 3 x 3, 1 x 1 and 4 x 2.
    TThinType()
    {
        width = 1;
        Height = 3;
    }
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 0; }
    int clickAble() override { return 0; }
    std::string GetName() override { return "thin"; }
    std::string getID() override { return "$testthin"; }
};

} // namespace

// ---- device mode -----------------------------------------------------------------

TEST(DeviceMode, PlacesAndConnectsPinsToTheNetsMarkedGreen)
{
    ModeRig r;
    TWireComplex* a = r.net({{0, 5, 1, 5}, {1, 5, 2, 5}});
    TWireComplex* b = r.net({{4, 5, 5, 5}});
    r.record();
    r.board->startDeviceMode(r.delay, "ci");
    // Pixel (60, 100) is tile (3, 5). The delay's pins then fall on (2, 5) and (4, 5), the ends of
    // the two nets, so both marks turn green.
    r.frame(60, 100);
    EXPECT_EQ(r.board->modeDevice_buildable, 1);
    EXPECT_EQ(markAt(*r.board, 2, 5), TBoardEngine::colorGreen);
    EXPECT_EQ(markAt(*r.board, 4, 5), TBoardEngine::colorGreen);
    // The same point with the flags 1, 1 builds the device where the preview stood.
    r.frame(60, 100, 1, 1);
    r.record();
    ASSERT_EQ(r.board->deviceList.size(), 1u);
    TDevice* d = r.board->deviceList[0].get();
    EXPECT_EQ(d->xPos, 3);
    EXPECT_EQ(d->yPos, 5);
    EXPECT_EQ(d->creationInfo, "ci");
    // The input pin joins net a, which lists the device among its outputs, and the output pin
    // becomes b's driver.
    EXPECT_EQ(std::as_const(d->inputs)[0], a);
    EXPECT_EQ(std::as_const(d->outputs)[0], b);
    EXPECT_EQ(b->Input, d);
    EXPECT_EQ(a->outputList, std::vector<TDevice*>{d});
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"build device"});
    r.expectUndoRedo();
}

TEST(DeviceMode, PinMarksTellWhatAPinWouldConnectTo)
{
    // Each row gives how many nets end at the input pin (2, 5) and at the output pin (4, 5),
    // whether the output nets already have a driver, and the expected colours. Green needs exactly
    // one net and, for an output, no driver; no net gives yellow on an input and blue on an
    // output; two nets or a driven net give red.
    struct Case {
        int inNets, outNets, outDriven, inColour, outColour;
    } cases[] = {
        {1, 1, 0, TBoardEngine::colorGreen, TBoardEngine::colorGreen},
        {0, 0, 0, TBoardEngine::colorYellow, TBoardEngine::colorBlue},
        {2, 1, 1, TBoardEngine::colorRed, TBoardEngine::colorRed},
        {0, 2, 0, TBoardEngine::colorYellow, TBoardEngine::colorRed},
    };
    for (const Case& c : cases) {
        ModeRig r;
        auto driver = TDevice::Create(r.delay, 20, 20);
        // The extra nets share the pin point but have different far ends, so they stay separate
        // nets.
        for (int i = 0; i < c.inNets; ++i) r.net({{2, 5, 2, 6 + i}});
        for (int i = 0; i < c.outNets; ++i) {
            TWireComplex* w = r.net({{4, 5, 5, 5 + i}});
            // One driven net is enough to make the output pin red.
            if (c.outDriven) w->Input = driver.get();
        }
        r.board->startDeviceMode(r.delay, "");
        r.frame(60, 100);
        EXPECT_EQ(markAt(*r.board, 2, 5), c.inColour) << c.inNets;
        EXPECT_EQ(markAt(*r.board, 4, 5), c.outColour) << c.outNets;
        r.frame(60, 100, 1, 1);
        ASSERT_EQ(r.board->deviceList.size(), 1u);
        TDevice* d = r.board->deviceList[0].get();
        // After the build a pin is linked exactly when its mark was green; any other colour leaves
        // it unconnected.
        EXPECT_EQ(std::as_const(d->inputs)[0] != nullptr, c.inColour == TBoardEngine::colorGreen);
        EXPECT_EQ(std::as_const(d->outputs)[0] != nullptr, c.outColour == TBoardEngine::colorGreen);
    }
}

TEST(DeviceMode, PlacementTestsInteriorPointsAndThinBodies)
{
    ModeRig r;
    const std::vector<TDevicePtr> none;
    const std::vector<TWireComplexPtr> noNets;
    // A 2 x 2 device shares border points (pins) but not its centre.
    r.board->addDevice(r.delay, 3, 5, 0, "");
    // With a delay at (3, 5), a second one at (5, 5) meets it only on column 4, its pins' column,
    // and fits; at (4, 5) it would cover the first one's centre.
    EXPECT_EQ(r.board->posAbleForDraft(r.delay.get(), 5, 5, none, noNets, nullptr), 1);
    EXPECT_EQ(r.board->posAbleForDraft(r.delay.get(), 4, 5, none, noNets, nullptr), 0);
    // A net ending inside the body fails; one ignored net at the point is enough.
    TWireComplex* w = r.net({{10, 5, 11, 5}});
    TWireComplex* foreign = r.net({{10, 5, 10, 6}});
    EXPECT_EQ(r.board->posAbleForDraft(r.delay.get(), 10, 5, none, noNets, nullptr), 0);
    EXPECT_EQ(r.board->posAbleForDraft(r.delay.get(), 10, 5, none, {r.board->wireComplexList[0]}, nullptr), 1);
    (void)w;
    (void)foreign;
    // A 3 x 3 type at x tests the columns x and x + 1.
    auto big = std::make_shared<TThinType>();
    // big is a resized TThinType. At x = 20 the net on (21, 3)-(21, 4) lies in the tested columns
    // 20 and 21; at x = 22 the columns 22 and 23 miss it.
    big->width = 3;
    big->Height = 3;
    r.net({{21, 4, 21, 3}});
    EXPECT_EQ(r.board->posAbleForDraft(big.get(), 20, 4, none, noNets, nullptr), 0);
    EXPECT_EQ(r.board->posAbleForDraft(big.get(), 22, 4, none, noNets, nullptr), 1);
    // A body one tile wide has no interior point, yet it may not lie inside another body.
    auto thin = std::make_shared<TThinType>();
    // At (3, 5) the thin body lies within the delay placed earlier; at (7, 5) the ground is free.
    // Once it is placed there, a delay at the same point is refused.
    EXPECT_EQ(r.board->posAbleForDraft(thin.get(), 3, 5, none, noNets, nullptr), 0);
    EXPECT_EQ(r.board->posAbleForDraft(thin.get(), 7, 5, none, noNets, nullptr), 1);
    r.board->addDevice(thin, 7, 5, 0, "");
    EXPECT_EQ(r.board->posAbleForDraft(r.delay.get(), 7, 5, none, noNets, nullptr), 0);
}

TEST(DeviceMode, PlacementFromTheRoutingMapAgreesWithAFullScan)
{
    ModeRig r;
    TBoardEngine& b = *r.board;
    auto sized = [](int w, int h) {
        auto t = std::make_shared<TThinType>();
        t->width = w;
        t->Height = h;
        return t;
    };
    auto big = sized(3, 3), thin = sized(1, 3), dot = sized(1, 1), wide = sized(4, 2);
    // Devices of several sizes and turns, nets ending inside and beside them,
    // a diode on a crossing and a caption.
    auto d1 = b.addDevice(r.delay, 3, 3, 0, "");
    auto d2 = b.addDevice(big, 9, 4, 0, "");
    auto d3 = b.addDevice(thin, 14, 3, 1, "");
    auto d4 = b.addDevice(wide, 5, 9, 1, "");
    auto d5 = b.addDevice(dot, 12, 9, 0, "");
    r.net({{4, 3, 5, 3}, {5, 3, 6, 3}, {6, 3, 7, 3}});
    TWireComplex* v = r.net({{11, 6, 11, 7}, {11, 7, 11, 8}});
    TWireComplex* h = r.net({{10, 7, 11, 7}, {11, 7, 12, 7}});
    r.net({{2, 12, 3, 12}, {3, 12, 3, 13}});
    b.diodeList.push_back(TDiode::Create(11, 7, 0, v, h));
    auto c = TCaption::Create();
    c->xPos = 1;
    c->yPos = 6;
    c->width = 4;
    c->Height = 1;
    b.captionList.push_back(c);

    const std::vector<TDevicePtr> noDevices;
    const std::vector<TWireComplexPtr> noNets;
    const std::vector<TWireComplexPtr> someNets = {b.wireComplexList[0], b.wireComplexList[2]};
    const std::vector<TDevicePtr> someDevices = {d1, d4};
    struct Ignore {
        const std::vector<TDevicePtr>& devices;
        const std::vector<TWireComplexPtr>& nets;
    } ignores[] = {{noDevices, noNets}, {someDevices, noNets}, {noDevices, someNets}, {someDevices, someNets}};
    // Placements of a fresh device (turned or not) and of devices on the
    // board, which count where they stand unless they are ignored.
    auto preview0 = TDevice::Create(), preview1 = TDevice::Create();
    // Types paired with preview1 are tried lying across, and the placed devices d2 to d5 are tried
    // at their own turns; dot is also tried with no device at all.
    preview1->rot = 1;
    struct Kind {
        const TDraft* type;
        const TDevice* device;
    } kinds[] = {{r.delay.get(), preview0.get()}, {big.get(), preview1.get()}, {thin.get(), preview0.get()},
                 {thin.get(), preview1.get()},    {dot.get(), nullptr},          {wide.get(), preview1.get()},
                 {big.get(), d2.get()},           {wide.get(), d4.get()},        {thin.get(), d3.get()},
                 {dot.get(), d5.get()}};

    // With 4 ignore sets, 10 kinds, x from -1 to 17 (19 values) and y from -1 to 15 (17 values),
    // the sweep tries 12920 placements, off-board points included.
    int fits = 0, cases = 0;
    for (const Ignore& ig : ignores) {
        // Ignore holds references to the local lists, which live until the end of the test; the
        // ignore object is built once for each set.
        const TBoardEngine::TPlacementIgnore ignore(ig.devices, ig.nets);
        for (const Kind& k : kinds)
            for (int x = -1; x <= 17; ++x)
                for (int y = -1; y <= 15; ++y) {
                    // The full scan is the reference. The map answer must equal it for every type,
                    // place and ignore set. ASSERT stops at the first mismatch and prints the
                    // size, the place and the ignore counts.
                    const int scan = b._posAbleForDraftByScan(k.type, x, y, ignore, k.device);
                    ASSERT_EQ(b._posAbleForDraftOnMap(k.type, x, y, ignore, k.device), scan)
                        << "type " << k.type->getWidth(k.device) << "x" << k.type->getHeight(k.device) << " at " << x
                        << "," << y << " ignoring " << ig.devices.size() << " devices, " << ig.nets.size() << " nets";
                    fits += scan;
                    ++cases;
                }
    }
    // The table holds places that fit and places that do not.
    EXPECT_GT(fits, cases / 2);
    // The thresholds ask for more than half of the places to fit and more than a tenth to fail.
    EXPECT_GT(cases - fits, cases / 10);
}

TEST(DeviceMode, TryingOutATurnOfAPlacedDeviceLeavesNoMapOfThatTurn)
{
    ModeRig r;
    auto longType = std::make_shared<TThinType>();
    longType->width = 3;
    // Three tiles wide and one high, so a quarter turn changes which tiles the body covers.
    longType->Height = 1;
    auto d = r.board->addDevice(longType, 10, 10, 0, "");
    // The turn command's test: the device turned for a moment, then back.
    d->rot = 1;
    // The device is passed both as ignored and as the one being placed, so only other things could
    // block the turned body.
    EXPECT_EQ(r.board->posAbleForDraft(longType.get(), 10, 10, {d}, {}, d.get()), 1);
    d->rot = 0;
    // Once rot is back to 0, no routing map may be left, because a map built while the device was
    // turned would describe the wrong body.
    EXPECT_EQ(r.board->entryMap, nullptr);
    // The body as it stands (tiles 9..12 x 10..11) holds (12, 11); the turned one did not.
    EXPECT_EQ(r.board->posAbleForDraft(r.delay.get(), 12, 11, {}, {}, nullptr), 0);
    EXPECT_EQ(r.board->posAbleForDraft(r.delay.get(), 14, 11, {}, {}, nullptr), 1);
}

TEST(DeviceMode, EnterTurnsOnlyTurnableTypes)
{
    ModeRig r;
    r.board->startDeviceMode(r.delay, "");
    // Each frame with the last flag set turns the delay's preview once more, so rot runs 1, 2, 3
    // and wraps to 0.
    for (int expected : {1, 2, 3, 0}) {
        r.frame(60, 100, 0, 0, 0, 1);
        EXPECT_EQ(r.board->buildDevice->rot, expected);
    }
    r.frame(60, 100, 0, 0, 0, 1);
    // With the toggle type the same frame leaves the preview at rotation 0.
    r.board->startDeviceMode(r.toggle, "");
    r.frame(60, 100, 0, 0, 0, 1);
    EXPECT_EQ(r.board->buildDevice->rot, 0);
}

TEST(DeviceMode, CtrlClickPlacesWhereItFitsAndPicksAFreshTypeOtherwise)
{
    ModeRig r;
    r.board->addDevice(r.toggle, 10, 10, 0, "sw-info");
    r.board->startDeviceMode(r.delay, "delay-info");
    r.frame(60, 100, 0, 0, 0, 1);   // preview turned once
    TDevice* firstPreview = r.board->buildDevice.get();
    // Placing wins over picking.
    r.click(3, 5, 1);
    EXPECT_EQ(r.board->deviceList.size(), 2u);
    EXPECT_EQ(r.board->modeDevice_Draft, r.delay);
    // Over the switch the place is taken: the switch's type is picked, as a fresh placement.
    r.frame(200, 200, 0, 0, 1);
    r.frame(200, 200, 1, 1, 1);
    EXPECT_EQ(r.board->modeDevice_Draft, r.toggle);
    // A new preview object replaces the turned one, so the earlier turn is dropped.
    EXPECT_NE(r.board->buildDevice.get(), firstPreview);
    EXPECT_EQ(r.board->buildDevice->rot, 0);
    EXPECT_EQ(r.board->buildDevice->creationInfo, "sw-info");
}

TEST(DefaultMode, CtrlClickPicksTypeCreationInfoAndInversions)
{
    ModeRig r;
    // The device is placed turned, with creation info "x" and its first output inverted. The ctrl
    // press over tile (3, 5) carries type, creation info and inversion into device mode.
    auto nand = r.board->addDevice(r.delay, 3, 5, 1, "x");
    nand->invertedOutputs[0] = 1;
    r.frame(60, 100, 0, 0, 1);
    r.frame(60, 100, 1, 1, 1);
    EXPECT_EQ(r.board->currentMode, TBoardEngine::modeDevice);
    EXPECT_EQ(r.board->modeDevice_Draft, r.delay);
    EXPECT_EQ(r.board->buildDevice->creationInfo, "x");
    // Building at tile (8, 5) shows the carried inversion and creation info on the new device.
    r.frame(160, 100, 0, 0);
    r.frame(160, 100, 1, 1);
    ASSERT_EQ(r.board->deviceList.size(), 2u);
    EXPECT_EQ(std::as_const(r.board->deviceList[1]->invertedOutputs)[0], 1);
    EXPECT_EQ(r.board->deviceList[1]->creationInfo, "x");
}

// ---- default mode -------------------------------------------------------------------

TEST(DefaultMode, ClicksOperateSwitchesAndOthersGetNoClick)
{
    ModeRig r;
    auto toggle = r.board->addDevice(r.toggle, 3, 3, 0, "");
    // A second switch type, used below as the push button.
    auto button = r.board->addDevice(TSwich::Create(0, 0, -1), 10, 3, 0, "");
    r.click(3, 3);
    EXPECT_EQ(toggle->data, 1);
    EXPECT_EQ(r.board->modeDefault_overSwitch, 1);
    r.click(3, 3);
    EXPECT_EQ(toggle->data, 0);
    // A push button is on while held and off again as soon as the pointer leaves it.
    r.frame(200, 60);
    r.frame(200, 60, 1, 1);
    // Press and hold on tile (10, 3). Moving to (3, 3) while still held turns the button off.
    r.frame(200, 60, 0, 1);
    EXPECT_EQ(button->data, 1);
    r.frame(60, 60, 0, 1);
    EXPECT_EQ(button->data, 0);
    // Tile (20, 20) holds nothing, so the over-switch flag clears.
    r.frame(400, 400);
    EXPECT_EQ(r.board->modeDefault_overSwitch, 0);
    // Operating devices is no edit.
    EXPECT_TRUE(r.board->arrDoneChanges.empty());
}

// ---- caption mode ---------------------------------------------------------------------

TEST(CaptionMode, AddsMovesAndHandsCaptionsToTheEditor)
{
    ModeRig r;
    r.record();
    r.board->startCaptionMode();
    // The caption lands in the cell under the pointer, not at the nearest grid point.
    r.frame(59, 79);
    // Pixel (59, 79) divided by 20 and rounded down gives cell (2, 3); rounding to the nearest
    // point would give (3, 4).
    EXPECT_EQ(markAt(*r.board, 2, 3), TBoardEngine::colorGreen);
    r.frame(59, 79, 1, 1);
    r.frame(59, 79);
    r.record();
    ASSERT_EQ(r.board->captionList.size(), 1u);
    TCaptionPtr c = r.board->captionList[0];
    EXPECT_EQ(c->txt, "Unnamed");
    EXPECT_EQ(c->xPos, 2);
    EXPECT_EQ(c->yPos, 3);
    EXPECT_EQ(c->Size, 1);
    EXPECT_EQ(c->bShadow, 1);
    EXPECT_EQ(c->colR + c->colG + c->colB, 0);
    // The size is set by hand so that the caption covers tiles 2 to 4 of row 3, under the press at
    // (50, 70).
    c->width = 3;
    c->Height = 1;
    // r.now moves on by 1000, so the next press is timed well apart from the last.
    r.now += 1000;

    // Holding still takes no snapshot; moving takes exactly one.
    r.frame(50, 70);
    r.frame(50, 70, 1, 1);
    r.frame(50, 70, 0, 1);
    // The one entry is still the "add caption" from before.
    EXPECT_EQ(r.board->arrDoneChanges.size(), 1u);
    // The drag from (50, 70) to (130, 130) is 4 tiles right and 3 down, which takes the caption
    // from (2, 3) to (6, 6).
    r.frame(90, 110, 0, 1);
    r.frame(130, 130, 0, 1);
    r.frame(130, 130, 0, 0);
    r.record();
    EXPECT_EQ(c->xPos, 6);
    EXPECT_EQ(c->yPos, 6);
    EXPECT_EQ(r.board->modeCaption_onMove, nullptr);
    EXPECT_EQ(r.board->arrDoneChangesCap, (std::vector<std::string>{"add caption", "caption move"}));
    r.now += 1000;

    // A double click hands the caption to the editor; on empty ground, nothing.
    r.frame(130, 130, 1, 1);
    r.frame(130, 130);
    r.frame(130, 130, 1, 1);
    r.frame(130, 130);
    ASSERT_EQ(r.captionCalls.size(), 1u);
    EXPECT_EQ(r.captionCalls[0], c.get());
    r.expectUndoRedo();
}

TEST(CaptionMode, UndoDuringADragEndsIt)
{
    ModeRig r;
    auto c = TCaption::Create();
    c->xPos = 2;
    c->yPos = 2;
    c->width = 2;
    c->Height = 1;
    r.board->captionList.push_back(c);
    r.board->startCaptionMode();
    r.frame(50, 50);
    r.frame(50, 50, 1, 1);
    // The drag has already moved the caption and taken its snapshot when undo runs.
    r.frame(90, 50, 0, 1);
    ASSERT_EQ(r.board->arrDoneChanges.size(), 1u);
    r.board->undoChange();
    // Undo replaces the board's captions with those from before the drag. The object held here is
    // no longer valid, so the next drag frame must drop it, and the restored caption is back at x
    // = 2.
    EXPECT_EQ(c->IsValid, 0);
    r.frame(130, 50, 0, 1);
    EXPECT_EQ(r.board->modeCaption_onMove, nullptr);
    ASSERT_EQ(r.board->captionList.size(), 1u);
    EXPECT_EQ(r.board->captionList[0]->xPos, 2);
}

// ---- invert mode ----------------------------------------------------------------------

TEST(InvertMode, FlipsPinsAndAnInputWinsOverAnOutput)
{
    ModeRig r;
    auto same = std::make_shared<TSamePointType>();
    draftRegistry[same->getID()] = same;
    auto d = r.board->addDevice(r.delay, 3, 5, 0, "");
    auto s = r.board->addDevice(same, 10, 5, 0, "");
    r.record();
    r.board->startInvertMode();
    // Tile (2, 5) is the delay's input pin and (4, 5) its output pin; the two clicks on the output
    // invert it and then undo the inversion.
    r.click(2, 5);
    r.record();
    EXPECT_EQ(std::as_const(d->invertedInputs)[0], 1);
    // Hovering on tile (4, 5) reports an output pin that would gain an inversion.
    r.frame(80, 100);
    EXPECT_EQ(r.board->modeInvert_onInput, 0);
    EXPECT_EQ(r.board->modeInvert_willAdd, 1);
    r.click(4, 5);
    r.record();
    EXPECT_EQ(std::as_const(d->invertedOutputs)[0], 1);
    r.click(4, 5);
    r.record();
    EXPECT_EQ(std::as_const(d->invertedOutputs)[0], 0);
    // At (11, 5), the same-point type's shared pin, the input is inverted and the output is left
    // alone.
    r.click(11, 5);
    r.record();
    EXPECT_EQ(std::as_const(s->invertedInputs)[0], 1);
    EXPECT_EQ(std::as_const(s->invertedOutputs)[0], 0);
    // Over tile (0, 0), where no pin lies, nothing is buildable.
    r.frame(0, 0);
    EXPECT_EQ(r.board->modeInvert_buildable, 0);
    EXPECT_EQ(r.board->arrDoneChangesCap,
              (std::vector<std::string>{"invert input", "invert output", "invert output", "invert input"}));
    r.expectUndoRedo();
}

// ---- remove mode ----------------------------------------------------------------------

TEST(RemoveMode, ClickRemovesADeviceAndUnlinksItsNets)
{
    ModeRig r;
    TWireComplex* a = r.net({{0, 5, 2, 5}});
    TWireComplex* b = r.net({{4, 5, 5, 5}});
    // Added after the nets, the device links to them on placement, as the ASSERT shows for b's
    // driver.
    auto d = r.board->addDevice(r.delay, 3, 5, 0, "");
    ASSERT_EQ(b->Input, d.get());
    r.record();
    r.board->startRemoveMode();
    r.click(3, 5);
    r.record();
    EXPECT_TRUE(r.board->deviceList.empty());
    EXPECT_EQ(d->notValid, 1);
    EXPECT_TRUE(a->outputList.empty());
    EXPECT_EQ(b->Input, nullptr);
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"remove device"});
    r.expectUndoRedo();
}

TEST(RemoveMode, RemovingADeviceClearsOnlyTheDriverItIs)
{
    ModeRig r;
    TWireComplex* n = r.net({{4, 5, 5, 5}});
    auto d1 = r.board->addDevice(r.delay, 3, 5, 0, "");
    auto d2 = r.board->addDevice(r.delay, 3, 9, 0, "");
    d2->outputs[0] = n;   // a second device claims the net without driving it
    ASSERT_EQ(n->Input, d1.get());
    // _removeDevice records no undo step. It must leave n's driver as d1, because the driver n
    // names is not d2.
    r.board->_removeDevice(d2);
    EXPECT_EQ(n->Input, d1.get());
}

TEST(RemoveMode, ASingleClickOnANetOrDiodeRemovesNothingButAHeldOrJumpingPressCuts)
{
    // A net along y = 3 from x = 0 to 4 crossed by a net with a diode at
    // (3, 3); the tile pointed at is (2, 3) or the diode's (3, 3). Cutting at
    // (2, 3) splits the long net in two.
    struct Case {
        const char* name;
        int x, y;           // the tile
        int hoverFrom;      // pixel x of the frame before the press (the pointer jumps when it differs)
        int holdFrames;     // frames of 40 ms the button stays held, still
        size_t nets, diodes, snapshots;
    } cases[] = {
        {"click on the net", 2, 3, 40, 0, 2, 1, 0},
        {"click on the diode", 3, 3, 60, 0, 2, 1, 0},
        {"held still for more than half a second", 2, 3, 40, 13, 3, 1, 1},
        {"held still for less", 2, 3, 40, 11, 2, 1, 0},
        {"press where the pointer jumped to", 2, 3, 200, 0, 3, 1, 1},
        {"held on the diode", 3, 3, 60, 13, 1, 0, 1},
    };
    for (const Case& c : cases) {
        ModeRig r;
        TWireComplex* h = r.net({{0, 3, 1, 3}, {1, 3, 2, 3}, {2, 3, 3, 3}, {3, 3, 4, 3}});
        TWireComplex* v = r.net({{3, 2, 3, 3}, {3, 3, 3, 4}});
        r.board->diodeList.push_back(TDiode::Create(3, 3, 0, v, h));
        r.board->startRemoveMode();
        // The frame before the press sits on the same row. Pixel x 40 and 60 are tiles 2 and 3,
        // the pressed tiles, while 200 is far off, so that press lands after a jump.
        r.frame(c.hoverFrom, 20 * c.y);
        r.frame(20 * c.x, 20 * c.y, 1, 1);
        // 13 still frames of 40 ms are 520 ms, past half a second; 11 are 440 ms, which cuts
        // nothing.
        for (int k = 0; k < c.holdFrames; ++k) r.frame(20 * c.x, 20 * c.y, 0, 1);
        r.frame(20 * c.x, 20 * c.y);
        // A cut at (2, 3) splits h into two pieces beside v, giving 3 nets; the held diode case
        // expects one net and no diode.
        EXPECT_EQ(r.board->wireComplexList.size(), c.nets) << c.name;
        EXPECT_EQ(r.board->diodeList.size(), c.diodes) << c.name;
        EXPECT_EQ(r.board->arrDoneChanges.size(), c.snapshots) << c.name;
    }
}

TEST(RemoveMode, DoubleClickRemovesTheFirstNetOnly)
{
    ModeRig r;
    TWireComplex* first = r.net({{3, 3, 4, 3}});
    TWireComplex* second = r.net({{3, 3, 3, 4}});
    (void)first;
    r.record();
    r.board->startRemoveMode();
    // Two press and release pairs at tile (3, 3), where both nets end, make a double click; only
    // the net added first goes.
    r.frame(60, 60);
    r.frame(60, 60, 1, 1);
    r.frame(60, 60);
    r.frame(60, 60, 1, 1);
    r.frame(60, 60);
    r.record();
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    EXPECT_EQ(r.board->wireComplexList[0].get(), second);
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"remove wire"});
    r.expectUndoRedo();
}

TEST(RemoveMode, DoubleClickThatAlsoDragsDoesNotBringTheNetBack)
{
    ModeRig r;
    r.net({{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}});
    r.board->startRemoveMode();
    r.frame(20, 0);
    r.frame(20, 0, 1, 1);
    r.frame(20, 0);
    r.frame(22, 1, 1, 1);   // second press, moved: double click and drag at once
    EXPECT_TRUE(r.board->wireComplexList.empty());
}

TEST(RemoveMode, DraggingThroughANetSplitsItAndDropsDiodesThatLostANet)
{
    ModeRig r;
    // A driven net from the device's output (4,5) to (8,5), cut at (6,5).
    r.net({{4, 5, 5, 5}, {5, 5, 6, 5}, {6, 5, 7, 5}, {7, 5, 8, 5}});
    auto d = r.board->addDevice(r.delay, 3, 5, 0, "");
    auto fed = r.board->addDevice(r.delay, 9, 5, 0, "");
    // A crossing net with a diode at (7,5).
    TWireComplex* v = r.net({{7, 5, 7, 6}});
    TWireComplex* h = r.board->wireComplexList[0].get();
    r.board->diodeList.push_back(TDiode::Create(7, 5, 0, v, h));
    r.record();
    r.board->startRemoveMode();
    // The press at pixel (120, 100), tile (6, 5), and a one-pixel move with the button held make a
    // drag that cuts the net there.
    r.frame(120, 100);
    r.frame(120, 100, 1, 1);
    r.frame(121, 100, 0, 1);
    r.frame(121, 100, 0, 0);
    r.record();
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"remove wire parts"});
    // Two pieces: (4,5)-(5,5) keeps the driver, (7,5)-(8,5) the fed device.
    ASSERT_EQ(r.board->wireComplexList.size(), 3u);
    // Following the pins of the two devices finds the piece on each side of the cut.
    TWireComplex* left = std::as_const(d->outputs)[0];
    TWireComplex* right = std::as_const(fed->inputs)[0];
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left, right);
    EXPECT_EQ(left->Input, d.get());
    EXPECT_EQ(right->Input, nullptr);
    EXPECT_EQ(left->lineList.size(), 1u);
    EXPECT_EQ(right->lineList.size(), 1u);
    // The diode now links the vertical net with the right piece.
    ASSERT_EQ(r.board->diodeList.size(), 1u);
    EXPECT_EQ(r.board->diodeList[0]->toWire, right);
    r.now += 1000;
    // Cutting the crossing net's only segment at (7,6) takes the diode with it.
    r.frame(140, 120);
    r.frame(140, 120, 1, 1);
    r.frame(141, 121, 0, 1);
    r.frame(141, 121);
    r.record();
    EXPECT_TRUE(r.board->diodeList.empty());
    EXPECT_EQ(r.board->wireComplexList.size(), 2u);
    // Two snapshots, one for each cut.
    EXPECT_EQ(r.board->arrDoneChanges.size(), 2u);
    r.expectUndoRedo();
}

TEST(RemoveMode, CtrlWithTheButtonHeldRemovesTheWholeGroup)
{
    ModeRig r;
    r.net({{0, 5, 2, 5}});
    r.net({{4, 5, 5, 5}});
    r.board->addDevice(r.delay, 3, 5, 0, "");
    auto apart = r.board->addDevice(r.delay, 20, 20, 0, "");
    r.record();
    r.board->startRemoveMode();
    // With ctrl and no press, hovering tile (5, 5) only marks a group: the device and its two
    // nets, not the far device. Nothing is recorded.
    r.frame(100, 100, 0, 0, 1);
    EXPECT_EQ(r.board->modeRemove_devices.size(), 1u);
    EXPECT_EQ(r.board->modeRemove_wires.size(), 2u);
    EXPECT_TRUE(r.board->arrDoneChanges.empty());
    // Pressing with ctrl removes every marked thing in one step named "remove things".
    r.frame(100, 100, 1, 1, 1);
    r.frame(100, 100, 0, 0, 1);
    r.record();
    EXPECT_EQ(r.board->deviceList, std::vector<TDevicePtr>{apart});
    EXPECT_TRUE(r.board->wireComplexList.empty());
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"remove things"});
    r.expectUndoRedo();
}

TEST(RemoveMode, CaptionClickRemovesItAndHandsTheEditorTheInvalidCaption)
{
    ModeRig r;
    auto c = TCaption::Create();
    c->txt = "x";
    c->xPos = 2;
    c->yPos = 2;
    c->width = 2;
    c->Height = 1;
    r.board->captionList.push_back(c);
    r.record();
    r.board->startRemoveMode();
    r.frame(50, 50);
    // The press alone, on tile (2, 2) inside the caption, removes it; no release frame comes
    // before the checks.
    r.frame(50, 50, 1, 1);
    r.record();
    EXPECT_TRUE(r.board->captionList.empty());
    EXPECT_EQ(c->IsValid, 0);
    EXPECT_EQ(r.board->modeRemove_cap, nullptr);
    EXPECT_EQ(r.captionCalls, std::vector<TCaption*>{c.get()});
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"remove caption"});
    r.expectUndoRedo();
}

// ---- IC mode ------------------------------------------------------------------------------

TEST(ICMode, PicksTheOnlyNetAtThePointAndReturnsToDefaultMode)
{
    ModeRig r;
    TWireComplex* w = r.net({{3, 3, 4, 3}});
    r.net({{6, 3, 7, 3}});
    r.net({{6, 3, 6, 4}});
    // Each callback call is stored as its type, net, context pointer and tile.
    std::vector<std::tuple<int, TWireComplex*, void*, int, int>> calls;
    int context = 0;
    r.board->startICMode(
        7, [&](int type, const TWireComplexPtr& net, void* obj, int x, int y) { calls.emplace_back(type, net.get(), obj, x, y); },
        &context);
    // Tile (6, 3) has two nets and (10, 3) none. Both get a red mark and no call.
    for (int x : {6, 10}) {   // two nets; none
        r.click(x, 3);
        EXPECT_EQ(markAt(*r.board, x, 3), TBoardEngine::colorRed);
        EXPECT_EQ(r.board->modeIC_buildable, 0);
    }
    EXPECT_TRUE(calls.empty());
    // At (4, 3) only w ends, so the callback gets the value 7 passed to startICMode, w, the
    // context and the tile, and the board is back in default mode.
    r.click(4, 3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(7, w, static_cast<void*>(&context), 4, 3));
    EXPECT_EQ(r.board->currentMode, TBoardEngine::modeDefault);
}
