// The named board edits: each records one undo step under its action name,
// drops the routing map, and undo brings back the board as it was.
#include "ModeTestRig.h"

#include "circuit/Routing.h"

#include <functional>

namespace {

// Turnable, two tiles wide and six high: turned a quarter it lies across.
class TTallType : public TFeatureDraft {
public:
    TTallType()
    {
        width = 2;
        Height = 6;
        turnable = 1;
    }
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 0; }
    int clickAble() override { return 0; }
    std::string GetName() override { return "tall"; }
    std::string getID() override { return "$testtall"; }
};

// A type that counts onClose calls, to see the old type let go of a device.
class TClosingType : public TFeatureDraft {
public:
    explicit TClosingType(std::string id) : id_(std::move(id))
    {
        width = 2;
        Height = 2;
        _AddConInput(0, "", SIDE_LEFT);
        _AddConOutput(0, "", SIDE_RIGHT);
    }
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 0; }
    int clickAble() override { return 0; }
    std::string GetName() override { return id_; }
    std::string getID() override { return id_; }
    int onClose(TDevice*) override
    {
        ++closes;
        return 1;
    }
    int closes = 0;

private:
    std::string id_;
};

// A board with a device on two nets, a second device, two crossing nets
// linked by a diode, and a caption.
struct TEditBoard {
    ModeRig& r;
    TDevicePtr wired, loose;
    TWireComplex *in, *out, *cross;
    TDiodePtr diode;
    TCaptionPtr caption;

    explicit TEditBoard(ModeRig& rig) : r(rig)
    {
        in = r.net({{0, 5, 1, 5}, {1, 5, 2, 5}});
        out = r.net({{4, 5, 5, 5}, {5, 5, 6, 5}, {6, 5, 7, 5}});
        cross = r.net({{6, 4, 6, 5}, {6, 5, 6, 6}});
        wired = r.board->addDevice(r.delay, 3, 5, 0, "wired");
        loose = r.board->addDevice(r.delay, 12, 12, 0, "loose");
        diode = TDiode::Create(6, 5, 0, cross, out);
        r.board->diodeList.push_back(diode);
        caption = TCaption::Create();
        caption->txt = "note";
        caption->xPos = 2;
        caption->yPos = 9;
        r.board->captionList.push_back(caption);
    }
};

struct TEditCase {
    const char* name;
    std::function<int(TEditBoard&)> edit;
    std::string action;
    std::function<void(TEditBoard&)> check;   // the board after the edit
};

} // namespace

TEST(NamedEdits, EachRecordsItsActionDropsTheMapAndUndoes)
{
    auto second = std::make_shared<TClosingType>("$testsecond");
    const TEditCase cases[] = {
        {"removeDevice", [](TEditBoard& b) { return b.r.board->removeDevice(b.wired); }, "remove device",
         [](TEditBoard& b) {
             EXPECT_EQ(b.wired->notValid, 1);
             EXPECT_TRUE(b.in->outputList.empty());
             EXPECT_EQ(b.out->Input, nullptr);
             EXPECT_EQ(b.r.board->deviceList.size(), 1u);
         }},
        {"removeWire", [](TEditBoard& b) { return b.r.board->removeWire(b.r.board->wireComplexList[1]); },
         "remove wire",
         [](TEditBoard& b) {
             EXPECT_EQ(std::as_const(b.wired->outputs)[0], nullptr);
             EXPECT_EQ(b.r.board->wireComplexList.size(), 2u);
             EXPECT_TRUE(b.r.board->diodeList.empty());   // the diode on it goes with it
         }},
        {"removeDiode", [](TEditBoard& b) { return b.r.board->removeDiode(b.diode); }, "remove diode",
         [](TEditBoard& b) {
             EXPECT_TRUE(b.r.board->diodeList.empty());
             EXPECT_EQ(b.diode->notValid, 1);
         }},
        {"removeCaption", [](TEditBoard& b) { return b.r.board->removeCaption(b.caption); }, "remove caption",
         [](TEditBoard& b) {
             EXPECT_TRUE(b.r.board->captionList.empty());
             EXPECT_FALSE(b.caption->IsValid);
             // The editor is told, with the caption no longer valid.
             EXPECT_EQ(b.r.captionCalls, std::vector<TCaption*>{b.caption.get()});
         }},
        {"turnDevice", [](TEditBoard& b) { return b.r.board->turnDevice(b.loose); }, "turn device",
         [](TEditBoard& b) { EXPECT_EQ(b.loose->rot, 1); }},
        {"turnDevice in the move mode", [](TEditBoard& b) { return b.r.board->turnDevice(b.loose, "turn"); }, "turn",
         [](TEditBoard& b) { EXPECT_EQ(b.loose->rot, 1); }},
        {"replaceDeviceDraft",
         [second](TEditBoard& b) { return b.r.board->replaceDeviceDraft(b.wired, second); },
         "replace device draft",
         [second](TEditBoard& b) {
             EXPECT_EQ(b.wired->draft, second);
             EXPECT_EQ(b.wired->creationInfo, "wired");
             EXPECT_EQ(std::as_const(b.wired->inputs)[0], b.in);   // pins stay linked
         }},
        {"replaceDeviceDraft with a creation info",
         [](TEditBoard& b) { return b.r.board->replaceDeviceDraft(b.wired, b.wired->draft, "new info"); },
         "replace device draft",
         [](TEditBoard& b) {
             EXPECT_EQ(b.wired->draft, b.r.delay);
             EXPECT_EQ(b.wired->creationInfo, "new info");
         }},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModeRig r(c.name);
        draftRegistry[second->getID()] = second;
        TEditBoard b(r);
        r.record();
        r.board->_entryMapNow();
        ASSERT_TRUE(r.board->entryMap);
        EXPECT_EQ(c.edit(b), 1);
        EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{c.action});
        EXPECT_FALSE(r.board->entryMap);
        EXPECT_EQ(r.board->isChanged(), 1);
        c.check(b);
        r.record();
        r.expectUndoRedo();
    }
}

TEST(NamedEdits, ThingsNotOnTheBoardOrEditsThatDoNotApplyRecordNothing)
{
    ModeRig r;
    TEditBoard b(r);
    const std::string before = r.body();
    TBoardEnginePtr other = r.newBoard();
    auto elsewhere = other->addDevice(r.delay, 3, 3, 0, "");

    EXPECT_EQ(r.board->removeDevice(elsewhere), 0);
    EXPECT_EQ(r.board->removeDevice(nullptr), 0);
    EXPECT_EQ(r.board->removeWire(TWireComplex::Create()), 0);
    EXPECT_EQ(r.board->removeDiode(TDiode::Create(0, 0, 0, b.in, b.out)), 0);
    EXPECT_EQ(r.board->removeCaption(TCaption::Create()), 0);
    EXPECT_EQ(r.board->turnDevice(elsewhere), 0);
    EXPECT_EQ(r.board->replaceDeviceDraft(b.wired, b.wired->draft), 0);   // nothing would change
    EXPECT_EQ(r.board->replaceDeviceDraft(b.wired, nullptr), 0);
    EXPECT_EQ(r.board->replaceDeviceDraft(elsewhere, r.toggle), 0);
    EXPECT_TRUE(r.board->arrDoneChanges.empty());
    EXPECT_EQ(r.board->isChanged(), 0);
    EXPECT_EQ(r.body(), before);
    EXPECT_EQ(elsewhere->notValid, 0);
    EXPECT_EQ(other->deviceList.size(), 1u);

    // A device of a board that was shut down is not turned.
    TDevicePtr kept = b.loose;
    r.board->Shutdown();
    EXPECT_EQ(r.board->turnDevice(kept), 0);
    EXPECT_TRUE(r.board->arrDoneChanges.empty());
}

TEST(NamedEdits, TurnedDeviceFitsTriesTheTurnWithoutKeepingIt)
{
    ModeRig r;
    auto tall = std::make_shared<TTallType>();
    draftRegistry[tall->getID()] = tall;
    // Upright at (5, 5) it covers columns 4..6; turned it reaches column 2,
    // where a device stands at (2, 5).
    auto device = r.board->addDevice(tall, 5, 5, 0, "");
    auto blocker = r.board->addDevice(r.delay, 2, 5, 0, "");
    r.board->entryMap.reset();
    EXPECT_EQ(r.board->turnedDeviceFits(device), 0);
    EXPECT_EQ(device->rot, 0);
    // Asked while there is no routing map, it builds none from the turned state.
    EXPECT_FALSE(r.board->entryMap);
    r.board->_removeDevice(blocker);
    EXPECT_EQ(r.board->turnedDeviceFits(device), 1);
    // With a routing map of the board as it stands the answer is the same.
    r.board->_entryMapNow();
    EXPECT_EQ(r.board->turnedDeviceFits(device), 1);
    EXPECT_EQ(device->rot, 0);
    EXPECT_TRUE(r.board->arrDoneChanges.empty());
    EXPECT_EQ(r.board->turnedDeviceFits(TDevice::Create(tall, 0, 0, 0)), 0);   // not on this board
}

TEST(NamedEdits, ReplacingTheTypeLetsTheOldTypeGoOfTheDevice)
{
    ModeRig r;
    auto first = std::make_shared<TClosingType>("$testfirst");
    auto second = std::make_shared<TClosingType>("$testsecond");
    draftRegistry[first->getID()] = first;
    draftRegistry[second->getID()] = second;
    auto device = r.board->addDevice(first, 3, 3, 0, "old");
    device->obj = std::make_shared<TDeviceObject>();
    EXPECT_EQ(r.board->replaceDeviceDraft(device, second, "kept"), 1);
    EXPECT_EQ(first->closes, 1);
    EXPECT_EQ(second->closes, 0);
    EXPECT_EQ(device->obj, nullptr);
    EXPECT_EQ(device->draft, second);
    EXPECT_EQ(device->creationInfo, "kept");
    // Only a new creation info for the same type keeps the device's object.
    device->obj = std::make_shared<TDeviceObject>();
    EXPECT_EQ(r.board->replaceDeviceDraft(device, second, "again"), 1);
    EXPECT_EQ(second->closes, 0);
    EXPECT_NE(device->obj, nullptr);
    EXPECT_EQ(r.board->arrDoneChangesCap, (std::vector<std::string>{"replace device draft", "replace device draft"}));
}

// The thing to remove may be named by its own slot in the board's list.
TEST(NamedEdits, ThingsNamedByTheirOwnListSlotAreTheOnesRemoved)
{
    ModeRig r;
    std::vector<TDevice*> devices;
    for (int i = 0; i < 4; ++i) devices.push_back(r.board->addDevice(r.delay, 4 * i, 20, 0, "").get());
    std::vector<TWireComplex*> nets;
    for (int i = 0; i < 4; ++i) nets.push_back(r.net({{4 * i, 0, 4 * i + 1, 0}}));
    std::vector<TDiode*> diodes;
    for (int i = 0; i < 3; ++i) {
        r.board->diodeList.push_back(TDiode::Create(i, 30, 0, nets[3], nets[3]));
        diodes.push_back(r.board->diodeList.back().get());
    }
    // Held here too, so that what was removed can still be looked at.
    const auto keptDevices = r.board->deviceList;
    const auto keptNets = r.board->wireComplexList;
    const auto keptDiodes = r.board->diodeList;
    auto raw = [](const auto& list) {
        std::vector<std::decay_t<decltype(list[0].get())>> out;
        for (const auto& p : list) out.push_back(p.get());
        return out;
    };

    EXPECT_EQ(r.board->removeDevice(r.board->deviceList[1]), 1);
    EXPECT_EQ(raw(r.board->deviceList), (std::vector<TDevice*>{devices[0], devices[2], devices[3]}));
    EXPECT_EQ(devices[1]->notValid, 1);
    EXPECT_EQ(devices[2]->notValid, 0);

    EXPECT_EQ(r.board->removeDiode(r.board->diodeList[0]), 1);
    EXPECT_EQ(raw(r.board->diodeList), (std::vector<TDiode*>{diodes[1], diodes[2]}));
    EXPECT_EQ(diodes[1]->notValid, 0);

    EXPECT_EQ(r.board->removeWire(r.board->wireComplexList[0]), 1);
    EXPECT_EQ(raw(r.board->wireComplexList), (std::vector<TWireComplex*>{nets[1], nets[2], nets[3]}));
    EXPECT_EQ(nets[1]->notValid, 0);
}
