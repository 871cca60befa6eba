// Reading an .ic file's summary in pieces (TICFileScan): a large file takes
// several pieces and leaves its circuit in the file; the circuit read later
// equals an eager read; a deferred IC is written back byte for byte; corrupt
// files and files changed after the scan fail cleanly with a log line.
#include "circuit/BoardEngine.h"
#include "circuit/Gates.h"
#include "circuit/ICFileScan.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "CircuitTestUtil.h"
#include "FileTestSupport.h"
#include "tests/support/ICChain.h"
#include "tests/support/Scratch.h"

namespace {

// Reads the file's summary one piece per call; gives up after `limit` calls.
std::shared_ptr<TICDescription> scanByPieces(const std::string& path, int& pieces, int limit = 100000)
{
    TICFileScan scan(path);
    int calls = 0;
    while (!scan.readFor(0) && ++calls < limit) {
    }
    EXPECT_TRUE(scan.done());
    pieces = scan.pieces();
    return scan.take();
}

TBank bodyOf(TICDescription& d)
{
    TBankStream s;
    d.writeWholeBody(s);
    return s.Bank();
}

class ICFileScanTest : public ::testing::Test {
protected:
    TCapturedLog log;
    TRegistryGuard registry;
};

} // namespace

TEST_F(ICFileScanTest, ALargeFileIsReadOverSeveralPiecesWithoutItsCircuit)
{
    const int n = 40000;
    auto original = ChainDescription(n, "$ic7001");
    const std::string path = ScratchFile("chain.ic");
    ASSERT_EQ(original->SaveToFile(path), 1);

    TICFileScan scan(path);
    // One piece per call with no time to spare: the first call does not end the read.
    EXPECT_FALSE(scan.readFor(0));
    EXPECT_EQ(scan.pieces(), 1);
    int calls = 1;
    while (!scan.readFor(0) && calls < 100000) ++calls;
    ASSERT_TRUE(scan.done());
    EXPECT_GT(scan.pieces(), 4);
    auto desc = scan.take();
    ASSERT_TRUE(desc) << log.text();

    // What the chooser shows is there; the circuit is not.
    EXPECT_EQ(desc->Name, original->Name);
    EXPECT_EQ(desc->info, original->info);
    EXPECT_EQ(desc->id, original->id);
    EXPECT_EQ(desc->input_cap, original->input_cap);
    EXPECT_EQ(desc->output_xpos, original->output_xpos);
    EXPECT_EQ(desc->width, 4);
    EXPECT_EQ(desc->kat, 4);
    EXPECT_EQ(desc->icon, 2);
    EXPECT_EQ(desc->updateCycles, 2);
    EXPECT_EQ(desc->filePath, path);
    EXPECT_NE(desc->circuitInFile(), nullptr);
    EXPECT_EQ(desc->deviceCount(), n);
}

TEST_F(ICFileScanTest, TheCircuitIsBuiltWhenFirstPlacedAndEqualsAnEagerRead)
{
    const int n = 20000;
    const std::string path = ScratchFile("placed.ic");
    ASSERT_EQ(ChainDescription(n, "$ic7002")->SaveToFile(path), 1);
    int pieces = 0;
    auto desc = scanByPieces(path, pieces);
    ASSERT_TRUE(desc) << log.text();
    auto eager = TICDescription::Create();
    ASSERT_EQ(eager->readFromFile(path, NoScriptedTypes()), 1);

    auto type = TLoadedDraft::Create(desc);
    auto device = TDevice::Create(type, 0, 0, 0);
    EXPECT_NE(desc->circuitInFile(), nullptr);
    TVDraft* inner = type->generateVirtualDraft(device.get());
    ASSERT_TRUE(inner) << log.text();
    EXPECT_EQ(desc->circuitInFile(), nullptr);
    EXPECT_EQ(inner->vDevices.size(), size_t(n));
    EXPECT_EQ(inner->vWires.size(), size_t(n + 1));
    EXPECT_EQ(desc->circuit()->deviceID, eager->circuit()->deviceID);
    EXPECT_EQ(desc->circuit()->deviceData, eager->circuit()->deviceData);
    EXPECT_EQ(desc->circuit()->invertedOutputs, eager->circuit()->invertedOutputs);
    EXPECT_EQ(desc->circuit()->wireBelongs, eager->circuit()->wireBelongs);
    EXPECT_EQ(desc->circuit()->wireState, eager->circuit()->wireState);
    EXPECT_EQ(desc->circuit()->diodeBelongs, eager->circuit()->diodeBelongs);
    EXPECT_EQ(desc->circuit()->deviceCreationInfo, eager->circuit()->deviceCreationInfo);
    EXPECT_EQ(bodyOf(*desc), bodyOf(*eager));
    // The placed IC runs as the eagerly read one does.
    auto eagerType = TLoadedDraft::Create(eager);
    auto eagerDevice = TDevice::Create(eagerType, 0, 0, 0);
    for (int step = 0; step < 6; ++step) {
        std::vector<int> a(1, -1), b(1, -1);
        const std::vector<int> in{step % 2};
        type->Update(in, a, device.get());
        eagerType->Update(in, b, eagerDevice.get());
        EXPECT_EQ(a, b) << "step " << step;
    }
    type->onClose(device.get());
    eagerType->onClose(eagerDevice.get());
}

TEST_F(ICFileScanTest, ADeferredICIsWrittenBackByteForByte)
{
    struct Case {
        const char* name;
        int devices;
        bool board;
    };
    for (const Case& c : {Case{"small, with a board", 3, true}, Case{"large, with a board", 20000, true},
                          Case{"large, no board", 20000, false}}) {
        auto original = ChainDescription(c.devices, "$ic7003");
        if (c.board) {
            auto board = TBoardEngine::Create(NoScriptedTypes());
            board->deviceList.push_back(TDevice::Create(TLogic::Create(2, TLogic::kindAnd, 0), 3, 4));
            original->circuit()->circuitData = board;
            original->circuit()->conData = {{0, 0, 0, 1}};
        }
        const std::string path = ScratchFile("back.ic"), again = ScratchFile("again.ic");
        ASSERT_EQ(original->SaveToFile(path), 1) << c.name;
        TBank before;
        ASSERT_TRUE(LoadBank(path, before));
        int pieces = 0;
        auto desc = scanByPieces(path, pieces);
        ASSERT_TRUE(desc) << c.name << "\n" << log.text();
        ASSERT_NE(desc->circuitInFile(), nullptr);
        EXPECT_EQ(desc->hasBoard(), c.board) << c.name;
        // Over itself (as a rewire writes it) and elsewhere: the same bytes.
        ASSERT_EQ(desc->SaveToFile(again), 1) << c.name;
        ASSERT_EQ(desc->SaveToFile(path), 1) << c.name;
        TBank written, rewritten;
        ASSERT_TRUE(LoadBank(again, written));
        ASSERT_TRUE(LoadBank(path, rewritten));
        EXPECT_TRUE(written == before) << c.name;
        EXPECT_TRUE(rewritten == before) << c.name;
        if (c.board) {
            EXPECT_TRUE(desc->circuit()->circuitData == nullptr) << c.name;   // still unbuilt
            EXPECT_FALSE(desc->circuit()->deferredBoard.empty()) << c.name;
        }
    }
}

TEST_F(ICFileScanTest, BrokenFilesFailCleanlyWithALogLine)
{
    const std::string path = ScratchFile("broken.ic");
    ASSERT_EQ(ChainDescription(20000, "$ic7004")->SaveToFile(path), 1);
    TBank good;
    ASSERT_TRUE(LoadBank(path, good));
    struct Case {
        const char* name;
        std::function<TBank(TBank)> spoil;
        const char* logged;
    };
    const Case cases[] = {
        {"cut in the middle", [](TBank b) { b.resize(b.size() / 2); return b; }, "broken.ic"},
        {"packed data scrambled",
         [](TBank b) {
             for (size_t i = b.size() / 3; i < b.size() / 3 + 64; ++i) b[i] ^= 0x5A;
             return b;
         },
         "broken.ic"},
        {"stored size too large",
         [](TBank b) {
             b[4 + std::string(TICDescription::icFileHeader).size() + 3] = 0x7F;
             return b;
         },
         "broken.ic"},
    };
    for (const Case& c : cases) {
        log.clear();
        const TBank spoiled = c.spoil(good);
        {
            auto out = WriteStream(path);
            ASSERT_TRUE(out);
            out->WriteBytes(spoiled.data(), spoiled.size());
        }
        int pieces = 0;
        EXPECT_FALSE(scanByPieces(path, pieces)) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name << "\n" << log.text();
    }

    // A file that changes after its summary was read: the circuit is refused
    // when first needed, once, and nothing is built.
    {
        auto out = WriteStream(path);
        out->WriteBytes(good.data(), good.size());
    }
    int pieces = 0;
    auto desc = scanByPieces(path, pieces);
    ASSERT_TRUE(desc) << log.text();
    ASSERT_EQ(ChainDescription(20001, "$ic7004")->SaveToFile(path), 1);
    auto type = TLoadedDraft::Create(desc);
    auto device = TDevice::Create(type, 0, 0, 0);
    log.clear();
    EXPECT_EQ(type->generateVirtualDraft(device.get()), nullptr);
    EXPECT_EQ(type->generateVirtualDraft(device.get()), nullptr);
    EXPECT_EQ(log.count("has changed since it was read"), 1u) << log.text();
    std::vector<int> outs(1, -1);
    type->Update(std::vector<int>{1}, outs, device.get());
    EXPECT_EQ(outs[0], -1);
    TBankStream s;
    EXPECT_EQ(desc->SaveToStream(&s), 0);
    // A vanished file the same.
    ASSERT_TRUE(DeleteFile(path));
    auto gone = scanByPieces(path, pieces);
    EXPECT_FALSE(gone);
}

namespace {

// A chain whose inner devices all carry creation and state texts of their
// own, with a carried board and pin places when board is set.
std::shared_ptr<TICDescription> textedChain(int n, const std::string& id, bool board)
{
    auto d = ChainDescription(n, id);
    TICDescription::TCircuit& c = *d->circuit();
    for (int i = 0; i < n; ++i) {
        c.deviceCreationInfo[size_t(i)] = "made " + std::to_string(i);
        c.deviceStateInfo[size_t(i)] = "state " + std::to_string(i * 7);
    }
    if (board) {
        c.circuitData = TBoardEngine::Create(NoScriptedTypes());
        c.circuitData->deviceList.push_back(TDevice::Create(TLogic::Create(2, TLogic::kindAnd, 0), 3, 4));
        c.conData = {{0, 0, 0, 1}, {1, 0, 1, 0}};
    }
    return d;
}

// Reads the circuit a summary left in its file in pieces, one per call, and
// hands it to the summary (as the application's read in the frames does).
bool readCircuitInPieces(TICDescription& d)
{
    TICFileScan scan(d.filePath, TICFileScan::TWhat::circuit);
    int calls = 0;
    while (!scan.readFor(0) && ++calls < 100000) {
    }
    auto whole = scan.take();
    return whole && d.takeCircuitOf(*whole);
}

} // namespace

// However the circuit a summary left in its file is read, at first use or in
// pieces, its inner devices equal those of an eager read field by field, the
// texts of each device included, and so do the inner devices it runs.
TEST_F(ICFileScanTest, ADeferredReadGivesInnerDevicesEqualToAnEagerRead)
{
    struct Route {
        const char* name;
        std::function<bool(TICDescription&)> read;
    };
    const Route routes[] = {
        {"at first use", [](TICDescription& d) { return d.circuit() != nullptr; }},
        {"in pieces", readCircuitInPieces},
    };
    struct Shape {
        const char* name;
        int devices;
        bool board;
    };
    const Shape shapes[] = {{"small, with a board", 5, true}, {"large, no board", 20000, false},
                            {"large, with a board", 20000, true}};
    for (const Shape& shape : shapes) {
        const std::string path = ScratchFile("texts.ic");
        ASSERT_EQ(textedChain(shape.devices, "$ic7010", shape.board)->SaveToFile(path), 1) << shape.name;
        auto eager = TICDescription::Create();
        ASSERT_EQ(eager->readFromFile(path, DeferringNoScriptedTypes()), 1) << shape.name << "\n" << log.text();
        const TICDescription::TCircuit& e = *eager->circuit();
        for (const Route& route : routes) {
            const std::string what = std::string(shape.name) + ", " + route.name;
            int pieces = 0;
            auto desc = scanByPieces(path, pieces);
            ASSERT_TRUE(desc) << what << "\n" << log.text();
            ASSERT_NE(desc->circuitInFile(), nullptr) << what;
            ASSERT_TRUE(route.read(*desc)) << what << "\n" << log.text();
            EXPECT_EQ(desc->circuitInFile(), nullptr) << what;
            const TICDescription::TCircuit& c = *desc->circuit();
            EXPECT_EQ(c.deviceID, e.deviceID) << what;
            EXPECT_EQ(c.deviceData, e.deviceData) << what;
            EXPECT_EQ(c.invertedInputs, e.invertedInputs) << what;
            EXPECT_EQ(c.invertedOutputs, e.invertedOutputs) << what;
            EXPECT_EQ(c.deviceCreationInfo, e.deviceCreationInfo) << what;
            EXPECT_EQ(c.deviceStateInfo, e.deviceStateInfo) << what;
            EXPECT_EQ(c.wireBelongs, e.wireBelongs) << what;
            EXPECT_EQ(c.wireState, e.wireState) << what;
            EXPECT_EQ(c.diodeBelongs, e.diodeBelongs) << what;
            EXPECT_EQ(c.conData, e.conData) << what;
            EXPECT_EQ(c.deferredBoard, e.deferredBoard) << what;
            EXPECT_EQ(c.deferredBoard.empty(), !shape.board) << what;
            EXPECT_EQ(bodyOf(*desc), bodyOf(*eager)) << what;

            // The inner devices it runs, each device's own fields.
            auto type = TLoadedDraft::Create(desc), eagerType = TLoadedDraft::Create(eager);
            auto device = TDevice::Create(type, 0, 0, 0), eagerDevice = TDevice::Create(eagerType, 0, 0, 0);
            TVDraft* inner = type->generateVirtualDraft(device.get());
            TVDraft* eagerInner = eagerType->generateVirtualDraft(eagerDevice.get());
            ASSERT_TRUE(inner && eagerInner) << what << "\n" << log.text();
            EXPECT_EQ(RunningCircuitDifference(*inner, *eagerInner), "") << what;
            type->onClose(device.get());
            eagerType->onClose(eagerDevice.get());
        }
    }
}

// The circuit read in pieces: a large file takes many, each a bounded part
// of the body, and the share read grows to the whole.
TEST_F(ICFileScanTest, TheCircuitIsReadInBoundedPiecesWithItsProgress)
{
    const int n = 40000;
    const std::string path = ScratchFile("pieces.ic");
    ASSERT_EQ(textedChain(n, "$ic7011", true)->SaveToFile(path), 1);
    TICFileScan scan(path, TICFileScan::TWhat::circuit);
    EXPECT_EQ(scan.progress(), 0.0);
    std::vector<double> seen;
    int calls = 0;
    while (!scan.readFor(0) && ++calls < 100000) seen.push_back(scan.progress());
    ASSERT_TRUE(scan.done());
    EXPECT_EQ(scan.progress(), 1.0);
    // One piece a call: the body's pieces, each at most kPieceBytes of it.
    TBankStream body;
    textedChain(n, "$ic7011", true)->writeBody(body);
    const size_t bodyPieces = (body.Bank().size() + TICBodyStream::kPieceBytes - 1) / TICBodyStream::kPieceBytes;
    EXPECT_GE(size_t(scan.pieces()), bodyPieces);
    EXPECT_LE(size_t(scan.pieces()), bodyPieces + 1);
    ASSERT_GT(seen.size(), size_t(4));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.front(), 0.0);
    EXPECT_LT(seen.back(), 1.0);
    auto whole = scan.take();
    ASSERT_TRUE(whole) << log.text();
    EXPECT_EQ(whole->circuitInFile(), nullptr);
    EXPECT_EQ(whole->deviceCount(), n);
    EXPECT_FALSE(whole->circuit()->deferredBoard.empty());
}
