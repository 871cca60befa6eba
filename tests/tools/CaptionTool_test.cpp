// The caption tool: opening takes one undo step, every edit goes into the
// caption at once and marks the board changed, the size and alignment
// controls, and closing when the caption goes away.
#include "tools/CaptionTool.h"

#include "platform/FileSystem.h"
#include "platform/qt/Gui.h"
#include "tests/support/Scratch.h"
#include "circuit/ScriptedTypes.h"

#include <gtest/gtest.h>

namespace {

class CaptionToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The history base is a static setting; TearDown clears it again so it does not carry over
        // into later tests.
        TBoardEngine::historyBase = ScratchDir() + "/";
        window = CreateWindow("main", 0, 0, 300, 200, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN);
        board = TBoardEngine::Create(NoScriptedTypes());
        caption = TCaption::Create();
        caption->txt = "hello";
        caption->Size = 1;
        caption->align = 0.5f;
        board->captionList.push_back(caption);
        // Creation can fail and give no tool; the assertion then ends the test before any step
        // uses a null tool.
        tool = TCaptionTool::Create(window, board);
        ASSERT_TRUE(tool);
    }
    void TearDown() override
    {
        // The tool is destroyed before the window it was created in is freed, and the board's
        // static change garbage is collected last.
        tool->Destroy();
        window->Free();
        TBoardEngine::collectChangeGarbage();
        TBoardEngine::historyBase.clear();
    }
    // Hands an action event for the gadget straight to the tool's OnEvent, with no event queue
    // between them.
    void act(const TGadgetPtr& g) { tool->OnEvent(TEvent::Create(EVENT_GADGETACTION, g)); }
    TGadgetPtr window;
    TBoardEnginePtr board;
    TCaptionPtr caption;
    std::shared_ptr<TCaptionTool> tool;
};

TEST_F(CaptionToolTest, EveryStartTakesOneUndoStepAndShowsTheCaption)
{
    // Starting twice on the same caption still gives two undo steps, so each Start takes one step
    // even when nothing changed in between.
    tool->Start(caption);
    tool->Start(caption);
    EXPECT_EQ(board->arrDoneChanges.size(), 2u);
    EXPECT_EQ(board->arrDoneChangesCap.back(), "edit caption");
    EXPECT_EQ(tool->tftCaption->Text(), "hello");
    EXPECT_EQ(tool->sizeSlider->SliderValue(), 1);
    EXPECT_TRUE(tool->radMiddle->ButtonState());
    EXPECT_FALSE(tool->radLeft->ButtonState());
    EXPECT_FALSE(tool->Window->Hidden());
}

TEST_F(CaptionToolTest, EditsAfterASaveMarkTheBoardChangedAgain)
{
    tool->Start(caption);
    // setChanged(0) stands for a save, so the test can show that the next edit sets the changed
    // flag again.
    board->setChanged(0);   // the board was saved
    // Gives the caption a cached rendering, so the test can show that an edit drops it and the
    // caption must be rendered again.
    caption->renderedImage = std::make_shared<TImage>();
    tool->tftCaption->SetText("hello~n\nworld");
    act(tool->tftCaption);
    EXPECT_EQ(caption->txt, "hello~n\nworld");
    EXPECT_FALSE(caption->renderedImage);
    EXPECT_EQ(board->isChanged(), 1);
    // No undo step per edit.
    EXPECT_EQ(board->arrDoneChanges.size(), 1u);
}

TEST_F(CaptionToolTest, SizeShadowAndAlignmentGoIntoTheCaption)
{
    tool->Start(caption);
    struct TCase {
        int slider, size;
        const char* label;
    };
    // Slider values 0, 1 and 2 map one to one onto caption sizes, and each size has its own
    // localization key for the label.
    for (const TCase& c : {TCase{0, 0, "{{ct_small}}"}, TCase{1, 1, "{{ct_middle}}"}, TCase{2, 2, "{{ct_big}}"}}) {
        tool->sizeSlider->SetSliderValue(c.slider);
        act(tool->sizeSlider);
        EXPECT_EQ(caption->Size, c.size);
        EXPECT_EQ(tool->sizeLbl->Text(), c.label);
    }
    tool->cbShadow->SetButtonState(true);
    act(tool->cbShadow);
    EXPECT_EQ(caption->bShadow, 1);
    const TGadgetPtr radios[] = {tool->radLeft, tool->radMiddle, tool->radRight};
    for (int i = 0; i < 3; ++i) {
        act(radios[i]);
        // Radio button i sets align to 0.5 times i, so left is 0, middle is 0.5 and right is 1.0,
        // and only the pressed button is on.
        EXPECT_FLOAT_EQ(caption->align, 0.5f * float(i));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(radios[k]->ButtonState(), k == i);
    }
    // A caption between the steps shows no radio button on.
    caption->align = 0.25f;
    // An align of 0.25 matches none of 0, 0.5 or 1.0, so Start turns every radio button off.
    tool->Start(caption);
    for (const auto& r : radios) EXPECT_FALSE(r->ButtonState());
}

TEST_F(CaptionToolTest, TheToolClosesWhenItsCaptionGoesAway)
{
    tool->Start(caption);
    auto other = TCaption::Create();
    other->IsValid = 0;
    // Start ignores a caption whose IsValid is 0 and keeps the current caption.
    tool->Start(other);   // another removed caption: nothing
    EXPECT_EQ(tool->currentCaption, caption);
    caption->Destroy();
    // Once the caption is destroyed, the next action event clears the current caption and hides
    // the window; later Starts with that caption or with nullptr do not open it again.
    act(tool->tftCaption);
    EXPECT_FALSE(tool->currentCaption);
    EXPECT_TRUE(tool->Window->Hidden());
    tool->Start(caption);
    EXPECT_FALSE(tool->currentCaption);
    tool->Start(nullptr);
    EXPECT_FALSE(tool->currentCaption);
}

} // namespace
