// A scripted type loaded again with other pins: the devices of that type are
// wired again from the board's geometry, as if placed afresh with the new
// type on the same wires, and a save and a read keep exactly that wiring;
// inside an IC already placed the new type runs at once.
#include "circuit/BoardEngine.h"
#include "circuit/Lamps.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Switches.h"
#include "script/LuaDraft.h"

#include "tests/circuit/CircuitTestUtil.h"
#include "tests/circuit/FileTestSupport.h"

#include "platform/FileSystem.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// 2 x 3: inputs a, b on the left at rows 0 and 1, output q on the right.
const char* kOldScript = R"(
function init()
  setID("$luareload") setSize(2, 3)
  addInputLeft("a", 0, 0) addInputLeft("b", 1, 0) addOutputRight("q", 0, 0)
end
function update(a, b) return a and b end
)";

// 3 x 4: the first input sits where b was, the second where a was, a third
// at the top-left place; q moves to the right edge's second place, and a new
// output r sits on the bottom edge.
const char* kNewScript = R"(
function init()
  setID("$luareload") setSize(3, 4)
  addInputLeft("a", 2, 0) addInputLeft("b", 1, 0) addInputLeft("c", 0, 0)
  addOutputRight("q", 1, 0) addOutputBottom("r", 0, 0)
end
function update(a, b, c) return a, c end
)";

using TPoint = std::pair<int, int>;

TPoint inputAt(const TDevice& d, int i)
{
    return {d.xPos + d.draft->getInputXPos(i, &d), d.yPos + d.draft->getInputYPos(i, &d)};
}
TPoint outputAt(const TDevice& d, int i)
{
    return {d.xPos + d.draft->getOutputXPos(i, &d), d.yPos + d.draft->getOutputYPos(i, &d)};
}

// Every link of the board by list positions: per device the net of each
// pin, per net its driver and its loads (sorted), and the segments.
std::string wiring(TBoardEngine& b)
{
    auto dev = [&](const TDevice* d) -> std::string {
        for (size_t i = 0; i < b.deviceList.size(); ++i)
            if (b.deviceList[i].get() == d) return "d" + std::to_string(i);
        return d ? "d?" : "-";
    };
    auto net = [&](const TWireComplex* w) { return w ? "n" + std::to_string(b.getWireIdx(w)) : std::string("-"); };
    std::string s;
    for (const auto& d : b.deviceList) {
        s += dev(d.get()) + " " + d->draft->getID() + " in";
        for (size_t i = 0; i < d->inputs.size(); ++i) s += " " + net(d->inputs[i]);
        s += " out";
        for (size_t i = 0; i < d->outputs.size(); ++i) s += " " + net(d->outputs[i]);
        s += "\n";
    }
    for (const auto& w : b.wireComplexList) {
        std::vector<std::string> loads;
        for (const TDevice* d : w->outputList) loads.push_back(dev(d));
        std::sort(loads.begin(), loads.end());
        s += net(w.get()) + " from " + dev(w->Input) + " to";
        for (const auto& l : loads) s += " " + l;
        for (const auto& l : w->lineList)
            s += " (" + std::to_string(l->sx) + "," + std::to_string(l->sy) + ")-(" + std::to_string(l->ex) + "," +
                 std::to_string(l->ey) + ")";
        s += "\n";
    }
    return s;
}

// Every linked pin lies on an end of its net, and a net lists exactly the
// pins that name it: what the board draws is what is connected.
void expectLinksMeetTheirNets(TBoardEngine& b)
{
    for (const auto& d : b.deviceList) {
        for (size_t i = 0; i < d->inputs.size(); ++i) {
            TWireComplex* w = d->inputs[i];
            if (!w) continue;
            const TPoint p = inputAt(*d, int(i));
            EXPECT_TRUE(w->isAt(p.first, p.second)) << d->draft->getID() << " input " << i;
            EXPECT_NE(std::find(w->outputList.begin(), w->outputList.end(), d.get()), w->outputList.end());
        }
        for (size_t i = 0; i < d->outputs.size(); ++i) {
            TWireComplex* w = d->outputs[i];
            if (!w) continue;
            const TPoint p = outputAt(*d, int(i));
            EXPECT_TRUE(w->isAt(p.first, p.second)) << d->draft->getID() << " output " << i;
            EXPECT_EQ(w->Input, d.get());
        }
    }
    for (const auto& w : b.wireComplexList) {
        for (const TDevice* d : w->outputList)
            EXPECT_NE(std::find(d->inputs.begin(), d->inputs.end(), w.get()), d->inputs.end());
        if (w->Input) {
            const auto& outs = w->Input->outputs;
            EXPECT_NE(std::find(outs.begin(), outs.end(), w.get()), outs.end());
        }
    }
}

class TypeReloadTest : public ::testing::Test {
protected:
    TRegistryGuard guard;
    std::shared_ptr<TSwich> sw = TSwich::Create(1, 0, -1);
    std::shared_ptr<TLed> lamp = TLed::Create(255, 0, 0);
    std::shared_ptr<TLuaDraft> oldType, newType;

    void SetUp() override
    {
        oldType = TLuaDraft::Create(kOldScript);
        newType = TLuaDraft::Create(kNewScript);
        ASSERT_TRUE(oldType && newType);
        draftRegistry[sw->getID()] = sw;
        draftRegistry[lamp->getID()] = lamp;
        draftRegistry[oldType->getID()] = oldType;
    }

    // Wires first, then the devices placed on them: four switches at the
    // left, the scripted device at (10, 10), two lamps at the right.
    //  n0: switch 0 -> (9, 10), a's place before, b's place after
    //  n1: switch 1 -> (9, 11), b's place before, a's place after
    //  n2: switch 2 -> (9, 9), no pin before, c after
    //  n3: switch 3 -> (10, 12), no pin before; r after, but n3 has its driver
    //  n4: (11, 10), q before, inside the larger body after -> lamp 0
    //  n5: (12, 10), no pin before, q after -> lamp 1
    TBoardEnginePtr board(const TDraftPtr& scripted)
    {
        auto b = TBoardEngine::Create(LuaScriptedTypes());
        const TPoint swOut{sw->getOutputXPos(0, nullptr), sw->getOutputYPos(0, nullptr)};
        const TPoint lampIn{lamp->getInputXPos(0, nullptr), lamp->getInputYPos(0, nullptr)};
        const std::vector<TPoint> switchAt{{0, 4}, {0, 14}, {0, 0}, {0, 20}}, lampAt{{20, 4}, {20, 14}};
        const std::vector<std::vector<TPoint>> paths{
            {{9, 10}, {5, 10}, {5, 4}},   {{9, 11}, {5, 11}, {5, 14}}, {{9, 9}, {4, 9}, {4, 0}},
            {{10, 12}, {10, 20}},         {{11, 10}, {11, 6}, {16, 6}, {16, 4}}, {{12, 10}, {17, 10}, {17, 14}},
        };
        for (size_t i = 0; i < paths.size(); ++i) {
            auto w = TWireComplex::Create();
            std::vector<TPoint> pts = paths[i];
            const TPoint far = i < 4 ? TPoint{switchAt[i].first + swOut.first, switchAt[i].second + swOut.second}
                                     : TPoint{lampAt[i - 4].first + lampIn.first, lampAt[i - 4].second + lampIn.second};
            pts.back().second = far.second;
            pts.push_back(far);
            for (size_t k = 0; k + 1 < pts.size(); ++k)
                if (pts[k] != pts[k + 1]) w->addWire(pts[k].first, pts[k].second, pts[k + 1].first, pts[k + 1].second);
            b->wireComplexList.push_back(w);
        }
        for (const auto& p : switchAt) b->addDevice(sw, p.first, p.second, 0, "");
        b->addDevice(scripted, 10, 10, 0, "");
        for (const auto& p : lampAt) b->addDevice(lamp, p.first, p.second, 0, "");
        return b;
    }

    static void step(TBoardEngine& b, int n = 4)
    {
        for (int i = 0; i < n; ++i) b.updateDevices();
    }
};

TEST_F(TypeReloadTest, ConnectionsFollowThePinsOfTheNewType)
{
    auto b = board(oldType);
    TDevice* dev = b->deviceList[4].get();
    // Before: a and b on n0 and n1, q drives n4.
    ASSERT_EQ(dev->inputs[0], b->wireComplexList[0].get());
    ASSERT_EQ(dev->inputs[1], b->wireComplexList[1].get());
    ASSERT_EQ(dev->outputs[0], b->wireComplexList[4].get());
    b->deviceList[0]->data = 1;
    b->deviceList[1]->data = 1;
    step(*b);
    EXPECT_EQ(b->wireComplexList[4]->GetState, 1);
    b->setChanged(0);

    draftRegistry[newType->getID()] = newType;
    EXPECT_EQ(b->reloadDraft(newType), 1);
    EXPECT_EQ(b->isChanged(), 1);
    auto fresh = board(newType);
    EXPECT_EQ(wiring(*b), wiring(*fresh));
    expectLinksMeetTheirNets(*b);
    EXPECT_EQ(dev->inputs[0], b->wireComplexList[1].get());
    EXPECT_EQ(dev->inputs[1], b->wireComplexList[0].get());
    EXPECT_EQ(dev->inputs[2], b->wireComplexList[2].get());
    EXPECT_EQ(dev->outputs[0], b->wireComplexList[5].get());
    EXPECT_EQ(dev->outputs[1], nullptr);   // n3 is the switch's
    EXPECT_EQ(b->wireComplexList[3]->Input, b->deviceList[3].get());
    EXPECT_EQ(b->wireComplexList[4]->Input, nullptr);   // ends on the bare body

    // The step follows the new wiring: q is the first input, now on switch 1.
    b->deviceList[0]->data = 0;
    step(*b);
    EXPECT_EQ(b->wireComplexList[4]->GetState, 0);
    EXPECT_EQ(b->wireComplexList[5]->GetState, 1);
    b->deviceList[1]->data = 0;
    step(*b);
    EXPECT_EQ(b->wireComplexList[5]->GetState, 0);

    // Saved and read again: the same wiring.
    const std::string path = ScratchFile("typereload.qvx2");
    ASSERT_EQ(b->writeToFile(path, 1), 1);
    auto reopened = TBoardEngine::Create(LuaScriptedTypes());
    ASSERT_EQ(reopened->readFromFile(path), 1);
    EXPECT_EQ(wiring(*reopened), wiring(*fresh));
    expectLinksMeetTheirNets(*reopened);
    DeleteFile(path);
}

TEST_F(TypeReloadTest, TwoDevicesOfTheTypeAreWiredAsIfPlacedInListOrder)
{
    // The second device's old output drives the net that the first device's
    // new output meets: after the reload the first one drives it.
    auto b = TBoardEngine::Create(LuaScriptedTypes());
    auto w = TWireComplex::Create();
    w->addWire(11, 10, 11, 20);
    b->wireComplexList.push_back(w);
    TDevice* first = b->addDevice(oldType, 9, 10, 0, "").get();
    TDevice* second = b->addDevice(oldType, 10, 20, 0, "").get();
    ASSERT_EQ(first->outputs[0], nullptr);
    ASSERT_EQ(second->outputs[0], w.get());

    auto moved = TLuaDraft::Create(R"(
function init()
  setID("$luareload") setSize(4, 3) addInputLeft("a", 0, 0) addInputLeft("b", 1, 0) addOutputRight("q", 0, 0)
end
function update(a, b) return a and b end
)");
    ASSERT_TRUE(moved);
    EXPECT_EQ(b->reloadDraft(moved), 2);
    EXPECT_EQ(first->outputs[0], w.get());
    EXPECT_EQ(second->outputs[0], nullptr);
    EXPECT_EQ(w->Input, first);
    expectLinksMeetTheirNets(*b);
    // The same type again: nothing to do, nothing marked.
    b->setChanged(0);
    EXPECT_EQ(b->reloadDraft(moved), 0);
    EXPECT_EQ(b->isChanged(), 0);
}

TEST(TypeReload, AScriptTypeLoadedAgainRunsInsideICsAlreadyPlaced)
{
    TRegistryGuard guard;
    auto script = [](const std::string& result, const std::string& extraPin) {
        return "function init() setID('$luabuf') setSize(2, 2) addInputLeft('a', 0, 0) "
               "addOutputRight('q', 0, 0) " + extraPin + " end\n"
               "function update(a) return " + result + " end";
    };
    auto oldType = TLuaDraft::Create(script("a", ""), TLuaDraft::rightsFull);
    ASSERT_TRUE(oldType);
    draftRegistry[oldType->getID()] = oldType;
    TTestBoard inner(LuaScriptedTypes());
    TWireComplex* a = inner.net();
    TWireComplex* q = inner.net();
    TDevice* d = inner.place(oldType);
    TTestBoard::in(d, 0, a);
    TTestBoard::out(d, 0, q);
    auto ic = TLoadedDraft::Create(flatten(*inner.board, {a}, {q}, "$icLuaBuf"));
    auto src = TTestSource::Create(1);
    draftRegistry[src->getID()] = src;
    TTestBoard outer(LuaScriptedTypes());
    TDevice* source = outer.place(src);
    TDevice* dut = outer.place(ic, 5, 0);
    TWireComplex* in = outer.net();
    TWireComplex* output = outer.net();
    TTestBoard::out(source, 0, in);
    TTestBoard::in(dut, 0, in);
    TTestBoard::out(dut, 0, output);
    auto settle = [&] {
        for (int i = 0; i < 4; ++i) outer.step();
        return output->GetState;
    };
    source->data = 1;
    EXPECT_EQ(settle(), 1);

    // What the script tab does when a script is tried again: the old type
    // dies and every board gets the new one, ICs included.
    auto inverting = TLuaDraft::Create(script("not a", ""), TLuaDraft::rightsFull);
    ASSERT_TRUE(inverting);
    oldType->Destroy();
    draftRegistry[inverting->getID()] = inverting;
    EXPECT_EQ(outer.board->reloadDraft(inverting), 1);
    EXPECT_EQ(settle(), 0);
    source->data = 0;
    EXPECT_EQ(settle(), 1);

    // A version with more pins: the new pin stays open, the old wiring holds.
    auto wider = TLuaDraft::Create(script("a", "addInputLeft('b', 1, 0) addOutputRight('r', 1, 0)"),
                                   TLuaDraft::rightsFull);
    ASSERT_TRUE(wider);
    inverting->Destroy();
    EXPECT_EQ(outer.board->reloadDraft(wider), 1);
    source->data = 1;
    EXPECT_EQ(settle(), 1);
    source->data = 0;
    EXPECT_EQ(settle(), 0);
    // Reloading the type a circuit already has changes nothing.
    EXPECT_EQ(outer.board->reloadDraft(wider), 0);
}

} // namespace
