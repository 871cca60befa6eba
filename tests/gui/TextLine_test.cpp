/*
 * Checks the rich-text line model, using TextRig's fixed metrics of 8 pixels per character and
 * 16-pixel rows. A line holds styled runs (TText), plain strings and pictures, and positions count
 * from 1 across all of them. The cases cover merging runs, removing and inserting at positions,
 * searching, copying, reading single positions, wrapping, mapping positions to pixels and stepping
 * animation frames. The Items helper prints runs in brackets, strings in quotes and pictures as #,
 * and most expectations are written in that form.
 */
#include "TextRig.h"

#include "gui/TextLine.h"
#include "platform/Clock.h"
#include "tests/support/Scratch.h"

namespace {

using TextLine = TextRig;

// Adds the items in order, so the line's list starts out exactly as given, before any merging.
TTextLinePtr LineOf(const TLineItems& items)
{
    TTextLinePtr l = TTextLine::Create();
    for (const TLineItem& i : items) l->Add(i);
    return l;
}

TEST_F(TextLine, DefragJoinsRunsOfOneStyleAndPlainStrings)
{
    struct Case {
        TLineItems items;
        std::string after;
    };
    const TImagePtr pic = CreateImage(4, 4);
    // Two runs merge only when the third to fifth arguments (r, g, b, as read back later) and the
    // trailing float all match. Neighbouring plain strings always merge. A picture, or a string
    // between two runs, keeps its neighbours apart.
    const Case cases[] = {
        {{TText::Create("ab", nullptr, 1, 2, 3), TText::Create("cd", nullptr, 1, 2, 3)}, "[abcd]"},
        {{TText::Create("ab", nullptr, 1, 2, 3), TText::Create("cd", nullptr, 9, 2, 3)}, "[ab][cd]"},
        {{TText::Create("ab", nullptr, 1, 2, 3, 0.5f), TText::Create("cd", nullptr, 1, 2, 3)}, "[ab][cd]"},
        {{"ab", "cd", "e"}, "\"abcde\""},
        {{"ab", pic, "cd"}, "\"ab\"#\"cd\""},
        {{TText::Create("a"), "b", TText::Create("c")}, "[a]\"b\"[c]"},
    };
    for (const Case& c : cases) {
        TTextLinePtr l = LineOf(c.items);
        l->changed = 0;
        l->Defrag();
        EXPECT_EQ(Items(l->list), c.after);
        // Defrag sets changed even in the case where nothing could merge.
        EXPECT_EQ(l->changed, 1);
    }
}

TEST_F(TextLine, RemoveSplitsARunAndDropsEmptyOnes)
{
    struct Case {
        TLineItems items;
        int pos;
        std::string after;
    };
    const TImagePtr pic = CreateImage(4, 4);
    // Positions count from 1. Removing 2 from "abc" splits it into [a][c], and removing the only
    // character leaves no empty run. In "ab", picture, "cd", position 3 is the picture. Positions
    // 0 and 3 of "ab" lie outside and change nothing.
    const Case cases[] = {
        {{TText::Create("abc", nullptr, 5, 5, 5)}, 2, "[a][c]"},
        {{TText::Create("a")}, 1, ""},
        {{TText::Create("ab"), pic, TText::Create("cd")}, 3, "[ab][cd]"},
        {{TText::Create("ab"), TText::Create("cd")}, 3, "[ab][d]"},
        {{TText::Create("ab")}, 0, "[ab]"},
        {{TText::Create("ab")}, 3, "[ab]"},
        {{"xyz"}, 3, "\"xy\""},
    };
    for (const Case& c : cases) {
        TTextLinePtr l = LineOf(c.items);
        l->Remove(c.pos);
        EXPECT_EQ(Items(l->list), c.after) << c.pos;
        // Volume must still equal the length counted from the list after every removal.
        EXPECT_EQ(l->Volume, TTextLine::ListLength(l->list));
    }
    // Both halves keep the run's style.
    TTextLinePtr l = LineOf({TText::Create("abc", nullptr, 5, 6, 7, 0.5f)});
    l->Remove(2);
    ASSERT_EQ(l->list.size(), 2u);
    EXPECT_TRUE(l->list[0].AsText()->SameStyle(*l->list[1].AsText()));
    EXPECT_EQ(l->list[1].AsText()->g, 6);
}

TEST_F(TextLine, AddPlaceInsertsAfterAPosition)
{
    struct Case {
        int pos;
        std::string after;
    };
    const Case cases[] = {
        {0, "\"x\"[abc]"}, {-5, "\"x\"[abc]"}, {1, "[a]\"x\"[bc]"}, {3, "[abc]\"x\""}, {99, "[abc]\"x\""},
    };
    for (const Case& c : cases) {
        TTextLinePtr l = LineOf({TText::Create("abc")});
        l->AddPlace(TLineItem("x"), c.pos);
        EXPECT_EQ(Items(l->list), c.after) << c.pos;
        EXPECT_EQ(l->Volume, 4);
    }
    // A line at its limit loses its last position.
    TTextLinePtr l = LineOf({TText::Create("abc")});
    // Once at maxchars, inserting 'x' before "abc" drops the last position and gives "xab".
    l->maxchars = 3;
    l->AddPlace(TLineItem("x"), 0);
    EXPECT_EQ(l->ToString(), "xab");
}

TEST_F(TextLine, AddLineKeepsTheOrderOfTheItems)
{
    TTextLinePtr l = LineOf({TText::Create("ad")});
    // Inserting the two items after position 1 splits the "ad" run around them and keeps them in
    // the given order.
    l->AddLine({"b", TText::Create("c")}, 1);
    EXPECT_EQ(Items(l->list), "[a]\"b\"[c][d]");
}

TEST_F(TextLine, SearchesStayInsideOneRun)
{
    TTextLinePtr l = LineOf({TText::Create("ab"), TText::Create("cd"), "xcd"});
    // Positions: "ab" takes 1-2, "cd" 3-4 and "xcd" 5-7. A match must lie inside one run, so "bc"
    // is not found. Starting at 4 skips the run that starts at 3 and finds "cd" at 6.
    EXPECT_EQ(l->LInstr("bc"), -1); // spans two runs
    EXPECT_EQ(l->LInstr("cd"), 3);
    EXPECT_EQ(l->LInstr("cd", 4), 6); // the run at 3 begins before 4
    EXPECT_EQ(l->LInstr(""), -1);
    EXPECT_EQ(TTextLine::ListInstr({"q", "rs"}, "s"), 3);

    TTextLinePtr spaces = LineOf({TText::Create("  "), " x  "});
    // The line starts with three spaces, split across a run and a string, so StartInstr(" ") gives
    // 3. "x" does not start the line, so it gives 0.
    EXPECT_EQ(spaces->StartInstr(TText::Create(" ")), 3);
    EXPECT_EQ(spaces->StartInstr(TText::Create("x")), 0);
}

TEST_F(TextLine, CopySharesRunsButNotTheList)
{
    TTextLinePtr l = LineOf({TText::Create("ab"), TText::Create("cd")});
    // The copy holds the same run objects but its own list, so a removal from the copy leaves the
    // original unchanged.
    TTextLinePtr c = l->Copy();
    EXPECT_EQ(c->list[0].AsText(), l->list[0].AsText());
    c->Remove(1);
    EXPECT_EQ(l->ToString(), "abcd");
    EXPECT_EQ(c->ToString(), "bcd");
}

TEST_F(TextLine, GetAndGetTextLineGiveOnePositionItems)
{
    const TImagePtr pic = CreateImage(4, 4);
    TTextLinePtr l = LineOf({TText::Create("ab", nullptr, 1, 1, 1), pic, "cd"});
    // The line has 5 positions: a, b, picture, c, d. Get(2) is a one-character run that keeps r =
    // 1. Get(6) is past the end and gives null. GeTTextLine(2, 3) takes 3 positions from 2, and -1
    // as the count runs to the end, splitting the string into one item per character.
    EXPECT_EQ(Items({l->Get(2)}), "[b]");
    EXPECT_EQ(l->Get(2).AsText()->r, 1);
    EXPECT_EQ(Items({l->Get(3)}), "#");
    EXPECT_TRUE(l->Get(6).IsNull());
    EXPECT_EQ(Items(l->GeTTextLine(2, 3)), "[b]#\"c\"");
    EXPECT_EQ(Items(l->GeTTextLine(4, -1)), "\"c\"\"d\"");
}

TEST_F(TextLine, WrappingBreaksAfterTheLastBlankOrInsideALongWord)
{
    struct Case {
        std::string text;
        float width;
        float height, lastRow; // total height, width of the last row
        int pieces;
    };
    // A width of 56 holds 7 characters of 8 pixels. Rows are 16 high, so two rows give 32, and a
    // last row of "efgh" or "ghij" is 4 * 8 = 32 wide. At a width of 1 every row still takes one
    // character: 10 rows give 160, and the last row is 8 wide.
    const Case cases[] = {
        {"abcd efgh", 7 * 8, 32, 32, 2},   // "abcd " / "efgh"
        {"abcdefghij", 7 * 8, 32, 32, 2},  // "abcdef" / "ghij"
        {"ab", 7 * 8, 16, 16, 1},
        {"abcdefghij", 1, 160, 8, 10},     // at least one character a row
    };
    for (const Case& c : cases) {
        // Each case clears the recorded draw calls, so the Image count covers only that case's
        // pieces.
        g.Clear();
        TTextLinePtr l = LineOf({TText::Create(c.text)});
        EXPECT_EQ(l->Draw(10, 20, c.width, 0, 1, -1, -1), c.height) << c.text;
        EXPECT_EQ(l->w, c.lastRow) << c.text;
        EXPECT_EQ(g.Calls(TDrawOp::Image).size(), size_t(c.pieces)) << c.text;
    }
}

TEST_F(TextLine, PositionsMapToPixelsAndBack)
{
    TTextLinePtr l = LineOf({TText::Create("abc")});
    struct Case {
        float px;
        int pos;
    };
    // The line starts at x 100 and 'a' covers 100..107. A pixel maps to the nearest character
    // boundary: 103 gives 0 and 104, the middle of 'a', gives 1. Pixels left or right of the text
    // clamp to 0 and 3.
    const Case cases[] = {{99, 0}, {100, 0}, {103, 0}, {104, 1}, {111, 1}, {112, 2}, {123.9f, 3}, {500, 3}};
    for (const Case& c : cases) EXPECT_EQ(l->GetPos(100, 0, 0, 0, c.px), c.pos) << c.px;
    EXPECT_EQ(l->GetRealPos(100, 0, 0, 0, 0), 100);
    EXPECT_EQ(l->GetRealPos(100, 0, 0, 0, 2), 116);
    // GetRealPos gives 100 + 8 * pos, so pos 2 is at 116. Pos 9 clamps to the end, 100 + 3 * 8 =
    // 124.
    EXPECT_EQ(l->GetRealPos(100, 0, 0, 0, 9), 124);
    // A right-aligned line measures from its drawn place.
    l->align = 2;
    // Right-aligned in a width of 100, the 24-pixel text starts at 76.
    l->Draw(0, 0, 100, 0, 0, -1, -1);
    EXPECT_EQ(l->GetRealPos(0, 0, 100, 0, 0), 76);
}

TEST_F(TextLine, AnimationStylesStepTheirFrames)
{
    auto anim = std::make_shared<TAnimation>();
    anim->Images = CreateImage(4, 4, 4);
    anim->Frames = 4;
    // Each loop step adds 100 ms to now, which is exactly one frame step at this FPS.
    anim->FPS = 10; // one step per 100 ms
    anim->MS = now;
    struct Case {
        int style;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {2, {1, 2, 3, 2, 1, 0, 1, 2}},
        {1, {1, 2, 3, 0, 1, 2, 3, 0}},
        {0, {1, 2, 3, 3, 3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        anim->Style = c.style;
        anim->Frame = 0;
        std::vector<int> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            now += 100;
            g.Clear();
            anim->Play(0, 0, 0);
            ASSERT_EQ(g.Calls(TDrawOp::Image).size(), 1u);
            shown.push_back(g.Calls(TDrawOp::Image)[0].frame);
        }
        EXPECT_EQ(shown, c.shown) << c.style;
    }
    // Loading from a file that does not exist returns a false value.
    EXPECT_FALSE(TAnimation::Load(ScratchFile("no-such-animation.txt"), 1));
}

} // namespace
