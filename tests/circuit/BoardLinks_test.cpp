#include "circuit/BoardLinks.h"

#include "circuit/BoardEngine.h"
#include "circuit/Diode.h"
#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/Lamps.h"
#include "circuit/Packing.h"
#include "circuit/Switches.h"

#include "CircuitTestUtil.h"
#include "FileTestSupport.h"

#include "platform/FileSystem.h"
#include "tests/support/EditOracle.h"
#include "tests/support/RandomCircuit.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

namespace {

class BoardLinksTest : public ::testing::Test {
protected:
    TRegistryGuard guard;
    TDraftPtr lever = TSwich::Create(1, 0, -1);
    TDraftPtr lamp = TLed::Create(255, 100, 100);
    TDraftPtr and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    TDraftPtr adder = TAdder::Create(0);
    std::string oldHistoryBase = TBoardEngine::historyBase;

    void SetUp() override
    {
        for (const TDraftPtr& t : {lever, lamp, and2, adder}) draftRegistry[t->getID()] = t;
        TBoardEngine::historyBase = ScratchDir() + "/";
    }
    void TearDown() override { TBoardEngine::historyBase = oldHistoryBase; }

    TBank body(TLinkShape shape) const { return SwitchesAndLampBody(shape, lever->getID(), lamp->getID()); }
};

// The shapes the reader refuses, with the first broken link each names.
struct TBrokenShape {
    TLinkShape shape;
    const char* link;
};
const TBrokenShape kBrokenShapes[] = {
    {TLinkShape::twoDrivers, "output 0 of device 0 names net 0, which is driven by device 1"},
    {TLinkShape::inputOnTwoNets, "net 0 lists device 2 1 time(s), but 0 of its input pins name the net"},
    {TLinkShape::outputOnTwoNets, "net 0 is driven by device 0, but none of its output pins names the net"},
    {TLinkShape::selfDiode, "diode 0 joins net 1 to itself"},
};

bool nothingLinked(const TBoardEngine& b)
{
    for (const auto& d : b.deviceList) {
        for (const TWireComplex* n : d->inputs)
            if (n) return false;
        for (const TWireComplex* n : d->outputs)
            if (n) return false;
    }
    for (const auto& n : b.wireComplexList)
        if (n->Input || !n->outputList.empty()) return false;
    return b.diodeList.empty();
}

} // namespace

TEST_F(BoardLinksTest, TheFirstBrokenLinkIsNamed)
{
    struct Case {
        const char* name;
        // Links the devices (a lever, a lever, a lamp, an AND gate, an adder)
        // and nets 0-2 of the board; strangers are on no board.
        std::function<void(TDevice* const*, TWireComplex* const*, TDevice* strangerDevice, TWireComplex* strangerNet)>
            link;
        const char* broken;   // null: every link holds
    };
    const Case cases[] = {
        {"sound: a net feeding two pins of one device, a device driving two nets",
         [](TDevice* const* d, TWireComplex* const* n, TDevice*, TWireComplex*) {
             TTestBoard::out(d[0], 0, n[0]);
             TTestBoard::in(d[3], 0, n[0]);
             TTestBoard::in(d[3], 1, n[0]);
             TTestBoard::in(d[4], 0, n[0]);
             TTestBoard::out(d[4], 0, n[1]);
             TTestBoard::out(d[4], 1, n[2]);
             TTestBoard::in(d[2], 0, n[2]);
         },
         nullptr},
        {"two devices drive one net",
         [](TDevice* const* d, TWireComplex* const* n, TDevice*, TWireComplex*) {
             TTestBoard::out(d[0], 0, n[0]);
             TTestBoard::out(d[1], 0, n[0]);
         },
         "output 0 of device 0 names net 0, which is driven by device 1"},
        {"two pins of one device drive one net",
         [](TDevice* const* d, TWireComplex* const* n, TDevice*, TWireComplex*) {
             TTestBoard::out(d[4], 0, n[1]);
             TTestBoard::out(d[4], 1, n[1]);
         },
         "net 1 is driven by 2 output pins of device 4"},
        {"an output named by two nets",
         [](TDevice* const* d, TWireComplex* const* n, TDevice*, TWireComplex*) {
             TTestBoard::out(d[0], 0, n[0]);
             TTestBoard::out(d[0], 0, n[1]);
         },
         "net 0 is driven by device 0, but none of its output pins names the net"},
        {"a driver whose net lost it",
         [](TDevice* const* d, TWireComplex* const* n, TDevice*, TWireComplex*) { d[1]->outputs[0] = n[2]; },
         "output 0 of device 1 names net 2, which has no driver"},
        {"an input named by two nets",
         [](TDevice* const* d, TWireComplex* const* n, TDevice*, TWireComplex*) {
             TTestBoard::in(d[2], 0, n[0]);
             TTestBoard::in(d[2], 0, n[1]);
         },
         "net 0 lists device 2 1 time(s), but 0 of its input pins name the net"},
        {"a net listing one pin twice",
         [](TDevice* const* d, TWireComplex* const* n, TDevice*, TWireComplex*) {
             TTestBoard::in(d[3], 1, n[2]);
             n[2]->outputList.push_back(d[3]);
         },
         "net 2 lists device 3 2 time(s), but 1 of its input pins name the net"},
        {"an input its net does not list",
         [](TDevice* const* d, TWireComplex* const* n, TDevice*, TWireComplex*) { d[2]->inputs[0] = n[1]; },
         "input 0 of device 2 names net 1, which does not list the device"},
        {"a net listing a device of no board",
         [](TDevice* const*, TWireComplex* const* n, TDevice* stranger, TWireComplex*) {
             TTestBoard::in(stranger, 0, n[0]);
         },
         "net 0 lists a device that is not on the board"},
        {"a net driven by a device of no board",
         [](TDevice* const*, TWireComplex* const* n, TDevice* stranger, TWireComplex*) {
             TTestBoard::out(stranger, 0, n[1]);
         },
         "net 1 is driven by a device that is not on the board"},
        {"an input on a net of no board",
         [](TDevice* const* d, TWireComplex* const*, TDevice*, TWireComplex* stranger) {
             TTestBoard::in(d[3], 1, stranger);
         },
         "input 1 of device 3 names a net that is not on the board"},
        {"an output on a net of no board",
         [](TDevice* const* d, TWireComplex* const*, TDevice*, TWireComplex* stranger) {
             TTestBoard::out(d[1], 0, stranger);
         },
         "output 0 of device 1 names a net that is not on the board"},
    };
    for (const Case& c : cases) {
        TTestBoard tb;
        TDevice* const d[] = {tb.place(lever), tb.place(lever), tb.place(lamp), tb.place(and2), tb.place(adder)};
        TWireComplex* const n[] = {tb.net(), tb.net(), tb.net()};
        TDevicePtr strangerDevice = TDevice::Create(and2, 0, 0);
        TWireComplexPtr strangerNet = TWireComplex::Create();
        c.link(d, n, strangerDevice.get(), strangerNet.get());
        const auto broken = FirstBrokenLink(*tb.board);
        if (c.broken)
            EXPECT_EQ(broken.value_or("<none>"), c.broken) << c.name;
        else
            EXPECT_EQ(broken, std::nullopt) << c.name;
        // The check of an edit's touched nets and devices agrees.
        EXPECT_EQ(LinksHoldAround(*tb.board, n, d), c.broken == nullptr) << c.name;
        strangerNet->outputList.clear();
        strangerNet->Input = nullptr;
    }
}

// Diodes: both ends on the board, never one net. Checked for a whole board
// after its nets and devices, and by the check of an edit for the diodes of
// the nets it touched (also nets that left the board).
TEST_F(BoardLinksTest, TheFirstBrokenDiodeIsNamed)
{
    // Nets 0-2 of the board; 3 a net of no board; -1 none.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> diodes;
        const char* broken;   // null: every diode holds
    };
    const Case cases[] = {
        {"sound: two diodes between two nets, both ways, and one more", {{0, 1}, {1, 0}, {2, 0}}, nullptr},
        {"a diode from a net into itself", {{0, 1}, {2, 2}}, "diode 1 joins net 2 to itself"},
        {"a diode fed by a net of no board", {{3, 1}}, "diode 0 is fed by a net that is not on the board"},
        {"a diode feeding a net of no board", {{0, 2}, {1, 3}}, "diode 1 feeds a net that is not on the board"},
        {"a diode with no net it is fed by", {{-1, 0}}, "diode 0 is fed by a net that is not on the board"},
        {"a diode with no net it feeds", {{1, -1}}, "diode 0 feeds a net that is not on the board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestBoard tb;
        TWireComplex* const n[] = {tb.net(), tb.net(), tb.net()};
        TWireComplexPtr stranger = TWireComplex::Create();
        auto net = [&](int i) { return i < 0 ? nullptr : i == 3 ? stranger.get() : n[i]; };
        for (const auto& [from, to] : c.diodes) tb.board->diodeList.push_back(TDiode::Create(0, 0, 0, net(from), net(to)));
        const auto broken = FirstBrokenLink(*tb.board);
        if (c.broken)
            EXPECT_EQ(broken.value_or("<none>"), c.broken);
        else
            EXPECT_EQ(broken, std::nullopt);
        // An edit that touched the nets sees it too; one that touched none
        // does not look at the diodes.
        TWireComplex* const all[] = {n[0], n[1], n[2], stranger.get()};
        EXPECT_EQ(LinksHoldAround(*tb.board, all, {}), c.broken == nullptr);
        EXPECT_TRUE(LinksHoldAround(*tb.board, {}, {}));
    }
}

// A board body with a broken link is refused from every file that holds one:
// a board file (old plain or packed), an IC file (packed or old plain) whose
// carried board it is, and a board file carrying such an IC. The log names
// the link, nothing stays linked, and the file is not touched. The same
// files with sound links read.
TEST_F(BoardLinksTest, FilesWithBrokenLinksAreRefusedAndStayAsTheyWere)
{
    auto boardFile = [](const TBank& b, bool packed) {
        if (!packed) return b;
        const std::string header = qvx2_Header;
        TBytes t;
        t.byte(qvx2_Marker).i32(int32_t(header.size())).bytes(TBank(header.begin(), header.end()));
        return t.bytes(*PackBank(b)).b;
    };
    auto icBody = [](const TBank& b) {
        auto desc = InverterDescription("$ic4000");
        return IcBodyCarrying(*desc, b);
    };
    auto icFile = [&](const TBank& b, bool packed) {
        if (!packed) return icBody(b);
        const std::string header = TICDescription::icFileHeader;
        TBytes t;
        t.i32(int32_t(header.size())).bytes(TBank(header.begin(), header.end()));
        return t.bytes(*PackBank(icBody(b))).b;
    };
    auto carryingBoard = [&](const TBank& b) {
        TBytes t;
        t.byte(1).bytes(icBody(b)).byte(2).i32(0).byte(0).byte(0);
        t.byte(255).byte(243).byte(200).byte(226).byte(222).byte(173).byte(0);
        return t.b;
    };
    // 1 and the board read, or 0 and nothing.
    auto readBoard = [](const std::string& path, TBoardEnginePtr& read) {
        read = TBoardEngine::Create(FakeScriptedTypes());
        return read->readFromFile(path);
    };
    auto readIC = [](const std::string& path, TBoardEnginePtr& read) {
        auto desc = TICDescription::Create();
        const int ok = desc->readFromFile(path, FakeScriptedTypes());
        read = desc->circuit()->circuitData;
        return ok;
    };
    struct Container {
        const char* name;
        std::function<TBank(const TBank&)> file;
        std::function<int(const std::string&, TBoardEnginePtr&)> read;
    };
    const Container containers[] = {
        {"old board file", [&](const TBank& b) { return boardFile(b, false); }, readBoard},
        {"packed board file", [&](const TBank& b) { return boardFile(b, true); }, readBoard},
        {"IC file", [&](const TBank& b) { return icFile(b, true); }, readIC},
        {"old IC file", [&](const TBank& b) { return icFile(b, false); }, readIC},
        {"board file carrying an IC", carryingBoard, readBoard},
    };
    for (const Container& c : containers) {
        const std::string path = ScratchFile("links");
        {
            SCOPED_TRACE(std::string(c.name) + ", sound");
            ASSERT_TRUE(AtomicWriteFile(path, c.file(body(TLinkShape::sound))));
            TBoardEnginePtr read;
            TCapturedLog log;
            EXPECT_EQ(c.read(path, read), 1) << log.text();
            if (read && !read->wireComplexList.empty()) {
                EXPECT_EQ(FirstBrokenLink(*read), std::nullopt);
                EXPECT_EQ(read->wireComplexList[0]->Input, read->deviceList[0].get());
                ASSERT_EQ(read->diodeList.size(), 1u);
                EXPECT_EQ(read->diodeList[0]->fromWire, read->wireComplexList[0].get());
                EXPECT_EQ(read->diodeList[0]->toWire, read->wireComplexList[1].get());
            }
        }
        for (const TBrokenShape& s : kBrokenShapes) {
            SCOPED_TRACE(std::string(c.name) + ", " + s.link);
            const TBank bytes = c.file(body(s.shape));
            ASSERT_TRUE(AtomicWriteFile(path, bytes));
            TBoardEnginePtr read;
            TCapturedLog log;
            EXPECT_EQ(c.read(path, read), 0);
            EXPECT_TRUE(log.contains(std::string("broken link: ") + s.link)) << log.text();
            if (read) {
                EXPECT_TRUE(nothingLinked(*read));
            }
            TBank after;
            ASSERT_TRUE(LoadBank(path, after));
            EXPECT_EQ(after, bytes);
        }
    }
}

// Two nets that one device drives through two pins, merged: the merged net
// keeps one driving pin, the other pin lets go.
TEST_F(BoardLinksTest, MergingTwoNetsOfOneDriverKeepsOneDrivingPin)
{
    TTestBoard tb;
    TDevice* sum = tb.place(adder);
    TDevice* gate = tb.place(and2);
    TWireComplex* a = tb.net();
    TWireComplex* b = tb.net();
    TTestBoard::out(sum, 0, a);
    TTestBoard::out(sum, 1, b);
    TTestBoard::in(gate, 0, b);
    tb.board->_connectWires(b, a);
    EXPECT_EQ(FirstBrokenLink(*tb.board), std::nullopt);
    ASSERT_EQ(tb.board->wireComplexList.size(), 1u);
    EXPECT_EQ(std::as_const(sum->outputs)[0], a);
    EXPECT_EQ(std::as_const(sum->outputs)[1], nullptr);
    EXPECT_EQ(a->outputList, std::vector<TDevice*>{gate});
    tb.step(2);
}

// The wire-drawing oracle on honest boards: nets crossing with diodes, and
// the hand-made board of two levers and a lamp, take wires that merge nets
// and cuts that split them, and come back by undo with every link holding.
TEST_F(BoardLinksTest, HonestBoardsTakeWiresAndCutsAndComeBackByUndo)
{
    const TDraftPtr constant = TLogic::Create(0, TLogic::kindConst, 0);
    draftRegistry[constant->getID()] = constant;
    std::set<std::string> actions;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        TTestBoard tb;
        PlaceCrossingNetsWithDiodes(tb, lever, constant, and2, lamp);
        EXPECT_EQ(DrawCutAndUndo(*tb.board, 1, seed, 10), "");
        actions.insert(tb.board->arrUndoneChangesCap.begin(), tb.board->arrUndoneChangesCap.end());
        tb.board->Destroy();
    }
    // Wires were drawn and nets cut.
    EXPECT_TRUE(actions.count("set wire")) << actions.size();
    EXPECT_TRUE(actions.count("remove wire parts")) << actions.size();
    const std::string path = ScratchFile("levers-diode.qvx");
    ASSERT_TRUE(AtomicWriteFile(path, body(TLinkShape::sound)));
    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    ASSERT_EQ(b->readFromFile(path), 1);
    EXPECT_EQ(DrawCutAndUndo(*b, 2, 7), "");
    b->Destroy();
}

// The edit oracle on honest boards: the hand-made board of two levers and a
// lamp, and random circuits (nets feeding many pins, devices on several
// nets, diodes) come apart edit by edit and back by undo with every link
// holding.
TEST_F(BoardLinksTest, HonestBoardsComeApartAndBackByUndo)
{
    {
        const std::string path = ScratchFile("levers.qvx");
        ASSERT_TRUE(AtomicWriteFile(path, body(TLinkShape::sound)));
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        ASSERT_EQ(b->readFromFile(path), 1);
        EXPECT_EQ(TakeApartAndUndo(*b, 2), "");
        b->Destroy();
    }
    for (int seed = 1; seed <= 3; ++seed) {
        TTestBoard tb;
        TFastRandom rnd;
        rnd.setSeed(seed);
        TRandomCircuit(*tb.board, rnd, {.types = {lever, lamp, and2, adder}, .source = nullptr}).fill(12, 20, 4);
        EXPECT_EQ(FirstBrokenLink(*tb.board), std::nullopt) << seed;
        EXPECT_EQ(TakeApartAndUndo(*tb.board, 1), "") << seed;
    }
}
