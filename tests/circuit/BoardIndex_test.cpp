#include "DrawTestSupport.h"
#include "ModeTestRig.h"

#include "circuit/Diode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>

namespace {

// ---- the reference: a walk of the lists ------------------------------------------

template <class T>
std::vector<T*> raw(const std::vector<std::shared_ptr<T>>& v)
{
    std::vector<T*> r;
    for (const auto& p : v) r.push_back(p.get());
    return r;
}

// Position of each thing in its list.
template <class T>
std::unordered_map<const T*, size_t> positions(const std::vector<std::shared_ptr<T>>& list)
{
    std::unordered_map<const T*, size_t> at;
    for (size_t i = 0; i < list.size(); ++i) at[list[i].get()] = i;
    return at;
}

// The candidates hold every wanted thing, only things of the list, each
// once, in list order.
template <class T>
void ExpectCandidates(const std::vector<std::shared_ptr<T>>& list, const std::vector<T*>& candidates,
                      const std::vector<T*>& wanted, const char* what)
{
    const auto at = positions(list);
    for (size_t i = 0; i < candidates.size(); ++i) {
        ASSERT_TRUE(at.count(candidates[i])) << what << " not on the board";
        if (i > 0) {
            EXPECT_LT(at.at(candidates[i - 1]), at.at(candidates[i])) << what << " out of list order";
        }
    }
    for (T* w : wanted)
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), w), candidates.end()) << what << " missed";
}

// Every tile within a tile of what the board holds.
std::set<std::pair<int, int>> TilesNearThings(TBoardEngine& b)
{
    std::set<std::pair<int, int>> tiles;
    auto around = [&](int x0, int y0, int x1, int y1) {
        for (int y = std::min(y0, y1) - 1; y <= std::max(y0, y1) + 1; ++y)
            for (int x = std::min(x0, x1) - 1; x <= std::max(x0, x1) + 1; ++x) tiles.emplace(x, y);
    };
    for (const auto& d : b.deviceList) {
        const int w = d->draft->getWidth(d.get()), h = d->draft->getHeight(d.get());
        around(d->xPos - w / 2, d->yPos - h / 2, d->xPos + w - w / 2, d->yPos + h - h / 2);
    }
    // Nets are found at their segment ends only.
    for (const auto& w : b.wireComplexList)
        for (const auto& l : w->lineList) {
            around(l->sx, l->sy, l->sx, l->sy);
            around(l->ex, l->ey, l->ex, l->ey);
        }
    for (const auto& d : b.diodeList) around(d->x, d->y, d->x, d->y);
    return tiles;
}

// The lookups by tile give what a walk of the lists gives, at every tile
// near a thing of the board, and the lookup by pixel gives what a board
// whose index was just built from the same lists gives; every thing a view
// shows is among the index's candidates for that view.
void ExpectIndexAgreesWithTheLists(TBoardEngine& b)
{
    SCOPED_TRACE("index against a walk of the lists");
    auto fresh = TBoardEngine::Create(NoScriptedTypes());
    fresh->deviceList = b.deviceList;
    fresh->wireComplexList = b.wireComplexList;
    fresh->diodeList = b.diodeList;
    for (const auto& [x, y] : TilesNearThings(b)) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        for (int strict = 0; strict <= 1; ++strict) {
            TDevicePtr first;
            for (const auto& d : b.deviceList)
                if (d->pointIn(x, y, strict)) {
                    first = d;
                    break;
                }
            EXPECT_EQ(b.getDeviceAt(x, y, strict), first);
        }
        std::vector<TDevicePtr> devices;
        for (const auto& d : b.deviceList)
            if (d->pointIn(x, y, 0)) devices.push_back(d);
        EXPECT_EQ(b.getDevicesAt(x, y), devices);
        std::vector<TWireComplexPtr> nets;
        for (const auto& w : b.wireComplexList)
            if (w->isAt(x, y)) nets.push_back(w);
        EXPECT_EQ(b.getWiresAt(x, y), nets);
        TDiodePtr diode;
        for (const auto& d : b.diodeList)
            if (d->x == x && d->y == y) {
                diode = d;
                break;
            }
        EXPECT_EQ(b.getDiodeAtPos(x, y), diode);
        if (std::abs(x) > 100000000 || std::abs(y) > 100000000) continue;   // no pixel there
        for (int o : {-10, 0, 9})
            EXPECT_EQ(b.getDeviceAtPixPos(20 * x + o, 20 * y - o), fresh->getDeviceAtPixPos(20 * x + o, 20 * y - o));
    }

    struct TView {
        float originX, originY, zoom;
    };
    for (const TView& v : {TView{0, 0, 1}, TView{-75, 33, 0.5f}, TView{210, -130, 2}, TView{-400, -400, 4}}) {
        const int vw = 160, vh = 120;
        TTileBox box;
        ASSERT_TRUE(TBoardEngine::viewTiles(v.originX, v.originY, v.zoom, v.zoom, vw, vh, box));
        std::vector<TDevice*> shownDevices, devices;
        for (const auto& d : b.deviceList)
            if (b.drawIt(*d, v.originX, v.originY, v.zoom, v.zoom, vw, vh)) shownDevices.push_back(d.get());
        b.boardIndex().devicesIn(box, devices);
        ExpectCandidates(b.deviceList, devices, shownDevices, "device");
        std::vector<TWireComplex*> shownNets, nets;
        for (const auto& w : b.wireComplexList)
            if (b.drawIt(*w, v.originX, v.originY, v.zoom, v.zoom, vw, vh)) shownNets.push_back(w.get());
        b.boardIndex().netsIn(box, nets);
        ExpectCandidates(b.wireComplexList, nets, shownNets, "net");
        std::vector<TDiode*> shownDiodes, diodes;
        for (const auto& d : b.diodeList)
            if (b.drawIt(*d, v.originX, v.originY, v.zoom, v.zoom, vw, vh)) shownDiodes.push_back(d.get());
        b.boardIndex().diodesIn(box, diodes);
        ExpectCandidates(b.diodeList, diodes, shownDiodes, "diode");
    }
    fresh->deviceList.clear();
    fresh->wireComplexList.clear();
    fresh->diodeList.clear();
}

// ---- the index through edits -----------------------------------------------------

struct TEditRig : ModeRig {
    // Hover, press, drag to tile (x2, y2) in two steps, release.
    void drag(int x1, int y1, int x2, int y2, int ctrl = 0)
    {
        frame(20 * x1, 20 * y1, 0, 0, ctrl);
        frame(20 * x1, 20 * y1, 1, 1, ctrl);
        frame(10 * (x1 + x2), 10 * (y1 + y2), 0, 1, ctrl);
        frame(20 * x2, 20 * y2, 0, 1, ctrl);
        frame(20 * x2, 20 * y2, 0, 0, ctrl);
        now += 1000;
    }
    void wire(int x1, int y1, int x2, int y2)
    {
        board->startWireMode();
        board->modeWire_rect = 1;
        click(x1, y1);
        frame(20 * x2, 20 * y2);
        click(x2, y2);
    }
    void place(const TDraftPtr& type, int x, int y)
    {
        board->startDeviceMode(type, "");
        click(x, y);
    }
};

TEST(BoardIndex, StaysRightThroughEditsUndoRedoAndLoading)
{
    TEditRig r;
    TBoardEngine& b = *r.board;
    auto wide = TLogic::Create(4, TLogic::kindAnd, 0);
    struct TStep {
        const char* name;
        std::function<void()> edit;
    };
    const TStep steps[] = {
        {"place", [&] { r.place(r.delay, 3, 5); r.place(r.toggle, 10, 5); r.place(r.delay, 3, 12); }},
        {"wires", [&] { r.wire(4, 5, 8, 5); r.wire(1, 5, 1, 12); r.wire(1, 12, 2, 12); r.wire(6, 2, 6, 9); }},
        {"diode", [&] { b.startDiodeMode(); r.click(6, 5); ASSERT_EQ(b.diodeList.size(), 1u); }},
        {"move", [&] { b.startMoveMode(); r.drag(3, 12, 7, 16); }},
        {"clone", [&] { b.startMoveMode(); r.drag(10, 5, 30, 40, 1); }},
        {"turn", [&] { b.turnDevice(b.deviceList[0]); }},
        {"another type", [&] { b.replaceDeviceDraft(b.deviceList[1], wide); }},
        {"cut a net", [&] { b.startRemoveMode(); r.drag(6, 3, 6, 8); }},
        {"remove a device", [&] { b.startRemoveMode(); r.click(3, 5); }},
        {"added by hand", [&] { r.net({{-40, -40, -39, -40}}); b.deviceList.push_back(TDevice::Create(r.delay, -42, -40)); }},
        {"undo all", [&] { while (b.undoChange()) {} }},
        {"redo all", [&] { while (b.redoChange()) {} }},
        {"undo two", [&] { b.undoChange(); b.undoChange(); }},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.name);
        s.edit();
        ExpectIndexAgreesWithTheLists(b);
    }

    // A board read from the body has the same things where they were.
    const std::string body = r.body();
    auto loaded = r.newBoard();
    TBankStream in(TBank(body.begin(), body.end()));
    ASSERT_EQ(loaded->ReadFromStream(in), 1);
    ExpectIndexAgreesWithTheLists(*loaded);
    ASSERT_EQ(loaded->deviceList.size(), b.deviceList.size());
    for (size_t i = 0; i < b.deviceList.size(); ++i) {
        const TDevice& d = *b.deviceList[i];
        EXPECT_EQ(loaded->getDeviceAt(d.xPos, d.yPos, 0).get(), loaded->deviceList[i].get());
    }
    // Read again over what it holds: the index follows the new lists.
    TBankStream again(TBank(body.begin(), body.end()));
    loaded->clearForUnChange();
    ASSERT_EQ(loaded->ReadFromStream(again), 1);
    ExpectIndexAgreesWithTheLists(*loaded);
}

TEST(BoardIndex, FarAndEndlessThingsAreFoundAndNothingIsFoundTwice)
{
    TEditRig r;
    TBoardEngine& b = *r.board;
    // A segment across much of the grid (a damaged file), one far away, a
    // long run that passes many areas.
    r.net({{-2000000000, 0, 2000000000, 0}});
    r.net({{1000000, -1000000, 1000001, -1000000}});
    TWireComplex* run = r.net({});
    for (int x = 0; x < 200; ++x) run->addWire(x, 7, x + 1, 7);
    b.deviceList.push_back(TDevice::Create(r.delay, 2147483000, -2147483000));
    ExpectIndexAgreesWithTheLists(b);
    EXPECT_EQ(b.getWiresAt(-2000000000, 0).size(), 1u);
    EXPECT_EQ(b.getWiresAt(0, 0).size(), 0u);   // passed over, no end there
    EXPECT_EQ(b.getWiresAt(100, 7).size(), 1u);
    EXPECT_TRUE(b.getDeviceAt(2147483000, -2147483000, 1));
}

// ---- what drawing and the pointer walk ----------------------------------------------

// The recorded calls as text: what, where, which picture and in which
// state (the board's own grid tiles by name).
std::string CallsText(const std::vector<TDrawCall>& calls, const TBoardEngine& b)
{
    std::string out;
    for (const TDrawCall& c : calls) {
        const TDrawState& s = c.state;
        char picture[32];
        std::snprintf(picture, sizeof picture, "%p", static_cast<const void*>(c.image));
        const std::string name = c.image == b.prerenderedNetImg.get()    ? "lines"
                                 : c.image == b.prerenderedGridImg.get() ? "dots"
                                                                         : picture;
        char line[400];
        std::snprintf(line, sizeof line, "%d %s %d %g %g %g %g %g %g | %d %d %d %g %g %g %g %d\n", int(c.op),
                      name.c_str(), c.frame, c.x, c.y, c.w, c.h, c.x2, c.y2, s.red, s.green, s.blue, s.alpha,
                      s.scaleX, s.scaleY, s.rotation, s.blend);
        out += line + c.text;
    }
    return out;
}

class BoardIndexDrawing : public DrawingTest {};

TEST_F(BoardIndexDrawing, IsTheSameWithoutTheThingsOutsideTheView)
{
    // Two boards: one with a cluster in view and copies of it far outside,
    // one with the cluster alone. Drawn at the same view they give the same
    // calls.
    TEditRig r;
    auto build = [&](TBoardEngine& b, bool withFar) {
        for (int copy = 0; copy < (withFar ? 3 : 1); ++copy) {
            const int dx = copy == 0 ? 0 : 400 * copy;
            auto d = b.addDevice(r.delay, 3 + dx, 3, 0, "");
            r.net({{4 + dx, 3, 5 + dx, 3}, {5 + dx, 3, 5 + dx, 4}}, &b);
            r.net({{5 + dx, 2, 6 + dx, 2}}, &b);
            b.diodeList.push_back(TDiode::Create(5 + dx, 3, 0, b.wireComplexList.back().get(),
                                                 b.wireComplexList[b.wireComplexList.size() - 2].get()));
            d->invertedInputs[0] = 1;
        }
    };
    auto all = r.newBoard(), alone = r.newBoard();
    build(*all, true);
    build(*alone, false);
    std::vector<std::string> seen;
    for (TBoardEngine* b : {all.get(), alone.get()}) {
        g.Clear();
        b->Draw(-20, 10, 1.5f, 1.5f, 300, 200, 1);
        seen.push_back(CallsText(g.calls, *b));
    }
    EXPECT_FALSE(seen[0].empty());
    EXPECT_EQ(seen[0], seen[1]);
}

// A 2 x 2 type that counts the noClick calls its devices get and says
// whether it handles them.
class TNoClickProbe : public TDraft {
public:
    explicit TNoClickProbe(bool handles) : handles_(handles)
    {
        width = Height = 2;
        dmName = handles ? "counting" : "plain";
    }
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 1; }
    int clickAble() override { return 0; }
    std::string GetName() override { return dmName; }
    std::string getID() override { return "$noclickprobe" + dmName; }
    void noClickFunc(TDevice* device) override { ++device->data; }
    bool handlesNoClick() const override { return handles_; }

private:
    bool handles_;
};

TEST(BoardIndex, TheDefaultModeTellsNoClickOnlyToTypesThatHandleIt)
{
    TEditRig r;
    TBoardEngine& b = *r.board;
    auto counting = std::make_shared<TNoClickProbe>(true), plain = std::make_shared<TNoClickProbe>(false);
    auto a = b.addDevice(counting, 3, 3, 0, ""), c = b.addDevice(counting, 9, 3, 0, "");
    auto p = b.addDevice(plain, 15, 3, 0, "");
    r.frame(400, 400);   // over nothing: every counting device once
    EXPECT_EQ(a->data, 1);
    EXPECT_EQ(c->data, 1);
    EXPECT_EQ(p->data, 0);
    r.frame(60, 60);     // over a: a gets its own noClick, c the others' one
    EXPECT_EQ(a->data, 2);
    EXPECT_EQ(c->data, 2);
    // A device that takes the counting type, or is added, is told from then on;
    // one removed is not.
    b.replaceDeviceDraft(p, counting);
    b.removeDevice(c);
    auto later = b.addDevice(counting, 3, 9, 0, "");
    r.frame(400, 400);
    EXPECT_EQ(p->data, 1);
    EXPECT_EQ(later->data, 1);
    EXPECT_EQ(c->data, 2);
    // A type set by hand is seen too (it counts as a change of wiring).
    later->draft = plain;
    r.frame(400, 400);
    EXPECT_EQ(later->data, 1);
    EXPECT_EQ(p->data, 2);
}

} // namespace
