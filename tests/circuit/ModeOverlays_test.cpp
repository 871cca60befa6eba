/*
 * Draws a ModeRig board through the recording graphics and checks the overlays each edit mode
 * adds: the cursor badge, the device preview with picked inversions, the moved group, the removal
 * highlight and the diode preview. Each test sets a mode and feeds frames through the rig until
 * the board is in the wanted state. It then calls Draw with offset (10, 20) and scale 2 and
 * inspects the recorded calls by picture, frame, position and colour state. A tile is 20 board
 * pixels, so tile t lands at offset + t * 40 on screen.
 */
#include "DrawTestSupport.h"
#include "ModeTestRig.h"

#include "circuit/Gates.h"
#include "platform/Graphics.h"

namespace {

class ModeOverlays : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // Loads the mode pictures up front, since the badge test looks their draws up with
        // Draws(PicsMode).
        TPics::forceImageLoad(PicsMode);
        rig = std::make_unique<ModeRig>();
    }
    void TearDown() override
    {
        // The rig is destroyed before the drawing fixture is torn down, so its destructor clears
        // the history folder and clock source first.
        rig.reset();
        DrawingTest::TearDown();
    }
    TBoardEngine& board() { return *rig->board; }
    void draw(int showMouse = 1)
    {
        g.Clear();
        // Offset (10, 20) and scale 2 on an 800 x 600 view; showMouse 0 leaves out the pointer
        // overlays, as the tests check.
        board().Draw(10, 20, 2, 2, 800, 600, showMouse);
    }
    // Draw calls made in one colour at one alpha.
    size_t countIn(int r, int gr, int b, float alpha) const
    {
        // Counts each recorded call except the clear that has exactly this colour and alpha; the
        // tests use it to find the removal highlight, which is red at half alpha.
        size_t n = 0;
        for (const TDrawCall& c : g.calls)
            if (c.op != TDrawOp::Cls && c.state.red == r && c.state.green == gr && c.state.blue == b &&
                c.state.alpha == alpha)
                ++n;
        return n;
    }
    std::unique_ptr<ModeRig> rig;
};

TEST_F(ModeOverlays, EachModeDrawsItsCursorBadgeAtThePointerWithTheStateReset)
{
    // Each mode paired with the PicsMode frame its badge must use.
    const std::pair<int, int> cases[] = {
        {TBoardEngine::modeDevice, 0}, {TBoardEngine::modeCaption, 3}, {TBoardEngine::modeInvert, 4},
        {TBoardEngine::modeRemove, 5}, {TBoardEngine::modeIC, 6},      {TBoardEngine::modeMove, 2},
        {TBoardEngine::modeDiode, 7},
    };
    board().mx = 30;
    board().my = 41;
    for (const auto& [mode, frame] : cases) {
        board().currentMode = mode;
        draw();
        const auto badges = Draws(PicsMode);
        ASSERT_EQ(badges.size(), 1u) << mode;
        EXPECT_EQ(badges[0].frame, frame);
        // The badge sits at the pointer in screen terms: 10 + 30 * 2 = 70 and 20 + 41 * 2 = 102.
        EXPECT_EQ(badges[0].x, 70);
        EXPECT_EQ(badges[0].y, 102);
        // The badge is drawn at scale 1, with no rotation, full alpha and all colour channels
        // zero, whatever state earlier drawing left.
        EXPECT_EQ(badges[0].state.scaleX, 1);
        EXPECT_EQ(badges[0].state.rotation, 0);
        EXPECT_EQ(badges[0].state.alpha, 1);
        EXPECT_EQ(badges[0].state.red + badges[0].state.green + badges[0].state.blue, 0);
        draw(0);
        EXPECT_TRUE(Draws(PicsMode).empty()) << mode;
    }
    board().currentMode = TBoardEngine::modeDefault;
    draw();
    EXPECT_TRUE(Draws(PicsMode).empty());
}

TEST_F(ModeOverlays, DevicePreviewAfterAPickShowsThePickedInversions)
{
    // A NAND whose built-in output bubble was cleared and whose second input
    // was inverted: the preview of a Ctrl-pick shows exactly those flags.
    auto nand = TLogic::Create(2, TLogic::kindAnd, 1);
    auto picked = board().addDevice(nand, 3, 5, 0, "");
    // Clearing output 0 and setting input 1 gives the placed NAND the inversions the pick must
    // carry into the preview.
    picked->invertedOutputs[0] = 0;
    picked->invertedInputs[1] = 1;
    board().startDeviceMode(rig->delay, "");
    // A hover and then a Ctrl-press at pixel (60, 100), tile (3, 5), where the device sits, pick
    // its type as the draft.
    rig->frame(60, 100, 0, 0, 1);
    rig->frame(60, 100, 1, 1, 1);
    ASSERT_EQ(board().modeDevice_Draft, nand);
    board()._removeDevice(picked);   // only the preview is drawn
    // The preview goes to tile (10, 10), so a pin offset p lands at 10 + (10 + p) * 20 * 2 on
    // screen.
    board().tx = 10;
    board().ty = 10;
    draw();
    // Frame 4 of the connection pictures is the bubble; only input 1 has one, because the output's
    // was cleared.
    const auto bubbles = Draws(PicsConnections, 4);
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_FLOAT_EQ(bubbles[0].x, 10 + float(10 + nand->getInputXPos(1, picked.get())) * 20 * 2);
    EXPECT_FLOAT_EQ(bubbles[0].y, 20 + float(10 + nand->getInputYPos(1, picked.get())) * 20 * 2);
    // A fresh preview shows the type's built-in bubble.
    board().startDeviceMode(nand, "");
    draw();
    EXPECT_EQ(Draws(PicsConnections, 4).size(), 1u);
    EXPECT_FLOAT_EQ(Draws(PicsConnections, 4)[0].x, 10 + float(10 + nand->getOutputXPos(0, picked.get())) * 20 * 2);
}

TEST_F(ModeOverlays, MoveModeDrawsTheGroupAtItsOffsetAndHidesItsOldPlace)
{
    TWireComplex* h = rig->net({{4, 5, 5, 5}, {5, 5, 6, 5}});
    TWireComplex* v = rig->net({{5, 4, 5, 5}, {5, 5, 5, 6}});
    board().diodeList.push_back(TDiode::Create(5, 5, 0, v, h));
    board().startMoveMode();
    // Hover at tile (4, 5) on net h, press, then drag 40 pixels each way to (120, 140).
    rig->frame(80, 100);
    rig->frame(80, 100, 1, 1);
    rig->frame(120, 140, 0, 1);   // offset (2, 2)
    draw();
    EXPECT_EQ(Draws(PicsDiode).size(), 2u);   // the old place is skipped from the next frame on
    draw();
    // By the second draw the moved net and diode are marked HIDE at their old place, leaving only
    // the moved diode, green for a drop that fits.
    EXPECT_EQ(h->HIDE, 1);
    EXPECT_EQ(board().diodeList[0]->HIDE, 1);
    const auto diodes = Draws(PicsDiode);
    ASSERT_EQ(diodes.size(), 1u);
    // Tile 5 plus offset 2 is tile 7: 10 + 7 * 40 = 290.
    EXPECT_EQ(diodes[0].x, 10 + 7 * 40);
    EXPECT_EQ(diodes[0].y, 20 + 7 * 40);
    EXPECT_EQ(diodes[0].state.green, 255);
    EXPECT_EQ(diodes[0].state.red, 0);
    // With Ctrl (a copy) the original stays in view.
    rig->frame(120, 140, 0, 1, 1);
    draw();
    draw();
    EXPECT_EQ(Draws(PicsDiode).size(), 2u);
}

TEST_F(ModeOverlays, RemoveModeShowsWhatAClickRemovesButNothingRemovedAlready)
{
    board().addDevice(rig->delay, 3, 5, 0, "");
    board().startRemoveMode();
    rig->frame(60, 100);
    draw();
    // Hovering the device at tile (3, 5) shows it in red at half alpha as what a click would
    // remove.
    EXPECT_GT(countIn(255, 0, 0, 0.5f), 0u);
    rig->frame(60, 100, 1, 1);
    ASSERT_TRUE(board().deviceList.empty());
    draw();
    EXPECT_EQ(countIn(255, 0, 0, 0.5f), 0u);
}

TEST_F(ModeOverlays, DiodeModeShowsTheTurnedDiodeInGreenWhereItFits)
{
    rig->net({{4, 5, 5, 5}, {5, 5, 6, 5}});
    rig->net({{5, 4, 5, 5}, {5, 5, 5, 6}});
    board().startDiodeMode();
    rig->frame(100, 106);   // below the grid point: align 1
    draw();
    auto diodes = Draws(PicsDiode);
    ASSERT_EQ(diodes.size(), 1u);
    // Align 1 draws the diode turned 90 degrees; green means the crossing at (5, 5) can take it,
    // and x is 10 + 5 * 40.
    EXPECT_EQ(diodes[0].state.rotation, 90);
    EXPECT_EQ(diodes[0].state.green, 255);
    EXPECT_EQ(diodes[0].x, 10 + 5 * 40);
    // At (300, 300) there is no crossing, so the preview turns red.
    rig->frame(300, 300);
    draw();
    diodes = Draws(PicsDiode);
    ASSERT_EQ(diodes.size(), 1u);
    EXPECT_EQ(diodes[0].state.red, 255);
    draw(0);
    EXPECT_TRUE(Draws(PicsDiode).empty());
}

} // namespace
