/*
 * Tests a registry that loads GUI pictures, nine-slice rects, fonts and per-style device pictures
 * from a resource folder, some at once and some as placeholders decoded on first draw or on
 * forceImageLoad. The fixture registers the embedded resources, sends every draw to a recording
 * target, and installs a picture reader that counts decodes by path before it hands the path on to
 * the PNG loader. TearDown resets that reader, any skin loader a test installed, the queued
 * messages and the graphics target, so no test sees another's global state. The tests cover sizes,
 * frames and handles after Load, substitutes and queued messages for a folder without pictures,
 * the flushing of the queue into the log, decode counts across skin switches, out-of-range styles,
 * cell fallbacks and the wire colour table.
 */
#include "gui/Pics.h"

#include "platform/DebugLog.h"
#include "platform/GraphicsRecorder.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// kRes is the folder filled by RegisterEmbeddedResources; the tests expect kNowhere to hold none
// of the pictures, so every loader takes its fallback there.
const std::string kRes = "incbin::res";
const std::string kNowhere = "incbin::nowhere";

// Loads the registry into a recording target and counts every picture the
// registry decodes, by path.
class PicsTest : public ::testing::Test {
protected:
    // Records each draw call, so tests can count calls and read their image, frame, position and
    // size without rendering.
    TGraphicsRecorder g;
    // Keyed by full path as the registry passes it, e.g. kRes + "/mode.png".
    std::map<std::string, int> decodes;

    void SetUp() override
    {
        RegisterEmbeddedResources();
        SetGraphics(&g);
        // The reader counts before it delegates, so a decode that fails is counted too.
        TPics::SetPictureReader([this](const std::string& path, std::string* error) {
            ++decodes[path];
            return LoadPixmapPNG(path, error);
        });
    }
    void TearDown() override
    {
        TPics::SetPictureReader({});
        TPics::guiSkinLoader = nullptr;
        // takeLogQueue empties the queue, as the queue test checks, so messages from one test
        // never reach the next.
        TPics::takeLogQueue();
        SetGraphics(nullptr);
    }
    // operator[] inserts 0 for a path never decoded, so a picture that was never read reports 0.
    int Decodes(const std::string& name) { return decodes[kRes + "/" + name]; }
};

// Placeholders are told apart only by their dynamic type, TUnloadedImage.
bool IsPlaceholder(const TImagePtr& img) { return dynamic_cast<const TUnloadedImage*>(img.get()) != nullptr; }

struct TPictureCase {
    const char* name;
    // Points at the registry's global variable, so forceImageLoad can replace a placeholder in
    // that variable.
    TImagePtr* var;
    int width, height, frames;
    float handleX, handleY;
    int flags;
};

// Forces the load first, so the checks see the decoded picture rather than the placeholder; the
// ASSERTs stop before a null image is read or frames are walked with the wrong count.
void ExpectPicture(const TPictureCase& c)
{
    SCOPED_TRACE(c.name);
    TPics::forceImageLoad(*c.var);
    const TImagePtr& img = *c.var;
    ASSERT_TRUE(img);
    EXPECT_FALSE(IsPlaceholder(img));
    EXPECT_EQ(img->width, c.width);
    EXPECT_EQ(img->height, c.height);
    ASSERT_EQ(img->FrameCount(), c.frames);
    for (const TPixmapPtr& f : img->frames) EXPECT_TRUE(f);
    EXPECT_FLOAT_EQ(img->handleX, c.handleX);
    EXPECT_FLOAT_EQ(img->handleY, c.handleY);
    EXPECT_EQ(img->flags, c.flags);
}

// A nine-slice holds one image of nine frames, each a square of the tile size.
void ExpectNineSlice(const char* name, const TImageRectPtr& rect, int tile)
{
    SCOPED_TRACE(name);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->tilewidth, tile);
    EXPECT_EQ(rect->TileHeight, tile);
    ASSERT_TRUE(rect->image);
    EXPECT_EQ(rect->image->width, tile);
    EXPECT_EQ(rect->image->height, tile);
    EXPECT_EQ(rect->image->FrameCount(), 9);
}

TEST_F(PicsTest, EveryRegisteredPictureLoadsWithItsSizeFramesAndHandle)
{
    TPics::Load(kRes);
    // The three flags that differ are spelled out in their rows: wire adds IMG_MIPMAPPED, and
    // diode has IMG_MASKED alone.
    constexpr int F = IMG_FILTERED; // the default flags Load sets
    const TPictureCase interface[] = {
        {"mode", &PicsMode, 20, 20, 8, 10, 10, F},
        {"pof", &PicsPof, 256, 256, 1, 128, 128, F},
        {"control", &PicsControl, 480, 320, 1, 240, 160, F},
        {"tabber", &PicsTabber, 8, 21, 1, 0, 0, F},
        {"fs", &PicsFs, 96, 96, 1, 48, 48, F},
        {"tb", &PicsTb, 8, 36, 1, 0, 0, F},
        {"item", &PicsItem, 28, 28, 9, 0, 0, F},
        {"notify", &PicsNotify, 400, 160, 1, 0, 0, F},
        {"msgkind", &PicsMsgKind, 94, 114, 3, 0, 0, F},
        {"tabclose", &PicsTabClose, 10, 10, 3, 0, 0, F},
        {"starttool", &PicsStartTool, 640, 420, 1, 0, 0, F},
        {"filetype", &PicsFileType, 16, 16, 2, 0, 0, F},
        {"luaedit", &PicsLuaEdit, 20, 20, 6, 0, 0, F},
    };
    for (const TPictureCase& c : interface) ExpectPicture(c);

    // The nine-slices come straight from Load, not through placeholders, so they are checked
    // without forceImageLoad.
    ExpectNineSlice("screenborder", PicsScreenBorder, 8);
    ExpectNineSlice("tab", PicsTab, 7);
    ExpectNineSlice("tabOn", PicsTabOn, 7);
    ExpectNineSlice("tabHover", PicsTabHover, 7);
    ExpectNineSlice("hint", PicsHint, 10);

    const std::pair<const char*, TImageFontPtr*> fonts[] = {
        {"24", &PicsFont24}, {"16", &PicsFont16}, {"13", &PicsFont13}, {"8", &PicsFont8}};
    for (auto [size, font] : fonts) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(*font);
        EXPECT_EQ((*font)->Size(), std::stoi(size));
        EXPECT_EQ((*font)->Style() & FONT_SMOOTH, FONT_SMOOTH);
        EXPECT_GT((*font)->TextWidth("Ag"), 0);
    }

    // 56 menu icons, every one empty.
    ASSERT_TRUE(PicsMenuIcons);
    // The frames are null, and menuicon.png is never decoded, as checked at the end.
    EXPECT_EQ(PicsMenuIcons->FrameCount(), 56);
    for (const TPixmapPtr& f : PicsMenuIcons->frames) EXPECT_FALSE(f);

    // selectSkin repoints every device variable to the chosen style's pictures; each style's wire
    // picture must be decoded exactly once.
    for (int style = 0; style < TPics::skinsAvailable; ++style) {
        SCOPED_TRACE("style " + std::to_string(style));
        TPics::selectSkin(style);
        const TPictureCase devices[] = {
            {"wire", &PicsWire, 5, 5, 3, 2.5f, 2.5f, IMG_FILTERED | IMG_MIPMAPPED},
            {"mark", &PicsMark, 9, 9, 1, 4.5f, 4.5f, F},
            {"switch", &PicsSwitch, 40, 40, 14, 20, 20, F},
            {"led", &PicsLed, 40, 40, 4, 20, 20, F},
            {"connections", &PicsConnections, 20, 20, 5, 10, 10, F},
            {"digital", &PicsDigital, 100, 160, 8, 50, 80, F},
            {"diode", &PicsDiode, 20, 20, 1, 10, 10, IMG_MASKED},
            {"shift", &PicsShift, 21, 21, 4, 0, 0, F},
            {"speaker", &PicsSpeaker, 40, 40, 2, 20, 20, F},
        };
        for (const TPictureCase& c : devices) ExpectPicture(c);
        ExpectNineSlice("device", PicsDevice, 20);
        EXPECT_EQ(Decodes("wire" + std::to_string(style) + ".png"), 1);
    }

    // Every picture came from the embedded files, and nothing failed.
    EXPECT_EQ(PicsLogQueue, std::vector<std::string>{});
    EXPECT_EQ(Decodes("menuicon.png"), 0);
}

TEST_F(PicsTest, MissingPicturesGiveSubstitutesAndQueuedMessages)
{
    // Every picture is missing here, so each loader queues a message and makes a substitute.
    TPics::Load(kNowhere);
    const std::string N = kNowhere + "/";
    auto rect = [&](const char* f) { return "Couldn't find imagerect '" + N + f + "' so I'll use an empty one!"; };
    auto image = [&](const char* f) { return "Couldn't find image '" + N + f + "' so I'll create an empty one!"; };
    auto anim = [&](const char* f) { return "Couldn't find animimage '" + N + f + "' so I'll use an empty one!"; };
    // The texts are compared character for character with what the loaders queue.
    const std::string font = "Couldn't finde font '" + N + "font.ttf' so I'll use default font instead.";
    // Placeholders say nothing yet: only what Load decodes at once.
    const std::vector<std::string> atStart = {
        rect("screenborder.png"), font, font, font, font,
        rect("tab.png"), rect("tabOn.png"), rect("tabHover.png"),
        image("fs.png"), rect("hint.png"), image("tb.png"),
        anim("tabclose.png"), anim("filetype.png"), anim("luaedit.png"),
        rect("device0.png"), rect("device1.png"), rect("device2.png"),
        // the widget skin, made at the end
        anim("topwindow.png"), anim("areawindow.png"), anim("bottomwindow.png"),
        anim("button.png"), anim("buttonover.png"), anim("buttonclicked.png"), anim("buttondisable.png"),
        anim("group0.png"), anim("group0disable.png"),
        anim("sliderbuttons.png"), anim("sliderbuttonsover.png"), anim("sliderbuttonsclicked.png"),
        anim("sliderbuttonsdisable.png"),
        anim("slider.png"), anim("sliderover.png"), anim("sliderclicked.png"), anim("sliderdisable.png"),
        anim("textarea.png"), anim("textareaover.png"), anim("textareaclicked.png"), anim("textareadisable.png"),
        anim("textcursor.png"),
    };
    EXPECT_EQ(PicsLogQueue, atStart);

    EXPECT_FALSE(PicsFont24); // the built-in font
    // Substitute nine-slices have tiles of 128 whatever the real picture's size.
    ExpectNineSlice("screenborder", PicsScreenBorder, 128);
    ExpectNineSlice("device", PicsDevice, 128);
    EXPECT_EQ(PicsScreenBorder->image->frames[4]->ReadPixel(0, 0), 0x99FF0000u);
    ExpectPicture({"tb", &PicsTb, 128, 128, 1, 0, 0, IMG_FILTERED});
    // The substitute's handle is its centre, 64, 64, just as fs was centred at 48, 48 when 96 x
    // 96.
    ExpectPicture({"fs", &PicsFs, 128, 128, 1, 64, 64, IMG_FILTERED});
    EXPECT_EQ(PicsTb->frames[0]->ReadPixel(127, 127), 0x99FF0000u);
    // (cell width x (first + count)) x cell height, cut into the cells asked for.
    ExpectPicture({"tabclose", &PicsTabClose, 10, 10, 3, 0, 0, IMG_FILTERED});

    // A missing placeholder speaks up when it is first drawn.
    PicsLogQueue.clear();
    // PicsMode is drawn twice but queues one message: only the first draw decodes the placeholder.
    TPics::DrawImage(PicsMode, 0, 0, 7);
    TPics::DrawImage(PicsWire, 0, 0, 0);
    TPics::DrawImage(PicsMode, 0, 0, 7);
    EXPECT_EQ(PicsLogQueue, (std::vector<std::string>{anim("mode.png"), anim("wire0.png")}));
    ExpectPicture({"mode", &PicsMode, 20, 20, 8, 10, 10, IMG_FILTERED});
    ExpectPicture({"wire", &PicsWire, 5, 5, 3, 2.5f, 2.5f, IMG_FILTERED | IMG_MIPMAPPED});
    // Substitutes are real images, so all three draws reach the target.
    EXPECT_EQ(g.Calls(TDrawOp::Image).size(), 3u);
}

// log.takeQueuedErrors lets DebugLog write the queued messages first, each as "TPics Error: " plus
// the text and CRLF, then its own line; the queue is empty afterwards.
TEST_F(PicsTest, TheQueueIsWrittenBeforeTheNextLogLine)
{
    TLog log;
    log.takeQueuedErrors = TPics::takeLogQueue;
    SetCurrentLog(&log);
    TPics::Log("first");
    TPics::Log("second");
    DebugLog("Prepared TPics");
    SetCurrentLog(nullptr);
    const size_t first = log.debugData.find("TPics Error: first\r\n");
    const size_t second = log.debugData.find("TPics Error: second\r\n");
    const size_t line = log.debugData.find("Prepared TPics");
    ASSERT_NE(first, std::string::npos) << log.debugData;
    EXPECT_LT(first, second);
    EXPECT_LT(second, line);
    EXPECT_NE(line, std::string::npos);
    EXPECT_TRUE(PicsLogQueue.empty());
    EXPECT_TRUE(TPics::takeLogQueue().empty());
}

TEST_F(PicsTest, PlaceholdersDecodeOnceOnFirstDraw)
{
    TPics::Load(kRes);
    ASSERT_TRUE(IsPlaceholder(PicsMode));
    EXPECT_EQ(Decodes("mode.png"), 0);
    // Drawn through the plain layer a placeholder is empty and draws nothing.
    DrawImage(PicsMode, 0, 0, 0);
    EXPECT_TRUE(g.calls.empty());
    EXPECT_EQ(ImageWidth(PicsMode), 0);

    // The first TPics draw decodes and swaps the variable; the later draws reuse that image, so
    // mode.png is decoded once and the pointer stays first.
    TPics::DrawImage(PicsMode, 10, 20, 3);
    const TImage* first = PicsMode.get();
    TPics::DrawImage(PicsMode, 30, 40, 4);
    TPics::DrawImageRect(PicsMode, 0, 0, 50, 60, 5);
    EXPECT_EQ(Decodes("mode.png"), 1);
    EXPECT_EQ(PicsMode.get(), first);
    ASSERT_EQ(g.calls.size(), 3u);
    EXPECT_EQ(g.calls[0].image, first);
    EXPECT_EQ(g.calls[0].frame, 3);
    EXPECT_EQ(g.calls[1].x, 30);
    EXPECT_EQ(g.calls[2].op, TDrawOp::ImageRect);
    EXPECT_EQ(g.calls[2].w, 50);

    // The size of a placeholder is known after forceImageLoad.
    EXPECT_EQ(ImageWidth(PicsStartTool), 0);
    TPics::forceImageLoad(PicsStartTool);
    EXPECT_EQ(ImageWidth(PicsStartTool), 640);
    EXPECT_EQ(Decodes("starttool.png"), 1);

    // The toolbar height is right before the toolbar is first drawn.
    EXPECT_EQ(ImageHeight(PicsTb), 36);

    // Null variables and frames draw nothing.
    TImagePtr none;
    // Cleared so that only the draws of the null cases below would show.
    g.Clear();
    TPics::forceImageLoad(none);
    TPics::DrawImage(none, 0, 0, 0);
    TPics::DrawImageRect(none, 0, 0, 5, 5, 0);
    // Frame 12 of the menu icons is null, and frame 99 lies past PicsMode's eight frames.
    TPics::DrawImage(PicsMenuIcons, 0, 0, 12);
    TPics::DrawImage(PicsMode, 0, 0, 99);
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(PicsTest, SelectSkinDecodesOnlyTheNewStylesPicturesAgain)
{
    TPics::Load(kRes);
    EXPECT_EQ(TPics::currentSkin(), 0);
    TPics::DrawImage(PicsWire, 0, 0, 0);
    TPics::DrawImage(PicsMode, 0, 0, 0);
    const TImage* mode = PicsMode.get();
    EXPECT_EQ(Decodes("wire0.png"), 1);

    // selectSkin returns the style it chose.
    EXPECT_EQ(TPics::selectSkin(1), 1);
    EXPECT_EQ(PicsDevice, PicsDeviceStyles.Device[1]);
    TPics::DrawImage(PicsWire, 0, 0, 0);
    EXPECT_EQ(Decodes("wire1.png"), 1);
    EXPECT_EQ(Decodes("wire0.png"), 1);

    TPics::selectSkin(0);
    // Returning to style 0 brings back its placeholder, so wire0.png is decoded a second time,
    // while mode, shared by all styles, is not decoded again.
    EXPECT_TRUE(IsPlaceholder(PicsWire)); // the style keeps its placeholder
    TPics::DrawImage(PicsWire, 0, 0, 0);
    TPics::DrawImage(PicsMode, 0, 0, 0);
    EXPECT_EQ(Decodes("wire0.png"), 2);
    EXPECT_EQ(Decodes("wire1.png"), 1);
    EXPECT_EQ(Decodes("mode.png"), 1);
    EXPECT_EQ(PicsMode.get(), mode);
}

TEST_F(PicsTest, StylesOutsideTheRangeSelectTheDefaultStyle)
{
    TPics::Load(kRes);
    // -1, 3, 7 and 1 << 30 all give defaultSkin, which the checks show to be style 1.
    for (int style : {-1, 3, 7, 1 << 30}) {
        SCOPED_TRACE(style);
        TPics::selectSkin(0);
        EXPECT_EQ(TPics::selectSkin(style), TPics::defaultSkin);
        EXPECT_EQ(TPics::currentSkin(), 1);
        EXPECT_EQ(PicsWire, PicsDeviceStyles.Wire[1]);
        EXPECT_EQ(PicsSpeaker, PicsDeviceStyles.Speaker[1]);
    }
}

TEST_F(PicsTest, LoadEndsWithTheSkinAndKeepsItsFolder)
{
    std::vector<std::string> calls;
    // The skin loader runs at the end of each Load, even for a folder without pictures, and
    // receives that folder.
    TPics::guiSkinLoader = [&](const std::string& folder) {
        // The pictures are there when the skin is made.
        EXPECT_TRUE(PicsDevice);
        calls.push_back("skin " + folder);
    };
    TPics::Load(kNowhere);
    EXPECT_EQ(TPics::resourceFolder(), kNowhere);
    TPics::Load(kRes);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "skin incbin::res");
    EXPECT_EQ(TPics::resourceFolder(), kRes);
}

TEST_F(PicsTest, LoadersFallBackOnBadCells)
{
    // The picture is there but does not hold the cells asked for.
    TImagePtr img = TPics::LoadAnimImage(kRes + "/tabclose.png", 10, 10, 2, 4, 0);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->FrameCount(), 4);
    EXPECT_EQ(img->frames[3]->ReadPixel(9, 9), 0x99FF0000u);
    ASSERT_EQ(PicsLogQueue.size(), 1u);
    EXPECT_EQ(PicsLogQueue[0], "Couldn't find animimage 'incbin::res/tabclose.png' so I'll use an empty one!");
    // No picture can be made for cells of no size; the message is still queued.
    EXPECT_FALSE(TPics::LoadAnimImage(kNowhere + "/x.png", 0, 10, 0, 1, 0));
    EXPECT_EQ(PicsLogQueue.size(), 2u);
    // A picture too small to cut into nine cells.
    TImageRectPtr rect = TPics::LoadImageRect(kRes + "/mark0.png", 0);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->tilewidth, 3);
    TImageRectPtr tiny = TPics::LoadImageRect(kRes + "/tabber.png", 0); // 8 x 21: cells of 2 x 7
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->tilewidth, 2);
    EXPECT_EQ(tiny->TileHeight, 7);
}

struct TWireColorCase {
    int on, marked, tinted;
    int r, g, b;        // current colour
    int er, eg, eb;     // expected
};

TEST_F(PicsTest, WireColourTable)
{
    // With tinted set, the base colour is scaled by the current one: 180 x 128 / 255 gives 90 and
    // 10 x 128 / 255 gives 5; without it the base is used as it stands, e.g. 50, 50, 50 under 17,
    // 99, 3.
    const TWireColorCase cases[] = {
        {1, 0, 1, 255, 255, 255, 10, 10, 180},
        {1, 0, 1, 128, 128, 128, 5, 5, 90},
        {0, 0, 1, 255, 255, 255, 10, 10, 10},
        {0, 1, 0, 17, 99, 3, 50, 50, 50},
        {1, 1, 0, 17, 99, 3, 50, 50, 200},
        {1, 1, 1, 255, 0, 128, 50, 0, 100},
        {1, 0, 0, 0, 0, 0, 10, 10, 180},
    };
    for (const TWireColorCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.on << c.marked << c.tinted << " under " << c.r << "," << c.g << ","
                                          << c.b);
        SetColor(c.r, c.g, c.b);
        // Alpha is set to check that neither setWireColor nor restoreColor changes it.
        SetAlpha(0.25f);
        TPics::setWireColor(c.on, c.marked, c.tinted);
        int r, g, b;
        GetColor(r, g, b);
        EXPECT_EQ(r, c.er);
        EXPECT_EQ(g, c.eg);
        EXPECT_EQ(b, c.eb);
        EXPECT_FLOAT_EQ(GetAlpha(), 0.25f);
        // restoreColor gives back the colour that was current before setWireColor.
        TPics::restoreColor();
        GetColor(r, g, b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        EXPECT_FLOAT_EQ(GetAlpha(), 0.25f);
    }
}

} // namespace
