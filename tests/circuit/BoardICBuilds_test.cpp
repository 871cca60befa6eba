// A large user IC's running circuit, needed after a board read, a paste or an
// undo, is built in pieces while the board holds its step, and ends the same
// as one built at once, the values the board stored included.
#include "ModeTestRig.h"

#include "circuit/ICBuildHost.h"
#include "circuit/LoadedDraft.h"
#include "tests/support/ICChain.h"

#include <functional>

namespace {

struct TFakeHost : TICBuildHost {
    int asks = 0;
    bool placeICFirst(TBoardEngine&, const std::shared_ptr<TDraft>&, int, int) override { return false; }
    bool buildICsLater(TBoardEngine&) override
    {
        ++asks;
        return true;
    }
};

struct TICBuildRig {
    ModeRig r{"icbuilds"};
    std::shared_ptr<TICDescription> desc = ChainDescription(3000, "$ic7001");
    std::shared_ptr<TLoadedDraft> ic = TLoadedDraft::Create(desc);
    std::shared_ptr<TTestKeeper> keeper = TTestKeeper::Create(1, 1);
    TFakeHost host;

    TICBuildRig()
    {
        draftRegistry[desc->id] = ic;
        draftRegistry[keeper->getID()] = keeper;
    }

    // A board with a keeper (counting its steps in its data word) and the IC,
    // stepped a while, some inner data words and texts set by hand: all of it
    // differs from what the description starts with.
    TBoardEnginePtr original()
    {
        TBoardEnginePtr b = r.newBoard();
        b->addDevice(keeper, 0, 10, 0, "");
        TDevicePtr d = b->addDevice(ic, 10, 10, 0, "");
        for (int i = 0; i < 9; ++i) b->updateDevices();
        TVDraft* v = TLoadedDraft::virtualDraftOf(d.get());
        EXPECT_TRUE(v);
        if (v) {
            v->vDevices[7]->device->data = 1234;
            v->vDevices[9]->device->creationInfo = "made by hand";
            v->vDevices[9]->device->stateInfo = "set by hand";
        }
        return b;
    }
    static TDevice* icDevice(TBoardEngine& b)
    {
        for (auto it = b.deviceList.rbegin(); it != b.deviceList.rend(); ++it)
            if (dynamic_cast<TLoadedDraft*>((*it)->draft.get())) return it->get();
        return nullptr;
    }
};

// How an IC device comes to need its running circuit: the board that holds
// it afterwards (the original or another).
struct TWay {
    const char* name;
    bool keepsDataWords;   // a paste takes the net values only
    std::function<TBoardEnginePtr(TICBuildRig&, const TBoardEnginePtr&)> act;
};

const TWay kWays[] = {
    {"board read", true,
     [](TICBuildRig& rig, const TBoardEnginePtr& b) {
         TBoardEnginePtr read = rig.r.newBoard();
         EXPECT_EQ(ReadBody(*read, WriteBody(*b)), 1);
         return read;
     }},
    {"paste", false,
     [](TICBuildRig&, const TBoardEnginePtr& b) {
         TDevice* d = TICBuildRig::icDevice(*b);
         b->willChange("clone things");
         b->_copyThings({b->deviceList.back()}, {}, {}, 0, 20);
         EXPECT_NE(TICBuildRig::icDevice(*b), d);
         return b;
     }},
    {"undo", true,
     [](TICBuildRig&, const TBoardEnginePtr& b) {
         b->willChange("remove device");
         b->_removeDevice(b->deviceList.back());
         EXPECT_EQ(b->undoChange(), 1);
         return b;
     }},
};

TEST(BoardICBuilds, ALargeICsCircuitIsBuiltInPiecesWhileTheBoardWaits)
{
    for (const TWay& way : kWays) {
        SCOPED_TRACE(way.name);
        TICBuildRig rig;
        // At once, as a board without a host and a small IC build it.
        TBoardEnginePtr atOnce = way.act(rig, rig.original());
        TDevice* expected = TICBuildRig::icDevice(*atOnce);
        ASSERT_TRUE(expected && TLoadedDraft::virtualDraftOf(expected));

        TICBuildInPieces pieces(100);
        TBoardEnginePtr b = rig.original();
        b->icHost = &rig.host;
        b = way.act(rig, b);
        b->icHost = &rig.host;
        TDevice* dev = TICBuildRig::icDevice(*b);
        ASSERT_TRUE(dev);
        EXPECT_FALSE(TLoadedDraft::virtualDraftOf(dev));
        const int32_t keeperData = b->deviceList[0]->data;
        int slices = 0;
        for (; b->icBuildsPending() && slices < 100000; ++slices) {
            // The board asks its host and does not step: nothing changes.
            b->runSteps(1);
            b->updateDevices();
            EXPECT_FALSE(TLoadedDraft::virtualDraftOf(dev));
            EXPECT_EQ(b->deviceList[0]->data, keeperData);
            EXPECT_EQ(b->icBuildTitle(), "Chain 3000");
            b->continueICBuilds(0);
        }
        EXPECT_GT(slices, 20);
        EXPECT_GT(rig.host.asks, 20);
        EXPECT_EQ(b->icBuildTitle(), "");
        const TVDraft* built = TLoadedDraft::virtualDraftOf(dev);
        ASSERT_TRUE(built);
        EXPECT_EQ(RunningCircuitDifference(*built, *TLoadedDraft::virtualDraftOf(expected)), "");
        EXPECT_EQ(built->vDevices[7]->device->data, way.keepsDataWords ? 1234 : 0);
        b->creationDate = atOnce->creationDate;
        b->creationTime = atOnce->creationTime;
        EXPECT_EQ(ModeRig::body(*b), ModeRig::body(*atOnce));
        // Stepped on alike.
        for (int i = 0; i < 5; ++i) {
            b->updateDevices();
            atOnce->updateDevices();
        }
        EXPECT_NE(b->deviceList[0]->data, keeperData);
        EXPECT_EQ(ModeRig::body(*b), ModeRig::body(*atOnce));
        EXPECT_EQ(RunningCircuitDifference(*built, *TLoadedDraft::virtualDraftOf(expected)), "");
    }
}

// Dropped (Escape), the build keeps the stored values and the board waits;
// its next step begins the build again. A board without a host, or whose
// host declines, builds at once before it steps. A board closed while it
// builds releases what was built.
TEST(BoardICBuilds, ADroppedBuildBeginsAgainAndABoardWithoutHostBuildsAtOnce)
{
    TICBuildRig rig;
    TICBuildInPieces pieces(100);
    const TBank body = WriteBody(*rig.original());
    TBoardEnginePtr b = rig.r.newBoard();
    b->icHost = &rig.host;
    ASSERT_EQ(ReadBody(*b, body), 1);
    TDevice* dev = TICBuildRig::icDevice(*b);
    for (int i = 0; i < 5; ++i) b->continueICBuilds(0);
    EXPECT_EQ(b->dropICBuilds(), std::vector<std::string>{"$ic7001"});
    EXPECT_TRUE(b->dropICBuilds().empty());
    EXPECT_TRUE(b->icBuildsPending());
    EXPECT_EQ(b->icBuildTitle(), "");
    EXPECT_TRUE(b->continueICBuilds(0));   // nothing being built
    EXPECT_EQ(BankToString(WriteBody(*b)), BankToString(body));
    const int asks = rig.host.asks;
    b->runSteps(1);
    EXPECT_EQ(rig.host.asks, asks + 1);
    EXPECT_EQ(b->icBuildTitle(), "Chain 3000");
    EXPECT_FALSE(TLoadedDraft::virtualDraftOf(dev));
    for (int i = 0; i < 5; ++i) b->continueICBuilds(0);

    // Without a host: built at once before the step.
    b->icHost = nullptr;
    b->runSteps(1);
    EXPECT_FALSE(b->icBuildsPending());
    EXPECT_TRUE(TLoadedDraft::virtualDraftOf(dev));

    TBoardEnginePtr closed = rig.r.newBoard();
    closed->icHost = &rig.host;
    ASSERT_EQ(ReadBody(*closed, body), 1);
    for (int i = 0; i < 5; ++i) closed->continueICBuilds(0);
    EXPECT_TRUE(closed->icBuildsPending());
    closed->Destroy();
    closed.reset();
}

} // namespace
