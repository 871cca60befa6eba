/*
 * Covers skin loading: parsing single colour lines, reading four-line colour files, the built-in
 * skin from embedded resources, substitution when the skin path holds nothing, TPics::Load
 * creating the default skin, and loading a skin from a folder on disk. The tests read and change
 * globals such as SkinList, GuiDefaultSkin, PicsFont16 and the picture log queue, so each puts
 * back what it changes: folder loads pop their SkinList entries and the default skin is nulled
 * again.
 */
#include "gui/Skin.h"

#include "gui/Pics.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/Stream.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kRes = "incbin::res";

// The file is written in binary mode so the line endings stay exactly as given, CRLF included.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(SkinColor, IntegerLines)
{
    struct Row {
        const char* line;
        int value;
    };
    // $ means hex and % means binary; leading spaces or tabs and a sign are allowed. Parsing stops
    // at the first unfit character, so "12abc" gives 12 and "%102" gives 2. No digits gives 0, and
    // overflow saturates at INT32_MAX.
    for (const Row& r : std::vector<Row>{{"$FF", 255}, {"$1a", 26}, {"%101", 5}, {"12abc", 12}, {" -7", -7},
                                         {"\t+3", 3}, {"abc", 0}, {"", 0}, {"$", 0}, {"%102", 2},
                                         {"99999999999999", INT32_MAX}})
        EXPECT_EQ(ParseColorInt(r.line), r.value) << '"' << r.line << '"';
    EXPECT_FLOAT_EQ(ParseColorAlpha("0.5"), 0.5f);
    EXPECT_FLOAT_EQ(ParseColorAlpha(" 1"), 1.0f);
    // A non-number gives 0.
    EXPECT_FLOAT_EQ(ParseColorAlpha("x"), 0.0f);
}

TEST(SkinColor, LoadReadsFourLines)
{
    const std::string dir = ScratchDir();
    // The lines are red, green, blue, then alpha.
    WriteText(dir + "/full.col", "$FF\n%101\n12abc\n0.5\n");
    WriteText(dir + "/short.col", "10\r\n20\r\n30\r\n"); // no alpha line: invisible
    TColorPtr full = TColor::Load(dir + "/full.col");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->r, 255);
    EXPECT_EQ(full->g, 5);
    EXPECT_EQ(full->b, 12);
    EXPECT_FLOAT_EQ(full->a, 0.5f);
    TColorPtr shortOne = TColor::Load(dir + "/short.col");
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->b, 30);
    // The missing alpha line leaves alpha at 0.
    EXPECT_EQ(shortOne->a, 0);
    // A missing file gives a null pointer, not an empty colour.
    EXPECT_FALSE(TColor::Load(dir + "/missing.col"));
}

class BuiltInSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drains earlier log messages so that later emptiness checks see only this test's
        // messages.
        RegisterEmbeddedResources();
        TPics::takeLogQueue();
    }
};

TEST_F(BuiltInSkin, ValuesAndNullFields)
{
    // Loaded first, because the skin's Font is expected to be this very object.
    PicsFont16 = TPics::LoadImageFont(kRes + "/font.ttf", 16, FONT_SMOOTH);
    const size_t skins = SkinList.size();
    TSkinPtr s = TPics::loadGuiSkin(kRes);
    ASSERT_TRUE(s);
    EXPECT_TRUE(TPics::takeLogQueue().empty()); // every picture is there
    // loadGuiSkin does not add to SkinList, unlike TSkin::Load below.
    EXPECT_EQ(SkinList.size(), skins);
    EXPECT_EQ(s->Name, "qvk");
    EXPECT_EQ(s->Font, PicsFont16);
    EXPECT_FALSE(s->FontF);

    struct Col {
        const char* name;
        TColorPtr c;
        int r, g, b;
    };
    for (const Col& c : std::vector<Col>{{"window act", s->FontWindowAct, 255, 255, 255},
                                         {"window deact", s->FontWindowDeact, 255, 255, 255},
                                         {"button act", s->FontButtonAct, 0, 0, 0},
                                         {"button over", s->FontButtonOver, 0, 0, 0},
                                         {"button clicked", s->FontButtonClicked, 0, 0, 0},
                                         {"button disable", s->FontButtonDisable, 60, 60, 60},
                                         {"label", s->FontLabel, 255, 255, 255},
                                         {"text area act", s->FontTextAreaAct, 0, 0, 0},
                                         {"text area disable", s->FontTextAreaDisable, 0, 0, 0},
                                         {"marked", s->TextMarked, 220, 220, 220}}) {
        ASSERT_TRUE(c.c) << c.name;
        EXPECT_EQ(c.c->r, c.r) << c.name;
        EXPECT_EQ(c.c->g, c.g) << c.name;
        EXPECT_EQ(c.c->b, c.b) << c.name;
        EXPECT_EQ(c.c->a, 1.0f) << c.name;
    }
    // These optional pictures are absent from the built-in skin.
    for (const TImagePtr* p : {&s->TextFieldImg, &s->TextFieldOverImg, &s->TopWindowMoveableImg,
                               &s->TopWindowTitlebarImg, &s->TopWindowMoveableTitlebarImg,
                               &s->BottomWindowScaleAbleImg, &s->BottomWindowStatusbarImg,
                               &s->BottomWindowScaleAbleStatusbarImg, &s->GadgetGroup1Img,
                               &s->GadgetGroup1DisableImg})
        EXPECT_FALSE(*p);
    for (const TColorPtr* c : {&s->FontTextFieldAct, &s->FontTextFieldDisable}) EXPECT_FALSE(*c);

    struct Cells {
        TImagePtr img;
        int w, h, count;
    };
    // Window pictures have 20 px cells, 6 frames each. Button-like pictures have 5 px cells in 18
    // frames, two 3 x 3 blocks. Slider pictures hold 144 cells.
    for (const Cells& c : std::vector<Cells>{{s->TopWindowImg, 20, 20, 6}, {s->AreaWindowImg, 20, 20, 6},
                                             {s->BottomWindowImg, 20, 20, 6}, {s->ButtonClickedImg, 5, 5, 18},
                                             {s->GadgetGroup0DisableImg, 5, 5, 18},
                                             {s->SliderButtonsOverImg, 5, 5, 144}, {s->SliderImg, 5, 5, 144},
                                             {s->TextAreaDisableImg, 5, 5, 18}, {s->TextCursorImg, 7, 7, 3}}) {
        ASSERT_TRUE(c.img);
        EXPECT_EQ(c.img->width, c.w);
        EXPECT_EQ(c.img->height, c.h);
        EXPECT_EQ(c.img->FrameCount(), c.count);
    }
    // The handle is centred on the 7 px cursor.
    EXPECT_EQ(s->TextCursorImg->handleX, 3.5f);
    EXPECT_EQ(s->TextCursorImg->handleY, 3.5f);
}

TEST_F(BuiltInSkin, MissingPicturesGetSubstitutes)
{
    // A path with no pictures still yields a skin, with an 18-frame substitute button and log
    // messages.
    TSkinPtr s = TPics::loadGuiSkin("incbin::nowhere");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->ButtonImg);
    EXPECT_EQ(s->ButtonImg->FrameCount(), 18);
    EXPECT_FALSE(TPics::takeLogQueue().empty());
}

TEST_F(BuiltInSkin, PicsLoadMakesTheDefaultSkin)
{
    // With no loader hook set, TPics::Load still builds the default skin.
    TPics::guiSkinLoader = nullptr;
    GuiDefaultSkin = nullptr;
    TPics::Load(kRes);
    ASSERT_TRUE(GuiDefaultSkin);
    EXPECT_EQ(GuiDefaultSkin->Name, "qvk");
    EXPECT_EQ(GuiDefaultSkin->Font, PicsFont16);
    // The global is reset so later tests start without a default skin.
    GuiDefaultSkin = nullptr;
}

TEST_F(BuiltInSkin, FolderSkin)
{
    const std::string dir = ScratchDir();
    // The names are copied with mixed case to check that lookup ignores case.
    ASSERT_TRUE(CopyFile(kRes + "/button.png", dir + "/Button.PNG"));
    ASSERT_TRUE(CopyFile(kRes + "/topwindow.png", dir + "/topwindow.png"));
    ASSERT_TRUE(CopyFile(kRes + "/font.ttf", dir + "/font.TTF"));
    WriteText(dir + "/label.col", "1\n2\n3\n1\n");
    const int flags = GetDefaultImageFlags();
    const size_t skins = SkinList.size();

    // A trailing backslash is accepted, and Name keeps the path as given.
    TSkinPtr s = TSkin::Load(dir + "\\");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Name, dir + "\\");
    ASSERT_TRUE(s->ButtonImg); // found whatever the case of its name
    EXPECT_EQ(s->ButtonImg->FrameCount(), 18);
    EXPECT_EQ(s->ButtonImg->flags, IMG_MASKED | IMG_FILTERED);
    ASSERT_TRUE(s->TopWindowImg);
    EXPECT_FALSE(s->ButtonOverImg); // missing: null
    EXPECT_FALSE(s->TextCursorImg);
    ASSERT_TRUE(s->Font);
    EXPECT_EQ(s->FontF, s->Font); // fontf.ttf missing: the first font
    ASSERT_TRUE(s->FontLabel);
    EXPECT_EQ(s->FontLabel->g, 2);
    EXPECT_FALSE(s->FontButtonAct);
    // Loading restores the default image flags after giving skin pictures their own.
    EXPECT_EQ(GetDefaultImageFlags(), flags); // other pictures keep their flags
    // TSkin::Load appends the skin to SkinList; it is popped to leave the global as found.
    ASSERT_EQ(SkinList.size(), skins + 1);
    EXPECT_EQ(SkinList.back(), s);
    SkinList.pop_back();

    // A missing folder still gives a skin, with every field empty, and it is registered too, hence
    // the second pop.
    TSkinPtr empty = TSkin::Load(dir + "/does-not-exist");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->ButtonImg);
    EXPECT_FALSE(empty->Font);
    SkinList.pop_back();
}

} // namespace
