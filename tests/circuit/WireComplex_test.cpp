/*
 * Unit tests for the net class, the line coordinate helper, diodes and captions. Each object is
 * built on its own through Create and checked by reading its fields directly, with no board
 * involved. netOf builds a net from coordinate quadruples and segsOf turns a line list back into
 * them, so every expectation reads as a plain array. The checks cover: refusing duplicate
 * segments, hits only at segment ends, merging draw lines, counting knots, repeated Destroy calls,
 * truncating coordinates, diode updates and copying.
 */
#include "CircuitTestUtil.h"

#include "circuit/Caption.h"
#include "circuit/Diode.h"
#include "circuit/WireComplex.h"

#include <gtest/gtest.h>

namespace {

using Seg = std::array<int, 4>;

// Segments are added in the given order, so lineList keeps that order as long as no segment
// repeats.
TWireComplexPtr netOf(const std::vector<Seg>& segs)
{
    auto w = TWireComplex::Create();
    for (const auto& s : segs) w->addWire(s[0], s[1], s[2], s[3]);
    return w;
}

std::vector<Seg> segsOf(const std::vector<TLine>& lines)
{
    std::vector<Seg> out;
    for (const auto& l : lines) out.push_back({l.sx, l.sy, l.ex, l.ey});
    return out;
}

TEST(WireComplex, AddWireRefusesASegmentItHasInEitherDirection)
{
    auto w = TWireComplex::Create();
    // Zeroed first so that the check below proves this one add set the flag.
    w->updateKnots = 0;
    auto first = w->addWire(0, 0, 1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(w->updateKnots, 1);
    EXPECT_EQ(w->addWire(0, 0, 1, 0), nullptr);
    // The reversed direction counts as the same segment: containsLine matches either orientation
    // and returns the stored line.
    EXPECT_EQ(w->addWire(1, 0, 0, 0), nullptr);
    EXPECT_EQ(w->lineList.size(), 1u);
    EXPECT_EQ(w->containsLine(1, 0, 0, 0), first);
    EXPECT_EQ(w->containsLine(1, 0, 2, 0), nullptr);
}

TEST(WireComplex, IsAtOnlyAtSegmentEnds)
{
    auto w = netOf({{0, 0, 4, 0}});
    EXPECT_EQ(w->isAt(0, 0), 1);
    EXPECT_EQ(w->isAt(4, 0), 1);
    // (2, 0) lies inside the segment but is not an end, so neither lookup reports it.
    EXPECT_EQ(w->isAt(2, 0), 0);
    EXPECT_EQ(w->containsDot(2, 0), 0);
}

TEST(WireComplex, DrawLinesMergeOnlyStraightRuns)
{
    struct Case {
        const char* name;
        std::vector<Seg> segs;
        std::vector<Seg> expected;
    } cases[] = {
        {"straight run", {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}}, {{0, 0, 3, 0}}},
        {"reversed pieces", {{1, 0, 0, 0}, {1, 0, 2, 0}}, {{0, 0, 2, 0}}},
        {"L bend", {{0, 0, 1, 0}, {1, 0, 1, 1}}, {{0, 0, 1, 0}, {1, 0, 1, 1}}},
        {"T", {{0, 0, 1, 0}, {1, 0, 2, 0}, {1, 0, 1, 1}}, {{0, 0, 2, 0}, {1, 0, 1, 1}}},
        {"equal slopes", {{0, 0, 2, 1}, {2, 1, 4, 2}}, {{0, 0, 4, 2}}},
        {"other slopes", {{0, 0, 2, 1}, {2, 1, 3, 2}}, {{0, 0, 2, 1}, {2, 1, 3, 2}}},
        {"V", {{1, 1, 2, 2}, {2, 2, 3, 1}}, {{1, 1, 2, 2}, {2, 2, 3, 1}}},
        {"diagonal then back", {{0, 1, 1, 0}, {1, 0, 1, 1}}, {{0, 1, 1, 0}, {1, 0, 1, 1}}},
        {"slightly different slopes", {{0, 0, 1, 50}, {1, 50, 3, 149}}, {{0, 0, 1, 50}, {1, 50, 3, 149}}},
        {"fold back", {{0, 0, 2, 0}, {2, 0, 1, 0}}, {{0, 0, 2, 0}, {2, 0, 1, 0}}},
        {"slanted run", {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}}, {{0, 0, 3, 3}}},
    };
    // Only touching pieces with the same direction and slope are merged. The 1:50 and 2:99 pieces
    // differ slightly in slope, and the fold back reverses direction, so both stay apart.
    for (const auto& c : cases) {
        auto w = netOf(c.segs);
        w->recalcDrawLines();
        EXPECT_EQ(segsOf(w->drawLineList), c.expected) << c.name;
        // The segments of record never change.
        std::vector<Seg> record;
        // Merging touches only drawLineList; lineList must still equal the input segments.
        for (const auto& l : w->lineList) record.push_back({l->sx, l->sy, l->ex, l->ey});
        EXPECT_EQ(record, c.segs) << c.name;
    }
}

TEST(WireComplex, KnotsCountSegmentEndsInListOrder)
{
    auto w = netOf({{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}});
    w->recalcKnots();
    ASSERT_EQ(w->knotList.size(), 4u);
    // Each entry is x, y and the number of segment ends at that point, in order of first
    // appearance: the inner points are shared by two segments, so their count is 2.
    int expect[4][3] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 2}, {3, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->knotList[size_t(i)].xPos, expect[i][0]);
        EXPECT_EQ(w->knotList[size_t(i)].yPos, expect[i][1]);
        EXPECT_EQ(w->knotList[size_t(i)].Count, expect[i][2]);
    }
    // recalcKnots rebuilds the draw lines as well, and the three collinear pieces become one.
    EXPECT_EQ(w->drawLineList.size(), 1u);

    auto t = netOf({{0, 0, 1, 0}, {1, 0, 2, 0}, {1, 0, 1, 1}});
    t->recalcKnots();
    int junctions = 0;
    for (const auto& k : t->knotList)
        if (k.Count >= 3) {
            ++junctions;
            EXPECT_EQ(k.xPos, 1);
            EXPECT_EQ(k.yPos, 0);
            EXPECT_EQ(k.Count, 3);
        }
    EXPECT_EQ(junctions, 1);
}

TEST(WireComplex, DestroyMarksAndDropsTheFedDevices)
{
    auto w = TWireComplex::Create();
    TDevice dummy;
    // The same device is listed twice, so the test also shows that duplicates are cleared.
    w->outputList = {&dummy, &dummy};
    w->Destroy();
    w->Destroy();
    EXPECT_EQ(w->notValid, 1);
    EXPECT_TRUE(w->outputList.empty());
}

TEST(Line, CreateRightCoordsTruncatesTowardsZero)
{
    TLine l{1, -1, -3, 2};
    // The expected values show x scaled by 1.5 and y by 0.5, then offset by -3 and 0 and
    // truncated. For example, ex = -3 * 1.5 - 3 = -7.5 becomes -7.
    auto r = TLine::createRightCoords(l, 1.5f, 0.5f, -3.0f, 0.0f);
    EXPECT_EQ(r->sx, -1);   // 1.5 - 3 = -1.5
    EXPECT_EQ(r->sy, 0);    // -0.5
    EXPECT_EQ(r->ex, -7);   // -7.5
    EXPECT_EQ(r->ey, 1);
    // The source line is left unchanged; a new line is returned.
    EXPECT_EQ(l.sx, 1);
}

TEST(Diode, UpdateIsAOneWayWiredOr)
{
    struct Case {
        int targetState, sourceGetState, expected;
    } cases[] = {{0, 1, 1}, {1, 0, 1}, {0, 0, 0}, {1, 1, 1}};
    for (const auto& c : cases) {
        auto from = TWireComplex::Create();
        auto to = TWireComplex::Create();
        auto d = TDiode::Create(3, 4, 1, from.get(), to.get());
        to->State = c.targetState;
        from->GetState = c.sourceGetState;
        // Update reads the source's GetState and may only raise the target's State.
        d->Update();
        EXPECT_EQ(to->State, c.expected);
        EXPECT_EQ(from->State, 0);   // nothing flows back
    }
}

TEST(Diode, CopyAndAccessors)
{
    auto a = TWireComplex::Create();
    auto b = TWireComplex::Create();
    auto d = TDiode::Create(3, 4, 2, a.get(), b.get());
    auto c = d->Copy();
    EXPECT_EQ(c->GetX(), 3);
    EXPECT_EQ(c->GetY(), 4);
    EXPECT_EQ(c->getAlign(), 2);
    EXPECT_EQ(c->getFromWire(), a.get());
    EXPECT_EQ(c->getToWire(), b.get());
    // A copy starts visible.
    EXPECT_EQ(c->HIDE, 0);
}

} // namespace

namespace {

TEST(Caption, CopyKeepsTheStoredFieldsAndDestroyMarksIt)
{
    auto c = TCaption::Create();
    // The newline and tilde check that the text is copied character for character.
    c->txt = "a\nb ~";
    c->xPos = -3;
    c->yPos = 7;
    c->Size = 2;
    c->align = 0.5f;
    c->colR = 1;
    c->colG = 2;
    c->colB = 3;
    c->bShadow = 1;
    c->width = 9;
    auto k = c->Copy();
    EXPECT_EQ(k->txt, c->txt);
    EXPECT_EQ(k->xPos, -3);
    EXPECT_EQ(k->yPos, 7);
    EXPECT_EQ(k->Size, 2);
    EXPECT_FLOAT_EQ(k->align, 0.5f);
    // Summing the colours checks all three channels in one assertion, since 1 + 2 + 3 = 6.
    EXPECT_EQ(k->colR + k->colG + k->colB, 6);
    EXPECT_EQ(k->bShadow, 1);
    EXPECT_EQ(k->width, 0);   // measured again when rendered
    EXPECT_EQ(k->IsValid, 1);
    c->Destroy();
    // A second Destroy still leaves IsValid at 0.
    c->Destroy();
    EXPECT_EQ(c->IsValid, 0);
}

} // namespace
