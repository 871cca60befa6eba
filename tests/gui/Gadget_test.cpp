/*
 * Tests for the gadget tree: edge anchoring through SetShape and UpdateShape, front order,
 * activation and size limits applied by a frame, viewport clipping while drawing, freeing, hit
 * tests, text item placement and small list helpers. Every gadget is a TProbe, which Create
 * registers so it shows up in GuiGadgetList, the list ListOrder reads. Probes count their Update
 * calls and can record the viewport in force when they are drawn. Tests either drive whole frames
 * through the rig's Press and Frame or call one method and read fields back.
 */
#include "WidgetRig.h"

#include "gui/FastText.h"

#include <cmath>
#include <vector>

namespace {

// A plain gadget that records the viewport it is drawn in.
class TProbe : public TPMGadget {
public:
    // Optional sink, not owned by the probe, and null records nothing; several probes share one
    // vector, so its order is the order in which the tree was drawn.
    std::vector<std::array<int, 4>>* drawn = nullptr;
    // Counts Update calls, so a test can see which gadgets a frame reached.
    int updates = 0;

    // Register is what puts the probe into GuiGadgetList, so ListOrder and the frame code see it.
    static std::shared_ptr<TProbe> Create(float x, float y, float w, float h, const TPMGadgetPtr& parent = nullptr)
    {
        auto p = Make<TProbe>(x, y, w, h, parent);
        Register(p);
        return p;
    }
    // Counts first, then hands on to UpdateOwn, which is how the children get their own Update.
    int Update() override
    {
        ++updates;
        return UpdateOwn();
    }
    // A hidden probe records nothing; otherwise it records the viewport set up by its parent
    // before DrawOwn changes it for its own children.
    int Draw() override
    {
        if (hidev) return 0;
        std::array<int, 4> v{};
        GetViewport(v[0], v[1], v[2], v[3]);
        if (drawn) drawn->push_back(v);
        return DrawOwn();
    }
};

using Gadget = WidgetRig;

// Raw pointers, so a whole order can be compared with one vector equality.
std::vector<TPMGadget*> ListOrder()
{
    std::vector<TPMGadget*> out;
    for (const TPMGadgetPtr& g : *GuiGadgetList) out.push_back(g.get());
    return out;
}

// The child starts at 10 with size 30 in a 100 parent; first is the mode for the near edge, second
// for the far edge. As the rows read, 0 keeps the size and follows the other edge, 1 keeps the
// distance to the parent's matching edge, 2 scales. For example, row 0,2 at 150 scales the right
// edge from 40 to 60 and keeps the width, so x is 30.
struct AnchorRow {
    int first, second;
    float grownX, grownW;   // parent 100 -> 150
    float doubledX, doubledW; // parent 100 -> 200
};

const std::vector<AnchorRow> kAnchorRows = {
    {0, 0, 10, 30, 10, 30},  {0, 1, 60, 30, 110, 30}, {0, 2, 30, 30, 50, 30},
    {1, 0, 10, 30, 10, 30},  {1, 1, 10, 80, 10, 130}, {1, 2, 10, 50, 10, 70},
    {2, 0, 15, 30, 20, 30},  {2, 1, 15, 75, 20, 120}, {2, 2, 15, 45, 20, 60},
};

TEST_F(Gadget, AnchoringFollowsTheTableOnBothAxes)
{
    for (const AnchorRow& r : kAnchorRows)
        for (float size : {150.0f, 200.0f}) {
            SCOPED_TRACE(testing::Message() << r.first << "," << r.second << " parent " << size);
            SetGuiSpace(nullptr);
            auto parent = TProbe::Create(0, 0, 100, 100);
            auto child = TProbe::Create(10, 10, 30, 30, parent);
            // SetShape takes left, top, right, bottom, so y and h must match x and w.
            child->SetShape(r.first, r.first, r.second, r.second);
            // A child with a parent gets shac 1; a root stays at 0.
            EXPECT_EQ(child->shac, 1);
            // The new size is measured against the one the parent had when SetShape ran.
            parent->w = parent->h = size;
            child->UpdateShape();
            const float wantX = size == 150 ? r.grownX : r.doubledX, wantW = size == 150 ? r.grownW : r.doubledW;
            EXPECT_EQ(child->x, wantX);
            EXPECT_EQ(child->w, wantW);
            EXPECT_EQ(child->y, wantX);
            EXPECT_EQ(child->h, wantW);
        }
}

TEST_F(Gadget, AnchoringTruncatesAndNeverGoesNegative)
{
    auto parent = TProbe::Create(0, 0, 100, 100);
    auto child = TProbe::Create(10, 10, 30, 30, parent);
    // x scales, y keeps its top, and the bottom keeps its 60 px gap to the parent's bottom edge.
    child->SetShape(2, 1, 2, 1);
    parent->w = 133;
    parent->h = 40; // shrunk by 60: the height would be -30
    child->UpdateShape();
    EXPECT_EQ(child->x, 13); // 13.3
    // The width is taken from the unrounded edges and then truncated: 39.9 gives 39, not 53 - 13 =
    // 40.
    EXPECT_EQ(child->w, 39); // 53.2 - 13.3
    EXPECT_EQ(child->y, 10);
    EXPECT_EQ(child->h, 0);
}

TEST_F(Gadget, AnchoringToAParentWithoutReferenceSizeChangesNothing)
{
    // A parent of size 0 gives no reference, and even the fractional 10.5 is left untouched.
    auto parent = TProbe::Create(0, 0, 0, 0);
    auto child = TProbe::Create(10.5f, 10, 30, 30, parent);
    child->SetShape(2, 2, 2, 2);
    parent->w = parent->h = 100;
    child->UpdateShape();
    EXPECT_EQ(child->x, 10.5f);
    EXPECT_EQ(child->y, 10);
    EXPECT_EQ(child->w, 30);
    EXPECT_EQ(child->h, 30);
}

TEST_F(Gadget, SetShapeOnARootChangesNothing)
{
    auto root = TProbe::Create(5, 5, 50, 50);
    root->SetShape(2, 2, 2, 2);
    EXPECT_EQ(root->shac, 0);
    // These are the values a root keeps after SetShape.
    EXPECT_EQ(root->Shape, (std::array<int, 4>{1, 1, 0, 0}));
    EXPECT_EQ(root->ow, 0);
}

TEST_F(Gadget, UpdateAllKeepsTheFrontRootInFrontAndActive)
{
    auto a = TProbe::Create(0, 0, 50, 50);
    auto b = TProbe::Create(100, 100, 100, 100);
    auto c = TProbe::Create(120, 120, 100, 100);
    auto hidden = TProbe::Create(100, 100, 200, 200);
    hidden->Hide();
    auto child = TProbe::Create(0, 0, 10, 10, c);
    // The point lies in b, c and the hidden gadget; after the frame, c rather than b is last and
    // active.
    Press(150, 150);
    Frame();
    EXPECT_EQ(ListOrder(), (std::vector<TPMGadget*>{a.get(), hidden.get(), child.get(), b.get(), c.get()}));
    EXPECT_EQ(c->act, 1);
    EXPECT_EQ(child->act, 1);
    EXPECT_EQ(b->act, 0);
    EXPECT_EQ(a->act, 0);
    // Visible roots got their Update, and through it their children.
    EXPECT_EQ(a->updates, 1);
    // The child gets its Update only through c's UpdateOwn, and the hidden root gets none.
    EXPECT_EQ(child->updates, 1);
    EXPECT_EQ(hidden->updates, 0);
}

TEST_F(Gadget, UpdateAllAppliesSizeLimits)
{
    auto narrow = TProbe::Create(0, 0, 5, 50);
    auto wide = TProbe::Create(0, 0, 5000, 5000);
    auto capped = TProbe::Create(0, 0, 300, 300);
    capped->MaxW = 200;
    capped->MinH = 400;
    Frame();
    // A width of 5 is raised to 10 with no limit set.
    EXPECT_EQ(narrow->w, 10);
    EXPECT_EQ(wide->w, 5000); // MaxW -1 never limits
    EXPECT_EQ(capped->w, 200);
    EXPECT_EQ(capped->h, 400);
}

TEST_F(Gadget, DrawOwnClipsChildrenToTheParentsAndRestoresTheViewport)
{
    std::vector<std::array<int, 4>> drawn;
    auto root = TProbe::Create(100, 100, 50, 40);
    auto child = TProbe::Create(10, 10, 100, 100, root);
    auto grandchild = TProbe::Create(0, 0, 5, 5, child);
    auto outside = TProbe::Create(200, 0, 20, 20, root); // lies beside the root
    auto lost = TProbe::Create(0, 0, 5, 5, outside);
    for (auto* p : {root.get(), child.get(), grandchild.get(), outside.get(), lost.get()})
        static_cast<TProbe*>(p)->drawn = &drawn;
    SetViewport(0, 0, 20, 20);
    root->Draw();
    ASSERT_EQ(drawn.size(), 4u);
    // The root records the outer viewport as it is; only its children are clipped.
    EXPECT_EQ(drawn[0], (std::array<int, 4>{0, 0, 20, 20}));     // the root itself
    // The child's clip is the root's rectangle, even though it lies outside the outer 20 x 20
    // viewport.
    EXPECT_EQ(drawn[1], (std::array<int, 4>{100, 100, 50, 40})); // child: the root's rectangle
    // Positions are relative to the parent: the child covers 110..210, cut by the root's 100..150
    // and 100..140.
    EXPECT_EQ(drawn[2], (std::array<int, 4>{110, 110, 40, 30})); // grandchild: the intersection
    // outside lies at 300,100 and shares nothing with the root, so the probe named lost is never
    // reached.
    EXPECT_EQ(drawn[3], (std::array<int, 4>{100, 100, 50, 40})); // outside, drawn in the root's clip
    // The child lying beside the root clips to nothing: its own children are not drawn.
    int vx, vy, vw, vh;
    // Drawing must put the caller's viewport back.
    GetViewport(vx, vy, vw, vh);
    const std::array<int, 4> after{vx, vy, vw, vh};
    EXPECT_EQ(after, (std::array<int, 4>{0, 0, 20, 20}));
}

TEST_F(Gadget, ClipToViewportOfDisjointRectanglesIsEmpty)
{
    SetViewport(0, 0, 100, 100);
    int x = 150, y = 20, w = 30, h = 30;
    ClipToViewport(x, y, w, h);
    // x is left as it was when nothing overlaps, so emptiness shows only in w or h.
    EXPECT_EQ(x, 150);
    EXPECT_LE(w, 0);
    int x2 = -10, y2 = 90, w2 = 30, h2 = 30;
    ClipToViewport(x2, y2, w2, h2);
    const std::array<int, 4> clipped{x2, y2, w2, h2};
    // -10..20 becomes 0..20, and 90..120 becomes 90..100.
    EXPECT_EQ(clipped, (std::array<int, 4>{0, 90, 20, 10}));
}

TEST_F(Gadget, FreeTakesTheWholeSubtree)
{
    auto other = TProbe::Create(0, 0, 10, 10);
    auto win = TProbe::Create(0, 0, 100, 100);
    auto child = TProbe::Create(0, 0, 50, 50, win);
    auto grandchild = TProbe::Create(0, 0, 5, 5, child);
    // The descendants leave the list with win, while the unrelated root stays.
    win->Free();
    EXPECT_EQ(ListOrder(), (std::vector<TPMGadget*>{other.get()}));
    // A freed parent is no parent.
    win.reset();
    // Once the last outside reference to the freed parent is gone, Parent() gives null.
    EXPECT_EQ(child->Parent(), nullptr);
}

TEST_F(Gadget, PointInRectIsInclusiveOnAllBorders)
{
    struct Row {
        float x, y;
        int in;
    };
    // The rectangle 10,20,30,40 covers x 10..40 and y 20..60, both ends included.
    for (const Row& r : std::vector<Row>{{10, 20, 1}, {40, 20, 1}, {10, 60, 1}, {40, 60, 1}, {25, 40, 1},
                                         {9.9f, 30, 0}, {40.1f, 30, 0}, {20, 19.9f, 0}, {20, 60.1f, 0}})
        EXPECT_EQ(PointInRect(r.x, r.y, 10, 20, 30, 40), r.in) << r.x << "," << r.y;
}

TEST_F(Gadget, ViewableAndParentViewable)
{
    auto back = TProbe::Create(0, 0, 100, 100);
    auto front = TProbe::Create(50, 50, 100, 100);
    auto child = TProbe::Create(10, 10, 20, 20, front);
    EXPECT_EQ(child->Viewable(200, 200), 0);
    EXPECT_EQ(child->Viewable(20, 20), 1); // any visible root counts, not only its own
    // With rel cleared, back no longer counts.
    back->rel = 0;
    EXPECT_EQ(child->Viewable(20, 20), 0);
    // Over its visible child the parent is not viewable; with the child hidden, it is.
    EXPECT_EQ(front->ParentViewable(65, 65), 0); // over its child
    EXPECT_EQ(front->ParentViewable(120, 120), 1);
    child->Hide();
    EXPECT_EQ(front->ParentViewable(65, 65), 1);
}

TEST_F(Gadget, ActivateOfAChildMovesItToTheEndAndActivatesItsRoot)
{
    auto a = TProbe::Create(0, 0, 10, 10);
    auto b = TProbe::Create(0, 0, 10, 10);
    auto c1 = TProbe::Create(0, 0, 10, 10, b);
    auto c2 = TProbe::Create(0, 0, 10, 10, b);
    a->Activate();
    // Only c1 moves, to the end of the list; b keeps its place, and b and the sibling c2 become
    // active as well.
    c1->Activate();
    EXPECT_EQ(ListOrder(), (std::vector<TPMGadget*>{a.get(), b.get(), c2.get(), c1.get()}));
    EXPECT_EQ(a->act, 0);
    EXPECT_EQ(b->act, 1);
    EXPECT_EQ(c2->act, 1);
    b->Inactivate();
    EXPECT_EQ(b->act, 0);
    EXPECT_EQ(c1->act, 0);
    // The child's root b is what moves to the end of the list.
    c2->SetInFront(); // a child brings its root to the front
    EXPECT_EQ(ListOrder().back(), b.get());
}

TEST_F(Gadget, DrawTextItemPlacesTextAndPictures)
{
    TGadgetContent empty("");
    // Empty content returns 0 and draws nothing.
    EXPECT_EQ(DrawTextItem(empty, 10, 10, 100, 20, -1, -1), 0);
    EXPECT_TRUE(g.calls.empty());

    TGadgetContent text("Run");
    const float fh = float(TextHeight());
    EXPECT_EQ(DrawTextItem(text, 10.7f, 10, 100, 40, -1, -1), fh);
    ASSERT_EQ(g.calls.size(), 1u);
    EXPECT_EQ(g.calls[0].x, 10);
    // x is truncated to 10, and y centres the text in the 40 px band: 10 + 20 - fh / 2.
    EXPECT_EQ(g.calls[0].y, std::trunc(10 + 20 - fh / 2));

    TGadgetContent pic(CreateImage(8, 12));
    g.Clear();
    // A picture returns its height of 12 and sits at 100 + 15 - 6 = 109.
    EXPECT_EQ(DrawTextItem(pic, 5, 100, 0, 30, -1, -1), 12);
    EXPECT_EQ(g.calls.at(0).y, 100 + 15 - 6); // centred in the band
    g.Clear();
    DrawTextItem(pic, 5, 100, 0, 0, -1, -1);
    EXPECT_EQ(g.calls.at(0).y, 100); // h 0: the top at y
    // Text drawing fills TFastText's static cache, which is cleared here so it does not carry over
    // into other tests.
    TFastText::Clear();
}

TEST_F(Gadget, ListHelpers)
{
    std::vector<std::shared_ptr<int>> list{std::make_shared<int>(1), std::make_shared<int>(2)};
    // Indexes out of range, on either side, are ignored.
    RemoveListAt(list, 5);
    RemoveListAt(list, -1);
    EXPECT_EQ(list.size(), 2u);
    RemoveListAt(list, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(*list[0], 2);
    // Null entries are skipped: three are appended and only one arrives.
    AppendListTo(list, {nullptr, std::make_shared<int>(3), nullptr});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(*list[1], 3);
    int a = 1, b = 2;
    SwapInts(a, b);
    EXPECT_EQ(a * 10 + b, 21);
}

} // namespace
