// The wire mode: a first click fixes the start tile, the ghost wire follows
// the pointer, a second click commits its segments, merges the nets at both
// ends and links the pins found there. Also the merging of two nets and the
// splitting of a net that fell apart.
//
// A net never gets two drivers: a wire that would join two driven nets, or
// two outputs, is refused, and a commit links an output pin only to a net
// that has no driver yet.
#include "circuit/BoardEngine.h"
#include "circuit/BoardFile.h"
#include "circuit/BoardLinks.h"
#include "circuit/Routing.h"

#include "gui/Pics.h"
#include "platform/Assert.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The device with an input (output) pin exactly at (x, y), with its pin
// index (the board's pin queries, shared with the other edit modes).
TDevice* inputPinAt(TBoardEngine& board, int x, int y, int& port)
{
    return board.posInputConnectableTo(x, y, port).get();
}

TDevice* outputPinAt(TBoardEngine& board, int x, int y, int& port)
{
    return board.posOutputConnectableTo(x, y, port).get();
}

// Links the pins at (x, y) to the net: an empty input slot there, then an
// empty output slot there when the net has no driver yet.
void linkPinsAt(TBoardEngine& board, TWireComplex* net, int x, int y)
{
    int port = 0;
    if (TDevice* d = inputPinAt(board, x, y, port)) {
        if (size_t(port) < d->inputs.size() && std::as_const(d->inputs)[size_t(port)] == nullptr) {
            d->inputs[size_t(port)] = net;
            net->outputList.push_back(d);
        }
    }
    if (TDevice* d = outputPinAt(board, x, y, port)) {
        if (size_t(port) < d->outputs.size() && std::as_const(d->outputs)[size_t(port)] == nullptr && !net->Input) {
            d->outputs[size_t(port)] = net;
            net->Input = d;
        }
    }
}

// Moves both ends of every diode that names `net` to `to(diode)` (the net
// is merged away or split). A diode left with no net at an end, or joining a
// net to itself, is removed.
template <class To>
void moveDiodeEnds(TBoardEngine& board, const TWireComplex* net, To to)
{
    for (size_t i = board.diodeList.size(); i-- > 0;) {
        const TDiodePtr d = board.diodeList[i];
        if (d->fromWire != net && d->toWire != net) continue;
        TWireComplex* const target = to(*d);
        if (d->fromWire == net) d->fromWire = target;
        if (d->toWire == net) d->toWire = target;
        if (!d->fromWire || !d->toWire || d->fromWire == d->toWire) board._removeDiode(d);
    }
}

} // namespace

void TBoardEngine::startWireMode()
{
    currentMode = modeWire;
    modeWire_state = 0;
    modeWire_wire.reset();
    entryMap.reset();
}

void TBoardEngine::_dropEntryMap()
{
    entryMap.reset();
    // A wire being drawn ends: the net it started from may be replaced or gone.
    if (modeWire_state) {
        modeWire_state = 0;
        modeWire_wire.reset();
        modeWire_buildable = 0;
        modeWire_posX.clear();
        modeWire_posY.clear();
    }
}

void TBoardEngine::updateWireMode()
{
    modeWire_ex = tx;
    modeWire_ey = ty;
    // A start net that left the board (a change made outside this mode) ends the wire.
    if (modeWire_state && modeWire_wire && (modeWire_wire->notValid || getWireIdx(modeWire_wire.get()) < 0))
        _dropEntryMap();

    const std::vector<TWireComplexPtr> W = getWiresAt(tx, ty);
    const TWireComplexPtr here = W.size() == 1 ? W[0] : nullptr;
    const bool drawing = modeWire_state == 1;
    // A wire ends only where a board file can hold it.
    const bool ok = W.size() <= 1 && !getDeviceAt(tx, ty, 1) && (!drawing || tx != modeWire_sx || ty != modeWire_sy) &&
                    TileInRange(tx, ty);
    int port = 0;
    const bool onInput = inputPinAt(*this, tx, ty, port) != nullptr;
    const bool onOutput = outputPinAt(*this, tx, ty, port) != nullptr;

    if (!drawing) {
        modeWire_posX.clear();
        modeWire_posY.clear();
        modeWire_buildable = ok ? 1 : 0;
        if (ok) {
            markPos(tx, ty, (here || onInput || onOutput) ? colorGreen : colorBlack);
            if (mh) {
                modeWire_state = 1;
                modeWire_sx = tx;
                modeWire_sy = ty;
                modeWire_buildable = 0;
                modeWire_wire = here;
            }
        }
        if (W.size() >= 2) {
            int drivers = 0;
            for (const auto& w : W)
                if (w->Input) ++drivers;
            if (drivers <= 1 && !getDiodeAtPos(tx, ty)) {
                markPos(tx, ty, colorBlue);
                if (mh) {
                    willChange("combine wires");
                    for (size_t k = 1; k < W.size(); ++k) _connectWires(W[k].get(), W[0].get());
                }
            } else {
                markPos(tx, ty, colorRed);
            }
        }
        return;
    }

    if (ok && mouseMoved)
        _generateGhostWire(modeWire_sx, modeWire_sy, tx, ty);
    else if (mouseMoved) {
        modeWire_posX.clear();
        modeWire_posY.clear();
    }

    TWireComplex* const start = modeWire_wire.get();
    const bool startOnOutput = outputPinAt(*this, modeWire_sx, modeWire_sy, port) != nullptr;
    bool buildable = ok;
    if (buildable) {
        const TEntryMap& map = _entryMapNow();
        for (size_t k = 0; k < modeWire_posX.size() && buildable; ++k) {
            const TPointEntry* e = map.find(modeWire_posX[k], modeWire_posY[k]);
            if ((e && e->inSomeBody()) || !TileInRange(modeWire_posX[k], modeWire_posY[k])) buildable = false;
        }
    }
    if (buildable) {
        if (here && start && here->Input && start->Input)
            buildable = false;
        else if (here && here.get() == start)
            buildable = false;
        else if (here && here->Input && !start && startOnOutput)
            buildable = false;
        else if (!here && start && start->Input && onOutput)
            buildable = false;
        else if (!here && !start && startOnOutput && onOutput)
            buildable = false;
    }
    modeWire_buildable = buildable ? 1 : 0;
    markPos(tx, ty, !buildable ? colorRed : (here || onInput || onOutput) ? colorGreen : colorBlack);

    if (!mh) return;
    if (!buildable) {
        modeWire_state = 0;
        return;
    }

    // The snapshot ends the pending state (see _dropEntryMap): keep what the
    // commit needs.
    TWireComplexPtr wire = modeWire_wire;
    TWireComplexPtr end = here;
    const std::vector<int> posX = modeWire_posX, posY = modeWire_posY;
    willChange("set wire");
    if (!wire) {
        wire = end;
        end.reset();
    }
    if (end)
        _connectWires(end.get(), wire.get());
    else if (!wire) {
        wire = TWireComplex::Create();
        wireComplexList.push_back(wire);
    }
    for (size_t k = 0; k + 1 < posX.size(); ++k) wire->addWire(posX[k], posY[k], posX[k + 1], posY[k + 1]);
    _indexPlace(wire);
    if (!posX.empty()) {
        linkPinsAt(*this, wire.get(), posX.front(), posY.front());
        linkPinsAt(*this, wire.get(), posX.back(), posY.back());
    }
    TWireComplex* const committed[] = {wire.get()};
    QV_ASSERT(LinksHoldAround(*this, committed, {}));
    modeWire_posX = posX;
    modeWire_posY = posY;
    if (ctrl) {
        modeWire_state = 1;
        modeWire_sx = tx;
        modeWire_sy = ty;
        modeWire_wire = wire;
        modeWire_buildable = 0;
    } else {
        modeWire_state = 0;
        modeWire_wire.reset();
    }
}

void TBoardEngine::_connectWires(TWireComplex* from, TWireComplex* into)
{
    if (!from || !into || from == into) return;
    // Never merge into a net that is no longer on this board.
    if (into->notValid || getWireIdx(into) < 0) return;
    for (const auto& l : from->lineList)
        if (l) into->addWire(l->sx, l->sy, l->ex, l->ey);
    _indexMoved(into);
    std::vector<TDevice*> linked(from->outputList);
    if (TDevice* driver = from->Input) {
        // One driving pin per net: when `into` has a driver already (another
        // pin of the same device too), `from`'s driver lets go of the merged net.
        TWireComplex* target = into->Input ? nullptr : into;
        if (target) into->Input = driver;
        for (size_t i = 0; i < driver->outputs.size(); ++i)
            if (std::as_const(driver->outputs)[i] == from) driver->outputs[i] = target;
        linked.push_back(driver);
    }
    for (TDevice* d : from->outputList) {
        into->outputList.push_back(d);
        for (size_t i = 0; i < d->inputs.size(); ++i)
            if (std::as_const(d->inputs)[i] == from) d->inputs[i] = into;
    }
    // A diode between the two merged nets would join the net to itself: it goes.
    moveDiodeEnds(*this, from, [into](const TDiode&) { return into; });
    from->Destroy();
    from->Input = nullptr;
    const int idx = getWireIdx(from);
    if (idx >= 0) wireComplexList.erase(wireComplexList.begin() + idx);
    _indexRemoved(from);
    TWireComplex* const merged[] = {into, from};
    QV_ASSERT(LinksHoldAround(*this, merged, linked));
}

void TBoardEngine::_repairWireAfterSplit(TWireComplex* net)
{
    const int netIdx = getWireIdx(net);
    if (!net || netIdx < 0) return;
    TWireComplexPtr keep = wireComplexList[size_t(netIdx)];

    // Segments move to the first piece they touch; a walk that moves nothing
    // starts a new piece. Pieces never share a point, so one point -> piece
    // index tells the piece a segment end touches.
    std::vector<TWireComplexPtr> pieces;
    std::unordered_map<uint64_t, size_t> pieceAt;
    auto claim = [&](int x, int y, size_t p) { pieceAt.emplace(EntryKey(x, y), p); };
    auto pieceOf = [&](int x, int y) -> long {
        auto it = pieceAt.find(EntryKey(x, y));
        return it == pieceAt.end() ? -1 : long(it->second);
    };
    std::vector<TLinePtr> rest;
    for (const auto& l : net->lineList)
        if (l) rest.push_back(l);
    net->lineList.clear();
    net->updateKnots = 1;
    while (!rest.empty()) {
        bool moved = false;
        for (size_t k = 0; k < rest.size();) {
            const TLine& l = *rest[k];
            long a = pieceOf(l.sx, l.sy), b = pieceOf(l.ex, l.ey);
            long p = a < 0 ? b : (b < 0 ? a : std::min(a, b));
            if (p < 0) {
                ++k;
                continue;
            }
            pieces[size_t(p)]->addWire(l.sx, l.sy, l.ex, l.ey);
            claim(l.sx, l.sy, size_t(p));
            claim(l.ex, l.ey, size_t(p));
            rest.erase(rest.begin() + long(k));
            moved = true;
        }
        if (!moved) {
            const TLine& l = *rest.front();
            auto piece = TWireComplex::Create();
            piece->addWire(l.sx, l.sy, l.ex, l.ey);
            pieces.push_back(piece);
            claim(l.sx, l.sy, pieces.size() - 1);
            claim(l.ex, l.ey, pieces.size() - 1);
            wireComplexList.push_back(piece);
            rest.erase(rest.begin());
        }
    }
    for (const auto& piece : pieces) _indexPlace(piece);
    auto pieceFor = [&](int x, int y) -> TWireComplex* {
        const long p = pieceOf(x, y);
        return p < 0 ? nullptr : pieces[size_t(p)].get();
    };

    // Fed pins follow the piece at their point.
    std::vector<TDevice*> fed;
    for (TDevice* d : net->outputList)
        if (std::find(fed.begin(), fed.end(), d) == fed.end()) fed.push_back(d);
    for (TDevice* d : fed) {
        for (size_t i = 0; i < d->inputs.size(); ++i) {
            if (std::as_const(d->inputs)[i] != net) continue;
            d->inputs[i] = nullptr;
            if (!d->draft) continue;
            TWireComplex* p = pieceFor(d->xPos + d->draft->getInputXPos(int(i), d),
                                       d->yPos + d->draft->getInputYPos(int(i), d));
            if (!p) continue;
            d->inputs[i] = p;
            p->outputList.push_back(d);
        }
    }
    if (TDevice* driver = net->Input) {
        fed.push_back(driver);
        for (size_t i = 0; i < driver->outputs.size(); ++i) {
            if (std::as_const(driver->outputs)[i] != net) continue;
            driver->outputs[i] = nullptr;
            if (!driver->draft) continue;
            TWireComplex* p = pieceFor(driver->xPos + driver->draft->getOutputXPos(int(i), driver),
                                       driver->yPos + driver->draft->getOutputYPos(int(i), driver));
            if (!p || p->Input) continue;
            driver->outputs[i] = p;
            p->Input = driver;
        }
    }
    // Diodes follow the piece at their tile; one left with no piece there
    // would hold a net that is gone, so it goes too.
    moveDiodeEnds(*this, net, [&](const TDiode& d) { return pieceFor(d.x, d.y); });
    net->Destroy();
    net->Input = nullptr;
    wireComplexList.erase(wireComplexList.begin() + getWireIdx(net));
    _indexRemoved(net);
    std::vector<TWireComplex*> touched{net};
    for (const auto& p : pieces) touched.push_back(p.get());
    QV_ASSERT(LinksHoldAround(*this, touched, fed));
}

void TBoardEngine::drawWireMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    if (modeWire_state == 1 && ShowMouse) {
        SetTransform(0, zoomX, zoomY);
        if (modeWire_buildable)
            SetOwnColor(colorGreen);
        else
            SetOwnColor(colorRed);
        SetAlpha(0.5f);
        const float ux = fieldXSize * zoomX, uy = fieldYSize * zoomY;
        for (size_t k = 0; k + 1 < modeWire_posX.size() && k + 1 < modeWire_posY.size(); ++k)
            TWireComplex::DrawWire(originX + float(modeWire_posX[k]) * ux, originY + float(modeWire_posY[k]) * uy,
                                   originX + float(modeWire_posX[k + 1]) * ux,
                                   originY + float(modeWire_posY[k + 1]) * uy, zoomX, zoomY);
        if (!modeWire_rect) {
            SetTransform(0, zoomX, zoomY);
            SetColor(0, 0, 0);
            SetAlpha(0.25f);
            TWireComplex::DrawWire(originX + float(modeWire_sx) * ux, originY + float(modeWire_sy) * uy,
                                   originX + float(mx) * zoomX, originY + float(my) * zoomY, zoomX, zoomY);
        }
    }
    SetTransform(0, 1, 1);
    SetColor(0, 0, 0);
    SetAlpha(1);
    if (ShowMouse)
        TPics::DrawImage(PicsMode, std::trunc(originX + float(mx) * zoomX), std::trunc(originY + float(my) * zoomY), 1);
}
