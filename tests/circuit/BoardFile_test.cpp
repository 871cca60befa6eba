/*
 * Tests the board body reader and writer (ReadBody, WriteBody with a TBodyLayout whose offsets
 * mark where each section ends) and the file wrappers around them. Round trips must give identical
 * bytes; hand-built bodies made with TBytes reach the reader's edge cases: kinds, cut or flipped
 * bytes, bad indices, limits on IC size, inner work, scripts, texts and speeds, and values the
 * writer never makes. BoardFileTest registers a set of types before each test and builds a board
 * that uses every field; BodyCases adds helpers for the start and end of a body; CarriedICs reads
 * boards whose carried ICs the registry already holds. Carried ICs reach the application through
 * the callback given at board creation, and only from a read that succeeds whole.
 */
#include "circuit/BoardEngine.h"
#include "circuit/BoardFile.h"
#include "circuit/Gates.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Packing.h"

#include "CircuitTestUtil.h"
#include "FileTestSupport.h"

#include "platform/FileSystem.h"
#include "tests/support/ICChain.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <unistd.h>

namespace {


class BoardFileTest : public ::testing::Test {
protected:
    TRegistryGuard guard;
    // These types are registered by identifier in SetUp so a read body finds them; the script type
    // instead comes through the board's scripted types.
    std::shared_ptr<TLogic> and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    std::shared_ptr<TLogic> inv = TLogic::Create(1, TLogic::kindDelay, 1);
    std::shared_ptr<TLogic> delay4 = TLogic::Create(4, TLogic::kindDelay, 0);
    std::shared_ptr<TAdder> half = TAdder::Create(0);
    std::shared_ptr<TTestSource> src = TTestSource::Create(2);
    std::shared_ptr<TFakeScriptType> script = TFakeScriptType::Create("script:$lua_or");
    std::shared_ptr<TLoadedDraft> icInv, icBroken;

    void SetUp() override
    {
        for (TDraftPtr t : std::initializer_list<TDraftPtr>{and2, inv, delay4, half, src})
            draftRegistry[t->getID()] = t;
        // icInv is an inverter IC; icBroken names an inner type that is never registered, so its
        // circuit cannot be built.
        icInv = TLoadedDraft::Create(InverterDescription("$ic1000"));
        auto broken = InverterDescription("$ic2000");
        broken->circuit()->deviceID = {"$notloaded"};
        icBroken = TLoadedDraft::Create(broken);
    }

    // A board that uses every field of the body.
    TBoardEnginePtr richBoard()
    {
        TTestBoard tb(FakeScriptedTypes());
        auto& b = *tb.board;
        // Nine nets, used by the devices and wires below.
        TWireComplex* n[9];
        for (auto& w : n) w = tb.net();
        TDevice* d0 = tb.place(src, 0, 0);
        d0->data = 3;
        TTestBoard::out(d0, 0, n[0]);
        TTestBoard::out(d0, 1, n[1]);
        TDevice* d1 = tb.place(and2, 5, 0, 1);
        TTestBoard::in(d1, 0, n[0]);
        TTestBoard::in(d1, 1, n[0]);   // two inputs on one net
        d1->invertedInputs = {0, 1};
        TTestBoard::out(d1, 0, n[2]);
        TDevice* d2 = tb.place(inv, 10, 0, 2);
        TTestBoard::in(d2, 0, n[2]);
        // A flag per pin: 1 inverts that input.
        d2->invertedInputs = {1};
        TTestBoard::out(d2, 0, n[3]);
        TDevice* d3 = tb.place(half, 15, 0, 3);
        TTestBoard::in(d3, 0, n[0]);
        TTestBoard::in(d3, 1, n[1]);
        TTestBoard::out(d3, 0, n[4]);
        TTestBoard::out(d3, 1, n[5]);
        TDevice* d4 = tb.place(delay4, 20, 0);
        TTestBoard::in(d4, 0, n[3]);
        TTestBoard::out(d4, 0, n[6]);
        d4->creationInfo = "delay,4";
        TDevice* d5 = tb.place(icInv, 25, 0);
        TTestBoard::in(d5, 0, n[5]);
        TTestBoard::out(d5, 0, n[7]);
        d5->creationInfo = "ic info";
        d5->stateInfo = "ic state";
        TDevice* d6 = tb.place(icBroken, 30, 0);
        TTestBoard::in(d6, 0, n[7]);
        TDevice* d7 = tb.place(script, 35, 0);
        TTestBoard::in(d7, 0, n[6]);
        TTestBoard::in(d7, 1, n[7]);
        TTestBoard::out(d7, 0, n[8]);
        d7->stateInfo = "script state";

        // Wire segments on nets, one reaching negative x, so the wire records are written too.
        n[0]->addWire(0, 1, 1, 1);
        n[0]->addWire(1, 1, 2, 1);
        n[0]->addWire(2, 1, 2, 5);
        n[4]->addWire(3, 0, 3, 9);
        n[8]->addWire(-4, 3, 7, 3);
        // Two diodes, n4 into n8 and n2 into n6.
        b.diodeList.push_back(TDiode::Create(3, 3, 1, n[4], n[8]));
        b.diodeList.push_back(TDiode::Create(4, 4, 2, n[2], n[6]));

        auto c1 = TCaption::Create();
        // Holds a line break and "~", which the caption encoding has to escape.
        c1->txt = "first line\nsecond ~ line with ~n inside";
        c1->xPos = -3;
        c1->yPos = 7;
        c1->Size = 2;
        c1->align = 0.5f;
        c1->colR = 1;
        c1->colG = 2;
        c1->colB = 3;
        c1->bShadow = 1;
        b.captionList.push_back(c1);
        auto c2 = TCaption::Create();
        c2->txt = "right";
        c2->Size = 1;
        c2->align = 1.0f;
        b.captionList.push_back(c2);

        b.setBackgroundColor(10, 20, 30);
        b.setNetColor(40, 50, 60);
        b.setSimulationSpeed(0.25);
        b.paused = 1;
        b.creationDate = "05 Mar 2011";
        b.creationTime = "07:08:09";

        // Seven steps put states into the nets and build the inverter IC's inner circuit.
        tb.step(7);
        // The inner device of the built IC carries texts of its own.
        TVDraft* v = TLoadedDraft::virtualDraftOf(d5);
        EXPECT_NE(v, nullptr);
        if (v) {
            v->vDevices[0]->device->creationInfo = "inner ci";
            v->vDevices[0]->device->stateInfo = "inner si";
        }
        // The broken IC builds no inner circuit.
        EXPECT_EQ(TLoadedDraft::virtualDraftOf(d6), nullptr);
        return tb.board;
    }
};

TEST_F(BoardFileTest, RoundTripOfEveryFieldIsByteIdentical)
{
    TCapturedLog log;
    TBoardEnginePtr a = richBoard();
    TBodyLayout layout;
    TBank first = WriteBody(*a, &layout);
    // The last offset of the layout is the end of the body.
    EXPECT_EQ(layout.end, int64_t(first.size()));

    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    ASSERT_EQ(ReadBody(*b, first), 1) << log.text();
    TBank second = WriteBody(*b);
    // Reading and writing again must give the same bytes.
    EXPECT_EQ(BankToString(first), BankToString(second));

    ASSERT_EQ(a->deviceList.size(), b->deviceList.size());
    ASSERT_EQ(a->wireComplexList.size(), b->wireComplexList.size());
    for (size_t i = 0; i < a->wireComplexList.size(); ++i) {
        EXPECT_EQ(a->wireComplexList[i]->GetState, b->wireComplexList[i]->GetState) << i;
        EXPECT_EQ(a->wireComplexList[i]->outputList.size(), b->wireComplexList[i]->outputList.size()) << i;
    }
    for (size_t i = 0; i < a->deviceList.size(); ++i) {
        EXPECT_EQ(a->deviceList[i]->data, b->deviceList[i]->data) << i;
        EXPECT_EQ(a->deviceList[i]->rot, b->deviceList[i]->rot) << i;
        EXPECT_EQ(a->deviceList[i]->draft->getID(), b->deviceList[i]->draft->getID()) << i;
    }
    // Two inputs of one device on one net: the net lists the device twice.
    TDevice* and2b = b->deviceList[1].get();
    EXPECT_EQ(std::count(b->wireComplexList[0]->outputList.begin(), b->wireComplexList[0]->outputList.end(), and2b),
              2);
    EXPECT_EQ(and2b->inputs[0], b->wireComplexList[0].get());
    EXPECT_EQ(and2b->inputs[1], b->wireComplexList[0].get());
    // The speed 0.25 comes back as word 4, reversed.
    EXPECT_EQ(b->simulationSpeed, 4);
    EXPECT_EQ(b->simulationSpeedReversed, 1);
    EXPECT_EQ(b->paused, 1);
    EXPECT_EQ(b->backgroundR, 10);
    EXPECT_EQ(b->netB, 60);
    ASSERT_EQ(b->captionList.size(), 2u);
    EXPECT_EQ(b->captionList[0]->txt, "first line\nsecond ~ line with ~n inside");
    EXPECT_EQ(b->captionList[0]->Size, 2);
    EXPECT_FLOAT_EQ(b->captionList[0]->align, 0.5f);
    EXPECT_EQ(b->captionList[1]->Size, 1);
    EXPECT_FLOAT_EQ(b->captionList[1]->align, 1.0f);
    EXPECT_EQ(b->diodeList.size(), 2u);
    EXPECT_EQ(b->deviceList[4]->stateInfo, a->deviceList[4]->stateInfo);
    // One description for each carried IC: icInv and icBroken.
    EXPECT_EQ(b->descList.size(), 2u);
    // The script's source is kept as read.
    EXPECT_EQ(b->luaSources, std::vector<std::string>{"script:$lua_or"});
    TVDraft* v = TLoadedDraft::virtualDraftOf(b->deviceList[5].get());
    ASSERT_NE(v, nullptr);
    // The inner device's texts survive the round trip.
    EXPECT_EQ(v->vDevices[0]->device->stateInfo, "inner si");

    // Both boards go on computing the same values.
    for (int step = 0; step < 5; ++step) {
        a->updateDevices();
        b->updateDevices();
        for (size_t i = 0; i < a->wireComplexList.size(); ++i)
            EXPECT_EQ(a->wireComplexList[i]->GetState, b->wireComplexList[i]->GetState) << step << "/" << i;
    }
}

TEST_F(BoardFileTest, KnownBytesOfAnEmptyBoardAndOfOneDevice)
{
    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    b->creationDate = "05 Mar 2011";
    b->creationTime = "07:08:09";
    TBytes expected;
    // A body with no carried ICs and no scripts, no devices, no nets, then the default background
    // and net colours.
    expected.byte(2).i32(0).byte(0).byte(0);
    expected.byte(255).byte(243).byte(200).byte(226).byte(222).byte(173);
    // No captions, no diodes, speed word 1 not reversed, not paused, then date and time as text
    // lines.
    expected.byte(0).i32(0).i32(1).i32(0).i32(0).line("05 Mar 2011").line("07:08:09");
    // The device-information block with a count of 0, then seven zero bytes.
    expected.byte(1).i32(0);
    for (int i = 0; i < 7; ++i) expected.byte(0);
    EXPECT_EQ(BankToString(WriteBody(*b)), BankToString(expected.b));

    TTestBoard tb(FakeScriptedTypes());
    TDevice* d = tb.place(and2, 5, 5, 1);
    d->data = 7;
    d->invertedInputs = {0, 1};
    TBodyLayout layout;
    TBank body = WriteBody(*tb.board, &layout);
    TBytes record;
    // A kind-3 device record: type identifier, x, y, data word, rotation.
    record.byte(3).line("$logic0|2").i32(5).i32(5).i32(7).i32(1);
    record.byte(1).byte(0).byte(1).byte(1).byte(0); // input inversions 0, 1
    record.byte(1).byte(0).byte(0);                 // output inversion 0
    record.byte(0);                                 // end of the device section
    // The device section is the bytes from the end of the script section to the end of the
    // devices.
    EXPECT_EQ(BankToString(TBank(body.begin() + layout.lua, body.begin() + layout.devices)),
              BankToString(record.b));
}

TEST_F(BoardFileTest, CaptionFieldAndTextEncoding)
{
    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    auto c = TCaption::Create();
    c->txt = "a\r\nb~c";
    c->Size = 2;
    c->align = 0.5f;
    b->captionList.push_back(c);
    TBodyLayout layout;
    TBank body = WriteBody(*b, &layout);
    // layout.colours is where the colours end, so the stream begins at the first caption.
    TBankStream s(TBank(body.begin() + layout.colours, body.end()));
    EXPECT_EQ(s.ReadByte(), 1);
    EXPECT_EQ(s.ReadRawLine(), "a~nb\x07" "c"); // CR dropped, LF as ~n, ~ as character 7
    s.ReadInt();
    s.ReadInt();
    // The size word: Size 2 with align 0.5 gives 12; Size 1 with align 1.0 gives 21.
    EXPECT_EQ(s.ReadInt(), 12);

    // Reading 21 gives Size 1 and align 1.0.
    TBytes hand;
    hand.byte(2).i32(0).byte(0).byte(0).byte(1).byte(2).byte(3).byte(4).byte(5).byte(6);
    // A caption with text "x~ny" and size word 21, then the empty tail.
    hand.byte(1).line("x~ny").i32(0).i32(0).i32(21).byte(0).byte(0).byte(0).byte(0).byte(0);
    TBoardEnginePtr r = TBoardEngine::Create(FakeScriptedTypes());
    EXPECT_EQ(ReadBody(*r, hand.b), 1);
    ASSERT_EQ(r->captionList.size(), 1u);
    EXPECT_EQ(r->captionList[0]->txt, "x\ny");
    EXPECT_EQ(r->captionList[0]->Size, 1);
    EXPECT_FLOAT_EQ(r->captionList[0]->align, 1.0f);
}

TEST_F(BoardFileTest, TextsAreStoredEightBitAndLinesStayLines)
{
    TTestBoard tb(FakeScriptedTypes());
    TDevice* d = tb.place(and2);
    // é lies within 8 bits and comes back; € does not and comes back as "?".
    d->creationInfo = "caf\xC3\xA9 \xE2\x82\xAC";   // "café €"
    // The \0 ends the C string, so stateInfo is "two\nlines\r"; both breaks come back as spaces.
    d->stateInfo = "two\nlines\r\0x";
    tb.board->creationDate = "date\nbreak";
    TBank body = WriteBody(*tb.board);
    TBoardEnginePtr r = TBoardEngine::Create(FakeScriptedTypes());
    ASSERT_EQ(ReadBody(*r, body), 1);
    EXPECT_EQ(r->deviceList[0]->creationInfo, "caf\xC3\xA9 ?");
    EXPECT_EQ(r->deviceList[0]->stateInfo, "two lines ");
    EXPECT_EQ(r->creationDate, "date break");
    // The time has no break, so it comes back unchanged.
    EXPECT_EQ(r->creationTime, tb.board->creationTime);
}

// Cuts at the section boundaries of a real body, with the result and log of each.
TEST_F(BoardFileTest, ToleranceOfCutBodies)
{
    // Each case cuts the body at an offset of the layout and gives the result and a log text the
    // read must show.
    TBoardEnginePtr a = richBoard();
    TBodyLayout L;
    TBank body = WriteBody(*a, &L);
    struct Case {
        const char* name;
        int64_t cut;
        int result;
        const char* log;
    };
    const Case cases[] = {
        {"inside an IC body", L.ics - 20, 0, "unexpected end of data"},
        {"before the end of section 1", L.ics - 1, 0, "Unexpected eof@ics"},
        {"after section 1", L.ics, 0, "Unexpected eof@ics"},
        {"after section 2", L.lua, 0, "Unexpected eof@lua"},
        {"after the devices", L.devices, 0, "Unexpected eof@devices!"},
        {"after the nets", L.nets, 0, "Unexpected eof@wires!"},
        {"inside the colours", L.nets + 3, 0, "unexpected end of data"},
        {"after the colours", L.colours, 0, "unexpected end of data"},
        {"inside the captions", L.captions - 2, 0, "unexpected end of data"},
        {"after the caption terminator", L.captions, 1, nullptr},
        {"inside the diodes", L.diodes - 1, 0, "unexpected end of data"},
        {"after the diodes", L.diodes, 1, nullptr},
        {"after the speed", L.speed, 1, nullptr},
        {"after the dates", L.dates, 1, nullptr},
        {"after the device information", L.deviceInfo, 0, "unexpected end of data"},
        {"inside the optional blocks", L.end - 3, 0, "unexpected end of data"},
        {"whole", L.end, 1, nullptr},
    };
    for (const Case& c : cases) {
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        // Set so the test can see the reader put "<unknown>" in place of a date it never reached.
        b->creationDate = "untouched";
        int r = ReadBody(*b, TBank(body.begin(), body.begin() + c.cut));
        EXPECT_EQ(r, c.result) << c.name << "\n" << log.text();
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.name << "\n" << log.text();
        }
        // A body cut right after the captions still reads, with defaults for the rest: unknown
        // date and time, speed 1, not paused, no diodes.
        if (c.cut == L.captions) {
            EXPECT_EQ(b->creationDate, "<unknown>");
            EXPECT_EQ(b->creationTime, "<unknown>");
            EXPECT_EQ(b->simulationSpeed, 1);
            EXPECT_EQ(b->simulationSpeedReversed, 0);
            EXPECT_EQ(b->paused, 0);
            EXPECT_TRUE(b->diodeList.empty());
            EXPECT_EQ(b->captionList.size(), 2u);
        }
        // Cut after the speed, the speed is kept and the date is still unknown.
        if (c.cut == L.speed) {
            EXPECT_EQ(b->simulationSpeed, 4);
            EXPECT_EQ(b->creationDate, "<unknown>");
        }
    }
}

// Every cut and every flipped byte of a real body reads without a crash;
// cuts before the caption terminator always fail with a log line.
TEST_F(BoardFileTest, EveryCutAndEveryFlippedByteIsSafe)
{
    TBoardEnginePtr a = richBoard();
    TBodyLayout L;
    TBank body = WriteBody(*a, &L);
    // Every prefix of the body, the empty one included.
    for (size_t cut = 0; cut < body.size(); ++cut) {
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        int r = ReadBody(*b, TBank(body.begin(), body.begin() + int64_t(cut)));
        // Before the end of the captions every cut must fail.
        if (int64_t(cut) < L.captions) {
            EXPECT_EQ(r, 0) << cut;
        }
        // Every failed read leaves a line in the log.
        if (r == 0) {
            EXPECT_FALSE(log.text().empty()) << cut;
        }
        // A board left by a failed read still steps and writes.
        b->updateDevices();
        WriteBody(*b);
    }
    for (size_t i = 0; i < body.size(); ++i) {
        TCapturedLog log;
        TBank c = body;
        // Every bit of one byte flipped.
        c[i] ^= 0xFF;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        if (ReadBody(*b, c) == 1) {
            // Whatever was accepted writes a body that reads back to itself.
            TBank once = WriteBody(*b);
            TBoardEnginePtr again = TBoardEngine::Create(FakeScriptedTypes());
            ASSERT_EQ(ReadBody(*again, once), 1) << i << "\n" << log.text();
            EXPECT_EQ(BankToString(WriteBody(*again)), BankToString(once)) << i;
        }
        b->updateDevices();
        WriteBody(*b);
    }
}

// Hand-made bodies for the reader's other cases.
class BodyCases : public BoardFileTest {
protected:
    // Section 1 and 2 of a plain body.
    static TBytes start()
    {
        // As the bodies here show: 2 ends the carried-IC section with none, and 0 ends the script
        // section with none.
        TBytes t;
        t.byte(2).i32(0);
        return t;
    }
    static void tail(TBytes& t)
    {
        // The default colours, then 0 ending the captions; all later parts are left out, which the
        // reader accepts.
        t.byte(255).byte(243).byte(200).byte(226).byte(222).byte(173).byte(0);
    }
};

TEST_F(BodyCases, KindsWithoutRotationAndUnknownKinds)
{
    TBytes t = start();
    // Kind 1 has no rotation field, so rot is 0 and 3 is the data word.
    t.byte(1).line("$logic0|2").i32(1).i32(2).i32(3).byte(0).byte(0);        // no rotation field
    // The unknown kind 7 is read like kind 3, rotation included.
    t.byte(7).line("$logic0|2").i32(4).i32(5).i32(6).i32(3).byte(0).byte(0); // read like 3
    t.byte(0).byte(0);
    tail(t);
    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    ASSERT_EQ(ReadBody(*b, t.b), 1);
    ASSERT_EQ(b->deviceList.size(), 2u);
    EXPECT_EQ(b->deviceList[0]->rot, 0);
    EXPECT_EQ(b->deviceList[0]->data, 3);
    EXPECT_EQ(b->deviceList[1]->rot, 3);
    EXPECT_EQ(b->deviceList[1]->xPos, 4);
    // The device takes its colour from the type.
    EXPECT_EQ(b->deviceList[0]->_r, and2->colR);
}

TEST_F(BodyCases, SectionOneEndedByZeroHasNoScriptSection)
{
    TBytes t;
    t.byte(0); // no Lua section follows
    t.byte(3).line("$logic0|2").i32(0).i32(0).i32(0).i32(0).byte(0).byte(0).byte(0).byte(0);
    tail(t);
    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    EXPECT_EQ(ReadBody(*b, t.b), 1);
    EXPECT_EQ(b->deviceList.size(), 1u);
}

TEST_F(BodyCases, MissedDraftEndsTheReadAndHandsOverNothing)
{
    std::vector<std::string> handed;
    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes(),
        nullptr, nullptr, [&](std::shared_ptr<TICDescription> d, void*) { handed.push_back(d->id); }, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    TBytes t;
    // A carried IC first, so the test can check it is not handed over when the read fails.
    t.byte(1).bytes(IcBody(*InverterDescription("$ic77"))).byte(2).i32(0);
    t.byte(3).line("$logic0|2").i32(0).i32(0).i32(0).i32(0).byte(0).byte(0);
    t.byte(3).line("$nosuch").i32(0).i32(0).i32(0).i32(0).byte(0).byte(0);
    t.byte(0).byte(0);
    tail(t);
    TCapturedLog log;
    EXPECT_EQ(ReadBody(*b, t.b), 0);
    // A type not in the registry ends the read with 0.
    EXPECT_TRUE(log.contains("Missed draft: $nosuch"));
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(b->deviceList.size(), 1u); // what was read before stays
}

// A board carrying a sound IC, placed once and wired to nothing; the rest of
// the body is appended by the caller.
static TBytes carryingOneIC(const TICDescription& d)
{
    TBytes t;
    t.byte(1).bytes(IcBody(d)).byte(2).i32(0);
    // A kind-4 record: the kind-3 fields, then two more ints.
    t.byte(4).line(d.id).i32(0).i32(0).i32(0).i32(0).byte(0).byte(0).i32(0).i32(0);
    t.byte(0);
    return t;
}

TEST_F(BodyCases, CarriedTypesReachTheApplicationOnlyFromABoardReadWhole)
{
    std::vector<std::string> handed;
    auto make = [&] {
        return TBoardEngine::Create(FakeScriptedTypes(),
            nullptr, nullptr,
            [&](std::shared_ptr<TICDescription> d, void*) {
                handed.push_back(d->id);
                // Registers what it is handed, as the application would.
                TDraftTool::registerDraft(TLoadedDraft::Create(d));
            },
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    };
    auto desc = InverterDescription("$ic78");
    // The carried IC and its device are fine; the net after them names device 5 of 1.
    TBytes bad = carryingOneIC(*desc);
    bad.byte(1).byte(0).byte(1).i32(5).i32(0).byte(0).byte(0).byte(0);
    tail(bad);
    {
        TCapturedLog log;
        TBoardEnginePtr b = make();
        EXPECT_EQ(ReadBody(*b, bad.b), 0);
        EXPECT_TRUE(log.contains("WO: deviceI doesn't fit")) << log.text();
    }
    EXPECT_TRUE(handed.empty());
    // Nor did the failed read register the IC.
    EXPECT_EQ(TDraftTool::getDraft("$ic78"), nullptr);

    // The same board without the bad net: handed over once, and its device
    // then runs on the type the application registered.
    TBytes good = carryingOneIC(*desc);
    good.byte(0);
    tail(good);
    TBoardEnginePtr b = make();
    ASSERT_EQ(ReadBody(*b, good.b), 1);
    EXPECT_EQ(handed, std::vector<std::string>{"$ic78"});
    ASSERT_EQ(b->deviceList.size(), 1u);
    // The device is switched to the type the application registered.
    EXPECT_EQ(b->deviceList[0]->draft.get(), TDraftTool::getDraft("$ic78").get());
}

TEST_F(BodyCases, CarriedICsObeyTheRegistrysSizeLimit)
{
    struct TCase {
        const char* name;
        std::function<void(TICDescription&)> spoil;
    };
    const TCase cases[] = {
        {"603,979,776 tiles wide", [](TICDescription& d) { d.width = 603979776; }},
        {"257 tiles high", [](TICDescription& d) { d.Height = TDraftTool::maxDraftSide + 1; }},
        {"negative width", [](TICDescription& d) { d.width = -1; }},
        {"a pin far outside", [](TICDescription& d) { d.input_xpos[0] = 1 << 30; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto desc = InverterDescription("$ic79");
        c.spoil(*desc);
        TBytes t = carryingOneIC(*desc);
        t.byte(0);
        tail(t);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0);
        EXPECT_TRUE(log.contains("IC '$ic79' refused")) << log.text();
        EXPECT_TRUE(log.contains("Missed draft: $ic79")) << log.text();
        EXPECT_TRUE(b->deviceList.empty());
    }
    // The largest size still reads.
    auto desc = InverterDescription("$ic79");
    // A square of maxDraftSide on each side is still accepted.
    desc->width = desc->Height = TDraftTool::maxDraftSide;
    TBytes t = carryingOneIC(*desc);
    t.byte(0);
    tail(t);
    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    EXPECT_EQ(ReadBody(*b, t.b), 1);
}

// An IC of n inverters in a chain with the given inner cycles.
static std::shared_ptr<TICDescription> inverterChain(const std::string& id, int n, int cycles)
{
    auto d = InverterDescription(id);
    // n devices of one inner type, each with data 0, input not inverted, output inverted.
    d->circuit()->deviceID.assign(size_t(n), "$logic2|1");
    d->circuit()->deviceData.assign(size_t(n), 0);
    d->circuit()->invertedInputs.assign(size_t(n), {0});
    d->circuit()->invertedOutputs.assign(size_t(n), {1});
    d->circuit()->wireBelongs.clear();
    // One net more than devices, all starting at 0.
    d->circuit()->wireState.assign(size_t(n) + 1, 0);
    for (int i = 0; i <= n; ++i) {
        std::vector<TICDescription::TPinRef> refs;
        // Net i takes a reference with first field 1 to device i-1 and one with first field 0 to
        // device i, so net n has only device n-1.
        if (i > 0) refs.push_back({1, 0, i - 1});
        if (i < n) refs.push_back({0, 0, i});
        d->circuit()->wireBelongs.push_back(refs);
    }
    // The IC's output is the last net.
    d->outputWires = {n};
    d->updateCycles = cycles;
    return d;
}

TEST_F(BodyCases, InnerWorkOfICsIsBounded)
{
    // 500 inverters with 1000 inner cycles: refused as an IC.
    {
        TBytes t = carryingOneIC(*inverterChain("$ic80", 500, 1000));
        t.byte(0);
        tail(t);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0);
        // One IC whose inner devices times inner cycles pass the limit is refused outright.
        EXPECT_TRUE(log.contains("IC '$ic80' refused: 500 inner devices times 1000 inner cycles")) << log.text();
        EXPECT_TRUE(b->deviceList.empty());
    }
    // 250 inverters with 1000 cycles is allowed once, but not placed often
    // enough to take more than the board's limit per step.
    auto chain = inverterChain("$ic81", 250, 1000);
    // The inner work of one IC, within the limit for a single IC.
    const int64_t perIC = TLoadedDraft::innerWork(*chain);
    ASSERT_LE(perIC, TLoadedDraft::kMaxInnerWork);
    // The most placements whose summed inner work stays within the board's limit per step.
    const int most = int(kMaxBoardInnerWork / perIC);
    for (int placed : {most, most + 1}) {
        SCOPED_TRACE(placed);
        TBytes t;
        t.byte(1).bytes(IcBody(*chain)).byte(2).i32(0);
        for (int i = 0; i < placed; ++i)
            t.byte(4).line("$ic81").i32(3 * i).i32(0).i32(0).i32(0).byte(0).byte(0).i32(0).i32(0);
        t.byte(0).byte(0);
        tail(t);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        // most placements read; one more is refused with the log line.
        EXPECT_EQ(ReadBody(*b, t.b), placed == most ? 1 : 0);
        EXPECT_EQ(log.contains("inner steps per simulation step!"), placed > most) << log.text();
    }
}

TEST_F(BodyCases, TextsAndSpeedsNoRealBoardHasAreRefused)
{
    // A body with one caption of the given text and size word 1.
    auto captionBody = [](const std::string& text) {
        TBytes t = start();
        t.byte(0).byte(0);
        t.byte(255).byte(243).byte(200).byte(226).byte(222).byte(173);
        t.byte(1).line(text).i32(0).i32(0).i32(1).byte(0).byte(0).byte(0).byte(0).byte(0);
        return t;
    };
    {
        // A long caption that a board may well have is read as it stands.
        const std::string text(60000, 'x');
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        ASSERT_EQ(ReadBody(*b, captionBody(text).b), 1);
        ASSERT_EQ(b->captionList.size(), 1u);
        EXPECT_EQ(b->captionList[0]->txt, text);
    }
    {
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        // One character over kMaxCaptionText is refused and no caption is kept.
        EXPECT_EQ(ReadBody(*b, captionBody(std::string(kMaxCaptionText + 1, 'x')).b), 0);
        EXPECT_TRUE(log.contains("a text longer than " + std::to_string(kMaxCaptionText))) << log.text();
        EXPECT_TRUE(b->captionList.empty());
    }
    {
        // A script whose length no real script reaches is refused before it is read.
        TBytes t;
        // A length field of kMaxBodyText + 1 before the script text.
        t.byte(2).i32(int32_t(kMaxBodyText + 1)).line("print()").i32(0);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0);
        EXPECT_TRUE(log.contains("script length")) << log.text();
    }
    // Steps per update: the speed window's 32 reads, a speed no update could finish does not.
    for (int32_t speed : {32, kMaxStepsPerUpdate, kMaxStepsPerUpdate + 1, INT32_MAX}) {
        SCOPED_TRACE(speed);
        TBytes t = start();
        t.byte(0).byte(0);
        tail(t);
        // Diode count 0, then the speed word, reversed 0, paused 0.
        t.i32(0).i32(speed).i32(0).i32(0);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        // 32 and kMaxStepsPerUpdate read; kMaxStepsPerUpdate + 1 and INT32_MAX do not.
        const bool fits = speed <= kMaxStepsPerUpdate;
        EXPECT_EQ(ReadBody(*b, t.b), fits ? 1 : 0);
        EXPECT_EQ(log.contains("is out of range!"), !fits);
        if (fits) {
            EXPECT_EQ(b->simulationSpeed, speed);
        }
    }
}

TEST_F(BodyCases, CaptionSizeWordsReadIntoWhatTheWriterWritesBack)
{
    // Words of both signs and at the limits of int32.
    for (int32_t word : {0, 12, 21, 27, -1, -25, INT32_MAX, INT32_MIN, INT32_MAX - 3}) {
        SCOPED_TRACE(word);
        TBytes t = start();
        t.byte(0).byte(0);
        t.byte(255).byte(243).byte(200).byte(226).byte(222).byte(173);
        t.byte(1).line("c").i32(0).i32(0).i32(word).byte(0).byte(0).byte(0).byte(0).byte(0);
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        ASSERT_EQ(ReadBody(*b, t.b), 1);
        ASSERT_EQ(b->captionList.size(), 1u);
        const TCaption first = *b->captionList[0];
        EXPECT_GE(first.align, 0.0f);
        EXPECT_LE(first.align, 1.0f);
        // Size is the word's remainder by 10, with C++'s sign rule: -25 gives -5.
        EXPECT_EQ(first.Size, word % 10);
        TBoardEnginePtr again = TBoardEngine::Create(FakeScriptedTypes());
        // Whatever the reader made, the writer writes a word that reads back to the same Size and
        // align.
        ASSERT_EQ(ReadBody(*again, WriteBody(*b)), 1);
        EXPECT_EQ(again->captionList[0]->Size, first.Size);
        EXPECT_EQ(again->captionList[0]->align, first.align);
    }
    // Values set by other code than the reader are written within range too.
    EXPECT_EQ(CaptionSizeWord(2, 0.5f), 12);
    // An align above 1 is held at 1: Size 1 gives 21.
    EXPECT_EQ(CaptionSizeWord(1, 7.0f), 21);
    // A NaN align adds nothing: Size 1 gives 1.
    EXPECT_EQ(CaptionSizeWord(1, std::nanf("")), 1);
    // A Size of INT_MAX saturates at INT32_MAX.
    EXPECT_EQ(CaptionSizeWord(INT_MAX, 1.0f), INT32_MAX);
}

TEST_F(BoardFileTest, AnICThatCannotBeBuiltKeepsWhatTheFileStored)
{
    // An inverter IC whose inner net, data word and texts differ from the
    // description's starting values.
    // Its inner type has a name that no built-in kind can be made from, so
    // taking it out of the registry really leaves the circuit unbuildable.
    const std::string innerID = "$testinverter";
    // Registered now, taken out before reading.
    draftRegistry[innerID] = inv;
    auto description = InverterDescription("$ic1001");
    description->circuit()->deviceID = {innerID};
    auto icOwn = TLoadedDraft::Create(description);
    draftRegistry[icOwn->getID()] = icOwn;
    TTestBoard tb(FakeScriptedTypes());
    TDevice* d = tb.place(icOwn, 0, 0);
    tb.step(1);
    TVDraft* v = TLoadedDraft::virtualDraftOf(d);
    ASSERT_NE(v, nullptr);
    // Inner values that differ from the description's starting ones, so the test can tell stored
    // values from fresh ones.
    v->vWires[1]->GetState = 1;
    v->vDevices[0]->device->data = 42;
    v->vDevices[0]->device->creationInfo = "inner creation";
    v->vDevices[0]->device->stateInfo = "inner state";
    const TBank saved = WriteBody(*tb.board);

    // Read while the inner type is not loaded: read, step, save, read again.
    draftRegistry.erase(innerID);
    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    {
        TCapturedLog log;
        ASSERT_EQ(ReadBody(*b, saved), 1);
        // The read succeeds though the inner circuit can't be built, and logs it.
        EXPECT_TRUE(log.contains("can't be built")) << log.text();
    }
    ASSERT_EQ(b->deviceList.size(), 1u);
    EXPECT_EQ(TLoadedDraft::virtualDraftOf(b->deviceList[0].get()), nullptr);
    // Steps of a device with no inner circuit leave the stored values as they were.
    for (int i = 0; i < 3; ++i) b->updateDevices();
    EXPECT_EQ(BankToString(WriteBody(*b)), BankToString(saved));
    TBoardEnginePtr again = TBoardEngine::Create(FakeScriptedTypes());
    ASSERT_EQ(ReadBody(*again, WriteBody(*b)), 1);
    EXPECT_EQ(BankToString(WriteBody(*again)), BankToString(saved));

    // A copy of the device carries the same stored values.
    b->_copyThings({b->deviceList[0]}, {}, {}, 0, 5);
    ASSERT_EQ(b->deviceList.size(), 2u);
    b->deviceList.erase(b->deviceList.begin());
    b->deviceList[0]->yPos -= 5;
    EXPECT_EQ(BankToString(WriteBody(*b)), BankToString(saved));

    // Once the type is loaded the circuit is built with the stored values.
    draftRegistry[innerID] = inv;
    TDevice* dev = again->deviceList[0].get();
    auto* ic = dynamic_cast<TLoadedDraft*>(dev->draft.get());
    ASSERT_NE(ic, nullptr);
    // Building now uses the values the file stored.
    TVDraft* built = ic->generateVirtualDraft(dev);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->vWires[1]->GetState, 1);
    EXPECT_EQ(built->vDevices[0]->device->data, 42);
    EXPECT_EQ(built->vDevices[0]->device->creationInfo, "inner creation");
    EXPECT_EQ(built->vDevices[0]->device->stateInfo, "inner state");
    EXPECT_EQ(BankToString(WriteBody(*again)), BankToString(saved));
}

TEST_F(BodyCases, BadIndicesAndCountsFailWithTheirTexts)
{
    // A kind-3 record of the two-input AND with empty pin lists.
    auto dev = [](TBytes& t) { t.byte(3).line("$logic0|2").i32(0).i32(0).i32(0).i32(0).byte(0).byte(0); };
    struct Case {
        const char* name;
        std::function<void(TBytes&)> nets;
        const char* log;
    };
    const Case cases[] = {
        {"WO device", [](TBytes& t) { t.byte(1).byte(0).byte(1).i32(5).i32(0).byte(0).byte(0); },
         "WO: deviceI doesn't fit into arrDevice (5/1)!"},
        {"WO port", [](TBytes& t) { t.byte(1).byte(0).byte(1).i32(0).i32(2).byte(0).byte(0); },
         "WO: port doesn't fit into device.outputs (2/2)!"},
        {"WI device", [](TBytes& t) { t.byte(1).byte(0).byte(0).byte(1).i32(-1).i32(0).byte(0); },
         "WI: deviceI doesn't fit into arrDevice (-1/1)!"},
        {"WI port", [](TBytes& t) { t.byte(1).byte(0).byte(0).byte(1).i32(0).i32(1).byte(0); },
         "WI: port doesn't fit into device.outputs (1/1)!"},
    };
    // Each case adds one device and one bad net; the read fails with the given text.
    for (const Case& c : cases) {
        TBytes t = start();
        dev(t);
        t.byte(0);
        c.nets(t);
        t.byte(0);
        tail(t);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0) << c.name;
        EXPECT_TRUE(log.contains(c.log)) << c.name << "\n" << log.text();
    }

    // Positions far beyond any board.
    {
        TBytes t = start();
        // x 0x7FFFFFFF is refused as out of range.
        t.byte(3).line("$logic0|2").i32(0x7FFFFFFF).i32(0).i32(0).i32(0).byte(0).byte(0);
        t.byte(0).byte(0);
        tail(t);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0);
        EXPECT_TRUE(log.contains("Device position (2147483647,0) is out of range!")) << log.text();
    }
    {
        TBytes t = start();
        t.byte(0).byte(1).byte(1).i32(0).i32(0).i32(1).i32(-20000000).byte(0).byte(0).byte(0).byte(0);
        tail(t);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0);
        EXPECT_TRUE(log.contains("Wire position (1,-20000000) is out of range!")) << log.text();
    }
    // A diode on a net that is not there.
    {
        TBytes t = start();
        t.byte(0).byte(1).byte(0).byte(0).byte(0).byte(0);
        tail(t);
        // One diode whose second net index 3 points past the single net.
        t.i32(1).i32(0).i32(0).i32(0).i32(0).i32(3);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0);
        EXPECT_TRUE(log.contains("D: wire index doesn't fit into arrWire (0,3/1)!")) << log.text();
    }
    // More device information entries than devices.
    {
        TBytes t = start();
        dev(t);
        t.byte(0).byte(0);
        tail(t);
        // A device-information count of 2 for one device.
        t.i32(0).i32(1).i32(0).i32(0).line("d").line("t").byte(1).i32(2);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0);
        EXPECT_TRUE(log.contains("Unexpected devicedata count (2/1)!")) << log.text();
    }
    // IC device information on a device that is no IC.
    {
        // Names set so the log can name the device "and(x)".
        and2->dmName = "and";
        and2->dmNameExtra = "x";
        TBytes t = start();
        dev(t);
        t.byte(0).byte(0);
        tail(t);
        t.i32(0).i32(1).i32(0).i32(0).line("d").line("t").byte(1).i32(1).byte(1).line("").line("").i32(0);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0);
        EXPECT_TRUE(log.contains("Unexpected loadeddraft devicedata @0@and(x)!")) << log.text();
    }
    // An IC record whose type is not a user IC.
    {
        TBytes t = start();
        // A kind-4 record whose type is the AND, not a user IC.
        t.byte(4).line("$logic0|2").i32(0).i32(0).i32(0).i32(0).byte(0).byte(0).i32(0).i32(0);
        t.byte(0).byte(0);
        tail(t);
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(ReadBody(*b, t.b), 0);
        EXPECT_TRUE(log.contains("which is not a user IC")) << log.text();
    }
}

TEST_F(BodyCases, ValuesTheWriterNeverProducesAreMadeSafe)
{
    TBytes t = start();
    // Three input flags for a two-input type, none for its output; rotation 6.
    t.byte(3).line("$logic0|2").i32(0).i32(0).i32(0).i32(6);
    // Entries of 1 then flag: input flags 1, 0, 1, then 0 ends them; the output list is empty.
    t.byte(1).byte(1).byte(1).byte(0).byte(1).byte(1).byte(0).byte(0);
    t.byte(0);
    t.byte(9).byte(0).byte(0).byte(0).byte(0); // net state byte 9
    tail(t);
    t.i32(0).i32(0).i32(1).i32(0); // reversed speed 0
    TCapturedLog log;
    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    ASSERT_EQ(ReadBody(*b, t.b), 1) << log.text();
    // The flags are fitted to the pins: three inputs cut to two, the missing output flag added as
    // 0, with one log line.
    EXPECT_EQ(b->deviceList[0]->invertedInputs, (std::vector<int>{1, 0}));
    EXPECT_EQ(b->deviceList[0]->invertedOutputs, (std::vector<int>{0}));
    // Rotation 6 comes back as 2 (6 mod 4).
    EXPECT_EQ(b->deviceList[0]->rot, 2);
    EXPECT_EQ(log.count("fitted to its pins"), 1u);
    // The net state byte 9 is read as 0.
    EXPECT_EQ(b->wireComplexList[0]->GetState, 0);
    // A reversed word of 0 comes back as 1, reversed.
    EXPECT_EQ(b->simulationSpeed, 1);
    EXPECT_EQ(b->simulationSpeedReversed, 1);
    // The repaired board runs Updates.
    for (int i = 0; i < 5; ++i) b->Update(0, 0, 0, 0, 0, 0);
}

// Every path that reads a body (a file or stream, the board's own undo
// snapshot, the board an IC carries) builds carried scripts with the scripted
// types of the board it reads into, and a board writes through its own.
TEST_F(BoardFileTest, ScriptsGoThroughTheScriptedTypesTheBoardWasMadeWith)
{
    TTestBoard scripted(FakeScriptedTypes());
    scripted.place(script, 2, 2);
    TBodyLayout layout;
    const TBank body = WriteBody(*scripted.board, &layout);
    // The script section holds the source, then the 4-byte terminator.
    EXPECT_GT(layout.lua - layout.ics, 4);   // the source, then the end of the section

    // A board made without scripts keeps the source and builds no type.
    TCapturedLog log;
    auto none = TBoardEngine::Create(NoScriptedTypes());
    // A board without scripted types can't build the script type, so its device's type is missed.
    EXPECT_EQ(ReadBody(*none, body), 0);
    EXPECT_TRUE(log.contains("Can't read lua postscript"));
    EXPECT_TRUE(log.contains("Missed draft: $lua_or"));
    EXPECT_EQ(none->luaSources, std::vector<std::string>{"script:$lua_or"});
    EXPECT_TRUE(none->deviceList.empty());
    // Nor does it write the type as a script.
    TTestBoard plain(NoScriptedTypes());
    plain.place(script, 2, 2);
    WriteBody(*plain.board, &layout);
    // Without scripted types only the 4-byte terminator is written.
    EXPECT_EQ(layout.lua - layout.ics, 4);

    auto read = TBoardEngine::Create(FakeScriptedTypes());
    ASSERT_EQ(ReadBody(*read, body), 1) << log.text();
    ASSERT_EQ(read->deviceList.size(), 1u);
    EXPECT_TRUE(dynamic_cast<TFakeScriptType*>(read->deviceList[0]->draft.get()));
    // A board read with the scripted types writes the same body.
    EXPECT_EQ(WriteBody(*read), body);

    // An undo snapshot is read with the types of the board that loads it.
    const std::string snapshot = ScratchFile("scripted_snapshot.tmp");
    ASSERT_EQ(read->writeToFile(snapshot, 0), 1);
    auto undone = TBoardEngine::Create(FakeScriptedTypes());
    // loadChange reads with the scripted types of the board it loads into; a board without them
    // fails.
    ASSERT_EQ(undone->loadChange(snapshot), 1) << log.text();
    ASSERT_EQ(undone->deviceList.size(), 1u);
    EXPECT_EQ(undone->deviceList[0]->draft->getID(), "$lua_or");
    EXPECT_EQ(TBoardEngine::Create(NoScriptedTypes())->loadChange(snapshot), 0);

    // A carried board is made with the types it is read with.
    TBankStream carried(body);
    auto inner = ReadCarriedBoard(carried, FakeScriptedTypes(), 1);
    ASSERT_TRUE(inner);
    // The carried board keeps the same scripted types object it was read with.
    EXPECT_EQ(&inner->scriptedTypes(), &FakeScriptedTypes());
    EXPECT_EQ(WriteBody(*inner), body);
    for (auto* b : {read.get(), undone.get(), inner.get()}) b->Destroy();
}

TEST_F(BoardFileTest, CompressedAndPlainFiles)
{
    TBoardEnginePtr a = richBoard();
    TBank body = WriteBody(*a);
    const std::string path = ScratchFile("rich.qvx2");
    TCapturedLog log;
    ASSERT_EQ(a->writeToFile(path, 1), 1);
    EXPECT_TRUE(log.contains("ms to save '" + path + "' (compressed)"));
    TBank file;
    ASSERT_TRUE(LoadBank(path, file));
    // A compressed write records the file's size in _fileSize.
    EXPECT_EQ(a->_fileSize, int64_t(file.size()));
    TBankStream fs(file);
    // The compressed file: byte 42, a length of 101, the 101-character header, then the packed
    // body from offset 1 + 4 + 101 = 106.
    EXPECT_EQ(fs.ReadByte(), 42);
    EXPECT_EQ(fs.ReadInt(), 101);
    EXPECT_EQ(fs.ReadString(101), qvx2_Header);
    auto unpacked = UnpackBank(file.data() + 106, file.size() - 106);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(*unpacked, body);

    TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
    ASSERT_EQ(b->readFromFile(path), 1) << log.text();
    EXPECT_TRUE(log.contains("ms to load '" + path + "'"));
    EXPECT_EQ(b->_fileSize, int64_t(file.size()));
    EXPECT_EQ(WriteBody(*b), body);

    // A plain body: no size update on writing, read back from its first byte.
    const std::string plain = ScratchFile("rich.qvx");
    b->_fileSize = 5;
    log.clear();
    ASSERT_EQ(b->writeToFile(plain, 0), 1);
    EXPECT_TRUE(log.contains("ms to save '" + plain + "'"));
    EXPECT_FALSE(log.contains("(compressed)"));
    // A plain write leaves _fileSize at 5, but reading the plain file sets it to the body's size.
    EXPECT_EQ(b->_fileSize, 5);
    TBoardEnginePtr c = TBoardEngine::Create(FakeScriptedTypes());
    ASSERT_EQ(c->readFromFile(plain), 1);
    EXPECT_EQ(WriteBody(*c), body);
    EXPECT_EQ(c->_fileSize, int64_t(body.size()));

    EXPECT_EQ(TBoardEngine::Create(FakeScriptedTypes())->readFromFile(ScratchFile("missing.qvx2")), 0);
}

TEST_F(BoardFileTest, BadWrappersAreRefused)
{
    TBoardEnginePtr a = richBoard();
    const std::string path = ScratchFile("wrapper.qvx2");
    ASSERT_EQ(a->writeToFile(path, 1), 1);
    TBank good;
    ASSERT_TRUE(LoadBank(path, good));

    struct Case {
        const char* name;
        TBank data;
        const char* log;
    };
    std::vector<Case> cases;
    {
        TBank c = good;
        // One character of the header text changed.
        c[10] = 'X';
        cases.push_back({"header text", c, "Unexpected header: 'This Xs a quorVex"});
    }
    {
        TBytes t;
        // A header length of 5 over a text "abc" with its line ending.
        t.byte(42).i32(5).line("abc");
        cases.push_back({"header length", t.b, "Unexpected header: 'abc\r\n' of file "});
    }
    {
        TBank c = good;
        // One byte inside the packed body changed.
        c[120] ^= 0x5A;
        cases.push_back({"packed body", c, "Failed reading "});
    }
    cases.push_back({"cut packed body", TBank(good.begin(), good.end() - 10), "Failed reading "});
    // An empty file fails at its first byte.
    cases.push_back({"empty", {}, "unexpected end of data"});
    for (const Case& c : cases) {
        const std::string p = ScratchFile("bad.qvx2");
        ASSERT_TRUE(AtomicWriteFile(p, c.data));
        TCapturedLog log;
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        EXPECT_EQ(b->readFromFile(p), 0) << c.name;
        EXPECT_TRUE(log.contains(c.log)) << c.name << "\n" << log.text();
    }
}

TEST_F(BoardFileTest, FailedSaveLeavesTheOldFile)
{
    TBoardEnginePtr a = richBoard();
    // A folder in the way: the new file cannot replace it.
    const std::string dir = ScratchFile("folder.qvx2");
    // A folder with the file's name: the write returns 0 and the folder stays.
    CreateDir(dir);
    TCapturedLog log;
    EXPECT_EQ(a->writeToFile(dir, 1), 0);
    EXPECT_TRUE(DirExists(dir));
    EXPECT_TRUE(log.contains("Can't write the board file"));
    EXPECT_EQ(a->writeToFile(ScratchFile("no/such/folder/x.qvx2"), 0), 0);

    // Skipped as root, where folder permission bits do not stop a write.
    if (geteuid() != 0) {
        const std::string ro = ScratchFile("readonly");
        CreateDir(ro);
        const std::string target = ro + "/board.qvx2";
        ASSERT_EQ(a->writeToFile(target, 1), 1);
        TBank before;
        LoadBank(target, before);
        chmod(ro.c_str(), 0555);
        TBoardEnginePtr other = TBoardEngine::Create(FakeScriptedTypes());
        // Writing into a read-only folder fails and the old file keeps its bytes.
        EXPECT_EQ(other->writeToFile(target, 1), 0);
        chmod(ro.c_str(), 0755);
        TBank after;
        LoadBank(target, after);
        EXPECT_EQ(before, after);
    }
}

TEST(CreationInformation, Cases)
{
    TCapturedLog log;
    int d = -1, mo = -1, y = -1, h = -1, mi = -1, s = -1;
    // Date as "dd Mon yyyy", time as "hh:mm:ss".
    EXPECT_EQ(ParseCreationInformation("05 Mar 2011", "07:08:09", d, mo, y, h, mi, s), 1);
    EXPECT_EQ(std::vector<int>({d, mo, y, h, mi, s}), std::vector<int>({5, 3, 2011, 7, 8, 9}));

    d = mo = y = h = mi = s = -1;
    EXPECT_EQ(ParseCreationInformation("<unknown>", "<unknown>", d, mo, y, h, mi, s), 0);
    EXPECT_EQ(ParseCreationInformation("05 Mar 2011", "07:08", d, mo, y, h, mi, s), 0);
    EXPECT_EQ(ParseCreationInformation("05  Mar 2011", "07:08:09", d, mo, y, h, mi, s), 0);
    // The three failures return 0, leave all outputs at -1 and log nothing.
    EXPECT_EQ(std::vector<int>({d, mo, y, h, mi, s}), std::vector<int>(6, -1));
    EXPECT_TRUE(log.text().empty());

    // An unknown month still returns 1, with month 0 and a log line.
    EXPECT_EQ(ParseCreationInformation("05 Foo 2011", "23:59:00", d, mo, y, h, mi, s), 1);
    EXPECT_EQ(mo, 0);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(h, 23);
    EXPECT_TRUE(log.contains("Month Foo can't be recognized"));

    // The month name is matched without case; an hour that is not a number gives 0.
    EXPECT_EQ(ParseCreationInformation("1 DEC 1999", "x:1:2", d, mo, y, h, mi, s), 1);
    EXPECT_EQ(mo, 12);
    EXPECT_EQ(h, 0);

    // The board's own date, as a new board sets it, always parses.
    TBoardEnginePtr b = TBoardEngine::Create(NoScriptedTypes());
    log.clear();
    // The date a new board sets parses with a real month and no log.
    EXPECT_EQ(b->getCreationInformation(d, mo, y, h, mi, s), 1);
    EXPECT_GE(mo, 1);
    EXPECT_TRUE(log.text().empty());
}

// ---- carried ICs the registry holds ----------------------------------------------

// Boards carrying a chain IC; their reader hands carried ICs over as the
// application does (registered when the identifier is free).
class CarriedICs : public BoardFileTest {
protected:
    // Every description the reader hands over, in order.
    std::vector<std::shared_ptr<TICDescription>> handed;

    void SetUp() override
    {
        BoardFileTest::SetUp();
        auto buffer = TLogic::Create(1, TLogic::kindDelay, 0);
        draftRegistry[buffer->getID()] = buffer;
    }
    TBoardEnginePtr reader()
    {
        return TBoardEngine::Create(FakeScriptedTypes(), nullptr, nullptr,
            [this](std::shared_ptr<TICDescription> d, void*) {
                handed.push_back(d);
                // Registered only when the identifier is free, as the application does.
                if (!TDraftTool::getDraft(d->id)) TDraftTool::registerDraft(TLoadedDraft::Create(d));
            },
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // A board with one device of the type, its running circuit built.
    static TBoardEnginePtr carrying(const std::shared_ptr<TLoadedDraft>& type)
    {
        TBoardEnginePtr b = TBoardEngine::Create(FakeScriptedTypes());
        TDevicePtr d = TDevice::Create(type, 4, 4, 1);
        type->generateVirtualDraft(d.get());
        b->deviceList.push_back(d);
        return b;
    }
    static std::shared_ptr<TLoadedDraft> registered(const std::shared_ptr<TICDescription>& desc)
    {
        auto type = TLoadedDraft::Create(desc);
        TDraftTool::registerDraft(type);
        return type;
    }
};

TEST_F(CarriedICs, ABoardReadAgainTakesTheICItsFirstReadRegistered)
{
    const TBank body = WriteBody(*carrying(TLoadedDraft::Create(ChainDescription(40, "$ic5000"))));
    TBoardEnginePtr first = reader();
    ASSERT_EQ(ReadBody(*first, body), 1);
    ASSERT_EQ(handed.size(), 1u);
    auto type = std::dynamic_pointer_cast<TLoadedDraft>(TDraftTool::getDraft("$ic5000"));
    ASSERT_TRUE(type);
    // The registered type holds the very description that was handed over.
    EXPECT_EQ(type->dsc, handed[0]);

    TBoardEnginePtr second = reader();
    ASSERT_EQ(ReadBody(*second, body), 1);
    // The second read knows the registered IC by its body: no handover, no new description, the
    // registered type, the same bytes.
    EXPECT_EQ(handed.size(), 1u);   // nothing new for the application
    ASSERT_EQ(second->descList.size(), 1u);
    EXPECT_EQ(second->descList[0], type->dsc);   // no second description made
    ASSERT_EQ(second->deviceList.size(), 1u);
    EXPECT_EQ(second->deviceList[0]->draft, type);
    EXPECT_EQ(WriteBody(*second), body);
}

TEST_F(CarriedICs, ChangedBodiesUnderARegisteredIdentifierAreReadWholeAsBefore)
{
    const struct {
        const char* what;
        std::function<void(TICDescription&)> change;
    } cases[] = {
        {"another title", [](TICDescription& d) { d.Name = "Another chain"; }},
        {"one inner device more", [](TICDescription& d) { d = *ChainDescription(41, d.id); }},
        {"another data word (the same length)", [](TICDescription& d) { d.circuit()->deviceData[7] = 5; }},
        {"another net state (the same length)", [](TICDescription& d) { d.circuit()->wireState[1] = 1; }},
    };
    for (const auto& c : cases) {
        TRegistryGuard scope;
        handed.clear();
        auto type = registered(ChainDescription(40, "$ic5001"));
        const TBank known = WriteBody(*carrying(type));   // the registered IC is known by its body
        auto changed = ChainDescription(40, "$ic5001");
        c.change(*changed);
        const TBank body = WriteBody(*carrying(TLoadedDraft::Create(changed)));
        // Each change must alter the body, or the case tests nothing.
        ASSERT_NE(body, known) << c.what;

        TBoardEnginePtr b = reader();
        ASSERT_EQ(ReadBody(*b, body), 1) << c.what;
        // Read whole and handed over (the application refuses it: the
        // identifier is taken); the device runs on the registered type.
        ASSERT_EQ(handed.size(), 1u) << c.what;
        // A new description is made and handed over, though the application keeps the registered
        // type.
        EXPECT_NE(handed[0], type->dsc) << c.what;
        EXPECT_EQ(IcBody(*handed[0]), IcBody(*changed)) << c.what;
        ASSERT_EQ(b->descList.size(), 1u) << c.what;
        EXPECT_EQ(b->descList[0], handed[0]) << c.what;
        ASSERT_EQ(b->deviceList.size(), 1u) << c.what;
        EXPECT_EQ(b->deviceList[0]->draft, type) << c.what;
    }
}

TEST_F(CarriedICs, AKnownBodyCutShortIsStillRefused)
{
    auto type = registered(ChainDescription(40, "$ic5002"));
    TBodyLayout layout;
    const TBank body = WriteBody(*carrying(type), &layout);
    // Section 1 is byte 1, the IC body, byte 2.
    const size_t icEnd = size_t(layout.ics) - 1;
    // Cuts in the middle of the IC body, one byte before its end, and right after it with the
    // terminator missing.
    for (const size_t cut : {size_t(1) + (icEnd - 1) / 2, icEnd - 1, icEnd}) {
        TCapturedLog log;
        TBoardEnginePtr b = reader();
        EXPECT_EQ(ReadBody(*b, TBank(body.begin(), body.begin() + std::ptrdiff_t(cut))), 0) << cut;
        EXPECT_TRUE(b->deviceList.empty()) << cut;
        if (cut == icEnd) {
            EXPECT_TRUE(log.contains("Unexpected eof@ics")) << log.text();
        }
    }
    // Whole, it reads.
    TBoardEnginePtr b = reader();
    EXPECT_EQ(ReadBody(*b, body), 1);
    // Read whole, the known body hands nothing over.
    EXPECT_TRUE(handed.empty());
}

TEST_F(CarriedICs, AKnownBodyCountsItsScriptsAgainstTheLimitOfARead)
{
    // The IC carries a board of 200 scripted devices, the board 60 of its own.
    auto desc = ChainDescription(10, "$ic5003");
    desc->circuit()->circuitData = TBoardEngine::Create(FakeScriptedTypes());
    // 200 scripted devices inside the IC, then 60 on the board: 260 in all.
    for (int i = 0; i < 200; ++i)
        desc->circuit()->circuitData->deviceList.push_back(
            TDevice::Create(TFakeScriptType::Create("script:$ins" + std::to_string(i)), 4 * i, 0, 0));
    auto type = registered(desc);
    TBoardEnginePtr board = carrying(type);
    const TBank alone = WriteBody(*board);
    for (int i = 0; i < 60; ++i)
        board->deviceList.push_back(
            TDevice::Create(TFakeScriptType::Create("script:$own" + std::to_string(i)), 4 * i, 20, 0));
    const TBank over = WriteBody(*board);

    TBoardEnginePtr fits = reader();
    EXPECT_EQ(ReadBody(*fits, alone), 1);
    // The known body alone fits, and the read reuses the registered description.
    EXPECT_EQ(fits->descList, std::vector<std::shared_ptr<TICDescription>>{desc});
    TCapturedLog log;
    TBoardEnginePtr refused = reader();
    // With the board's own 60 the read passes 256 scripts and is refused.
    EXPECT_EQ(ReadBody(*refused, over), 0);
    EXPECT_TRUE(log.contains("more than 256 scripts")) << log.text();
}

TEST_F(CarriedICs, ADescriptionChangedInPlaceIsWrittenAndKnownAnew)
{
    auto type = registered(ChainDescription(40, "$ic5004"));
    TBoardEnginePtr board = carrying(type);
    const TBank before = WriteBody(*board);
    type->dsc->Name = "Renamed chain";
    // changed() after editing the description in place, so the new body is written and known anew.
    type->dsc->changed();
    const TBank after = WriteBody(*board);
    const std::string renamed = "Renamed chain";
    EXPECT_NE(std::search(after.begin(), after.end(), renamed.begin(), renamed.end()), after.end());

    // The body written before no longer shows it: read whole as any other.
    TBoardEnginePtr b = reader();
    ASSERT_EQ(ReadBody(*b, before), 1);
    ASSERT_EQ(handed.size(), 1u);
    // The body written before the change no longer matches: read whole, handed over, a new
    // description.
    EXPECT_NE(b->descList[0], type->dsc);
    // The one written now does.
    TBoardEnginePtr again = reader();
    ASSERT_EQ(ReadBody(*again, after), 1);
    // The body written after the change matches the registered description; nothing more is handed
    // over.
    EXPECT_EQ(again->descList[0], type->dsc);
    EXPECT_EQ(handed.size(), 1u);
}

} // namespace
