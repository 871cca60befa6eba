/*
 * Tests how the board engine places devices and finds things on its grid, checked against small
 * layouts built by hand. addDevice is checked for joining each pin to the single net ending at the
 * pin's tile, including rotated pins. Lookups by tile, pixel and body overlap are also covered.
 * Connected-thing discovery is traced through pins and diodes, and the statistics counters are
 * checked. TPlacedProbe records the device's state when onCreate runs, segmentNet builds
 * one-segment nets, and the raw helpers turn shared pointer lists into raw pointers so results can
 * be compared with what place and net return.
 */
#include "CircuitTestUtil.h"

#include "circuit/Caption.h"
#include "circuit/Diode.h"
#include "circuit/Lamps.h"
#include "circuit/Switches.h"

#include <gtest/gtest.h>

namespace {

// A probe type that records what placement looks like when its onCreate runs,
// with settable initial inversion flags and transistor count.
class TPlacedProbe : public TTestProbe {
public:
    // Height is one more than the larger pin count, so Create(2, 1) gives a 2 x 3 body.
    // initialInverted starts as one zero per input, so placed devices get no inverted inputs
    // unless a test fills it first.
    static std::shared_ptr<TPlacedProbe> Create(int inputs, int outputs)
    {
        auto t = std::make_shared<TPlacedProbe>();
        t->width = 2;
        t->Height = std::max(inputs, outputs) + 1;
        for (int i = 0; i < inputs; ++i) t->_AddConInput(i, "", SIDE_LEFT);
        for (int i = 0; i < outputs; ++i) t->_AddConOutput(i, "", SIDE_RIGHT);
        t->result.assign(size_t(outputs), 0);
        t->initialInverted.assign(size_t(inputs), 0);
        return t;
    }
    // Counts the pins already on a net when onCreate runs, so a test can show that onCreate comes
    // before the pins are joined. A value of 0 with a net waiting at a pin proves that order.
    int onCreate(TDevice* d) override
    {
        ++creates;
        createSawInfo = d->creationInfo;
        createSawConnected = 0;
        for (TWireComplex* w : d->inputs) createSawConnected += w != nullptr;
        for (TWireComplex* w : d->outputs) createSawConnected += w != nullptr;
        return 1;
    }
    // addDevice copies this list into the new device's invertedInputs, as
    // OnCreateRunsFirstAndInversionsComeFromTheType checks with {1, 0}.
    std::vector<int> getInvertedInputsArr() override { return initialInverted; }
    int countTransistors(TDevice*) override { return transistors; }

    int creates = 0;
    // -1 means onCreate never ran, which keeps it apart from a real count of zero.
    int createSawConnected = -1;
    std::string createSawInfo;
    std::vector<int> initialInverted;
    int transistors = 0;
};

// A net made of one segment from (x1, y1) to (x2, y2).
TWireComplex* segmentNet(TTestBoard& tb, int x1, int y1, int x2, int y2)
{
    // Lookups find a net only at its segment ends, so both (x1, y1) and (x2, y2) matter here.
    TWireComplex* w = tb.net();
    w->addWire(x1, y1, x2, y2);
    return w;
}

// Compared by identity against the raw pointers that tb.place and tb.net hand back.
std::vector<TDevice*> raw(const std::vector<TDevicePtr>& v)
{
    std::vector<TDevice*> r;
    for (const auto& p : v) r.push_back(p.get());
    return r;
}
std::vector<TWireComplex*> raw(const std::vector<TWireComplexPtr>& v)
{
    std::vector<TWireComplex*> r;
    for (const auto& p : v) r.push_back(p.get());
    return r;
}

// A sized type without pins.
std::shared_ptr<TTestProbe> boxType(int w, int h)
{
    // With no pins, only the body's size and place affect the overlap and lookup results.
    auto t = TTestProbe::Create(0, 0);
    t->width = w;
    t->Height = h;
    return t;
}

// --- addDevice ---------------------------------------------------------------

// Probe with two inputs (left side) and one output (right side), 2 x 3: at
// tile (10, 10) the inputs sit at (9, 10) and (9, 11), the output at (11, 10).
struct PlacementRig {
    TTestBoard tb;
    std::shared_ptr<TPlacedProbe> type = TPlacedProbe::Create(2, 1);
    // Pin offsets are relative to the device tile. At (10, 10) the inputs land on (9, 10) and (9,
    // 11) and the output on (11, 10), and the tests below build nets on those tiles.
    PlacementRig()
    {
        EXPECT_EQ(type->getInputXPos(0), -1);
        EXPECT_EQ(type->getInputYPos(0), 0);
        EXPECT_EQ(type->getInputYPos(1), 1);
        EXPECT_EQ(type->getOutputXPos(0), 1);
        EXPECT_EQ(type->getOutputYPos(0), 0);
    }
};

TEST(BoardPlacement, PinsJoinTheOnlyNetAtTheirTile)
{
    PlacementRig r;
    TWireComplex* a = segmentNet(r.tb, 8, 10, 9, 10);     // alone at input 0
    TWireComplex* b = segmentNet(r.tb, 8, 11, 9, 11);     // two nets end at input 1
    TWireComplex* c = segmentNet(r.tb, 9, 11, 9, 12);
    TWireComplex* out = segmentNet(r.tb, 11, 10, 12, 10); // free output net

    // The creation info string is passed through unchanged and stored on the device.
    TDevicePtr d = r.tb.board->addDevice(r.type, 10, 10, 0, "7,8;");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->inputs[0], a);
    // Two nets end at (9, 11), so input 1 has no single net to join and stays unconnected. Net a
    // alone ends at (9, 10), so input 0 takes it.
    EXPECT_EQ(d->inputs[1], nullptr);
    EXPECT_EQ(d->outputs[0], out);
    EXPECT_EQ(a->outputList, std::vector<TDevice*>{d.get()});
    EXPECT_TRUE(b->outputList.empty());
    EXPECT_TRUE(c->outputList.empty());
    EXPECT_EQ(out->Input, d.get());
    EXPECT_EQ(d->creationInfo, "7,8;");
    EXPECT_EQ(d->xPos, 10);
    EXPECT_EQ(d->yPos, 10);
    ASSERT_EQ(r.tb.board->deviceList.size(), 1u);
    EXPECT_EQ(r.tb.board->deviceList[0], d);
}

TEST(BoardPlacement, OutputOntoADrivenNetStaysUnconnected)
{
    PlacementRig r;
    // This net already has a driver, the source placed far away at (40, 40), so the new device's
    // output must not take it over.
    TWireComplex* driven = segmentNet(r.tb, 11, 10, 12, 10);
    TDevice* driver = r.tb.place(TTestSource::Create(1), 40, 40);
    TTestBoard::out(driver, 0, driven);

    TDevicePtr d = r.tb.board->addDevice(r.type, 10, 10, 0, "");
    EXPECT_EQ(d->outputs[0], nullptr);
    EXPECT_EQ(driven->Input, driver);
    // The same net is free for an input.
    EXPECT_EQ(r.tb.board->inputAddable(12, 10, r.type.get(), nullptr, 0), driven);
    EXPECT_EQ(r.tb.board->outputAddable(10, 10, r.type.get(), nullptr, 0), nullptr);
}

TEST(BoardPlacement, TwoInputsOnOneNetListTheDeviceTwice)
{
    PlacementRig r;
    // This one segment ends on both input tiles, so both pins join it. The net then lists the
    // device once per pin.
    TWireComplex* both = segmentNet(r.tb, 9, 10, 9, 11);
    TDevicePtr d = r.tb.board->addDevice(r.type, 10, 10, 0, "");
    EXPECT_EQ(d->inputs[0], both);
    EXPECT_EQ(d->inputs[1], both);
    EXPECT_EQ(both->outputList, (std::vector<TDevice*>{d.get(), d.get()}));
}

TEST(BoardPlacement, OnCreateRunsFirstAndInversionsComeFromTheType)
{
    PlacementRig r;
    r.type->initialInverted = {1, 0};
    segmentNet(r.tb, 8, 10, 9, 10);
    TDevicePtr d = r.tb.board->addDevice(r.type, 10, 10, 0, "info");
    EXPECT_EQ(r.type->creates, 1);
    // A net waits at input 0, yet onCreate saw 0 connected pins. The pin is joined only
    // afterwards, as the later check on inputs[0] shows.
    EXPECT_EQ(r.type->createSawConnected, 0);
    EXPECT_EQ(r.type->createSawInfo, "info");
    EXPECT_EQ(d->invertedInputs, (std::vector<int>{1, 0}));
    EXPECT_EQ(d->invertedOutputs, (std::vector<int>{0}));
    EXPECT_NE(d->inputs[0], nullptr);
    // A null type yields no device.
    EXPECT_EQ(r.tb.board->addDevice(nullptr, 0, 0, 0, ""), nullptr);
}

TEST(BoardPlacement, RotatedPinsFindTheirNets)
{
    for (int rot = 0; rot < 4; ++rot) {
        PlacementRig r;
        auto tmpl = TDevice::Create();
        tmpl->rot = rot;
        // The pin tiles come from the type with a template device carrying the rotation, so the
        // test follows whatever turning the type does. The segments run diagonally away, so only
        // their ends at the pins can match.
        const int ix = 10 + r.type->getInputXPos(0, tmpl.get()), iy = 10 + r.type->getInputYPos(0, tmpl.get());
        const int ox = 10 + r.type->getOutputXPos(0, tmpl.get()), oy = 10 + r.type->getOutputYPos(0, tmpl.get());
        TWireComplex* in = segmentNet(r.tb, ix, iy, ix - 5, iy - 7);
        TWireComplex* out = segmentNet(r.tb, ox, oy, ox + 5, oy + 7);
        TDevicePtr d = r.tb.board->addDevice(r.type, 10, 10, rot, "");
        EXPECT_EQ(d->rot, rot);
        EXPECT_EQ(d->inputs[0], in) << rot;
        EXPECT_EQ(d->inputs[1], nullptr) << rot;
        EXPECT_EQ(d->outputs[0], out) << rot;
    }
}

TEST(BoardPlacement, PlacedDeviceSimulates)
{
    TTestBoard tb;
    // The source's output at (11, 10) and the probe's input at (12 - 1, 20) = (11, 20) are the two
    // ends of this one segment.
    TWireComplex* w = segmentNet(tb, 11, 10, 11, 20);
    auto src = TTestSource::Create(1);   // 2 x 2: output at (1, 0)
    TDevicePtr s = tb.board->addDevice(src, 10, 10, 0, "");
    auto probe = TPlacedProbe::Create(1, 0);   // 2 x 2: input at (-1, 0)
    TDevicePtr p = tb.board->addDevice(probe, 12, 20, 0, "");
    ASSERT_EQ(s->outputs[0], w);
    ASSERT_EQ(p->inputs[0], w);
    s->data = 1;
    tb.step(2);
    EXPECT_EQ(probe->seen, std::vector<int>{1});
}

// --- lookups by tile and pixel -----------------------------------------------

TEST(BoardLookup, DeviceAtTileStrictAndNot)
{
    TTestBoard tb;
    TDevice* d = tb.place(boxType(2, 2), 5, 5);
    // A w x h body at (x, y) spans x - w/2 to x + w - w/2 across, and the same down. For 2 x 2 at
    // (5, 5) that is tiles 4 to 6. Non-strict lookups count the edge tiles, strict ones drop them,
    // so (4, 4) hits only when not strict.
    EXPECT_EQ(tb.board->getDeviceAt(4, 4, 0).get(), d);
    EXPECT_EQ(tb.board->getDeviceAt(4, 4, 1), nullptr);
    EXPECT_EQ(tb.board->getDeviceAt(5, 5, 1).get(), d);
    EXPECT_EQ(tb.board->getDeviceAt(7, 5, 0), nullptr);

    // Every device holding the tile, edges included, in list order.
    TDevice* e = tb.place(boxType(2, 2), 7, 5);
    // Tile 6 is d's right edge and e's left edge (7 - 1), so both are returned, in list order.
    EXPECT_EQ(raw(tb.board->getDevicesAt(6, 5)), (std::vector<TDevice*>{d, e}));
    EXPECT_EQ(raw(tb.board->getDevicesAt(8, 6)), (std::vector<TDevice*>{e}));
    EXPECT_TRUE(tb.board->getDevicesAt(9, 5).empty());
    EXPECT_EQ(tb.board->getDeviceAt(6, 5, 0).get(), d);   // the first in list order
}

TEST(BoardLookup, DeviceAtPixel)
{
    // Each tile is 20 pixels. The 2 x 2 body at tile 5 spans tiles 4 to 6, so pixels 80 to 120.
    // The 1 x 1 body spans tiles 5 to 6, so pixels 100 to 120. Rotation 1 swaps the 3 x 2 extents,
    // and rotation 2 keeps them.
    struct Case {
        int w, h, rot;
        int left, right, top, bottom;   // pixel range that hits, edges included
    } cases[] = {
        {2, 2, 0, 80, 120, 80, 120},
        {3, 3, 0, 80, 140, 80, 140},
        {3, 2, 0, 80, 140, 80, 120},
        {3, 2, 1, 80, 120, 80, 140},
        {3, 2, 2, 80, 140, 80, 120},
        {1, 1, 0, 100, 120, 100, 120},
    };
    for (const auto& c : cases) {
        TTestBoard tb;
        TDevice* d = tb.place(boxType(c.w, c.h), 5, 5, c.rot);
        auto at = [&](int px, int py) { return tb.board->getDeviceAtPixPos(px, py).get(); };
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " rot " + std::to_string(c.rot);
        EXPECT_EQ(at(c.left, c.top), d) << what;
        EXPECT_EQ(at(c.right, c.bottom), d) << what;
        EXPECT_EQ(at(c.left - 1, c.top), nullptr) << what;
        EXPECT_EQ(at(c.right + 1, c.top), nullptr) << what;
        EXPECT_EQ(at(c.left, c.top - 1), nullptr) << what;
        EXPECT_EQ(at(c.left, c.bottom + 1), nullptr) << what;
    }
}

TEST(BoardLookup, CaptionDiodeAndNetsAtTile)
{
    TTestBoard tb;
    auto cap = TCaption::Create();
    cap->xPos = 2;
    cap->yPos = 3;
    cap->width = 4;
    cap->Height = 1;
    tb.board->captionList.push_back(cap);
    // Captions start at their own tile rather than being centred. xPos 2 with width 4 covers
    // pixels 40 to 120 across, and yPos 3 with height 1 covers 60 to 80 down.
    EXPECT_EQ(tb.board->getCaptionAtPixPos(40, 60), cap);
    EXPECT_EQ(tb.board->getCaptionAtPixPos(120, 80), cap);
    EXPECT_EQ(tb.board->getCaptionAtPixPos(121, 80), nullptr);
    EXPECT_EQ(tb.board->getCaptionAtPixPos(40, 59), nullptr);

    TWireComplex* a = segmentNet(tb, 0, 0, 4, 0);   // passes over (2, 0) without ending there
    TWireComplex* b = segmentNet(tb, 4, 0, 4, 3);
    // Both nets have an end at (4, 0) and come back in list order. Net a only passes over (2, 0),
    // so nothing is found there.
    EXPECT_EQ(raw(tb.board->getWiresAt(4, 0)), (std::vector<TWireComplex*>{a, b}));
    EXPECT_TRUE(tb.board->getWiresAt(2, 0).empty());

    auto d1 = TDiode::Create(4, 0, 0, a, b);
    auto d2 = TDiode::Create(4, 0, 1, b, a);
    tb.board->diodeList = {d1, d2};
    // Both diodes sit on tile (4, 0), and the first in the list is returned. The third Create
    // argument is not a tile row, since (4, 1) finds nothing.
    EXPECT_EQ(tb.board->getDiodeAtPos(4, 0), d1);
    EXPECT_EQ(tb.board->getDiodeAtPos(4, 1), nullptr);
}

TEST(BoardLookup, BodiesOneTileWideStillOverlap)
{
    TTestBoard tb;
    TDevice* thin = tb.place(boxType(1, 3), 5, 5);
    TDevice* box = tb.place(boxType(3, 3), 20, 20);
    auto thinType = boxType(1, 3);
    auto over = [&](const TDraft* t, int x, int y, const TDevice* tmpl = nullptr,
                    const std::vector<TDevicePtr>& ignore = {}) {
        return raw(tb.board->getDevicesOverlappingBody(t, x, y, tmpl, ignore));
    };
    // The thin 1 x 3 body at (5, 5) spans x 5 to 6 and y 4 to 7. Placed at (5, 7) it spans y 6 to
    // 9 and overlaps. At (6, 5) or (5, 8) it only shares an edge line, which does not count.
    EXPECT_EQ(over(thinType.get(), 5, 5), std::vector<TDevice*>{thin});
    EXPECT_EQ(over(thinType.get(), 5, 7), std::vector<TDevice*>{thin});
    EXPECT_TRUE(over(thinType.get(), 6, 5).empty());   // side by side: edges touch only
    EXPECT_TRUE(over(thinType.get(), 5, 8).empty());   // end to end
    EXPECT_EQ(over(thinType.get(), 20, 20), std::vector<TDevice*>{box});
    auto dot = boxType(1, 1);
    // The 3 x 3 box at (20, 20) spans 19 to 22 each way, so the 1 x 1 body at (21, 21), spanning
    // 21 to 22, lies inside it.
    EXPECT_EQ(over(dot.get(), 21, 21), std::vector<TDevice*>{box});
    // Turned a quarter, the thin body lies across.
    auto turned = TDevice::Create();
    turned->rot = 1;
    // Turned a quarter, the thin type at (4, 5) spans x 3 to 6 and y 5 to 6, which crosses the
    // standing body. At (4, 3) it spans y 3 to 4 and only touches the standing body at y 4.
    EXPECT_EQ(over(thinType.get(), 4, 5, turned.get()), std::vector<TDevice*>{thin});
    EXPECT_TRUE(over(thinType.get(), 4, 3, turned.get()).empty());
    // The device itself and ignored devices do not count.
    EXPECT_TRUE(over(thinType.get(), 5, 5, thin).empty());
    EXPECT_TRUE(over(thinType.get(), 5, 5, nullptr, {tb.board->deviceList[0]}).empty());
}

TEST(BoardLookup, NetIndices)
{
    TTestBoard tb, other;
    TWireComplex* a = tb.net();
    TWireComplex* b = tb.net();
    TWireComplex* foreign = other.net();
    // getWireIdx gives the list position, or -1 for a net of another board or null. _containsWire
    // gives the position plus one, or 0 when absent, so b at position 1 gives 2.
    EXPECT_EQ(tb.board->getWireIdx(a), 0);
    EXPECT_EQ(tb.board->getWireIdx(b), 1);
    EXPECT_EQ(tb.board->getWireIdx(foreign), -1);
    EXPECT_EQ(tb.board->getWireIdx(nullptr), -1);
    EXPECT_EQ(tb.board->getWireFromIdx(1).get(), b);
    EXPECT_EQ(tb.board->getWireFromIdx(2), nullptr);
    EXPECT_EQ(tb.board->getWireFromIdx(-1), nullptr);
    EXPECT_EQ(TBoardEngine::_containsWire(b, tb.board->wireComplexList), 2);
    EXPECT_EQ(TBoardEngine::_containsWire(foreign, tb.board->wireComplexList), 0);
}

// --- connected things ----------------------------------------------------------

// S drives N1; P1 reads N1 and drives N3; P3 reads N3; a diode carries N1 into
// N2, which P2 reads. Q and N4 stand alone.
struct ConnectedRig {
    TTestBoard tb;
    TWireComplex *n1, *n2, *n3, *n4;
    TDevice *s, *p1, *p2, *p3, *q;
    TDiodePtr diode, strayDiode;
    ConnectedRig()
    {
        // The nets lie on separate rows so no two ends share a tile. The devices stand far off at
        // x 50 and are tied to the nets only through the in and out links, not through placement.
        n1 = segmentNet(tb, 0, 0, 1, 0);
        n2 = segmentNet(tb, 0, 5, 1, 5);
        n3 = segmentNet(tb, 0, 10, 1, 10);
        n4 = segmentNet(tb, 0, 15, 1, 15);
        s = tb.place(TTestSource::Create(1), 50, 0);
        p1 = tb.place(TTestProbe::Create(1, 1), 50, 10);
        p2 = tb.place(TTestProbe::Create(1, 0), 50, 20);
        p3 = tb.place(TTestProbe::Create(1, 0), 50, 30);
        q = tb.place(TTestProbe::Create(1, 1), 50, 40);
        TTestBoard::out(s, 0, n1);
        TTestBoard::in(p1, 0, n1);
        TTestBoard::out(p1, 0, n3);
        TTestBoard::in(p3, 0, n3);
        TTestBoard::in(p2, 0, n2);
        strayDiode = TDiode::Create(0, 15, 0, n4, n4);
        diode = TDiode::Create(1, 5, 0, n1, n2);
        tb.board->diodeList = {strayDiode, diode};
    }
    struct Found {
        std::vector<TDevice*> devices;
        std::vector<TWireComplex*> nets;
        std::vector<TDiodePtr> diodes;
    };
    Found at(int x, int y)
    {
        std::vector<TDevicePtr> d;
        std::vector<TWireComplexPtr> n;
        Found f;
        // Collects every device, net and diode reachable from the tile (x, y), in the order they
        // are found.
        tb.board->getAllConnectedThingsAtPos(d, n, f.diodes, x, y);
        f.devices = raw(d);
        f.nets = raw(n);
        return f;
    }
};

TEST(BoardConnected, DiscoveryOrderFromEitherSideOfADiode)
{
    ConnectedRig r;
    auto f = r.at(1, 0);   // an end of N1
    // From N1 the walk takes its driver S, then its reader P1, then P1's output net N3 and its
    // reader P3. The diode's far side, N2 with P2, comes last.
    EXPECT_EQ(f.devices, (std::vector<TDevice*>{r.s, r.p1, r.p3, r.p2}));
    EXPECT_EQ(f.nets, (std::vector<TWireComplex*>{r.n1, r.n3, r.n2}));
    EXPECT_EQ(f.diodes, std::vector<TDiodePtr>{r.diode});

    f = r.at(0, 5);   // an end of N2: back through the diode
    // Starting on N2, the diode is followed backwards to N1, so the same set is found in a
    // different order.
    EXPECT_EQ(f.devices, (std::vector<TDevice*>{r.p2, r.s, r.p1, r.p3}));
    EXPECT_EQ(f.nets, (std::vector<TWireComplex*>{r.n2, r.n1, r.n3}));
    EXPECT_EQ(f.diodes, std::vector<TDiodePtr>{r.diode});
}

TEST(BoardConnected, FromADeviceTileAloneOrThroughItsPins)
{
    ConnectedRig r;
    auto f = r.at(50, 40);   // Q: nothing connected
    EXPECT_EQ(f.devices, std::vector<TDevice*>{r.q});
    EXPECT_TRUE(f.nets.empty());
    EXPECT_TRUE(f.diodes.empty());

    f = r.at(50, 10);   // inside P1: starts from its pin nets N1, N3
    // A tile inside P1 starts the walk from P1's pin nets, so it finds the same things as starting
    // on N1.
    EXPECT_EQ(f.devices, (std::vector<TDevice*>{r.s, r.p1, r.p3, r.p2}));
    EXPECT_EQ(f.nets, (std::vector<TWireComplex*>{r.n1, r.n3, r.n2}));

    f = r.at(30, 30);   // nothing there
    EXPECT_TRUE(f.devices.empty() && f.nets.empty() && f.diodes.empty());

    f = r.at(0, 15);   // N4 with a diode onto itself
    EXPECT_EQ(f.nets, std::vector<TWireComplex*>{r.n4});
    // The stray diode joins N4 to itself. It is reported once, and N4 appears only once.
    EXPECT_EQ(f.diodes, std::vector<TDiodePtr>{r.strayDiode});
}

TEST(BoardConnected, AddWireSkipsWhatIsCollectedAlready)
{
    ConnectedRig r;
    // deviceList[1] is P1, because S was placed first.
    std::vector<TDevicePtr> devices{r.tb.board->deviceList[1]};   // P1 already there
    std::vector<TWireComplexPtr> nets;
    r.tb.board->_addWire(r.n3, devices, nets);
    // N3's driver P1 is already collected, so only the reader P3 is appended. Null nets and null
    // devices add nothing.
    EXPECT_EQ(raw(devices), (std::vector<TDevice*>{r.p1, r.p3}));
    EXPECT_EQ(raw(nets), std::vector<TWireComplex*>{r.n3});
    r.tb.board->_addWire(nullptr, devices, nets);
    r.tb.board->_addDevice(nullptr, devices, nets);
    EXPECT_EQ(devices.size(), 2u);
    // _containsDevice also returns the position plus one, so P3 at position 1 gives 2.
    EXPECT_EQ(TBoardEngine::_containsDevice(r.p3, devices), 2);
    EXPECT_EQ(TBoardEngine::_containsDevice(r.q, devices), 0);
}

TEST(BoardConnected, LongChainDoesNotDeepenTheStack)
{
    // A chain of 100000 links, each device reading one net and driving the next. The whole chain
    // must be found in the order it was built.
    constexpr int n = 100000;
    TTestBoard tb;
    auto type = TTestProbe::Create(1, 1);
    std::vector<TWireComplex*> nets{segmentNet(tb, 0, 0, 1, 0)};
    std::vector<TDevice*> devices;
    for (int i = 0; i < n; ++i) {
        TDevice* d = tb.place(type, 10, 10 + 3 * i);
        TWireComplex* next = tb.net();
        TTestBoard::in(d, 0, nets.back());
        TTestBoard::out(d, 0, next);
        devices.push_back(d);
        nets.push_back(next);
    }
    std::vector<TDevicePtr> d;
    std::vector<TWireComplexPtr> w;
    std::vector<TDiodePtr> di;
    tb.board->getAllConnectedThingsAtPos(d, w, di, 0, 0);
    EXPECT_EQ(raw(d), devices);
    EXPECT_EQ(raw(w), nets);
}

// --- statistics ----------------------------------------------------------------

TEST(BoardStatistics, Counts)
{
    TTestBoard tb;
    auto counted = TPlacedProbe::Create(1, 0);
    // Two placed devices at 6 transistors each give the expected 12.
    counted->transistors = 6;
    tb.place(counted);
    tb.place(counted);
    tb.place(TLed::Create(255, 0, 0));
    tb.place(TDigital::Create(0, 0, 255, 0));
    tb.place(TSwich::Create(1, 0, 0));
    tb.place(TSwich::Create(0, 1, 65));
    tb.place(TTicker::Create(1000));   // a clock is no switch
    tb.net();
    tb.board->diodeList.push_back(TDiode::Create(0, 0, 0, nullptr, nullptr));
    // Line counts are 2, 1 and 1, since an empty caption still counts as one line. Character
    // counts are 4, 0 and 3: the newline is not counted, and the two-byte UTF-8 sequences count as
    // one character each.
    for (const char* text : {"ab\ncd", "", "\xC3\xA9t\xC3\xA9"}) {   // "été": 3 characters
        auto c = TCaption::Create();
        c->txt = text;
        tb.board->captionList.push_back(c);
    }
    tb.board->_fileSize = 1234;

    auto& b = *tb.board;
    // The TLed and TDigital devices both count as LEDs, and the two TSwich devices as switches.
    // The diode with no nets is still counted.
    EXPECT_EQ(b.countDevices(), 7);
    EXPECT_EQ(b.countWires(), 1);
    EXPECT_EQ(b.countDiodes(), 1);
    EXPECT_EQ(b.countCaptions(), 3);
    EXPECT_EQ(b.countCaptionLines(), 2 + 1 + 1);
    EXPECT_EQ(b.countCaptionsChars(), 4 + 0 + 3);
    EXPECT_EQ(b.countUsedTransistors(), 12);
    EXPECT_EQ(b.countLEDs(), 2);
    EXPECT_EQ(b.countSwitches(), 2);
    EXPECT_EQ(b.getFileSize(), 1234);
}

} // namespace
