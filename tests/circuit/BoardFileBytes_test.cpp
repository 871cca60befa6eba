// Board files written by this build are compared byte for byte with files
// kept in tests/circuit/data/files/: the plain body (as undo snapshots and old
// .qvx files hold it) and the compressed .qvx2 file. Any change to what the
// writer produces, however small, shows here. Run with QV_UPDATE_REFERENCE=1
// to write the kept files instead of comparing (only when the format is meant
// to change).
#include "BoardPictures.h"
#include "FileTestSupport.h"

#include "circuit/BuiltInDrafts.h"
#include "circuit/FastRandom.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool UpdateMode()
{
    const char* v = std::getenv("QV_UPDATE_REFERENCE");
    return v && *v && std::string(v) != "0";
}

std::string Kept(const std::string& name) { return std::string(QV_SOURCE_DIR) + "/tests/circuit/data/files/" + name; }

// The board's own date and time come from the wall clock; the kept files hold
// a fixed one.
void FixDate(TBoardEngine& b)
{
    b.creationDate = "05 Mar 2011";
    b.creationTime = "07:08:09";
}

// Every built-in kind (the contact-sheet board), stepped with a clock that
// stands still and the shared generator at its default seed.
TBoardEnginePtr KindsBoard()
{
    TBoardEnginePtr b = MakeKindsBoard();
    FixDate(*b);
    return b;
}

// A board that uses every record of the body: a user IC that carries the
// board it was made from (with its inner circuit built and its inner devices
// holding texts), a scripted type, inverted inputs and outputs, a device of
// each rotation, data words, creation and state texts, nets with junctions,
// diodes, captions with line breaks, "~", sizes and alignments, colours,
// speed and pause.
TBoardEnginePtr RichBoard()
{
    TBoardBuilder b(FakeScriptedTypes());
    using B = TBoardBuilder;

    auto desc = InverterDescription("$ic1000");
    desc->author = "tester";
    desc->kat = 3;
    desc->icon = 1;
    desc->updateCycles = 2;
    desc->circuit()->circuitData = MakeSmallBoard();
    FixDate(*desc->circuit()->circuitData);
    desc->circuit()->conData = {{0, 0, 0, 0}, {1, 1, 0, 1}};
    auto ic = TLoadedDraft::Create(desc);
    auto script = TFakeScriptType::Create("script:$lua_or");

    TDevice* sw = b.place(TSwich::Create(1, 0, -1), 2, 2);
    sw->data = 1;
    sw->creationInfo = "switch ci";
    TDevice* nand = b.place(TLogic::Create(3, TLogic::kindAnd, 1), 8, 3, 1);
    nand->invertedInputs = {1, 0, 1};
    TDevice* xr = b.place(TLogic::Create(2, TLogic::kindXor, 0), 14, 3, 2);
    xr->invertedOutputs = {1};
    TDevice* ff = b.place(TRam::Create(TRam::kindEdgeD, 0), 20, 3, 3);
    ff->stateInfo = "ff state";
    TDevice* counter = b.place(TCounter::Create(3), 26, 3);
    counter->data = 5;
    TDevice* lamp = b.place(TLed::Create(-1, -1, -1), 32, 3);
    lamp->creationInfo = "230,40,40";
    TDevice* icDev = b.place(ic, 8, 12);
    icDev->creationInfo = "ic info";
    icDev->stateInfo = "ic state";
    TDevice* lua = b.place(script, 14, 12);
    lua->stateInfo = "script state";
    TDevice* clock = b.place(TTicker::Create(250), 20, 12);
    clock->creationInfo = "250";

    TWireComplex* s = b.drive(sw, 0);
    b.feed(s, B::outX(sw, 0), B::outY(sw, 0), nand, 0, 5);
    b.feed(s, 5, B::outY(sw, 0), nand, 2, 5);   // a junction at column 5
    b.feed(s, 5, B::inY(nand, 2), icDev, 0, 5);
    TWireComplex* n = b.drive(nand, 0);
    b.feed(n, B::outX(nand, 0), B::outY(nand, 0), xr, 0, B::outX(nand, 0) + 1);
    TWireComplex* x = b.drive(xr, 0);
    b.feed(x, B::outX(xr, 0), B::outY(xr, 0), ff, 0, B::outX(xr, 0) + 1);
    b.feed(x, B::outX(xr, 0), B::outY(xr, 0), lua, 0, B::outX(xr, 0) + 1);
    TWireComplex* q = b.drive(icDev, 0);
    b.feed(q, B::outX(icDev, 0), B::outY(icDev, 0), lua, 1, B::outX(icDev, 0) + 1);
    TWireComplex* c = b.drive(clock, 0);
    b.feed(c, B::outX(clock, 0), B::outY(clock, 0), counter, 0, B::outX(clock, 0) + 2);
    TWireComplex* l = b.drive(lua, 0);
    b.feed(l, B::outX(lua, 0), B::outY(lua, 0), lamp, 0, B::outX(lua, 0) + 3);
    // Two crossings linked by diodes, one each way.
    TWireComplex* v = b.drive(ff, 0);
    B::line(v, B::outX(ff, 0), B::outY(ff, 0), B::outX(ff, 0), 20);
    TWireComplex* h = b.drive(counter, 0);
    B::line(h, B::outX(counter, 0), B::outY(counter, 0), B::outX(counter, 0), 18);
    B::line(h, B::outX(counter, 0), 18, 0, 18);
    b.board->diodeList.push_back(TDiode::Create(B::outX(ff, 0), 18, 1, h, v));
    b.board->diodeList.push_back(TDiode::Create(B::outX(ff, 0), 18, 2, v, h));

    b.caption("first line\nsecond ~ line with ~n inside", -3, 7, 2, 1, 2, 3, 1, 0.5f);
    b.caption("right", 10, 22, 1, 200, 100, 0, 0, 1.0f);
    b.caption("", 0, 0, 0, 0, 0, 0, 0, 0);
    b.board->setBackgroundColor(10, 20, 30);
    b.board->setNetColor(40, 50, 60);
    b.board->setSimulationSpeed(0.25);
    b.board->paused = 1;
    FixDate(*b.board);

    b.step(9);
    if (TVDraft* inner = TLoadedDraft::virtualDraftOf(icDev)) {
        inner->vDevices[0]->device->creationInfo = "inner ci";
        inner->vDevices[0]->device->stateInfo = "inner si";
    } else {
        ADD_FAILURE() << "the IC's inner circuit was not built";
    }
    return b.board;
}

struct TFileCase {
    const char* name;
    TBoardEnginePtr (*make)();
};

class BoardFileBytes : public ::testing::TestWithParam<TFileCase> {
protected:
    TRegistryGuard guard;
    void SetUp() override
    {
        // The inner type of the inverter IC.
        draftRegistry["$logic2|1"] = MakeBuiltInDraft("$logic2|1");
        SetMilliSecsSource([] { return int64_t(100000); });
        sharedRandom().setSeed(0);
    }
    void TearDown() override { SetMilliSecsSource(nullptr); }

    // The file the board writes, compared with (or, in update mode, kept as)
    // the file of that name.
    void expectKept(TBoardEngine& board, const std::string& file, int compress)
    {
        const std::string path = UpdateMode() ? Kept(file) : ScratchFile(file);
        if (UpdateMode()) CreateDir(ExtractDir(path), true);
        ASSERT_EQ(board.writeToFile(path, compress), 1) << path;
        if (UpdateMode()) return;
        TBank written, kept;
        ASSERT_TRUE(LoadBank(path, written));
        ASSERT_TRUE(LoadBank(Kept(file), kept)) << Kept(file);
        ASSERT_EQ(written.size(), kept.size()) << file;
        size_t first = 0;
        while (first < kept.size() && written[first] == kept[first]) ++first;
        EXPECT_EQ(first, kept.size()) << file << ": first difference at byte " << first;
    }
};

TEST_P(BoardFileBytes, WrittenFilesMatchTheKeptOnes)
{
    TCapturedLog log;
    TBoardEnginePtr board = GetParam().make();
    expectKept(*board, std::string(GetParam().name) + ".qvx", 0);
    expectKept(*board, std::string(GetParam().name) + ".qvx2", 1);
    board->Destroy();
}

// A board read from a kept file writes the same bytes again.
TEST_P(BoardFileBytes, KeptFilesReadAndWriteBackUnchanged)
{
    if (UpdateMode()) GTEST_SKIP() << "writing the kept files";
    TCapturedLog log;
    // The program registers the built-in types at start; here the board's own do.
    TBoardEnginePtr made = GetParam().make();
    for (const auto& d : made->deviceList)
        if (d->draft && !draftRegistry.count(d->draft->getID())) draftRegistry[d->draft->getID()] = d->draft;
    for (const char* ext : {".qvx", ".qvx2"}) {
        TBoardEnginePtr read = TBoardEngine::Create(FakeScriptedTypes());
        ASSERT_EQ(read->readFromFile(Kept(std::string(GetParam().name) + ext)), 1) << log.text();
        expectKept(*read, std::string(GetParam().name) + ext, std::string(ext) == ".qvx2");
        read->Destroy();
    }
    made->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardFileBytes,
                         ::testing::Values(TFileCase{"kinds", KindsBoard}, TFileCase{"rich", RichBoard}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
