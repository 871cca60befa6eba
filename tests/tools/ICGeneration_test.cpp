// Making ICs from boards: an IC behaves step by step like the board it was
// made from (also nested in another IC, also with an inverted pin and
// feedback), diodes between diodes carry the signal, the IC file round trip
// gives the tool back its places, bad place entries stay free, a failed save
// registers nothing, and long chains flatten without deep recursion.
#include "tools/ICGeneration.h"

#include "circuit/Gates.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/Switches.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/qt/Gui.h"
#include "tests/circuit/CircuitTestUtil.h"
#include "tools/ICTool.h"
#include "tools/ToolHost.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Wraps TLogic::Create so that the builders below pass only the input count and kind. The third
// argument defaults to 0, and the latch passes 1 to get its NOR gates from kindOr.
std::shared_ptr<TLogic> gate(int inputs, int kind, int inverted = 0) { return TLogic::Create(inputs, kind, inverted); }

// A board with switches on its input nets and the nets read as outputs.
struct TCircuit {
    TTestBoard t;
    std::vector<TDevice*> switches;
    std::vector<TWireComplex*> ins, outs;
    // Adds input i as a new net driven by a switch at x -10, y 3*i, so the switches stack down the
    // left. Switch i lands at index i of switches and its net at index i of ins, which is how
    // run() ties bit i of a word to input i.
    TWireComplex* input(int i)
    {
        TWireComplex* w = t.net();
        TDevice* s = t.place(TSwich::Create(1, 0, -1), -10, 3 * i);
        TTestBoard::out(s, 0, w);
        switches.push_back(s);
        ins.push_back(w);
        return w;
    }
    // Output values per step for a sequence of input words.
    std::vector<std::vector<int>> run(const std::vector<int>& words)
    {
        std::vector<std::vector<int>> seen;
        for (int word : words) {
            // Bit i of the word sets switch i. For example, word 2 on a two-input board sets
            // switch 0 to 0 and switch 1 to 1.
            for (size_t i = 0; i < switches.size(); ++i) switches[i]->data = (word >> i) & 1;
            // Steps only after every switch has its new value, so all bits of one word take effect
            // in the same step.
            t.step();
            std::vector<int> row;
            // Reads the output nets in the order of outs, so two boards compared row by row must
            // list their outputs in the same order.
            for (TWireComplex* w : outs) row.push_back(w->GetState);
            seen.push_back(row);
        }
        return seen;
    }
};

// Binds the circuit's input nets to left places and its output nets to right
// places (in order) and makes the description.
std::shared_ptr<TICDescription> describe(TICTool& tool, TFakeToolHost& host, TCircuit& c)
{
    // The tool looks nets up on the host's board, so the host must point at this circuit's board
    // before any place is bound.
    host.board = c.t.board;
    // Sets the height to the larger pin count plus one. For example, the half adder with 2 inputs
    // and 2 outputs gets height 3.
    tool.setHeight(int(std::max(c.ins.size(), c.outs.size())) + 1);
    // Finds the shared pointer that owns a raw net by scanning the board's net list, because the
    // place callbacks take shared pointers. A net that is not on the board yields an empty
    // pointer.
    auto ptr = [&](TWireComplex* w) {
        for (const auto& n : c.t.board->wireComplexList)
            if (n.get() == w) return n;
        return TWireComplexPtr();
    };
    // Input i goes to leftPlaces[i] and output i to rightPlaces[i], in the order of ins and outs.
    for (size_t i = 0; i < c.ins.size(); ++i) tool.leftPlaces[i].setInputCallback(ptr(c.ins[i]), 0, 0);
    for (size_t i = 0; i < c.outs.size(); ++i) tool.rightPlaces[i].setOutputCallback(ptr(c.outs[i]), 0, 0);
    tool.title = "made";
    return tool.generateDescritption();
}

// A board holding one device of the IC with switches on its inputs.
TCircuit placed(const std::shared_ptr<TICDescription>& desc, int invertedOutput = -1)
{
    TCircuit c;
    // Wraps the description as a placeable draft type without registering it anywhere.
    auto type = TLoadedDraft::Create(desc);
    std::vector<TWireComplex*> ins;
    // Makes one switch per IC input first, so switch i feeds IC input i. Then each IC output gets
    // a fresh net, appended to outs in pin order.
    for (size_t i = 0; i < desc->inputWires.size(); ++i) ins.push_back(c.input(int(i)));
    TDevice* ic = c.t.place(type, 0, 0);
    for (size_t i = 0; i < ins.size(); ++i) TTestBoard::in(ic, int(i), ins[i]);
    for (size_t i = 0; i < desc->outputWires.size(); ++i) {
        TWireComplex* w = c.t.net();
        TTestBoard::out(ic, int(i), w);
        c.outs.push_back(w);
    }
    // Sets one output of the placed IC to inverted. The default of -1 leaves every output plain.
    if (invertedOutput >= 0) ic->invertedOutputs[size_t(invertedOutput)] = 1;
    return c;
}

// Builds a half adder: XOR of a and b gives the sum, AND gives the carry, and outs lists {sum,
// carry}.
TCircuit halfAdder()
{
    TCircuit c;
    TWireComplex* a = c.input(0);
    TWireComplex* b = c.input(1);
    TWireComplex* s = c.t.net();
    TWireComplex* carry = c.t.net();
    TDevice* x = c.t.place(gate(2, TLogic::kindXor), 2, 0);
    TDevice* n = c.t.place(gate(2, TLogic::kindAnd), 2, 4);
    TTestBoard::in(x, 0, a);
    TTestBoard::in(x, 1, b);
    TTestBoard::in(n, 0, a);
    TTestBoard::in(n, 1, b);
    TTestBoard::out(x, 0, s);
    TTestBoard::out(n, 0, carry);
    c.outs = {s, carry};
    return c;
}

// An SR latch of two NOR gates (inputs set, reset; outputs Q, not Q).
TCircuit latch()
{
    TCircuit c;
    TWireComplex* set = c.input(0);
    TWireComplex* reset = c.input(1);
    TWireComplex* q = c.t.net();
    TWireComplex* nq = c.t.net();
    TDevice* g1 = c.t.place(gate(2, TLogic::kindOr, 1), 2, 0);
    TDevice* g2 = c.t.place(gate(2, TLogic::kindOr, 1), 2, 4);
    // Each NOR takes the other's output (nq into g1, q into g2). This cross feedback is what keeps
    // Q between steps when both inputs are 0.
    TTestBoard::in(g1, 0, reset);
    TTestBoard::in(g1, 1, nq);
    TTestBoard::out(g1, 0, q);
    TTestBoard::in(g2, 0, set);
    TTestBoard::in(g2, 1, q);
    TTestBoard::out(g2, 0, nq);
    c.outs = {q, nq};
    return c;
}

// Bit 0 drives input 0 and bit 1 drives input 1. For the latch, 1 is set, 2 is reset and 3 is
// both, and the repeated words and zeros between them test holding the state.
const std::vector<int> kSequence = {0, 1, 1, 0, 0, 2, 2, 3, 3, 0, 0, 1, 0, 2, 0, 3, 1, 1, 2, 2, 0, 0};

class ICGenerationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved ICs are registered as the application registers them.
        host.onRegisterUserIC = [](const std::shared_ptr<TICDescription>& d) -> std::shared_ptr<TDraft> {
            auto t = TLoadedDraft::Create(d);
            TDraftTool::registerDraft(t);
            return t;
        };
        // Creates the tool with no window, so it works only through the fake host.
        tool = TICTool::Create(nullptr, &host);
        // The tool makes its folder when it first writes.
        TICTool::icFolder = ScratchFile("ic");
        dialogs = std::make_shared<TFakeDialogs>(0, 0);   // No to every question
        SetSystemDialogs(dialogs);
    }
    void TearDown() override
    {
        // Removes the fake dialogs so they don't answer for later tests.
        SetSystemDialogs(nullptr);
        TICTool::icFolder = "ics";
    }
    TFakeToolHost host;
    std::shared_ptr<TICTool> tool;
    std::shared_ptr<TFakeDialogs> dialogs;
};

TEST_F(ICGenerationTest, ICsBehaveStepByStepLikeTheirBoards)
{
    // Each builder runs twice. The reference board is never handed to the tool, so the IC is
    // compared with a board that describe() never touched.
    for (auto make : {halfAdder, latch}) {
        TCircuit reference = make();
        TCircuit source = make();
        auto desc = describe(*tool, host, source);
        ASSERT_TRUE(desc);
        EXPECT_EQ(desc->inputWires.size(), 2u);
        EXPECT_EQ(desc->outputWires.size(), 2u);
        // The switches are not part of the IC.
        EXPECT_EQ(desc->circuit()->deviceID.size(), 2u);
        // The IC sits on a fresh board with its own switches, and both boards get the same words.
        // Equal rows at every step cover the latch's stored state too.
        TCircuit ic = placed(desc);
        EXPECT_EQ(ic.run(kSequence), reference.run(kSequence));
    }
}

TEST_F(ICGenerationTest, NestedICsKeepTheirBehaviourAlsoWithAnInvertedFeedbackOutput)
{
    TCircuit inner = latch();
    auto latchDesc = describe(*tool, host, inner);
    ASSERT_TRUE(latchDesc);
    // With -1 the outputs stay plain. With 0, output 0 (the latch's Q, which also feeds back
    // inside the latch) is inverted on the placed device.
    for (int inverted : {-1, 0}) {
        // Without the inversion the IC is made while the board is paused (the
        // nested IC has no running circuit yet); with it, after a few steps
        // (before the first step the inverted net and the inner net disagree).
        TCircuit outerBoard = placed(latchDesc, inverted);
        TCircuit source = placed(latchDesc, inverted);
        if (inverted >= 0) {
            // Set, release, reset, release: both boards must agree on every step of this before
            // the IC is made.
            const std::vector<int> settle = {1, 0, 2, 0};
            EXPECT_EQ(source.run(settle), outerBoard.run(settle));
        }
        // Frees the places bound in earlier describe() calls, so only the nets of this round's
        // board get bound.
        tool->clearConPlaces();
        auto nested = describe(*tool, host, source);
        ASSERT_TRUE(nested);
        // The nested description has exactly the latch's device IDs, so the outer IC device was
        // replaced by the latch's gates.
        EXPECT_EQ(nested->circuit()->deviceID, latchDesc->circuit()->deviceID);
        TCircuit flat = placed(nested);
        EXPECT_EQ(flat.run(kSequence), outerBoard.run(kSequence)) << "inverted output " << inverted;
    }
}

TEST_F(ICGenerationTest, NetsBetweenTwoDiodesCarryTheSignal)
{
    TCircuit c;
    TWireComplex* a = c.input(0);
    TWireComplex* b = c.t.net();
    TWireComplex* mid = c.t.net();
    TWireComplex* x = c.t.net();
    // Chains a to b and b to mid through two diodes. Net b touches no device, so the signal
    // reaches mid only across both diodes.
    c.t.board->diodeList.push_back(TDiode::Create(1, 0, 0, a, b));
    c.t.board->diodeList.push_back(TDiode::Create(2, 0, 0, b, mid));
    // A one-input OR copies mid to x, acting as a buffer.
    TDevice* buffer = c.t.place(gate(1, TLogic::kindOr), 4, 0);
    TTestBoard::in(buffer, 0, mid);
    TTestBoard::out(buffer, 0, x);
    c.outs = {x};
    TCircuit reference = c;   // the same board, run after the IC was made
    auto desc = describe(*tool, host, c);
    ASSERT_TRUE(desc);
    // Both diodes must be taken into the IC. Losing the one into b would cut a off from mid.
    EXPECT_EQ(desc->circuit()->diodeBelongs.size(), 2u);
    TCircuit ic = placed(desc);
    // Only bit 0 matters here. Runs of four equal words let both the rise and the fall of a be
    // followed over several steps.
    const std::vector<int> seq = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(ic.run(seq), reference.run(seq));
}

TEST_F(ICGenerationTest, DiodesOfANestedICComeAlong)
{
    // Inside: A feeds B through a diode, and B an OR gate with input C.
    TCircuit inner;
    // Input 0 is a and input 1 is c. The output is x = b OR c, where b follows a through the
    // diode.
    TWireComplex* a = inner.input(0);
    TWireComplex* c = inner.input(1);
    TWireComplex* b = inner.t.net();
    TWireComplex* x = inner.t.net();
    inner.t.board->diodeList.push_back(TDiode::Create(1, 0, 0, a, b));
    TDevice* g = inner.t.place(gate(2, TLogic::kindOr), 4, 0);
    TTestBoard::in(g, 0, b);
    TTestBoard::in(g, 1, c);
    TTestBoard::out(g, 0, x);
    inner.outs = {x};
    auto innerDesc = describe(*tool, host, inner);
    ASSERT_TRUE(innerDesc);
    ASSERT_EQ(innerDesc->circuit()->diodeBelongs.size(), 1u);

    TCircuit outerBoard = placed(innerDesc);
    TCircuit source = placed(innerDesc);
    tool->clearConPlaces();
    auto nested = describe(*tool, host, source);
    ASSERT_TRUE(nested);
    // Flattening the outer board keeps the inner IC's diode, and exactly one copy of it.
    EXPECT_EQ(nested->circuit()->diodeBelongs.size(), 1u);
    TCircuit flat = placed(nested);
    // kSequence drives a with bit 0 and c with bit 1.
    EXPECT_EQ(flat.run(kSequence), outerBoard.run(kSequence));
}

TEST_F(ICGenerationTest, RoundTripGivesTheToolBackItsPlaces)
{
    TCircuit c = halfAdder();
    host.board = c.t.board;
    tool->setWidth(4);
    tool->setHeight(3);
    tool->colR = 10;
    tool->colG = 20;
    tool->colB = 30;
    tool->icCaption.cap = "HA";
    tool->info = "adds";
    tool->author = "me";
    tool->katRow = 3;
    tool->iconRow = 5;
    // Indexes the board's net list. The same indices are checked on the reopened board further
    // down.
    auto net = [&](int i) { return c.t.board->wireComplexList[size_t(i)]; };
    tool->leftPlaces[0].cap = "a";
    tool->leftPlaces[0].setInputCallback(net(0), 0, 0);
    tool->topPlaces[2].cap = "b";
    tool->topPlaces[2].setInputCallback(net(1), 0, 0);
    tool->rightPlaces[1].cap = "s";
    tool->rightPlaces[1].setOutputCallback(net(2), 0, 0);
    tool->bottomPlaces[0].cap = "c";
    tool->bottomPlaces[0].setOutputCallback(net(3), 0, 0);
    tool->title = "adder";
    auto desc = tool->generateDescritption();
    ASSERT_TRUE(desc);
    // The file sits beside the scratch folder, named after it with ".ic" added.
    const std::string path = TICTool::icFolder + ".ic";
    ASSERT_TRUE(desc->SaveToFile(path));
    auto back = std::make_shared<TICDescription>();
    ASSERT_TRUE(back->readFromFile(path, NoScriptedTypes()));
    ASSERT_TRUE(back->circuit()->circuitData);
    // Rebuilds a board from the stored circuit data, so the second tool works on nets it has never
    // seen.
    TBoardEnginePtr opened = CopyBoardThroughBody(*back->circuit()->circuitData);
    ASSERT_TRUE(opened);

    TFakeToolHost host2;
    host2.board = opened;
    auto tool2 = TICTool::Create(nullptr, &host2);
    // Restores the tool's fields and places from the read description, binding each place to the
    // net at the stored index of the opened board.
    tool2->useDesc(back, opened);
    EXPECT_EQ(tool2->getWidth(), 4);
    EXPECT_EQ(tool2->getHeight(), 3);
    EXPECT_EQ(tool2->title, "adder");
    EXPECT_EQ(tool2->info, "adds");
    EXPECT_EQ(tool2->author, "me");
    EXPECT_EQ(tool2->icCaption.cap, "HA");
    EXPECT_EQ(std::vector<int>({tool2->colR, tool2->colG, tool2->colB}), std::vector<int>({10, 20, 30}));
    EXPECT_EQ(tool2->katRow, 3);
    EXPECT_EQ(tool2->iconRow, 5);
    struct TExpect {
        TConPlace* place;
        int net, output;
        const char* cap;
    };
    // Each entry gives a place, its expected net index, 1 for an output or 0 for an input, and its
    // caption.
    for (const TExpect& e : {TExpect{&tool2->leftPlaces[0], 0, 0, "a"}, TExpect{&tool2->topPlaces[2], 1, 0, "b"},
                             TExpect{&tool2->rightPlaces[1], 2, 1, "s"}, TExpect{&tool2->bottomPlaces[0], 3, 1, "c"}}) {
        ASSERT_TRUE(e.place->conWire);
        EXPECT_EQ(opened->getWireIdx(e.place->conWire.get()), e.net);
        EXPECT_EQ(e.place->conTypeOutput, e.output);
        EXPECT_EQ(e.place->cap, e.cap);
    }
    // A description made again from the restored tool must match the first in pin positions,
    // output captions and place data.
    auto again = tool2->generateDescritption();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->input_xpos, desc->input_xpos);
    EXPECT_EQ(again->input_ypos, desc->input_ypos);
    EXPECT_EQ(again->output_cap, desc->output_cap);
    EXPECT_EQ(again->circuit()->conData, desc->circuit()->conData);
}

TEST_F(ICGenerationTest, BadPlaceEntriesStayFree)
{
    TCircuit c = halfAdder();
    host.board = c.t.board;
    auto desc = TICDescription::Create();
    desc->width = 99;
    desc->Height = -4;
    // Five entries of which, by the checks below, only one binds: rightPlaces[0], as an input. The
    // others leave their places free.
    desc->circuit()->conData = {{1, 999, 0, 0}, {0, 0, 1, 7}, {0, 0, 25, 0}, {0, 0, -1, 1}, {5, 1, 0, 1}};
    tool->useDesc(desc, c.t.board);
    // A width of 99 comes out as 20 and a height of -4 as 1.
    EXPECT_EQ(tool->getWidth(), 20);
    EXPECT_EQ(tool->getHeight(), 1);
    EXPECT_FALSE(tool->leftPlaces[0].conWire);
    // A direction other than 1 is an input.
    ASSERT_TRUE(tool->rightPlaces[0].conWire);
    EXPECT_EQ(tool->rightPlaces[0].conTypeOutput, 0);
    // getConPlace takes one flag per side, so s selects the side and i runs over 20 indices.
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 20; ++i) {
            TConPlace* p = tool->getConPlace(s == 0, s == 1, s == 2, s == 3, i);
            if (p == &tool->rightPlaces[0]) continue;
            EXPECT_FALSE(p->conWire) << s << "/" << i;
        }
    }
}

TEST_F(ICGenerationTest, NetsOfAnotherBoardCountAsUnbound)
{
    TCircuit first = halfAdder();
    TCircuit second = halfAdder();
    // Places are bound to the first board's nets, then the host moves to the second board. The
    // generated IC has no place data, no inputs and no devices.
    host.board = first.t.board;
    tool->leftPlaces[0].setInputCallback(first.t.board->wireComplexList[0], 0, 0);
    tool->rightPlaces[0].setOutputCallback(first.t.board->wireComplexList[2], 0, 0);
    host.board = second.t.board;
    tool->title = "x";
    auto desc = tool->generateDescritption();
    ASSERT_TRUE(desc);
    EXPECT_TRUE(desc->circuit()->conData.empty());
    EXPECT_TRUE(desc->inputWires.empty());
    EXPECT_TRUE(desc->circuit()->deviceID.empty());
}

TEST_F(ICGenerationTest, SaveWritesInsideTheICFolderAndRegisters)
{
    TCircuit c = halfAdder();
    auto desc = describe(*tool, host, c);
    tool->title = "../../escape/x";
    // A successful save returns 1, registers the IC once through the host, and switches the board
    // to device mode.
    ASSERT_EQ(tool->cmdSaveAction(), 1);
    EXPECT_EQ(host.registered.size(), 1u);
    // With the title "../../escape/x", exactly one file appears inside the folder, with no '/' in
    // its name and starting with "x".
    const auto files = ListDir(TICTool::icFolder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].find('/'), std::string::npos);
    EXPECT_EQ(files[0].compare(0, 1, "x"), 0);
    EXPECT_EQ(c.t.board->currentMode, TBoardEngine::modeDevice);
    // A second save makes a second file with another identifier.
    ASSERT_EQ(tool->cmdSaveAction(), 1);
    EXPECT_EQ(ListDir(TICTool::icFolder).size(), 2u);
}

TEST_F(ICGenerationTest, AFailedSaveIsReportedAndRegistersNothing)
{
    TCircuit c = halfAdder();
    describe(*tool, host, c);
    // The folder's place is taken by a file: nothing can be written there.
    TICTool::icFolder += "-notafolder";
    // Removes any folder of that name first, so the plain file can be created at that path.
    DeleteDir(TICTool::icFolder, true);
    ASSERT_TRUE(AtomicWriteFile(TICTool::icFolder, TBank{'x'}));
    // A failed save returns 0, registers nothing, shows exactly one notice and leaves the board
    // out of device mode.
    EXPECT_EQ(tool->cmdSaveAction(), 0);
    EXPECT_EQ(host.registered.size(), 0u);
    EXPECT_EQ(dialogs->notices.size(), 1u);
    EXPECT_NE(c.t.board->currentMode, TBoardEngine::modeDevice);
    DeleteFile(TICTool::icFolder);
}

TEST_F(ICGenerationTest, ABlankTitleBuildsNothing)
{
    TCircuit c = halfAdder();
    describe(*tool, host, c);
    // A title of only spaces counts as blank. Both commands refuse, each shows the need-title
    // notice, and no folder is created.
    tool->title = "   ";
    EXPECT_EQ(tool->cmdTryAction(), 0);
    EXPECT_EQ(tool->cmdSaveAction(), 0);
    EXPECT_EQ(dialogs->notices, std::vector<std::string>(2, "{{ic_needtitle}}"));
    EXPECT_FALSE(DirExists(TICTool::icFolder));
}

TEST_F(ICGenerationTest, IdentifiersSkipRegisteredTypesAndFiles)
{
    const int64_t now = EpochMilliSecs();
    std::vector<std::string> taken;
    // Registers ids "$ic" plus now through now+299, and a file name holds now+300. With now =
    // 1000, ids $ic1000 to $ic1299 are taken and a_$ic1300.ic exists, so the new id must be above
    // 1300.
    for (int64_t i = 0; i < 300; ++i) {
        auto d = TICDescription::Create();
        d->id = "$ic" + std::to_string(now + i);
        TDraftTool::registerDraft(TLoadedDraft::Create(d));
        taken.push_back(d->id);
    }
    CreateDir(TICTool::icFolder);
    ASSERT_TRUE(AtomicWriteFile(TICTool::icFolder + "/a_$ic" + std::to_string(now + 300) + ".ic", TBank{'x'}));
    const std::string id = NewUniqueICIdentifier(TICTool::icFolder);
    EXPECT_TRUE(TICDescription::IsICIdentifier(id));
    // substr(3) drops the "$ic" prefix before the number is compared.
    EXPECT_GT(std::stoll(id.substr(3)), now + 300);
    // Erases the 300 test drafts from the global registry, so later tests don't see them.
    for (const auto& t : taken) draftRegistry.erase(t);
}

TEST_F(ICGenerationTest, TriedICsStayUnregisteredAndTheCopyCarriesThem)
{
    TCircuit c = halfAdder();
    describe(*tool, host, c);
    // Trying puts the board into device mode with the IC's draft. The tool knows the id as tried,
    // but the registry has no draft under it.
    ASSERT_EQ(tool->cmdTryAction(), 1);
    ASSERT_TRUE(c.t.board->modeDevice_Draft);
    const std::string id = c.t.board->modeDevice_Draft->getID();
    EXPECT_TRUE(tool->isTried(id));
    EXPECT_FALSE(TDraftTool::getDraft(id));
    // A board holding the tried IC copies without registering it.
    TDevice* d = c.t.place(c.t.board->modeDevice_Draft, 20, 20);
    (void)d;
    // Copying a board that holds a placed tried IC keeps every device and still registers nothing.
    TBoardEnginePtr copy = CopyBoardThroughBody(*c.t.board);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->deviceList.size(), c.t.board->deviceList.size());
    EXPECT_FALSE(TDraftTool::getDraft(id));
}

TEST_F(ICGenerationTest, AChainOfAHundredThousandDevicesFlattens)
{
    TTestBoard t;
    TWireComplex* first = t.net();
    TWireComplex* w = first;
    // One buffer draft is shared by every device. Each device's output net is the next device's
    // input, giving 100000 devices and 100001 nets.
    auto buffer = gate(1, TLogic::kindOr);
    for (int i = 0; i < 100000; ++i) {
        TWireComplex* next = t.net();
        TDevice* d = t.place(buffer, i, 0);
        TTestBoard::in(d, 0, w);
        TTestBoard::out(d, 0, next);
        w = next;
    }
    TICDescription desc;
    // Flattens with the first net as the only input and the last as the only output.
    FlattenIntoDescription(*t.board, {first}, {w}, desc);
    EXPECT_EQ(desc.circuit()->deviceID.size(), 100000u);
    EXPECT_EQ(desc.circuit()->wireBelongs.size(), 100001u);
    EXPECT_EQ(desc.inputWires.size(), 1u);
}

TEST(ICPinPositionTest, StoredPositionsMatchTheTypePins)
{
    // For every width and height from 1 to 5, every side and indices 0 to 3, ICPinPosition must
    // match the pins an empty draft adds. The fifth argument is 0 for an input and 1 for an
    // output.
    for (int W = 1; W <= 5; ++W)
        for (int H = 1; H <= 5; ++H)
            for (int side = 0; side < 4; ++side)
                for (int k = 0; k < 4; ++k) {
                    TEmptyDraft t;
                    t.width = W;
                    t.Height = H;
                    t._AddConInput(k, "", side);
                    t._AddConOutput(k, "", side);
                    int x = 0, y = 0;
                    ICPinPosition(W, H, side, k, 0, x, y);
                    EXPECT_EQ(std::make_pair(x, y), std::make_pair(t.input_xpos[0], t.input_ypos[0]));
                    ICPinPosition(W, H, side, k, 1, x, y);
                    EXPECT_EQ(std::make_pair(x, y), std::make_pair(t.output_xpos[0], t.output_ypos[0]));
                }
    int x = 0, y = 0;
    // Fixed values for a 3 by 3 body. On the left the input is at x -2 and the output at -1; on
    // the right the input is at 1 and the output at 2.
    ICPinPosition(3, 3, TDraft::SIDE_LEFT, 0, 0, x, y);
    EXPECT_EQ(x, -2);
    ICPinPosition(3, 3, TDraft::SIDE_LEFT, 0, 1, x, y);
    EXPECT_EQ(x, -1);
    ICPinPosition(3, 3, TDraft::SIDE_RIGHT, 0, 0, x, y);
    EXPECT_EQ(x, 1);
    ICPinPosition(3, 3, TDraft::SIDE_RIGHT, 0, 1, x, y);
    EXPECT_EQ(x, 2);
}

} // namespace
