// Boards rendered into the raster back end and compared with reference
// pictures in tests/circuit/data/board/. Run with QV_UPDATE_REFERENCE=1 to
// write the references (and docs/board-kinds.png) instead of comparing;
// look at them before committing.
#include "BoardPictures.h"
#include "DrawTestSupport.h"

#include "platform/Pixmap.h"
#include "platform/qt/RasterGraphics.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "circuit/ScriptedTypes.h"

#include <cstdlib>
#include <set>
#include <string>

namespace {

bool UpdateMode()
{
    const char* v = std::getenv("QV_UPDATE_REFERENCE");
    return v && *v && std::string(v) != "0";
}

TPixmapPtr Render(TBoardEngine& board, int w, int h, float ox, float oy, float zoom)
{
    TRasterGraphics g(w, h);
    SetGraphics(&g);
    board.Draw(ox, oy, zoom, zoom, float(w), float(h), 0);
    TPixmapPtr pix = g.GrabPixmap(0, 0, w, h);
    SetGraphics(nullptr);
    return pix;
}

// Pictures match when no channel differs by more than 48 and at most 0.3 % of
// the pixels differ by more than 8 (text and filtered edges may round
// differently).
void ExpectLike(const TPixmapPtr& got, const std::string& path)
{
    ASSERT_TRUE(got);
    if (UpdateMode()) {
        ASSERT_TRUE(SavePixmapPNG(*got, path));
        return;
    }
    std::string error;
    TPixmapPtr want = LoadPixmapPNG(path, &error);
    ASSERT_TRUE(want) << path << ": " << error;
    if (want->format != PF_RGBA8888) want = want->Convert(PF_RGBA8888);
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->height, want->height);
    int64_t off = 0;
    int worst = 0;
    for (int y = 0; y < got->height; ++y)
        for (int x = 0; x < got->width; ++x) {
            const uint32_t a = got->ReadPixel(x, y), b = want->ReadPixel(x, y);
            int d = 0;
            for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int(a >> s & 255) - int(b >> s & 255)));
            worst = std::max(worst, d);
            off += d > 8;
        }
    EXPECT_LE(worst, 48) << path;
    EXPECT_LE(off, int64_t(got->width) * got->height * 3 / 1000) << path;
}

std::string Ref(const std::string& name) { return std::string(QV_SOURCE_DIR) + "/tests/circuit/data/board/" + name + ".png"; }

struct TCase {
    const char* name;
    int style;
    float zoom, ox, oy;
};

class BoardPicture : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override
    {
        LoadPicsForDrawing(GetParam().style);
        TFastText::Clear();
    }
    void TearDown() override
    {
        TPics::selectSkin(0);
        TFastText::Clear();
    }
};

TEST_P(BoardPicture, MatchesTheReference)
{
    const TCase& c = GetParam();
    auto board = MakeSmallBoard();
    ExpectLike(Render(*board, 320, 240, c.ox, c.oy, c.zoom), Ref(c.name));
}

INSTANTIATE_TEST_SUITE_P(Small, BoardPicture,
                         ::testing::Values(TCase{"classic", 0, 1, 0, 0}, TCase{"modern", 1, 1, 0, 0},
                                           TCase{"simple", 2, 1, 0, 0}, TCase{"modern_half", 1, 0.5f, 20, 10},
                                           TCase{"modern_double", 1, 2, -40, -20}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The contact picture of every device kind, kept in docs/.
TEST(BoardKinds, ContactPicture)
{
    LoadPicsForDrawing(1);
    TFastText::Clear();
    auto board = MakeKindsBoard();
    ExpectLike(Render(*board, 1000, 1100, 0, 0, 1), std::string(QV_SOURCE_DIR) + "/docs/board-kinds.png");
    TPics::selectSkin(0);
    TFastText::Clear();
}

// Boards kept as files: the example in docs/ and the end-to-end tests'
// fixtures. Each must open again with every device, net and caption.
struct TKeptBoard {
    const char* name;
    TBoardEnginePtr (*make)();
    const char* path;   // below the source folder
};

class KeptBoard : public ::testing::TestWithParam<TKeptBoard> {};

TEST_P(KeptBoard, FileOpens)
{
    auto board = GetParam().make();
    const std::string path = std::string(QV_SOURCE_DIR) + "/" + GetParam().path;
    if (UpdateMode()) {
        CreateDir(ExtractDir(path));
        ASSERT_EQ(board->writeToFile(path, 1), 1);
    }
    // The program registers the built-in types at start; here the board's own do.
    std::vector<std::string> added;
    for (const auto& d : board->deviceList) {
        const TDraftPtr& type = d->draft;
        if (type && !draftRegistry.count(type->getID())) {
            draftRegistry[type->getID()] = type;
            added.push_back(type->getID());
        }
    }
    auto read = TBoardEngine::Create(NoScriptedTypes());
    EXPECT_EQ(read->readFromFile(path), 1);
    for (const std::string& id : added) draftRegistry.erase(id);
    EXPECT_EQ(read->deviceList.size(), board->deviceList.size());
    EXPECT_EQ(read->wireComplexList.size(), board->wireComplexList.size());
    EXPECT_EQ(read->captionList.size(), board->captionList.size());
    read->Destroy();
    board->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Files, KeptBoard,
                         ::testing::Values(TKeptBoard{"example", MakeKindsBoard, "docs/examples/device-kinds.qvx2"},
                                           TKeptBoard{"blinker", MakeBlinkerBoard, "tests/e2e/data/blinker.qvx2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The blinker's lamp follows its clock: lit and dark within one second.
TEST(BlinkerBoard, LampFollowsTheClock)
{
    SetMilliSecsSource([] { return int64_t(0); });
    auto board = MakeBlinkerBoard();
    TDevice* lamp = board->deviceList[1].get();
    std::set<int> seen;
    for (int64_t t = 0; t <= 1000; t += 50) {
        SetMilliSecsSource([t] { return t; });
        board->updateDevices();
        seen.insert(lamp->data);
    }
    SetMilliSecsSource(nullptr);
    EXPECT_EQ(seen, (std::set<int>{0, 1}));
    board->Destroy();
}

} // namespace
