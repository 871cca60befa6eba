// Move mode (drag everything connected at the pointer: move it, clone it with
// Ctrl, or carry it to another board) and diode mode (place and remove diodes
// where two nets cross straight), with their overlays.
#include "circuit/BoardEngine.h"

#include "circuit/BoardLinks.h"
#include "circuit/LoadedDraft.h"
#include "circuit/SignalRules.h"
#include "gui/Pics.h"
#include "platform/Assert.h"
#include "platform/DebugLog.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// True only when every pointer in all three lists is non-null and not marked notValid; empty lists
// give true. On release a false result cancels the whole drop, so one removed thing stops the
// group from being placed.
bool groupAlive(const std::vector<TDevicePtr>& devices, const std::vector<TWireComplexPtr>& wires,
                const std::vector<TDiodePtr>& diodes)
{
    for (const auto& d : devices)
        if (!d || d->notValid) return false;
    for (const auto& w : wires)
        if (!w || w->notValid) return false;
    for (const auto& d : diodes)
        if (!d || d->notValid) return false;
    return true;
}

// The net passes straight through (x, y): segments to both neighbours on one axis.
bool passesStraight(TWireComplex& net, int x, int y, bool horizontal)
{
    // Both neighbours are needed, so a net that ends or turns at the tile does not count: for (5,
    // 3) horizontal it needs the segments (5,3)-(6,3) and (5,3)-(4,3).
    if (horizontal) return net.containsLine(x, y, x + 1, y) && net.containsLine(x, y, x - 1, y);
    return net.containsLine(x, y, x, y + 1) && net.containsLine(x, y, x, y - 1);
}

} // namespace

// ---- move mode -----------------------------------------------------------------

void TBoardEngine::takeOverMoveDrag(const TBoardEnginePtr& source)
{
    // Continues another board's drag here: the group, its pointer origin, its offset and its flags
    // are copied, and the source stops dragging so its own release does nothing.
    if (!source || source.get() == this) return;
    modeMove_markEnable = source->modeMove_markEnable;
    modeMove_onMove = source->modeMove_onMove;
    modeMove_currentDevices = source->modeMove_currentDevices;
    modeMove_currentWires = source->modeMove_currentWires;
    modeMove_currentDiodes = source->modeMove_currentDiodes;
    modeMove_ox = source->modeMove_ox;
    modeMove_oy = source->modeMove_oy;
    modeMove_movementX = source->modeMove_movementX;
    modeMove_movementY = source->modeMove_movementY;
    modeMove_buildable = source->modeMove_buildable;
    // When the source was itself carrying from a third board, the board the things are on is kept
    // as the origin, so a drag passed across several boards still takes from the right one.
    TBoardEnginePtr origin = source->modeMove_fromOtherBoard.lock();
    modeMove_fromOtherBoard = origin ? origin : source;
    source->modeMove_onMove = 0;
}

// Runs in three phases. With no drag it gathers the group under the pointer. While the button is
// held it tracks the offset. On release it moves, clones or carries the group.
void TBoardEngine::updateMoveMode()
{
    // A weak link back to this board is cleared, so that a drag handed back to its own board
    // counts as a plain move rather than a carry.
    TBoardEnginePtr source = modeMove_fromOtherBoard.lock();
    if (source.get() == this) {
        modeMove_fromOtherBoard.reset();
        source = nullptr;
    }

    // The group is gathered again each frame while hovering, and the pointer origin is taken here,
    // so a drag measures from where the button went down.
    if (!modeMove_onMove) {
        modeMove_currentDevices.clear();
        modeMove_currentWires.clear();
        modeMove_currentDiodes.clear();
        getAllConnectedThingsAtPos(modeMove_currentDevices, modeMove_currentWires, modeMove_currentDiodes, tx, ty);
        modeMove_ox = mx;
        modeMove_oy = my;
        modeMove_movementX = modeMove_movementY = 0;
        modeMove_buildable = 1;
        // A group of diodes alone is not draggable: marking and dragging need at least one device
        // or net.
        if (!modeMove_currentDevices.empty() || !modeMove_currentWires.empty()) {
            modeMove_markEnable = 1;
            if (md) {
                modeMove_onMove = 1;
                // Until the first held frame computes it, the drop counts as not buildable.
                modeMove_buildable = 0;
            }
        } else {
            modeMove_markEnable = 0;
        }
        return;
    }

    if (md) {
        // The offset is kept in pointer units and only turned into whole tiles where it is used.
        modeMove_movementX = mx - modeMove_ox;
        modeMove_movementY = my - modeMove_oy;
        modeMove_buildable = _moveModeBuildable();
        // Enter turns only a lone device with no nets or diodes, and only while it is held.
        if (enter && modeMove_currentDevices.size() == 1 && modeMove_currentWires.empty() &&
            modeMove_currentDiodes.empty()) {
            const TDevicePtr& d = modeMove_currentDevices[0];
            if (!d->notValid && d->draft && d->draft->turnable) {
                // The snapshot belongs to the board the device is on.
                TBoardEngine* owner = source ? source.get() : this;
                owner->turnDevice(d, "turn");
            }
        }
        return;
    }

    // Released.
    // A group of a board that was closed meanwhile is no longer alive.
    const bool fromOther = bool(source);
    // A clone (Ctrl) from a closed board still goes ahead; only a carry, which would remove things
    // from that board, is stopped.
    bool fits = groupAlive(modeMove_currentDevices, modeMove_currentWires, modeMove_currentDiodes);
    if (fits && fromOther && !ctrl && !source->boardOpen) {
        // The board the group came from was closed meanwhile: nothing is taken from it.
        DebugLog("Move: the board the things came from is closed");
        fits = false;
    }
    // Fit is tested again at release, because the board may have changed since the last held
    // frame.
    if (fits && _moveModeBuildable()) {
        int dx = 0, dy = 0;
        MouseToTilePos(float(modeMove_movementX), float(modeMove_movementY), dx, dy);
        // A plain move shifts the originals in place. A tile offset of (0, 0) changes nothing and
        // calls no willChange.
        if (!ctrl && !fromOther) {
            if (dx != 0 || dy != 0) {
                willChange("move things");
                for (const auto& d : modeMove_currentDevices) {
                    d->xPos += dx;
                    d->yPos += dy;
                    // Every shifted thing is indexed again at its new position.
                    _indexMoved(d.get());
                }
                for (const auto& w : modeMove_currentWires) {
                    for (const auto& l : w->lineList) {
                        l->sx += dx;
                        l->sy += dy;
                        l->ex += dx;
                        l->ey += dy;
                    }
                    w->updateKnots = 1;
                    _indexMoved(w.get());
                }
                for (const auto& d : modeMove_currentDiodes) {
                    d->x += dx;
                    d->y += dy;
                    _indexMoved(d.get());
                }
            }
        } else if (ctrl) {
            willChange("clone things");
            _copyThings(modeMove_currentDevices, modeMove_currentWires, modeMove_currentDiodes, dx, dy);
        } else {
            willChange("move things from other board");
            source->willChange("move things to other board");
            _copyThings(modeMove_currentDevices, modeMove_currentWires, modeMove_currentDiodes, dx, dy);
            for (const auto& d : modeMove_currentDevices) source->_removeDevice(d);
            for (const auto& w : modeMove_currentWires) source->_removeWire(w);
            for (const auto& d : modeMove_currentDiodes) source->_removeDiode(d);
        }
    }
    // The drag ends here whether or not anything was placed.
    modeMove_onMove = 0;
    modeMove_markEnable = 0;
    modeMove_fromOtherBoard.reset();
}

// 1 when every device that has a draft fits at its shifted position and every net's shifted ends
// avoid devices. Diodes are not tested. In a plain move the group ignores itself, so a device
// shifted one tile onto its own old cells still fits. When copying, the originals stay and must be
// avoided.
int TBoardEngine::_moveModeBuildable()
{
    int dx = 0, dy = 0;
    MouseToTilePos(float(modeMove_movementX), float(modeMove_movementY), dx, dy);
    TBoardEnginePtr source = modeMove_fromOtherBoard.lock();
    const bool copying = ctrl || (source && source.get() != this);
    // Static empty lists, so the references chosen below refer to something that outlives the
    // expression.
    static const std::vector<TDevicePtr> noDevices;
    static const std::vector<TWireComplexPtr> noWires;
    const auto& ignoreDevices = copying ? noDevices : modeMove_currentDevices;
    const auto& ignoreWires = copying ? noWires : modeMove_currentWires;
    // One set of ignore lists and the routing map for the whole group.
    const TPlacementIgnore ignore(ignoreDevices, ignoreWires);
    for (const auto& d : modeMove_currentDevices) {
        if (!d->draft) continue;
        if (!_posAbleForDraftOnMap(d->draft.get(), d->xPos + dx, d->yPos + dy, ignore, d.get())) return 0;
    }
    for (const auto& w : modeMove_currentWires)
        if (!posAbleForWire(w.get(), dx, dy, ignoreDevices)) return 0;
    return 1;
}

// Creates copies of the given devices, nets and diodes, shifted by (dx, dy), and links them only
// to one another. A link to anything outside the group is dropped, so a copied net whose driver
// was not copied has no Input.
void TBoardEngine::_copyThings(const std::vector<TDevicePtr>& devices, const std::vector<TWireComplexPtr>& wires,
                               const std::vector<TDiodePtr>& diodes, int dx, int dy)
{
    entryMap.reset();
    // Maps from each original to its copy, used to relink nets to copied devices and diodes to
    // copied nets.
    std::unordered_map<const TDevice*, TDevice*> deviceCopy;
    std::unordered_map<const TWireComplex*, TWireComplex*> netCopy;
    for (const auto& src : devices) {
        TDevicePtr d = TDevice::Create();
        d->draft = src->draft;
        d->data = src->data;
        d->rot = src->rot;
        d->_r = src->_r;
        d->_g = src->_g;
        d->_b = src->_b;
        d->_n = src->_n;
        // The creation info goes with the copy (a clock's times, a lamp's colour).
        d->creationInfo = src->creationInfo;
        d->invertedInputs = std::vector<int>(src->invertedInputs.begin(), src->invertedInputs.end());
        d->invertedOutputs = std::vector<int>(src->invertedOutputs.begin(), src->invertedOutputs.end());
        // Pin slots start empty and are filled by the net loop below, one slot per pin of the
        // original.
        d->inputs.assign(src->inputs.size(), nullptr);
        d->outputs.assign(src->outputs.size(), nullptr);
        d->xPos = src->xPos + dx;
        d->yPos = src->yPos + dy;
        // An IC whose inner circuit could not be built carries what its file
        // stored; the copy carries the same, so that neither saves it empty.
        if (const TStoredICState* stored = TLoadedDraft::storedStateOf(src.get()))
            d->obj = std::make_shared<TStoredICState>(*stored);
        // The live inner state, when there is one, replaces the stored state taken just above. It
        // holds one byte per inner net, in vWires order.
        if (auto ic = std::dynamic_pointer_cast<TLoadedDraft>(d->draft.ptr())) {
            // A user IC runs its own inner circuit, in the state of the
            // original: its net values go in as a file's would, once the
            // circuit is built (a large one in pieces before the next step).
            if (const TVDraft* theirs = TLoadedDraft::virtualDraftOf(src.get())) {
                auto states = std::make_shared<TStoredICState>();
                for (const auto& w : theirs->vWires) states->states.push_back(uint8_t(SignalRules::netValue(w->GetState)));
                d->obj = std::move(states);
            }
            ic->generateVirtualDraft(d.get());
        }
        deviceCopy[src.get()] = d.get();
        deviceList.push_back(d);
        _indexPlace(d);
    }
    for (const auto& src : wires) {
        TWireComplexPtr w = TWireComplex::Create();
        for (const auto& l : src->lineList) w->lineList.push_back(TLine::Create(l->sx + dx, l->sy + dy, l->ex + dx, l->ey + dy));
        w->updateKnots = 1;
        w->GetState = src->GetState;
        if (src->Input) {
            auto it = deviceCopy.find(src->Input);
            if (it != deviceCopy.end()) {
                TDevice* driver = it->second;
                w->Input = driver;
                // Every output slot of the original driver that held this net gets the copy. The
                // loop stops at the shorter of the two slot lists.
                for (size_t i = 0; i < src->Input->outputs.size() && i < driver->outputs.size(); ++i) {
                    const TWireComplex* o = std::as_const(src->Input->outputs)[i];
                    if (o == src.get()) driver->outputs[i] = w.get();
                }
            }
        }
        // outputList may name a device more than once, and every entry is copied so the count is
        // kept. A device's input slots are relinked only once, since one pass covers all of them.
        std::vector<TDevice*> seen;
        for (TDevice* fed : src->outputList) {
            auto it = deviceCopy.find(fed);
            if (it == deviceCopy.end()) continue;
            TDevice* copy = it->second;
            w->outputList.push_back(copy);
            if (std::find(seen.begin(), seen.end(), fed) != seen.end()) continue;
            seen.push_back(fed);
            for (size_t i = 0; i < fed->inputs.size() && i < copy->inputs.size(); ++i) {
                const TWireComplex* in = std::as_const(fed->inputs)[i];
                if (in == src.get()) copy->inputs[i] = w.get();
            }
        }
        netCopy[src.get()] = w.get();
        wireComplexList.push_back(w);
        _indexPlace(w);
    }
    for (const auto& src : diodes) {
        auto from = netCopy.find(src->fromWire);
        auto to = netCopy.find(src->toWire);
        // A diode is copied only when both of its nets were copied.
        if (from == netCopy.end() || to == netCopy.end()) continue;
        diodeList.push_back(TDiode::Create(src->x + dx, src->y + dy, src->align, from->second, to->second));
        _indexPlace(diodeList.back());
    }
    std::vector<TWireComplex*> newNets;
    std::vector<TDevice*> newDevices;
    for (const auto& copied : netCopy) newNets.push_back(copied.second);
    for (const auto& copied : deviceCopy) newDevices.push_back(copied.second);
    QV_ASSERT(LinksHoldAround(*this, newNets, newDevices));
}

// ---- diode mode ----------------------------------------------------------------

void TBoardEngine::updateDiodeMode()
{
    // A diode already on the tile is shown with its own alignment and marked for removal. The mh
    // flag removes it at once.
    if (TDiodePtr there = getDiodeAtPos(tx, ty)) {
        modeDiode_align = there->align;
        modeDiode_buildable = 0;
        modeDiode_remove = 1;
        if (mh) removeDiode(there);
        return;
    }

    // Alignment comes from the pointer's angle around the tile centre: under 45 or over 315
    // degrees gives 0, under 135 gives 1, under 215 gives 2, and the rest gives 3. An offset of
    // (0.3, 0.3) gives exactly 45 degrees, so 1.
    float fx = 0, fy = 0;
    MouseToTilePosf(float(mx), float(my), fx, fy);
    fx -= float(tx) + 0.5f;
    fy -= float(ty) + 0.5f;
    double angle = std::atan2(double(fy), double(fx)) * 180.0 / 3.14159265358979323846;
    if (angle < 0) angle += 360.0;
    if (angle < 45 || angle > 315)
        modeDiode_align = 0;
    else if (angle < 135)
        modeDiode_align = 1;
    else if (angle < 215)
        modeDiode_align = 2;
    else
        modeDiode_align = 3;

    modeDiode_buildable = 0;
    modeDiode_fromWire = modeDiode_toWire = nullptr;
    // A diode fits only where exactly two nets meet, one passing straight horizontally and the
    // other straight vertically. Otherwise no nets are kept and nothing is built.
    const std::vector<TWireComplexPtr> nets = getWiresAt(tx, ty);
    if (nets.size() == 2) {
        TWireComplexPtr horizontal, vertical;
        if (passesStraight(*nets[0], tx, ty, true) && passesStraight(*nets[1], tx, ty, false)) {
            horizontal = nets[0];
            vertical = nets[1];
        } else if (passesStraight(*nets[1], tx, ty, true) && passesStraight(*nets[0], tx, ty, false)) {
            horizontal = nets[1];
            vertical = nets[0];
        }
        if (horizontal) {
            // Alignments 0 and 2 make the vertical net feed the horizontal one; 1 and 3 the
            // reverse.
            const bool verticalFeeds = modeDiode_align == 0 || modeDiode_align == 2;
            modeDiode_fromWire = verticalFeeds ? vertical : horizontal;
            modeDiode_toWire = verticalFeeds ? horizontal : vertical;
            modeDiode_buildable = 1;
            if (mh) {
                willChange("add diode");
                diodeList.push_back(
                    TDiode::Create(tx, ty, modeDiode_align, modeDiode_fromWire.get(), modeDiode_toWire.get()));
                _indexPlace(diodeList.back());
            }
        }
    }
    modeDiode_remove = 0;
}

// ---- overlays ------------------------------------------------------------------

void TBoardEngine::drawMoveMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    SetScale(zoomX, zoomY);
    // For a plain move the originals are hidden and only the shifted preview shows. With Ctrl they
    // stay visible, as a clone keeps them.
    if (modeMove_markEnable) {
        if (!ctrl) {
            for (const auto& d : modeMove_currentDevices) d->HIDE = 1;
            for (const auto& w : modeMove_currentWires) w->HIDE = 1;
            for (const auto& d : modeMove_currentDiodes) d->HIDE = 1;
        }
        int dx = 0, dy = 0;
        MouseToTilePos(float(modeMove_movementX), float(modeMove_movementY), dx, dy);
        // The preview is offset by whole tiles: dx tiles move it dx * fieldXSize * zoomX across.
        // It is green when the drop fits and red when it does not.
        _drawModeMoveThings(originX + float(dx) * fieldXSize * zoomX, originY + float(dy) * fieldYSize * zoomY, zoomX,
                            zoomY, modeMove_buildable ? colorGreen : colorRed, 1.0f);
    }
    _drawModeCursor(originX, originY, zoomX, zoomY, 2);
}

// Draws the group in layers: device bodies, wire connections, inverted-pin marks, nets, then
// diodes. Things marked notValid are skipped. The colour and alpha are set again before each draw,
// so no piece depends on what the previous draw left set.
void TBoardEngine::_drawModeMoveThings(float originX, float originY, float zoomX, float zoomY, int colour, float alpha)
{
    const float tw = fieldXSize, th = fieldYSize;
    auto style = [&] {
        SetOwnColor(colour);
        SetAlpha(alpha);
    };
    for (const auto& d : modeMove_currentDevices) {
        if (d->notValid) continue;
        style();
        d->Draw(originX, originY, zoomX, zoomY, tw, th, viewSkin);
    }
    for (const auto& d : modeMove_currentDevices) {
        if (d->notValid) continue;
        style();
        d->drawWireConnections(originX, originY, zoomX, zoomY, tw, th, 1, 0, energyR, energyG, energyB);
    }
    for (const auto& d : modeMove_currentDevices) {
        if (d->notValid) continue;
        style();
        d->drawInvertedInputs(originX, originY, zoomX, zoomY, tw, th);
        style();
        d->drawInvertedOutputs(originX, originY, zoomX, zoomY, tw, th);
    }
    for (const auto& w : modeMove_currentWires) {
        if (w->notValid) continue;
        style();
        w->Draw(originX, originY, zoomX, zoomY, tw, th, 1, energyR, energyG, energyB);
    }
    for (const auto& d : modeMove_currentDiodes) {
        if (d->notValid) continue;
        style();
        d->Draw(originX, originY, zoomX, zoomY, tw, th, 1, energyR, energyG, energyB);
    }
}

void TBoardEngine::drawDiodeMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    // The diode picture is turned by 90 degrees for each step of the alignment.
    SetTransform(float(modeDiode_align) * 90.0f, zoomX, zoomY);
    SetOwnColor(modeDiode_buildable ? colorGreen : colorRed);
    SetAlpha(1);
    if (ShowMouse)
        TPics::DrawImage(PicsDiode, std::trunc(originX + float(tx) * fieldXSize * zoomX),
                         std::trunc(originY + float(ty) * fieldYSize * zoomY), 0);
    _drawModeCursor(originX, originY, zoomX, zoomY, 7);
}
