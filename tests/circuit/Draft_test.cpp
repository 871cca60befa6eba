/*
 * Tests draft geometry, naming, variant grouping, registry lookup, the empty draft and segment
 * clicks. Pins are stored relative to the body at rotation 0. The getInput/OutputX/YPos calls with
 * a device apply its rotation, and getWidth/getHeight swap the two sizes for odd rotations. Names
 * are resolved through the TTestLanguage table, and draftRegistry is global, so the test that
 * fills it clears it again.
 */
#include "CircuitTestUtil.h"

#include "circuit/Draft.h"
#include "CircuitLanguage.h"

#include <gtest/gtest.h>

namespace {

// Sides in clockwise order, as a pin travels when its device turns clockwise.
int sideAfterTurns(int side, int rot)
{
    // Steps the side rot places along the clockwise order, for example LEFT with rot 1 gives TOP.
    // A side not in the table counts as LEFT.
    static const int clockwise[4] = {TDraft::SIDE_LEFT, TDraft::SIDE_TOP, TDraft::SIDE_RIGHT, TDraft::SIDE_BOTTOM};
    int at = 0;
    for (int i = 0; i < 4; ++i)
        if (clockwise[i] == side) at = i;
    return clockwise[(at + rot) % 4];
}

TEST(DraftGeometry, EveryPinLiesOnTheRotatedBodyEdge)
{
    for (int W = 1; W <= 5; ++W)
        for (int H = 1; H <= 5; ++H)
            for (int side = 0; side < 4; ++side) {
                const int L = (side == TDraft::SIDE_LEFT || side == TDraft::SIDE_RIGHT) ? H : W;
                // A pin must lie strictly between the corners of its edge, which leaves L - 1
                // places (k = 0 to L - 2) and none at all when L is 1.
                for (int k = 0; k <= L - 2; ++k) {
                    auto t = TTestProbe::Create(0, 0);
                    t->width = W;
                    t->Height = H;
                    t->_AddConInput(k, "in", side);
                    t->_AddConOutput(k, "out", side);
                    for (int rot = 0; rot < 4; ++rot) {
                        auto d = TDevice::Create(t, 0, 0, rot);
                        SCOPED_TRACE(testing::Message() << W << "x" << H << " side " << side << " k " << k
                                                        << " rot " << rot);
                        const int w = t->getWidth(d.get()), h = t->getHeight(d.get());
                        EXPECT_EQ(w, rot % 2 ? H : W);
                        EXPECT_EQ(h, rot % 2 ? W : H);
                        // Edges around the centre tile, for example w = 3 gives left -1 and right
                        // 2, and w = 2 gives -1 and 1.
                        const int left = -(w / 2), right = left + w, top = -(h / 2), bottom = top + h;
                        const int x = t->getOutputXPos(0, d.get()), y = t->getOutputYPos(0, d.get());
                        // An input placed by side reads back where an output at that place is.
                        EXPECT_EQ(t->getInputXPos(0, d.get()), x);
                        EXPECT_EQ(t->getInputYPos(0, d.get()), y);
                        switch (sideAfterTurns(side, rot)) {
                        case TDraft::SIDE_LEFT: EXPECT_EQ(x, left); EXPECT_TRUE(top < y && y < bottom); break;
                        case TDraft::SIDE_RIGHT: EXPECT_EQ(x, right); EXPECT_TRUE(top < y && y < bottom); break;
                        case TDraft::SIDE_TOP: EXPECT_EQ(y, top); EXPECT_TRUE(left < x && x < right); break;
                        case TDraft::SIDE_BOTTOM: EXPECT_EQ(y, bottom); EXPECT_TRUE(left < x && x < right); break;
                        }
                        // The device's tile-level hit test includes its pins.
                        EXPECT_TRUE(d->pointIn(x, y, 0));
                        EXPECT_FALSE(d->pointIn(x, y, 1));
                    }
                }
            }
}

TEST(DraftGeometry, WorkedExamples)
{
    struct Case {
        int W, H;
        int ox, oy;     // stored output
        int rot, x, y;  // expected
    } cases[] = {
        {2, 2, 1, 0, 0, 1, 0}, {2, 2, 1, 0, 1, 0, 1}, {2, 2, 1, 0, 2, -1, 0}, {2, 2, 1, 0, 3, 0, -1},
        {3, 3, 2, 0, 0, 2, 0}, {3, 3, 2, 0, 2, -1, 1},
        // Non-square bodies catch swapped half sizes and odd parts.
        {3, 2, 2, 0, 1, 0, 2}, {3, 2, 2, 0, 3, 0, -1}, {2, 3, 1, 0, 1, 1, 1}, {2, 3, 1, 0, 3, 0, -1},
    };
    for (const auto& c : cases) {
        auto t = TTestProbe::Create(0, 0);
        t->width = c.W;
        t->Height = c.H;
        t->output_xpos = {c.ox};
        t->output_ypos = {c.oy};
        t->output_cap = {""};
        auto d = TDevice::Create(t, 7, 7, c.rot);
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " rot " << c.rot);
        EXPECT_EQ(t->getOutputXPos(0, d.get()), c.x);
        EXPECT_EQ(t->getOutputYPos(0, d.get()), c.y);
    }
}

TEST(DraftGeometry, InputsAreStoredShiftedByTheOddParts)
{
    auto t = TTestProbe::Create(0, 0);
    t->width = 3;
    t->Height = 5;
    t->_AddConInput(1, "a", TDraft::SIDE_RIGHT);   // right side of a 3x5 body: (2, 0)
    t->_AddConOutput(1, "b", TDraft::SIDE_RIGHT);
    // Input positions are stored one tile back on each odd axis. For 3 x 5, (2,0) is stored as
    // (1,-1), and getInputXPos/YPos without a device read it back as (2,0), matching the output.
    EXPECT_EQ(t->input_xpos[0], 1);
    EXPECT_EQ(t->input_ypos[0], -1);
    EXPECT_EQ(t->output_xpos[0], 2);
    EXPECT_EQ(t->output_ypos[0], 0);
    EXPECT_EQ(t->getInputXPos(0), 2);
    EXPECT_EQ(t->getInputYPos(0), 0);
}

TEST(DraftGeometry, PinIndexOutsideTheArraysGivesZeroAndEmptyCaption)
{
    auto t = TTestProbe::Create(3, 1);
    t->input_cap = {"a", "b", "c"};
    EXPECT_EQ(t->getInputCap(2), "c");
    // Indices past either end, including negative ones, give an empty caption or position 0 rather
    // than failing.
    EXPECT_EQ(t->getInputCap(5), "");
    EXPECT_EQ(t->getInputCap(-1), "");
    EXPECT_EQ(t->getOutputCap(1), "");
    EXPECT_EQ(t->getInputXPos(9), 0);
    EXPECT_EQ(t->getOutputYPos(-3), 0);
}

TEST(DraftGeometry, PointInOfATwoByTwoAndARotatedThreeByTwo)
{
    auto t = TTestProbe::Create(0, 0);
    t->width = 2;
    t->Height = 2;
    auto d = TDevice::Create(t, 5, 5);
    // A 2 x 2 body at tile (5, 5) covers tiles 4 to 6 in mode 0, and only the centre (5, 5) in
    // mode 1.
    for (int y = 3; y <= 7; ++y)
        for (int x = 3; x <= 7; ++x) {
            const bool edge = x >= 4 && x <= 6 && y >= 4 && y <= 6;
            EXPECT_EQ(d->pointIn(x, y, 0), edge) << x << "," << y;
            EXPECT_EQ(d->pointIn(x, y, 1), x == 5 && y == 5) << x << "," << y;
        }
    t->width = 3;
    d->rot = 1;   // 2 wide, 3 high: x 4..6, y 4..7
    EXPECT_TRUE(d->pointIn(6, 7, 0));
    // (7, 5) lies right of x 4..6, and (5, 8) lies below y 4..7.
    EXPECT_FALSE(d->pointIn(7, 5, 0));
    EXPECT_FALSE(d->pointIn(5, 8, 0));
}

TEST(DraftNames, RealNameReplacesDatAndPutsTheExtraFirst)
{
    TTestLanguage lang({{"and_n", "AND with %dat% inputs (%dat%)"}, {"inv", "Inverted"}});
    auto t = TTestProbe::Create(0, 0);
    t->dmName = "{{and_n}}%datSpace%4";
    // {{key}} is looked up in the language table, and each %dat% takes the value after %datSpace%.
    // Argument 1 puts the extra name first followed by ", ", while 0 leaves it off. A key that is
    // not in the table yields the key itself.
    EXPECT_EQ(t->getRealName(1), "AND with 4 inputs (4)");
    t->dmNameExtra = "{{inv}}";
    EXPECT_EQ(t->getRealName(1), "Inverted, AND with 4 inputs (4)");
    EXPECT_EQ(t->getRealName(0), "AND with 4 inputs (4)");
    t->dmName = "{{missing}}";
    EXPECT_EQ(t->getRealName(0), "missing");
}

TEST(DraftVariants, ConnectDraftsKeepsOnlyEqualSizeAndPinCounts)
{
    auto a = TTestProbe::Create(2, 1);
    auto b = TTestProbe::Create(2, 1);
    auto otherPins = TTestProbe::Create(1, 1);
    auto otherSize = TTestProbe::Create(2, 1);
    otherSize->width = 4;
    std::vector<TDraftPtr> all = {a, nullptr, b, otherPins, otherSize};
    // Counts only drafts with the same size and pin counts, including the caller itself, and skips
    // null entries. The matches are kept as weak references in list order.
    EXPECT_EQ(a->connectDrafts(all), 2);
    ASSERT_EQ(a->similarThings.size(), 2u);
    EXPECT_EQ(a->similarThings[0].lock(), a);
    EXPECT_EQ(a->similarThings[1].lock(), b);
}

TEST(DraftRegistry, LookupByIdentifier)
{
    auto t = TTestProbe::Create(1, 1);
    draftRegistry["$testprobe"] = t;
    draftRegistry["$nulltype"] = nullptr;
    // Unknown identifiers, null entries and the empty identifier all give null. Clearing the
    // registry keeps this global state from reaching other tests.
    EXPECT_EQ(TDraftTool::getDraft("$testprobe"), t);
    EXPECT_EQ(TDraftTool::getDraft("$unknown"), nullptr);
    EXPECT_EQ(TDraftTool::getDraft("$nulltype"), nullptr);
    EXPECT_EQ(TDraftTool::getDraft(""), nullptr);
    draftRegistry.clear();
}

TEST(DraftEmpty, DrivesNothingAndKeepsItsName)
{
    auto t = TEmptyDraft::Create();
    t->Name = "Preview";
    t->width = 3;
    t->Height = 3;
    t->_AddConOutput(0, "q", TDraft::SIDE_RIGHT);
    TTestBoard tb;
    TDevice* d = tb.place(t);
    TWireComplex* w = tb.net();
    TTestBoard::out(d, 0, w);
    d->invertedOutputs[0] = 1;
    w->State = 1;
    d->Update();
    // Even with the inversion flag set, the empty draft writes nothing, so the net keeps its 1.
    EXPECT_EQ(w->State, 1);   // not written
    EXPECT_EQ(t->GetName(), "Preview");
    EXPECT_EQ(t->getID(), "$ImEmpty");
    EXPECT_EQ(t->clickAble(), 0);
}

class TSegType : public TTestProbe {
public:
    int clickAble() override { return 1; }
    // Only segment (1, 2) is clickable, and the click handler records the last cell it was given.
    int clickAbleSegment(int sx, int sy) override { return sx == 1 && sy == 2; }
    void onClickAtSegFunc(TDevice*, int sx, int sy) override { lastX = sx; lastY = sy; }
    int lastX = -99, lastY = -99;
};

TEST(DraftClicks, SegmentCellsCountFromTheBodysTopLeftAtRotationZero)
{
    auto t = std::make_shared<TSegType>();
    t->width = 4;
    t->Height = 4;
    // A 4 x 4 body reaches from -(4 / 2) = -2 tiles, so its top-left tile is 8.
    auto d = TDevice::Create(t, 10, 10);   // body from tile 8 to 12
    // Board pixel (190, 210): cell floor(190/20) - 8 = 1, floor(210/20) - 8 = 2.
    int sx = -1, sy = -1;
    EXPECT_EQ(t->_getSegFromMousePos(sx, sy, 190, 210, 20, 20, d.get()), 1);
    EXPECT_EQ(sx, 1);
    EXPECT_EQ(sy, 2);
    // Fractional tile sizes work the same way: floor(190 / 20.7) - 8 = 1 and floor(210 / 20.2) - 8
    // = 2.
    EXPECT_EQ(t->isSegmentClickAble(190, 210, 20.7f, 20.2f, d.get()), 1);
    t->_callOnClickAtSegFunc(190, 210, 20, 20, d.get());
    EXPECT_EQ(t->lastX, 1);
    EXPECT_EQ(t->lastY, 2);
    // Negative pixels floor downwards.
    EXPECT_EQ(t->_getSegFromMousePos(sx, sy, -1, -1, 20, 20, d.get()), 1);
    // floor(-1 / 20) = -1, and -1 - 8 = -9.
    EXPECT_EQ(sx, -9);
    // Turned devices get cell (0, 0).
    d->rot = 1;
    sx = sy = 5;
    // For a turned device, the lookup returns 0 and leaves sx and sy untouched, and the click
    // handler is called with cell (0, 0).
    EXPECT_EQ(t->_getSegFromMousePos(sx, sy, 190, 210, 20, 20, d.get()), 0);
    EXPECT_EQ(sx, 5);
    EXPECT_EQ(t->isSegmentClickAble(190, 210, 20, 20, d.get()), 0);
    t->_callOnClickAtSegFunc(190, 210, 20, 20, d.get());
    EXPECT_EQ(t->lastX, 0);
    EXPECT_EQ(t->lastY, 0);
}

TEST(DraftClicks, MouseOverSetsHover)
{
    auto t = TTestProbe::Create(0, 0);
    auto d = TDevice::Create(t, 0, 0);
    // Device drawing later clears this flag again.
    d->mouseOver();
    EXPECT_EQ(d->hover, 1);
}

} // namespace
