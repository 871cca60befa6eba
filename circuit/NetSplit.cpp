// Two net operations the remove and move modes need and the wire mode owns:
// the fit test of a shifted net and the repair of a net cut into pieces.
// The wire mode's own file brings the same two members; this file goes when
// both meet.
#include "circuit/BoardEngine.h"

#include <algorithm>

// 0 when an end of any segment, shifted by (dx, dy), lies in a device that is not in
// ignoreDevices. Only the two ends of each segment are tested. A null net always fits.
int TBoardEngine::posAbleForWire(TWireComplex* net, int dx, int dy, const std::vector<TDevicePtr>& ignoreDevices)
{
    if (!net) return 1;
    for (const auto& l : net->lineList) {
        const int ends[2][2] = {{l->sx + dx, l->sy + dy}, {l->ex + dx, l->ey + dy}};
        for (const auto& e : ends)
            for (const auto& d : deviceList)
                if (d->pointIn(e[0], e[1], 1) && !_containsDevice(d.get(), ignoreDevices)) return 0;
    }
    return 1;
}

// Splits the net's segments into connected pieces, each a new net on the board. The fed devices'
// input pins, the driver's output pins and the diodes then move onto whichever piece lies at their
// position. Finally the old net is removed.
void TBoardEngine::_repairWireAfterSplit(TWireComplex* net)
{
    if (!net) return;
    TWireComplex* raw = net;
    std::vector<TWireComplexPtr> pieces;
    std::vector<TLinePtr> rest = net->lineList;
    // Each pass adds every remaining segment that touches a piece at either end. A pass that adds
    // nothing starts a new piece from the first remaining segment. With A (0,0)-(2,0), B
    // (5,0)-(6,0) and C (2,0)-(2,3), A starts piece 1, C joins it at (2,0), and B then starts
    // piece 2.
    while (!rest.empty()) {
        bool moved = false;
        for (size_t i = 0; i < rest.size();) {
            const TLinePtr& l = rest[i];
            TWireComplex* into = nullptr;
            for (const auto& p : pieces)
                if (p->containsDot(l->sx, l->sy) || p->containsDot(l->ex, l->ey)) {
                    into = p.get();
                    break;
                }
            if (!into) {
                ++i;
                continue;
            }
            into->lineList.push_back(l);
            rest.erase(rest.begin() + std::ptrdiff_t(i));
            moved = true;
        }
        if (!moved) {
            TWireComplexPtr piece = TWireComplex::Create();
            piece->lineList.push_back(rest.front());
            rest.erase(rest.begin());
            pieces.push_back(piece);
            wireComplexList.push_back(piece);
        }
    }
    auto pieceAt = [&](int x, int y) -> TWireComplex* {
        for (const auto& p : pieces)
            if (p->isAt(x, y)) return p.get();
        return nullptr;
    };

    // The order of the fed devices: that of the net's list.
    std::vector<TDevice*> order;
    // Each fed device is handled once, in the order it first appears in the net's list.
    for (TDevice* d : net->outputList)
        if (std::find(order.begin(), order.end(), d) == order.end()) order.push_back(d);
    for (TDevice* d : order) {
        for (size_t i = 0; i < d->inputs.size(); ++i) {
            TWireComplex* w = d->inputs[i];
            // A pin that held the old net is cleared, then linked to the piece at its board
            // position. A pin over no piece, or on a device with no draft, stays unconnected.
            if (w != raw) continue;
            d->inputs[i] = nullptr;
            if (!d->draft) continue;
            TWireComplex* p = pieceAt(d->xPos + d->draft->getInputXPos(int(i), d),
                                      d->yPos + d->draft->getInputYPos(int(i), d));
            if (!p) continue;
            d->inputs[i] = p;
            p->outputList.push_back(d);
        }
    }
    if (TDevice* driver = net->Input) {
        for (size_t i = 0; i < driver->outputs.size(); ++i) {
            TWireComplex* w = driver->outputs[i];
            if (w != raw) continue;
            driver->outputs[i] = nullptr;
            if (!driver->draft) continue;
            TWireComplex* p = pieceAt(driver->xPos + driver->draft->getOutputXPos(int(i), driver),
                                      driver->yPos + driver->draft->getOutputYPos(int(i), driver));
            if (!p) continue;
            driver->outputs[i] = p;
            p->Input = driver;
        }
    }
    for (const auto& diode : diodeList) {
        TWireComplex* p = pieceAt(diode->x, diode->y);
        if (!p) continue;
        // Each diode is matched by its own tile. Only the end that named the old net is moved to
        // the piece there.
        if (diode->fromWire == raw)
            diode->fromWire = p;
        else if (diode->toWire == raw)
            diode->toWire = p;
    }
    // Keeps the net alive until it is out of the list.
    const TWireComplexPtr keep = getWireFromIdx(getWireIdx(net));
    // The old net is unhooked and then removed from the list by its raw pointer. Its pieces were
    // already added while splitting.
    net->Destroy();
    net->Input = nullptr;
    wireComplexList.erase(std::remove_if(wireComplexList.begin(), wireComplexList.end(),
                                         [&](const TWireComplexPtr& w) { return w.get() == raw; }),
                          wireComplexList.end());
}
