#include "circuit/BoardEngine.h"
#include "circuit/FastRandom.h"
#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "platform/Clock.h"

#include "CircuitTestUtil.h"
#include "FileTestSupport.h"
#include "tests/support/ICChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <span>

namespace {

class LoadedDraftTest : public ::testing::Test {
protected:
    TRegistryGuard guard;
    std::shared_ptr<TLogic> and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    std::shared_ptr<TLogic> and3 = TLogic::Create(3, TLogic::kindAnd, 0);
    std::shared_ptr<TLogic> xor2 = TLogic::Create(2, TLogic::kindXor, 0);
    std::shared_ptr<TLogic> inv = TLogic::Create(1, TLogic::kindDelay, 1);
    std::shared_ptr<TTestSource> src = TTestSource::Create(2);
    std::shared_ptr<TTestProbe> probe = TTestProbe::Create(2, 1);

    void SetUp() override
    {
        for (TDraftPtr t : std::initializer_list<TDraftPtr>{and2, and3, xor2, inv, src, probe})
            draftRegistry[t->getID()] = t;
    }

    // Source (data bits) -> type under test -> nets; returns the board and the output nets.
    struct TRig {
        TTestBoard tb;
        TDevice* source = nullptr;
        TDevice* dut = nullptr;
        std::vector<TWireComplex*> outs;
    };
    TRig rig(const TDraftPtr& type)
    {
        TRig r;
        r.source = r.tb.place(src);
        r.dut = r.tb.place(type, 5, 0);
        for (int i = 0; i < type->countInputs() && i < 2; ++i) {
            TWireComplex* n = r.tb.net();
            TTestBoard::out(r.source, i, n);
            TTestBoard::in(r.dut, i, n);
        }
        for (int i = 0; i < type->countOutputs(); ++i) {
            TWireComplex* n = r.tb.net();
            TTestBoard::out(r.dut, i, n);
            r.outs.push_back(n);
        }
        return r;
    }
};

TEST_F(LoadedDraftTest, HalfAdderICComputesTheBoardsTruthTable)
{
    // The half adder board: a and b feed an XOR (sum) and an AND (carry).
    TTestBoard hb;
    TWireComplex* a = hb.net();
    TWireComplex* b = hb.net();
    TWireComplex* sum = hb.net();
    TWireComplex* carry = hb.net();
    TDevice* x = hb.place(xor2);
    TDevice* n = hb.place(and2, 0, 4);
    TTestBoard::in(x, 0, a);
    TTestBoard::in(x, 1, b);
    TTestBoard::in(n, 0, a);
    TTestBoard::in(n, 1, b);
    TTestBoard::out(x, 0, sum);
    TTestBoard::out(n, 0, carry);
    auto ic = TLoadedDraft::Create(flatten(*hb.board, {a, b}, {sum, carry}, "$ic77"));
    EXPECT_EQ(ic->countInputs(), 2);
    EXPECT_EQ(ic->countOutputs(), 2);

    for (int v = 0; v < 4; ++v) {
        // The board itself, driven directly.
        a->GetState = v & 1;
        b->GetState = (v >> 1) & 1;
        hb.step();
        const int boardSum = sum->GetState, boardCarry = carry->GetState;
        EXPECT_EQ(boardSum, (v & 1) ^ (v >> 1)) << v;
        EXPECT_EQ(boardCarry, (v & 1) & (v >> 1)) << v;

        TRig r = rig(ic);
        r.source->data = v;
        r.tb.step(2); // source, then IC
        EXPECT_EQ(r.outs[0]->GetState, boardSum) << v;
        EXPECT_EQ(r.outs[1]->GetState, boardCarry) << v;
    }
}

TEST_F(LoadedDraftTest, InverterICBehavesLikeAnInverter)
{
    auto ic = TLoadedDraft::Create(InverterDescription());
    TRig withIc = rig(ic), plain = rig(inv);
    auto rnd = TFastRandom::Create(7);
    for (int step = 0; step < 200; ++step) {
        int v = rnd->GetIntIn(0, 1);
        withIc.source->data = plain.source->data = v;
        withIc.tb.step();
        plain.tb.step();
        ASSERT_EQ(withIc.outs[0]->GetState, plain.outs[0]->GetState) << step;
    }
}

TEST_F(LoadedDraftTest, UpdateCyclesLetASignalCrossSeveralInnerDevices)
{
    TTestBoard cb;
    std::vector<TWireComplex*> n;
    for (int i = 0; i < 4; ++i) n.push_back(cb.net());
    for (int i = 0; i < 3; ++i) {
        TDevice* d = cb.place(inv, i * 3, 0);
        TTestBoard::in(d, 0, n[size_t(i)]);
        TTestBoard::out(d, 0, n[size_t(i) + 1]);
    }
    for (int cycles : {0, 1, 3}) {
        auto desc = flatten(*cb.board, {n[0]}, {n[3]}, "$ic3");
        desc->updateCycles = cycles;
        auto ic = TLoadedDraft::Create(desc);
        TRig r = rig(ic);
        r.source->data = 0;
        r.tb.step(6);
        EXPECT_EQ(r.outs[0]->GetState, 1) << cycles;   // three inversions of 0
        r.source->data = 1;
        r.tb.step(1);                                  // the source's net takes 1
        int after = 0;
        while (r.outs[0]->GetState == 1 && after < 10) {
            r.tb.step(1);
            ++after;
        }
        EXPECT_EQ(after, cycles == 3 ? 1 : 3) << cycles;
    }
}

TEST_F(LoadedDraftTest, InnerNetsAndDiodes)
{
    // Inner nets: 0 input, 1 stored as 1 but undriven, 2 driven by a probe that returns nothing.
    auto d = InverterDescription("$ic9");
    d->circuit()->deviceID = {"$testprobe"};
    d->circuit()->invertedInputs = {{0, 0}};
    d->circuit()->invertedOutputs = {{0}};
    d->circuit()->wireBelongs = {{{0, 0, 0}}, {}, {{1, 0, 0}}};
    d->circuit()->wireState = {0, 1, 1};
    d->outputWires = {2};
    probe->returned = 0;
    auto ic = TLoadedDraft::Create(d);
    TDevice dev;
    dev.draft = ic;
    std::vector<int> in{1}, out{9};
    ASSERT_EQ(ic->Update(in, out, &dev), 1);
    TVDraft* v = TLoadedDraft::virtualDraftOf(&dev);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->vWires[0]->GetState, 0); // input nets too are only rewritten at the next cycle start
    EXPECT_EQ(v->vWires[1]->GetState, 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(probe->seen, (std::vector<int>{1, 0}));

    // A diode from the input net into the output net: wired OR in one direction.
    d->circuit()->diodeBelongs = {{0, 2}};
    auto withDiode = TLoadedDraft::Create(d);
    TDevice dev2;
    dev2.draft = withDiode;
    probe->returned = -1;
    probe->result = {0};
    withDiode->Update(std::vector<int>{1}, out, &dev2);
    EXPECT_EQ(out[0], 1); // the input value is in its net at once; the diode carries it over
    probe->result = {1};
    withDiode->Update(std::vector<int>{0}, out, &dev2);
    EXPECT_EQ(out[0], 1); // the driver's 1 stays
    probe->result = {0};
    withDiode->Update(std::vector<int>{0}, out, &dev2);
    EXPECT_EQ(out[0], 0);
}

TEST_F(LoadedDraftTest, LifecycleTransistorsPanMuteAndClose)
{
    TTestBoard cb;
    TWireComplex* a = cb.net();
    TWireComplex* q = cb.net();
    TDevice* g = cb.place(and3);
    TTestBoard::in(g, 0, a);
    TTestBoard::out(g, 0, q);
    TDevice* p = cb.place(probe);
    TTestBoard::in(p, 0, q);
    auto ic = TLoadedDraft::Create(flatten(*cb.board, {a}, {q}, "$ic11"));

    TTestBoard tb;
    TDevice* dev = tb.place(ic);
    dev->currentPan = 0.5f;
    dev->currentPanY = -0.25f;
    EXPECT_EQ(dev->obj, nullptr);
    EXPECT_EQ(ic->countTransistors(dev), 0);
    tb.step();
    TVDraft* v = TLoadedDraft::virtualDraftOf(dev);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ic->countTransistors(dev), 6);
    EXPECT_FLOAT_EQ(v->vDevices[1]->device->currentPan, 0.5f);
    EXPECT_FLOAT_EQ(v->vDevices[1]->device->currentPanY, -0.25f);

    TDevicePtr keep = tb.board->deviceList[0];
    tb.board->muteDevices();
    EXPECT_EQ(probe->mutes, 1);
    tb.board->Destroy();
    EXPECT_EQ(probe->closes, 1);
    EXPECT_EQ(dev->obj, nullptr);
    EXPECT_EQ(dev->notValid, 1);
}

// The body shows the IC's caption; an IC given none shows its title.
TEST_F(LoadedDraftTest, TheBodyShowsTheCaptionElseTheTitle)
{
    TTestBoard cb;
    TWireComplex* a = cb.net();
    TWireComplex* q = cb.net();
    TDevice* g = cb.place(and3);
    TTestBoard::in(g, 0, a);
    TTestBoard::out(g, 0, q);
    auto desc = flatten(*cb.board, {a}, {q}, "$ic12");
    desc->Name = "My AND";
    desc->cap = "";
    auto ic = TLoadedDraft::Create(desc);
    EXPECT_EQ(ic->GetName(), "My AND");
    desc->cap = "&";
    EXPECT_EQ(ic->GetName(), "&");
}

TEST_F(LoadedDraftTest, BadDescriptionsNeitherCrashNorRecurse)
{
    struct Case {
        const char* name;
        std::function<void(TICDescription&)> spoil;
        bool builds;
        const char* log;
    };
    const Case cases[] = {
        {"pin beyond the inputs", [](TICDescription& d) { d.circuit()->wireBelongs[0].push_back({0, 5, 0}); }, true,
         "Port(5) is not available for inputs(1)@vdg!"},
        {"negative output pin", [](TICDescription& d) { d.circuit()->wireBelongs[1].push_back({1, -1, 0}); }, true,
         "Port(-1) is not available for outputs(1)@vdg!"},
        {"device index", [](TICDescription& d) { d.circuit()->wireBelongs[0].push_back({0, 0, 9}); }, true,
         "Device(9) is not available for devices(1)@vdg!"},
        {"short inversion lists", [](TICDescription& d) { d.circuit()->invertedInputs.clear(); d.circuit()->invertedOutputs = {{1, 1, 1}}; },
         true, "inversion flags fitted"},
        {"net state 7", [](TICDescription& d) { d.circuit()->wireState = {7, 7}; }, true, nullptr},
        {"input net index", [](TICDescription& d) { d.inputWires = {4}; }, false, "input 0 names net 4 of 2"},
        {"output net index", [](TICDescription& d) { d.outputWires = {-1}; }, false, "output 0 names net -1"},
        {"diode net index", [](TICDescription& d) { d.circuit()->diodeBelongs = {{0, 2}}; }, false, "a diode names nets 0/2"},
        {"missing type", [](TICDescription& d) { d.circuit()->deviceID = {"$gone"}; }, false, "missed draft $gone"},
        {"itself inside", [](TICDescription& d) { d.circuit()->deviceID = {d.id}; }, false, "holds the user IC"},
    };
    for (const Case& c : cases) {
        auto d = InverterDescription("$ic321");
        c.spoil(*d);
        auto ic = TLoadedDraft::Create(d);
        draftRegistry[d->id] = ic;
        TCapturedLog log;
        TRig r = rig(ic);
        r.source->data = 0;
        r.tb.step(4);
        EXPECT_EQ(TLoadedDraft::virtualDraftOf(r.dut) != nullptr, c.builds) << c.name;
        if (c.log) {
            EXPECT_EQ(log.count(c.log), 1u) << c.name << "\n" << log.text();
        }
        if (c.builds) {
            EXPECT_EQ(r.outs[0]->GetState, 1) << c.name; // still an inverter
        } else {
            EXPECT_EQ(r.outs[0]->GetState, 0) << c.name;
        }
        draftRegistry.erase(d->id);
    }

    // Values other than 0 and 1 handed to an IC count as 0.
    auto ic = TLoadedDraft::Create(InverterDescription());
    TDevice dev;
    std::vector<int> out{5};
    ic->Update(std::vector<int>{2}, out, &dev);
    EXPECT_EQ(out[0], 1);
    ic->Update(std::vector<int>{1}, out, &dev);
    EXPECT_EQ(out[0], 0);
}

TEST_F(LoadedDraftTest, AMissingInnerTypeIsLoggedOnceAndBuildsWhenLoaded)
{
    auto d = InverterDescription("$ic66");
    d->circuit()->deviceID = {"$later"};
    auto ic = TLoadedDraft::Create(d);
    TCapturedLog log;
    TRig r = rig(ic);
    r.tb.step(5);
    EXPECT_EQ(log.count("missed draft $later"), 1u) << log.text();
    EXPECT_EQ(r.dut->obj, nullptr);
    auto later = TLogic::Create(1, TLogic::kindDelay, 1);
    draftRegistry["$later"] = later;
    r.source->data = 0;
    r.tb.step(3);
    EXPECT_NE(TLoadedDraft::virtualDraftOf(r.dut), nullptr);
    EXPECT_EQ(r.outs[0]->GetState, 1);
}

// A board carrying an IC whose own board carries another IC.
TEST_F(LoadedDraftTest, BoardCarriesICThatCarriesIC)
{
    auto descB = InverterDescription("$ic500");
    auto typeB = TLoadedDraft::Create(descB);
    // A's board: one B device; A's flattened circuit is B's inverter.
    TTestBoard aBoard;
    TWireComplex* ain = aBoard.net();
    TWireComplex* aout = aBoard.net();
    TDevice* bdev = aBoard.place(typeB, 3, 3);
    TTestBoard::in(bdev, 0, ain);
    TTestBoard::out(bdev, 0, aout);
    aBoard.step(); // the B device has built its circuit, as on a board that ran
    auto descA = InverterDescription("$ic600");
    descA->circuit()->circuitData = aBoard.board;
    descA->circuit()->conData = {{0, 0, 0, 0}, {1, 1, 0, 1}};
    auto typeA = TLoadedDraft::Create(descA);

    TRig top = rig(typeA);
    auto cap = TCaption::Create();
    cap->txt = "after";
    top.tb.board->captionList.push_back(cap);
    top.source->data = 0;
    top.tb.step(3);
    TBank first = WriteBody(*top.tb.board);

    // Neither IC is registered where the board is read.
    TCapturedLog log;
    TBoardEnginePtr read = TBoardEngine::Create(NoScriptedTypes());
    ASSERT_EQ(ReadBody(*read, first), 1) << log.text();
    EXPECT_EQ(BankToString(WriteBody(*read)), BankToString(first));
    auto* readA = dynamic_cast<TLoadedDraft*>(read->deviceList[1]->draft.get());
    ASSERT_NE(readA, nullptr);
    EXPECT_EQ(readA->getID(), "$ic600");
    ASSERT_NE(readA->dsc->circuit()->circuitData, nullptr);
    EXPECT_EQ(readA->dsc->circuit()->circuitData->deviceList[0]->draft->getID(), "$ic500");
    EXPECT_EQ(readA->dsc->circuit()->conData, descA->circuit()->conData);
    EXPECT_EQ(read->captionList.size(), 1u);
    read->wireComplexList[0]->GetState = 1;
    read->deviceList[0]->data = 1;
    read->updateDevices();
    read->updateDevices();
    EXPECT_EQ(read->wireComplexList[1]->GetState, 0);

    // The inner board names a type that is gone: that board is not built, the
    // reader stays in step and the IC still runs from its flattened circuit.
    auto gone = TTestProbe::Create(1, 1);
    gone->id = "$gone";
    draftRegistry["$gone"] = gone;
    TDevice* extra = aBoard.place(gone, 9, 9);
    (void)extra;
    TBank withGone = WriteBody(*top.tb.board);
    draftRegistry.erase("$gone");
    log.clear();
    TBoardEnginePtr read2 = TBoardEngine::Create(NoScriptedTypes());
    ASSERT_EQ(ReadBody(*read2, withGone), 1) << log.text();
    EXPECT_TRUE(log.contains("Missed draft: $gone"));
    auto* readA2 = dynamic_cast<TLoadedDraft*>(read2->deviceList[1]->draft.get());
    ASSERT_NE(readA2, nullptr);
    EXPECT_EQ(readA2->dsc->circuit()->circuitData, nullptr);
    EXPECT_EQ(readA2->dsc->circuit()->conData, descA->circuit()->conData);
    EXPECT_EQ(read2->captionList.size(), 1u);
    read2->deviceList[0]->data = 1;
    read2->updateDevices();
    read2->updateDevices();
    EXPECT_EQ(read2->wireComplexList[1]->GetState, 0);
    read2->deviceList[0]->data = 0;
    read2->updateDevices();
    read2->updateDevices();
    EXPECT_EQ(read2->wireComplexList[1]->GetState, 1);
}

} // namespace

namespace {

TEST_F(LoadedDraftTest, StoredICStatesOfOtherCountsAndKindTwo)
{
    auto desc = InverterDescription("$ic808");
    draftRegistry[desc->id] = TLoadedDraft::Create(desc);
    // Kind 2: an IC record without rotation; five states for two nets, no data words.
    TBytes t;
    t.byte(2).i32(0);
    t.byte(2).line("$ic808").i32(1).i32(2).i32(3).byte(0).byte(0);
    t.i32(5).byte(1).byte(1).byte(7).byte(1).byte(1).i32(0);
    t.byte(0).byte(0);
    t.byte(255).byte(243).byte(200).byte(226).byte(222).byte(173).byte(0);
    TBoardEnginePtr b = TBoardEngine::Create(NoScriptedTypes());
    ASSERT_EQ(ReadBody(*b, t.b), 1);
    ASSERT_EQ(b->deviceList.size(), 1u);
    EXPECT_EQ(b->deviceList[0]->rot, 0);
    TVDraft* v = TLoadedDraft::virtualDraftOf(b->deviceList[0].get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->vWires[0]->GetState, 1);
    EXPECT_EQ(v->vWires[1]->GetState, 1);
    EXPECT_EQ(v->vDevices[0]->device->data, 0);
}

TEST_F(LoadedDraftTest, CarriedBoardsNestOnlySoDeep)
{
    // IC k carries a board holding IC k-1, twenty deep.
    auto desc = InverterDescription("$ic1");
    for (int k = 2; k <= 20; ++k) {
        TTestBoard tb;
        tb.place(TLoadedDraft::Create(desc));
        auto next = InverterDescription("$ic" + std::to_string(k));
        next->circuit()->circuitData = tb.board;
        desc = next;
    }
    TTestBoard top;
    top.place(TLoadedDraft::Create(desc));
    TBank body = WriteBody(*top.board);
    TCapturedLog log;
    TBoardEnginePtr b = TBoardEngine::Create(NoScriptedTypes());
    EXPECT_EQ(ReadBody(*b, body), 0);
    EXPECT_TRUE(log.contains("nest deeper than")) << log.text();
}

} // namespace

namespace {

TEST_F(LoadedDraftTest, TypeAndDescriptionKeepTheirOwnPinArrays)
{
    auto desc = InverterDescription("$ic809");
    auto type = TLoadedDraft::Create(desc);
    // Changing the description (the IC tool edits one in place) leaves the type as made, and the other way round.
    desc->input_xpos[0] = 7;
    desc->input_cap[0] = "changed";
    desc->output_ypos.push_back(3);
    EXPECT_EQ(type->input_xpos, std::vector<int>{-1});
    EXPECT_EQ(type->input_cap, std::vector<std::string>{"a"});
    EXPECT_EQ(type->output_ypos, std::vector<int>{0});
    type->output_cap[0] = "mine";
    EXPECT_EQ(desc->output_cap, std::vector<std::string>{"q"});
}

} // namespace

// A running circuit built piece by piece (one piece a call, as in frames with
// no time to spare) holds what the description says and is the one built at
// once and the one a placed device's first step builds (its step planned at
// the first cycle): the same devices, wiring and net values, and the same
// outputs step after step. One that cannot be built fails for the same
// reason either way.
TEST_F(LoadedDraftTest, ARunningCircuitBuiltInPiecesIsTheOneBuiltAtOnce)
{
    TCapturedLog log;
    const int n = 3000;
    struct Case {
        const char* name;
        std::function<void(TICDescription&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"honest", nullptr, ""},
        {"a missing inner type", [](TICDescription& d) { d.circuit()->deviceID[2500] = "$nosuch"; },
         "can't be built: missed draft $nosuch"},
        {"an output beyond the nets", [](TICDescription& d) { d.outputWires = {999999}; },
         "can't be built: output 0 names net 999999"},
        {"a diode beyond the nets", [](TICDescription& d) { d.circuit()->diodeBelongs.push_back({0, -1}); },
         "can't be built: a diode names nets 0/-1"},
    };
    for (const Case& c : cases) {
        auto d = ChainDescription(n, "$ic9100");
        for (int i = 0; i < n; ++i) {
            d->circuit()->deviceCreationInfo[size_t(i)] = "made " + std::to_string(i);
            d->circuit()->deviceStateInfo[size_t(i)] = "state " + std::to_string(i * 3);
        }
        if (c.spoil) c.spoil(*d);
        TRunningCircuitBuild whole(*d, *d->circuit(), true);
        EXPECT_EQ(whole.buildWhole(), !*c.error) << c.name;
        TRunningCircuitBuild pieces(*d, *d->circuit(), true);
        std::vector<double> progress;
        for (int calls = 0; !pieces.buildFor(0) && calls < 100000; ++calls) progress.push_back(pieces.progress());
        ASSERT_TRUE(pieces.done()) << c.name;
        EXPECT_EQ(pieces.error(), whole.error()) << c.name;
        if (*c.error) {
            EXPECT_NE(whole.error().find(c.error), std::string::npos) << c.name << ": " << whole.error();
            EXPECT_FALSE(pieces.take()) << c.name;
            continue;
        }
        // Devices, nets, their pins and the plan each take several pieces.
        EXPECT_GT(pieces.pieces(), 4 * int(n / TRunningCircuitBuild::kPieceDevices)) << c.name;
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << c.name;
        EXPECT_LT(progress.back(), 1.0) << c.name;

        std::unique_ptr<TVDraft> built = pieces.take(), atOnce = whole.take();
        ASSERT_TRUE(built && atOnce) << c.name << "\n" << log.text();
        EXPECT_TRUE(built->planned()) << c.name;
        auto type = TLoadedDraft::Create(d);
        auto device = TDevice::Create(type, 0, 0, 0);
        TVDraft* placed = type->generateVirtualDraft(device.get());
        ASSERT_TRUE(placed) << c.name;
        EXPECT_EQ(RunningCircuitDifference(*built, *d), "") << c.name;
        EXPECT_EQ(RunningCircuitDifference(*built, *atOnce), "") << c.name;
        EXPECT_EQ(RunningCircuitDifference(*built, *placed), "") << c.name;

        // Stepped alike, past the chain's length, the input changing now and then.
        const TVDraft* all[] = {built.get(), atOnce.get(), placed};
        for (int step = 0; step < n + 50; ++step) {
            const int in[1] = {(step / 7) % 2};
            int outs[3] = {-1, -1, -1};
            for (int k = 0; k < 3; ++k) const_cast<TVDraft*>(all[k])->Update(in, std::span<int>(&outs[k], 1), nullptr);
            ASSERT_TRUE(outs[0] == outs[1] && outs[0] == outs[2]) << c.name << " step " << step;
        }
        EXPECT_EQ(RunningCircuitDifference(*built, *placed), "") << c.name;
        EXPECT_EQ(RunningCircuitDifference(*atOnce, *placed), "") << c.name;
        built->Close();
        atOnce->Close();
        type->onClose(device.get());
    }
}

// The long end of a large circuit's step plan begins a slice of its own: a
// slice that comes to it stops there, however much of its time is left; a
// smaller circuit's plan ends within the slice.
TEST_F(LoadedDraftTest, TheEndOfALargePlanBeginsASliceOfItsOwn)
{
    SetMilliSecsSource([] { return int64_t(1000); });   // the slice's time never runs out
    const int large = int(TRunningCircuitBuild::kLargePlan);
    for (const int n : {large - 1, large}) {
        auto d = ChainDescription(n, "$ic9102");
        TRunningCircuitBuild build(*d, *d->circuit(), true);
        EXPECT_EQ(build.buildFor(1), n < large) << n;
        if (n < large) continue;
        const int pieces = build.pieces();
        EXPECT_TRUE(build.buildFor(1));
        EXPECT_EQ(build.pieces(), pieces + 1);
        auto v = build.take();
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->planned());
        v->Close();
    }
    SetMilliSecsSource(nullptr);
}

// A running circuit built ahead and kept by the type goes to the next device
// with nothing stored of its own, once; a device with stored values builds
// its own.
TEST_F(LoadedDraftTest, AKeptRunningCircuitGoesToTheNextNewDeviceOnce)
{
    auto d = ChainDescription(10, "$ic9101");
    auto type = TLoadedDraft::Create(d);
    TRunningCircuitBuild build(*d, *d->circuit(), true);
    ASSERT_TRUE(build.buildWhole());
    std::unique_ptr<TVDraft> ahead = build.take();
    ASSERT_TRUE(ahead);
    const TVDraft* kept = ahead.get();
    type->keepBuilt(std::move(ahead));
    ASSERT_TRUE(type->hasBuilt());

    auto stored = TDevice::Create(type, 0, 0, 0);
    auto state = std::make_shared<TStoredICState>();
    state->states.assign(11, 1);
    stored->obj = state;
    TVDraft* own = type->generateVirtualDraft(stored.get());
    ASSERT_TRUE(own);
    EXPECT_NE(own, kept);
    EXPECT_EQ(int(own->vWires[5]->GetState), 1);
    EXPECT_TRUE(type->hasBuilt());

    auto first = TDevice::Create(type, 0, 0, 0), second = TDevice::Create(type, 0, 0, 0);
    EXPECT_EQ(type->generateVirtualDraft(first.get()), kept);
    EXPECT_FALSE(type->hasBuilt());
    TVDraft* fresh = type->generateVirtualDraft(second.get());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, kept);
    EXPECT_EQ(RunningCircuitDifference(*fresh, *TLoadedDraft::virtualDraftOf(first.get())), "");
    for (auto* dev : {stored.get(), first.get(), second.get()}) type->onClose(dev);
}
