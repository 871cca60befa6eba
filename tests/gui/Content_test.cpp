#include "TextRig.h"

#include "gui/Content.h"

namespace {

using Content = TextRig;

TEST_F(Content, UpdateSplitCopiesTheIndentation)
{
    TContentPtr c = ContentOf({"  ab\rcd", "x\ry\rz"});
    c->UpdateSplit(1);
    EXPECT_EQ(Lines(*c), (std::vector<std::string>{"  ab", "  cd", "x", "y", "z"}));
    TContentPtr plain = ContentOf({"  ab\rcd"});
    plain->UpdateSplit(0);
    EXPECT_EQ(Lines(*plain), (std::vector<std::string>{"  ab", "cd"}));
}

TEST_F(Content, RemoveDeletesRangesAndJoinsLines)
{
    struct Case {
        std::vector<std::string> lines;
        TTextPos p1, p2;
        std::vector<std::string> after;
        TTextPos start;
    };
    const Case cases[] = {
        {{"abcd", "efgh", "ijkl"}, {2, 0}, {1, 2}, {"abjkl"}, {2, 0}},
        {{"abcd", "efgh", "ijkl"}, {1, 2}, {2, 0}, {"abjkl"}, {2, 0}},
        {{"abcd", "efgh"}, {1, 0}, {3, 0}, {"ad", "efgh"}, {1, 0}},
        {{"abcd", "efgh"}, {4, 0}, {5, 0}, {"abcdefgh"}, {4, 0}},   // past the line end
        {{"abcd", "efgh"}, {-1, 1}, {0, 1}, {"abcdefgh"}, {4, 0}},  // before a line start
        {{"abcd"}, {4, 0}, {5, 0}, {"abcd"}, {4, 0}},               // nothing after the last line
        {{"ab", "cd"}, {1, 0}, {2, 1}, {"a"}, {1, 0}},              // the last row goes whole
        {{"ab", "", "cd"}, {0, 1}, {0, 2}, {"ab", "cd"}, {0, 1}},
    };
    for (const Case& c : cases) {
        TContentPtr content = ContentOf(c.lines);
        EXPECT_EQ(content->Remove(c.p1, c.p2), c.start);
        EXPECT_EQ(Lines(*content), c.after);
    }
}

TEST_F(Content, GetTextLineSeparatesRowsWithBreaks)
{
    TContentPtr c = ContentOf({"abc", "de", "fgh"});
    EXPECT_EQ(Items(c->GetTextLine({1, 0}, {2, 2})), "[b][c]\"\r\"[d][e]\"\r\"[f][g]");
    EXPECT_EQ(Items(c->GetTextLine({2, 0}, {0, 0})), "[a][b]");
}

TEST_F(Content, CorrectPosNormalisesACaret)
{
    struct Case {
        TTextPos in;
        int flag;
        TTextPos out;
    };
    const Case cases[] = {
        {{-1, 0}, 0, {0, 0}},
        {{-1, 3}, 0, {5, 2}},
        {{6, 1}, 0, {0, 2}},
        {{6, 1}, 1, {2, 2}},
        {{5, 1}, 1, {5, 1}},
        {{9, 3}, 1, {9, 3}}, // no next line
    };
    TContentPtr c = ContentOf({"ab", "  xyz", "  cde", "q"});
    for (const Case& k : cases) {
        TTextPos p = k.in;
        c->CorrectPos(p, k.flag);
        EXPECT_EQ(p, k.out) << k.in.column << "," << k.in.row;
    }
}

TEST_F(Content, HitTestsAndCaretPositions)
{
    TContentPtr c = ContentOf({"abc", "defgh"});
    c->Draw(0, 0, 200, 0, -1, -1);
    EXPECT_EQ(c->h, 32);
    EXPECT_EQ(c->w, 40);
    EXPECT_EQ(c->GetPos(10, 20, 200, 0, 13, 30), (TTextPos{0, 0})); // left half of "a"
    EXPECT_EQ(c->GetPos(10, 20, 200, 0, 14, 30), (TTextPos{1, 0})); // right half
    EXPECT_EQ(c->GetPos(10, 20, 200, 0, 30, 40), (TTextPos{3, 1}));
    EXPECT_EQ(c->GetPos(10, 20, 200, 0, 30, 400), (TTextPos{3, 1})); // below: the last line
    const auto p = c->GetRealPos(10, 20, 200, 0, 2, 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 26);
    EXPECT_EQ(p->y, 36);
    EXPECT_EQ(c->GetRealPos(10, 20, 200, 0, -1, 9)->x, 50); // line end, row clamped
    EXPECT_FALSE(TContent::Create()->GetRealPos(0, 0, 0, 0, 0, 0));
    // A content without lines gets one where a position is asked for.
    TContentPtr empty = TContent::Create();
    EXPECT_EQ(empty->GetPos(0, 0, 0, 0, 5, 5), (TTextPos{0, 0}));
    EXPECT_EQ(empty->LineCount(), 1);
}

TEST_F(Content, DrawSkipsLinesOutsideTheClipBandButKeepsTheirPlace)
{
    TContentPtr c = ContentOf({"aa", "bb", "cc", "dd"});
    c->Draw(0, 0, 100, 0, -1, -1);
    g.Clear();
    EXPECT_EQ(c->Draw(0, 0, 100, 0, 17, 10), 64);
    const auto draws = g.Calls(TDrawOp::Image);
    ASSERT_EQ(draws.size(), 1u);
    // An edited line outside the band is measured all the same.
    c->LineList[3]->AddString("dddd");
    c->Draw(0, 0, 100, 0, 17, 10);
    EXPECT_EQ(c->w, 48);
    // Adjust shares the height among the rows.
    c->Adjust = 1;
    g.Clear();
    c->Draw(0, 0, 100, 200, -1, -1);
    for (const TTextLinePtr& l : c->LineList) EXPECT_EQ(l->h, 33); // each piece centred in a 50 px band
}

TEST_F(Content, AddPlaceOfABreakSplitsTheLine)
{
    TContentPtr c = ContentOf({"    abcd"});
    c->AddPlace(TLineItem("\r"), {6, 0}, 1);
    EXPECT_EQ(Lines(*c), (std::vector<std::string>{"    ab", "    cd"}));
    // Lengths are exact at once: the caret lands behind the indentation.
    TTextPos caret{7, 0};
    c->CorrectPos(caret, 1);
    EXPECT_EQ(caret, (TTextPos{4, 1}));
}

} // namespace
