// The IC tool's window: New resets everything, the preview follows the
// places and the size, captions are typed on the canvas, the body takes the
// IC caption, and the sliders end a pending net pick.
#include "tools/ICTool.h"

#include "circuit/Device.h"
#include "circuit/ScriptedTypes.h"
#include "platform/KeyCodes.h"
#include "platform/qt/Gui.h"
#include "tools/ToolHost.h"
#include "tests/support/FakeToolHost.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a hidden window, a started tool on it, and one net added to the host's board for
// binding.
class ICToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.board = TBoardEngine::Create(NoScriptedTypes());
        window = CreateWindow("main", 0, 0, 400, 300, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN);
        tool = TICTool::Create(window, &host);
        ASSERT_TRUE(tool);
        tool->Start();
        net = TWireComplex::Create();
        host.board->wireComplexList.push_back(net);
    }
    void TearDown() override
    {
        tool->Destroy();
        window->Free();
    }
    // Builds an event aimed at the tool's canvas with the given data and mouse position, and hands
    // it to the tool.
    void send(int id, int data, int x = 0, int y = 0) { tool->OnEvent(TEvent::Create(id, tool->canvas, data, 0, x, y)); }
    TGadgetPtr window;
    TFakeToolHost host;
    std::shared_ptr<TICTool> tool;
    TWireComplexPtr net;
};

TEST_F(ICToolTest, NewFreesEveryPlaceAndResetsTheFields)
{
    tool->setWidth(7);
    tool->setHeight(2);
    tool->topPlaces[12].setOutputCallback(net, 1, 1);   // hidden by the size
    tool->leftPlaces[0].cap = "kept";
    tool->leftPlaces[0].setInputCallback(net, 1, 1);
    tool->txtTitle->SetText("old");
    tool->cbKat->SelectItem(2);
    tool->colR = 3;
    // Puts the board into IC mode so the test can see that New ends it.
    host.board->startICMode(0, nullptr, nullptr);
    tool->OnEvent(TEvent::Create(EVENT_GADGETACTION, tool->cmdNew));
    // Checks every place up to placesPerSide on all four sides, including the one hidden by the
    // size.
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < TICTool::placesPerSide; ++i)
            EXPECT_FALSE(tool->getConPlace(s == 0, s == 1, s == 2, s == 3, i)->conWire);
    // New frees the bindings but keeps the place captions.
    EXPECT_EQ(tool->leftPlaces[0].cap, "kept");
    EXPECT_EQ(tool->txtTitle->Text(), "");
    EXPECT_EQ(tool->cbKat->SelectedItem(), TICTool::defaultKatRow);
    EXPECT_EQ(tool->cbIcon->SelectedItem(), TICTool::defaultIconRow);
    EXPECT_EQ(tool->getWidth(), 3);
    EXPECT_EQ(tool->sldHeight->SliderValue(), 2);
    EXPECT_EQ(tool->colR, 255);
    EXPECT_EQ(host.board->currentMode, TBoardEngine::modeDefault);
}

TEST_F(ICToolTest, ThePreviewShowsTheBoundPlacesInUse)
{
    tool->setWidth(3);
    tool->setHeight(3);
    tool->leftPlaces[1].setInputCallback(net, 0, 0);
    tool->rightPlaces[0].setOutputCallback(net, 0, 0);
    tool->leftPlaces[5].setInputCallback(net, 0, 0);   // beyond the height
    // Only bound places inside the size become pins: leftPlaces[1] at x -2 and rightPlaces[0] at x
    // 2. leftPlaces[5] adds none.
    EXPECT_EQ(tool->myDraft->input_xpos, std::vector<int>({-2}));
    EXPECT_EQ(tool->myDraft->output_xpos, std::vector<int>({2}));
    EXPECT_EQ(tool->myDevice->inputs.size(), 1u);
    // Released: the pin goes; its caption stays for the next binding.
    tool->leftPlaces[1].cap = "in";
    tool->leftPlaces[1].Clear();
    tool->rebuild();
    EXPECT_TRUE(tool->myDraft->input_xpos.empty());
    EXPECT_EQ(tool->leftPlaces[1].cap, "in");
    // A 1 x 1 IC has no places in use.
    tool->setWidth(1);
    tool->setHeight(1);
    tool->rebuild();
    EXPECT_TRUE(tool->myDraft->output_xpos.empty());
}

TEST_F(ICToolTest, CaptionsAreTypedOnTheCanvas)
{
    TConPlace& p = tool->leftPlaces[0];
    tool->editText(&p);
    send(EVENT_KEYCHAR, CHAR_BACKSPACE); // Backspace on an empty caption
    EXPECT_EQ(p.cap, "");
    // Character 3 is dropped, and 0xE4 is stored as its two UTF-8 bytes. The next backspace then
    // removes both bytes at once.
    for (int c : {int('A'), 3, int('b'), 0xE4}) send(EVENT_KEYCHAR, c);
    EXPECT_EQ(p.cap, "Ab\xC3\xA4");
    send(EVENT_KEYCHAR, CHAR_BACKSPACE);
    EXPECT_EQ(p.cap, "Ab");
    // Return ends editing, so later characters leave the caption alone.
    send(EVENT_KEYDOWN, KEY_RETURN);
    EXPECT_EQ(tool->currentEditText, nullptr);
    send(EVENT_KEYCHAR, 'z');
    EXPECT_EQ(p.cap, "Ab");
}

TEST_F(ICToolTest, AClickOnTheBodyEditsTheICCaption)
{
    tool->setWidth(5);
    tool->setHeight(5);
    tool->rebuild();
    send(EVENT_GADGETPAINT, 0);   // lays the preview out
    // Picks a point offset 2 * 20 on each axis from the preview's origin, inside the 5 by 5 body.
    const int x = int(tool->canMoveX + 2 * 20), y = int(tool->canMoveY + 2 * 20);
    send(EVENT_MOUSEENTER, 0, x, y);
    send(EVENT_MOUSEMOVE, 0, x, y);
    send(EVENT_MOUSEDOWN, 1, x, y);
    send(EVENT_MOUSEUP, 1, x, y);
    EXPECT_EQ(tool->currentEditText, &tool->icCaption);
    send(EVENT_KEYCHAR, 'Q');
    // The typed caption becomes the name of the preview draft.
    EXPECT_EQ(tool->myDraft->GetName(), "Q");
}

TEST_F(ICToolTest, MovingASliderEndsAPendingPick)
{
    // Defining a place as input puts the board into IC mode, waiting for a net to be picked.
    tool->leftPlaces[0].defineAsInput(host.board);
    EXPECT_EQ(host.board->currentMode, TBoardEngine::modeIC);
    tool->sldWidth->SetSliderValue(5);
    tool->OnEvent(TEvent::Create(EVENT_GADGETACTION, tool->sldWidth));
    EXPECT_EQ(host.board->currentMode, TBoardEngine::modeDefault);
    // A slider value of 5 gives width 6 and the label "6".
    EXPECT_EQ(tool->getWidth(), 6);
    EXPECT_EQ(tool->lblWidth->Text(), "6");
}

TEST_F(ICToolTest, ThePickedNetIsBoundThroughTheBoard)
{
    tool->rightPlaces[1].defineAsOutput(host.board);
    ASSERT_TRUE(host.board->modeIC_gameFunc);
    // Calls the board's stored callback the way a net pick would, with the picked net at 4, 5.
    host.board->modeIC_gameFunc(host.board->modeIC_typeOutput, net, host.board->modeIC_game, 4, 5);
    EXPECT_EQ(tool->rightPlaces[1].conWire, net);
    EXPECT_EQ(tool->rightPlaces[1].conTypeOutput, 1);
    EXPECT_EQ(tool->rightPlaces[1].conX, 4);
    // A context that is no place of a tool is ignored.
    int notAPlace = 0;
    TConPlace::connectCallback(0, net, &notAPlace, 0, 0);
}

} // namespace
