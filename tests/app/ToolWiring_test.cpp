// How the application drives the IC and caption tools: define-IC toggles the
// IC tool, undo frees its places, the frame marks the bound nets and keeps a
// net on one place, opening an IC's board loads it into the tool, tried ICs
// carried by a board stay unregistered, and captions reach the caption tool,
// which closes when another tab becomes current; two clicks that arrive
// together are a double click for the caption and remove tools, two made far
// apart are not, however late they arrive.
#include "tests/support/AppRig.h"
#include "app/FileCommands.h"

#include "circuit/Caption.h"
#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "tools/CaptionTool.h"
#include "tools/ICTool.h"

#include <algorithm>

namespace {

class ToolWiringTest : public AppRig {
protected:
    ToolWiringTest() : AppRig({.scratch = TScratchUse::historyFolder}) {}
    void SetUp() override
    {
        AppRig::SetUp();
        app->icTool = TICTool::Create(nullptr, app);
        app->captionTool = TCaptionTool::Create(nullptr, nullptr);
    }
    void TearDown() override
    {
        SetMilliSecsSource({});
        endApp();
        TBoardEngine::collectChangeGarbage();
        AppRig::TearDown();
    }
    // A board with the application's callbacks in a new tab, with nets.
    TBoardEnginePtr boardWithNets(int nets)
    {
        auto b = app->generateNewBoard();
        app->setNewBoard(app->_addTab(b, "", 0, 0, 1, 1), 0, 1);
        for (int i = 0; i < nets; ++i) {
            auto w = TWireComplex::Create();
            w->addWire(0, 3 * i, 2, 3 * i);
            b->wireComplexList.push_back(w);
        }
        return b;
    }
    // For clicks on the canvas: a caption at tile (5, 5) of b, 3 x 1 (its
    // extent, as drawing it gives it), the canvas under the pointer, the
    // board's top on it, and the clock at `now`.
    TCaptionPtr cap;
    int boardTop = 0;
    int64_t now = 1000000;
    void prepareClicks(TBoardEngine& b)
    {
        cap = TCaption::Create();
        cap->xPos = 5;
        cap->yPos = 5;
        cap->width = 3;
        cap->Height = 1;
        b.captionList.push_back(cap);
        app->canvas = std::make_shared<TGadget>();
        app->hoverCan = 1;
        int width = 0, height = 0;
        app->boardArea(boardTop, width, height);
        SetMilliSecsSource([this] { return now; });
    }
};

TEST_F(ToolWiringTest, DefineICTogglesTheTool)
{
    app->defineIC();   // no board: nothing
    EXPECT_EQ(app->icTool->inAction(), 0);
    boardWithNets(1);
    app->defineIC();
    EXPECT_EQ(app->icTool->inAction(), 1);
    app->defineIC();
    EXPECT_EQ(app->icTool->inAction(), 0);
}

TEST_F(ToolWiringTest, UndoFreesThePlaces)
{
    auto b = boardWithNets(2);
    app->icTool->leftPlaces[0].setInputCallback(b->wireComplexList[0], 0, 0);
    b->willChange("test");
    app->performMenuAction(tagUndo, nullptr);
    EXPECT_FALSE(app->icTool->leftPlaces[0].conWire);
}

TEST_F(ToolWiringTest, TheFrameKeepsANetOnOnePlaceAndMarksIt)
{
    auto b = boardWithNets(2);
    app->defineIC();
    auto& tool = *app->icTool;
    tool.leftPlaces[1].setInputCallback(b->wireComplexList[0], 0, 0);
    tool.topPlaces[0].setOutputCallback(b->wireComplexList[0], 0, 0);
    // A place hidden by the size keeps its net but takes no part.
    tool.topPlaces[5].setInputCallback(b->wireComplexList[1], 0, 0);
    tool.rightPlaces[0].setInputCallback(b->wireComplexList[1], 0, 0);
    tool.markBoundNets(*b);
    EXPECT_TRUE(tool.topPlaces[0].conWire);
    EXPECT_FALSE(tool.leftPlaces[1].conWire);
    EXPECT_TRUE(tool.rightPlaces[0].conWire);
    ASSERT_EQ(b->mark_wire.size(), 2u);
    EXPECT_EQ(b->mark_wirecolor, (std::vector<int>{TBoardEngine::colorBlue, TBoardEngine::colorYellow}));
}

TEST_F(ToolWiringTest, TheToolClosesWithTheLastTab)
{
    boardWithNets(1);
    app->defineIC();
    closeCurrentTab(*app, 0);
    app->OnEvent(TEvent::Create(EVENT_GADGETACTION, nullptr));
    EXPECT_EQ(app->icTool->inAction(), 0);
    app->icTool->OnResize();   // no board: nothing to update or draw
}

TEST_F(ToolWiringTest, OpeningAnICBoardLoadsItIntoTheTool)
{
    auto b = boardWithNets(3);
    auto desc = TICDescription::Create();
    desc->Name = "opened";
    desc->width = 4;
    desc->Height = 5;
    desc->circuit()->circuitData = b;
    desc->circuit()->conData = {{1, 2, 3, 1}};
    desc->output_cap = {"out"};
    app->menOpenBoard(b, desc);
    ASSERT_EQ(app->tabCount(), 2);
    auto& tool = *app->icTool;
    EXPECT_EQ(tool.title, "opened");
    EXPECT_EQ(tool.getWidth(), 4);
    ASSERT_TRUE(tool.rightPlaces[3].conWire);
    EXPECT_EQ(app->board->getWireIdx(tool.rightPlaces[3].conWire.get()), 2);
    EXPECT_EQ(tool.rightPlaces[3].cap, "out");
}

TEST_F(ToolWiringTest, TriedICsCarriedByABoardStayUnregistered)
{
    auto b = boardWithNets(1);
    app->icTool->leftPlaces[0].setInputCallback(b->wireComplexList[0], 0, 0);
    app->icTool->title = "tried";
    ASSERT_EQ(app->icTool->cmdTryAction(), 1);
    auto type = b->modeDevice_Draft;
    ASSERT_TRUE(type);
    auto* ic = dynamic_cast<TLoadedDraft*>(type.get());
    ASSERT_TRUE(ic);
    TApp::_addIC(ic->dsc, app);
    EXPECT_FALSE(TDraftTool::getDraft(type->getID()));
    auto other = TICDescription::Create();
    TApp::_addIC(other, app);
    EXPECT_TRUE(TDraftTool::getDraft(other->id));
    draftRegistry.erase(other->id);
}

// Two clicks queued behind a slow frame reach the dispatcher back to back:
// each is a press of its own, and the second a double click.
TEST_F(ToolWiringTest, TwoClicksArrivingTogetherAreADoubleClick)
{
    auto board = boardWithNets(2);   // nets from (0, 0) and (0, 3) to (2, 0) and (2, 3)
    prepareClicks(*board);
    // Clicks of one group come at one moment; the groups a second apart.
    const auto clicks = [&](int n, int x, int y) {
        now += 1000;
        EmitEvent(TEvent::Create(EVENT_MOUSEMOVE, app->canvas, 0, 0, x, boardTop + y));
        for (int i = 0; i < n; ++i)
            for (int id : {EVENT_MOUSEDOWN, EVENT_MOUSEUP})
                EmitEvent(TEvent::Create(id, app->canvas, 1, 0, x, boardTop + y));
        runLoop();
    };

    app->selectMode(toolCaption);
    clicks(1, 110, 110);
    EXPECT_FALSE(app->captionTool->currentCaption) << "one click";
    clicks(2, 110, 110);
    EXPECT_EQ(app->captionTool->currentCaption, cap) << "a double click";
    EXPECT_EQ(board->captionList.size(), 1u);

    app->selectMode(toolRemove);
    clicks(1, 40, 60);
    EXPECT_EQ(board->wireComplexList.size(), 2u) << "one click";
    clicks(2, 40, 60);
    EXPECT_EQ(board->wireComplexList.size(), 1u) << "a double click removes the net";
}

// Two presses are a double click by the times the presses were made, not by
// when the board is handed them: a slow frame neither makes two clicks far
// apart one, nor splits one.
TEST_F(ToolWiringTest, ClicksAreDoubleByWhenTheyWereMade)
{
    auto board = boardWithNets(0);
    prepareClicks(*board);
    // A click made at `made` (0: the event carries no time), handed over at `handed`.
    const auto click = [&](int64_t made, int64_t handed) {
        now = handed;
        EmitEvent(TEvent::Create(EVENT_MOUSEMOVE, app->canvas, 0, 0, 110, boardTop + 110));
        for (int id : {EVENT_MOUSEDOWN, EVENT_MOUSEUP}) {
            auto e = TEvent::Create(id, app->canvas, 1, 0, 110, boardTop + 110);
            e->time = made;
            EmitEvent(e);
        }
        runLoop();
    };
    const struct {
        int64_t madeApart, handedApart;   // -1: presses without their times
        bool doubleClick;
        const char* what;
    } cases[] = {
        {-1, 0, true, "untimed presses handed over together"},
        {-1, 600, false, "untimed presses handed over 600 ms apart"},
        {600, 0, false, "made 600 ms apart, handed over together"},
        {300, 800, true, "made 300 ms apart, handed over 800 ms apart"},
        {100, 100, true, "made and handed over 100 ms apart"},
    };
    app->selectMode(toolCaption);
    for (const auto& c : cases) {
        const int64_t base = now + 5000, gap = std::max<int64_t>(c.madeApart, 0);
        click(c.madeApart < 0 ? 0 : base, base + gap);
        ASSERT_FALSE(app->captionTool->isOpen()) << c.what << ": one click";
        click(c.madeApart < 0 ? 0 : base + gap, base + gap + c.handedApart);
        EXPECT_EQ(app->captionTool->isOpen() != 0, c.doubleClick) << c.what;
        app->captionTool->Close();
    }
    EXPECT_EQ(board->captionList.size(), 1u);
}

TEST_F(ToolWiringTest, CaptionsReachTheCaptionToolUntilTheTabChanges)
{
    auto first = boardWithNets(0);
    auto cap = TCaption::Create();
    first->captionList.push_back(cap);
    TApp::_editCap(cap.get(), app);
    EXPECT_EQ(app->captionTool->currentCaption, cap);
    EXPECT_EQ(app->captionTool->board, first);
    EXPECT_EQ(first->arrDoneChangesCap.back(), "edit caption");
    // A removed caption closes the tool.
    cap->Destroy();
    TApp::_editCap(cap.get(), app);
    EXPECT_FALSE(app->captionTool->currentCaption);
    auto again = TCaption::Create();
    first->captionList.push_back(again);
    TApp::_editCap(again.get(), app);
    ASSERT_TRUE(app->captionTool->currentCaption);
    boardWithNets(0);   // another tab becomes current
    EXPECT_FALSE(app->captionTool->currentCaption);
}

} // namespace
