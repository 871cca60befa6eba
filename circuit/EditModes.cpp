// The edit modes that work on single things: default (operate devices),
// device (place devices), caption, invert, remove and IC (pick a net for an IC
// pin); the pin queries, the placement test and the removal primitives.
#include "circuit/BoardEngine.h"
#include "circuit/Routing.h"

#include "gui/Pics.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace {

// Removes every element equal to v.
template <class T, class U>
void eraseAll(std::vector<T>& list, const U& v)
{
    list.erase(std::remove(list.begin(), list.end(), v), list.end());
}

// The caption, device, net or diode is still on its board.
bool alive(const TCaptionPtr& c) { return c && c->IsValid; }
bool alive(const TDevicePtr& d) { return d && !d->notValid; }
bool alive(const TWireComplexPtr& w) { return w && !w->notValid; }
bool alive(const TDiodePtr& d) { return d && !d->notValid; }

int netCountAt(const std::vector<TWireComplexPtr>& nets, int x, int y)
{
    int n = 0;
    for (const auto& w : nets)
        if (w->isAt(x, y)) ++n;
    return n;
}

} // namespace

// ---- starting modes --------------------------------------------------------

void TBoardEngine::startDefaultMode() { currentMode = modeDefault; }
void TBoardEngine::startCaptionMode() { currentMode = modeCaption; }
void TBoardEngine::startInvertMode() { currentMode = modeInvert; }
void TBoardEngine::startRemoveMode() { currentMode = modeRemove; }
void TBoardEngine::startMoveMode() { currentMode = modeMove; }
void TBoardEngine::startDiodeMode() { currentMode = modeDiode; }

void TBoardEngine::startDeviceMode(const TDraftPtr& draft, const std::string& creationInfo)
{
    currentMode = modeDevice;
    modeDevice_Draft = draft;
    // A fresh preview device: nothing of the previous type (its object, its
    // rotation) carries over to the new one.
    TDevicePtr preview = draft ? TDevice::Create(draft, 0, 0, 0) : TDevice::Create();
    preview->notValid = 1;
    preview->creationInfo = creationInfo;
    preview->rot = 0;
    buildDevice = preview;
    if (draft) draft->onCreate(preview.get());
}

void TBoardEngine::startICMode(int typeOutput, TPickNetFunc callback, void* context)
{
    currentMode = modeIC;
    modeIC_typeOutput = typeOutput;
    modeIC_gameFunc = std::move(callback);
    modeIC_game = context;
}

// ---- default mode ------------------------------------------------------------

void TBoardEngine::updateDefaultMode()
{
    TDevicePtr d = getDeviceAtPixPos(mx, my);
    if (!d) {
        modeDefault_overSwitch = 0;
    } else {
        d->mouseOver();
        TDraft* type = d->draft.get();
        const bool clickable = type && type->clickAble() &&
                               type->isSegmentClickAble(mx, my, fieldXSize, fieldYSize, d.get());
        if (mh) {
            if (ctrl) {
                // Placing more of this device: its type, parameters and pin inversions.
                startDeviceMode(d->draft, d->creationInfo);
                buildDevice->invertedInputs = std::vector<int>(d->invertedInputs.begin(), d->invertedInputs.end());
                buildDevice->invertedOutputs =
                    std::vector<int>(d->invertedOutputs.begin(), d->invertedOutputs.end());
                return;
            }
            if (clickable) {
                d->onClick();
                // The click may have changed the board (a script); only a
                // device still in place gets the segment call.
                if (!d->notValid && d->draft) d->draft->_callOnClickAtSegFunc(mx, my, fieldXSize, fieldYSize, d.get());
            }
        }
        if (!d->notValid) {
            if (md)
                d->whileClick();
            else
                d->noClick();
        }
        type = d->draft.get();
        modeDefault_overSwitch =
            type && type->clickAble() && type->isSegmentClickAble(mx, my, fieldXSize, fieldYSize, d.get());
    }
    for (const auto& other : deviceList)
        if (other != d) other->noClick();
}

// ---- device mode -------------------------------------------------------------

void TBoardEngine::updateDeviceMode()
{
    const TDraftPtr draft = modeDevice_Draft;
    if (!draft || !buildDevice) {
        modeDevice_buildable = 0;
        return;
    }
    TDevice* preview = buildDevice.get();
    if (enter) preview->rot = (preview->rot + 1) % 4;
    if (!draft->turnable) preview->rot = 0;

    modeDevice_buildable = posAbleForDraft(draft.get(), tx, ty, {}, {}, preview);

    for (int i = 0; i < draft->countInputs(); ++i) {
        const int x = tx + draft->getInputXPos(i, preview), y = ty + draft->getInputYPos(i, preview);
        int colour = colorGreen;
        if (!inputAddable(tx, ty, draft.get(), preview, i)) colour = netCountAt(wireComplexList, x, y) ? colorRed : colorYellow;
        markPos(x, y, colour);
    }
    for (int i = 0; i < draft->countOutputs(); ++i) {
        const int x = tx + draft->getOutputXPos(i, preview), y = ty + draft->getOutputYPos(i, preview);
        int colour = colorGreen;
        if (!outputAddable(tx, ty, draft.get(), preview, i)) colour = netCountAt(wireComplexList, x, y) ? colorRed : colorBlue;
        markPos(x, y, colour);
    }

    if (mh && modeDevice_buildable) {
        willChange("build device");
        TDevicePtr d = addDevice(draft, tx, ty, preview->rot, preview->creationInfo);
        // The preview's pin inversions (those of a picked device) go with it.
        if (d && preview->invertedInputs.size() == d->invertedInputs.size())
            d->invertedInputs = std::vector<int>(preview->invertedInputs.begin(), preview->invertedInputs.end());
        if (d && preview->invertedOutputs.size() == d->invertedOutputs.size())
            d->invertedOutputs = std::vector<int>(preview->invertedOutputs.begin(), preview->invertedOutputs.end());
        return;
    }
    if (mh && ctrl) {
        TDevicePtr picked = getDeviceAtPixPos(mx, my);
        if (!picked || !picked->draft) return;
        startDeviceMode(picked->draft, picked->creationInfo);
        buildDevice->invertedInputs =
            std::vector<int>(picked->invertedInputs.begin(), picked->invertedInputs.end());
        buildDevice->invertedOutputs =
            std::vector<int>(picked->invertedOutputs.begin(), picked->invertedOutputs.end());
    }
}

int TBoardEngine::posAbleForDraft(const TDraft* draft, int x, int y, const std::vector<TDevicePtr>& ignoreDevices,
                                  const std::vector<TWireComplexPtr>& ignoreWires, const TDevice* device)
{
    if (!draft) return 0;
    const TPlacementIgnore ignore(ignoreDevices, ignoreWires);
    if (!entryMap && device &&
        std::any_of(deviceList.begin(), deviceList.end(), [device](const TDevicePtr& d) { return d.get() == device; }))
        return _posAbleForDraftByScan(draft, x, y, ignore, device);
    return _posAbleForDraftOnMap(draft, x, y, ignore, device);
}

int TBoardEngine::_posAbleForDraftOnMap(const TDraft* draft, int x, int y, const TPlacementIgnore& ignore,
                                        const TDevice* device)
{
    if (!draft) return 0;
    const int w = draft->getWidth(device), h = draft->getHeight(device);
    if (w < 1 || h < 1 || w > TDraftTool::maxDraftSide || h > TDraftTool::maxDraftSide)
        return _posAbleForDraftByScan(draft, x, y, ignore, device);
    const TEntryMap& map = _entryMapNow();
    const int left = x - w / 2, top = y - h / 2;
    // Interior grid points: a net end fails unless one of the nets there is
    // ignored, a device (its body, border included) unless it is ignored.
    // Any body sharing area with a body at least 2 x 2 holds one of its
    // interior points.
    for (int i = 1; i < w; ++i)
        for (int j = 1; j < h; ++j) {
            const TPointEntry* e = map.find(left + i, top + j);
            if (!e) continue;
            if (!e->arrWires.empty() &&
                std::none_of(e->arrWires.begin(), e->arrWires.end(), [&](const TWireComplex* n) { return ignore.has(n); }))
                return 0;
            for (const TDevice* d : e->arrDevices)
                if (!ignore.has(d)) return 0;
        }
    if (w > 1 && h > 1) return 1;
    // A body one tile wide or high has no interior point: no other body may
    // cover one of its cells (be listed at all four corners).
    auto listedAt = [&map](int px, int py, const TDevice* d) {
        const TPointEntry* e = map.find(px, py);
        return e && std::find(e->arrDevices.begin(), e->arrDevices.end(), d) != e->arrDevices.end();
    };
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) {
            const int cx = left + i, cy = top + j;
            const TPointEntry* e = map.find(cx, cy);
            if (!e) continue;
            for (const TDevice* d : e->arrDevices)
                if (!ignore.has(d) && listedAt(cx + 1, cy, d) && listedAt(cx, cy + 1, d) && listedAt(cx + 1, cy + 1, d))
                    return 0;
        }
    return 1;
}

int TBoardEngine::_posAbleForDraftByScan(const TDraft* draft, int x, int y, const TPlacementIgnore& ignore,
                                         const TDevice* device)
{
    if (!draft) return 0;
    const int w = draft->getWidth(device), h = draft->getHeight(device);
    // Interior grid points: columns left+1 .. left+w-1, rows top+1 .. top+h-1.
    const int left = x - int(std::floor(0.5 * w)), top = y - int(std::floor(0.5 * h));
    const int x0 = left + 1, x1 = left + w - 1, y0 = top + 1, y1 = top + h - 1;
    if (x0 <= x1 && y0 <= y1) {
        // Net ends on interior points: a point fails unless one of its nets is ignored.
        std::map<std::pair<int, int>, bool> pointIgnored;
        for (const auto& net : wireComplexList) {
            const bool ignored = ignore.has(net.get());
            for (const auto& l : net->lineList) {
                const int ends[2][2] = {{l->sx, l->sy}, {l->ex, l->ey}};
                for (const auto& e : ends) {
                    if (e[0] < x0 || e[0] > x1 || e[1] < y0 || e[1] > y1) continue;
                    bool& flag = pointIgnored[{e[0], e[1]}];
                    flag = flag || ignored;
                }
            }
        }
        for (const auto& p : pointIgnored)
            if (!p.second) return 0;
        // A device whose body (edges included) holds an interior point.
        for (const auto& d : deviceList) {
            if (!d->draft || ignore.has(d.get())) continue;
            const int dw = d->draft->getWidth(d.get()), dh = d->draft->getHeight(d.get());
            const int dl = d->xPos - dw / 2, dt = d->yPos - dh / 2;
            if (dl <= x1 && x0 <= dl + dw && dt <= y1 && y0 <= dt + dh) return 0;
        }
    }
    // No body may share area with the new one (a body one tile wide or high
    // has no interior point to test); `device` itself counts unless ignored,
    // so a copy does not overlap the device it is made from.
    const int bl = x - w / 2, bt = y - h / 2;
    for (const auto& d : deviceList) {
        if (!d->draft || ignore.has(d.get())) continue;
        const int dw = d->draft->getWidth(d.get()), dh = d->draft->getHeight(d.get());
        const int dl = d->xPos - dw / 2, dt = d->yPos - dh / 2;
        if (bl < dl + dw && dl < bl + w && bt < dt + dh && dt < bt + h) return 0;
    }
    return 1;
}

TBoardEngine::TPlacementIgnore::TPlacementIgnore(const std::vector<TDevicePtr>& devices,
                                                 const std::vector<TWireComplexPtr>& wires)
{
    devices_.reserve(devices.size());
    for (const auto& d : devices) devices_.push_back(d.get());
    wires_.reserve(wires.size());
    for (const auto& w : wires) wires_.push_back(w.get());
    std::sort(devices_.begin(), devices_.end(), std::less<const TDevice*>());
    std::sort(wires_.begin(), wires_.end(), std::less<const TWireComplex*>());
}

bool TBoardEngine::TPlacementIgnore::has(const TDevice* device) const
{
    return std::binary_search(devices_.begin(), devices_.end(), device, std::less<const TDevice*>());
}

bool TBoardEngine::TPlacementIgnore::has(const TWireComplex* net) const
{
    return std::binary_search(wires_.begin(), wires_.end(), net, std::less<const TWireComplex*>());
}

// ---- pin queries -------------------------------------------------------------

TDevicePtr TBoardEngine::posInputConnectableTo(int x, int y, int& port)
{
    TDevicePtr d = getDeviceAt(x, y, 0);
    if (!d || !d->draft) return nullptr;
    for (int i = 0; i < d->draft->countInputs(); ++i)
        if (d->xPos + d->draft->getInputXPos(i, d.get()) == x && d->yPos + d->draft->getInputYPos(i, d.get()) == y) {
            port = i;
            return d;
        }
    return nullptr;
}

TDevicePtr TBoardEngine::posOutputConnectableTo(int x, int y, int& port)
{
    TDevicePtr d = getDeviceAt(x, y, 0);
    if (!d || !d->draft) return nullptr;
    for (int i = 0; i < d->draft->countOutputs(); ++i)
        if (d->xPos + d->draft->getOutputXPos(i, d.get()) == x &&
            d->yPos + d->draft->getOutputYPos(i, d.get()) == y) {
            port = i;
            return d;
        }
    return nullptr;
}

int TBoardEngine::isNothingConnectedToDevice(const TDevice* device)
{
    if (!device) return 1;
    for (const TWireComplex* w : device->inputs)
        if (w) return 0;
    for (const TWireComplex* w : device->outputs)
        if (w) return 0;
    return 1;
}

// ---- caption mode ------------------------------------------------------------

void TBoardEngine::updateCaptionMode()
{
    modeCaption_cap = getCaptionAtPixPos(mx, my);
    // Captions snap to grid cells, not grid points.
    tx = int(std::floor(mx / fieldXSize));
    ty = int(std::floor(my / fieldYSize));
    if (!modeCaption_cap) markPos(tx, ty, colorGreen);

    if (mh && !modeCaption_cap) {
        willChange("add caption");
        TCaptionPtr c = TCaption::Create();
        c->txt = "Unnamed";
        c->xPos = tx;
        c->yPos = ty;
        c->Size = 1;
        c->colR = c->colG = c->colB = 0;
        c->bShadow = 1;
        captionList.push_back(c);
    } else if (mh) {
        modeCaption_onMove = modeCaption_cap;
        modeCaption_tx = tx - modeCaption_cap->xPos;
        modeCaption_ty = ty - modeCaption_cap->yPos;
    }

    if (md) {
        // An undo or a removal during the drag ends it.
        if (modeCaption_onMove && !alive(modeCaption_onMove)) modeCaption_onMove = nullptr;
        if (modeCaption_onMove && (mx != lastmx || my != lastmy || modeCaption_couldMove)) {
            if (!modeCaption_couldMove) {
                modeCaption_couldMove = 1;
                willChange("caption move");
            }
            modeCaption_onMove->xPos = tx - modeCaption_tx;
            modeCaption_onMove->yPos = ty - modeCaption_ty;
        }
    } else {
        modeCaption_onMove = nullptr;
        modeCaption_couldMove = 0;
    }

    if (mhm && modeCaption_gameFunc) modeCaption_gameFunc(modeCaption_cap.get(), modeCaption_game);
}

// ---- invert mode -------------------------------------------------------------

void TBoardEngine::updateInvertMode()
{
    modeInvert_buildable = 0;
    int port = 0;
    bool input = true;
    TDevicePtr d = posInputConnectableTo(tx, ty, port);
    if (!d) {
        input = false;
        d = posOutputConnectableTo(tx, ty, port);
    }
    if (!d) return;
    const size_t n = input ? d->invertedInputs.size() : d->invertedOutputs.size();
    if (port < 0 || size_t(port) >= n) return;
    markPos(tx, ty, colorGreen);
    modeInvert_buildable = 1;
    modeInvert_onInput = input ? 1 : 0;
    const int now = input ? std::as_const(d->invertedInputs)[size_t(port)]
                          : std::as_const(d->invertedOutputs)[size_t(port)];
    modeInvert_willAdd = now == 0 ? 1 : 0;
    if (mh) {
        willChange(input ? "invert input" : "invert output");
        if (input)
            d->invertedInputs[size_t(port)] = 1 - now;
        else
            d->invertedOutputs[size_t(port)] = 1 - now;
    }
}

// ---- remove mode -------------------------------------------------------------

void TBoardEngine::updateRemoveMode()
{
    modeRemove_cap = getCaptionAtPixPos(mx, my);
    modeRemove_devices.clear();
    modeRemove_wires.clear();
    modeRemove_lines.clear();
    modeRemove_diodes.clear();

    if (ctrl) {
        getAllConnectedThingsAtPos(modeRemove_devices, modeRemove_wires, modeRemove_diodes, tx, ty);
        for (const auto& w : modeRemove_wires) modeRemove_lines.push_back(w->lineList);
    } else {
        if (TDiodePtr diode = getDiodeAtPos(tx, ty)) modeRemove_diodes.push_back(diode);
        if (TDevicePtr d = getDeviceAtPixPos(mx, my)) modeRemove_devices.push_back(d);
        modeRemove_wires = getWiresAt(tx, ty);
        for (const auto& w : modeRemove_wires) {
            std::vector<TLinePtr> lines;
            for (const auto& l : w->lineList)
                if ((l->sx == tx && l->sy == ty) || (l->ex == tx && l->ey == ty)) lines.push_back(l);
            modeRemove_lines.push_back(std::move(lines));
        }
    }

    if (!ctrl) {
        if (mh && modeRemove_cap) {
            willChange("remove caption");
            TCaptionPtr c = modeRemove_cap;
            eraseAll(captionList, c);
            c->Destroy();
            // Handed out no longer valid: an editor open on it closes, one
            // open on another caption stays (c keeps it alive for the call).
            if (modeCaption_gameFunc) modeCaption_gameFunc(c.get(), modeCaption_game);
            modeRemove_cap = nullptr;
        } else if (mh && !modeRemove_devices.empty()) {
            willChange("remove device");
            _removeDevice(modeRemove_devices[0]);
        } else if (mhm && !modeRemove_wires.empty()) {
            willChange("remove wire");
            _removeWire(modeRemove_wires[0]);
        }

        if (mdm && (!modeRemove_diodes.empty() || !modeRemove_wires.empty())) {
            if (!modeRemove_onWireRemove) {
                modeRemove_onWireRemove = 1;
                willChange("remove wire parts");
            }
            for (const auto& diode : modeRemove_diodes) _removeDiode(diode);
            for (size_t i = 0; i < modeRemove_wires.size(); ++i) {
                const TWireComplexPtr net = modeRemove_wires[i];
                // A net removed in this frame (double click) stays removed.
                if (!alive(net)) continue;
                for (const auto& l : modeRemove_lines[i]) eraseAll(net->lineList, l);
                net->updateKnots = 1;
                _repairWireAfterSplit(net.get());
            }
            for (size_t i = diodeList.size(); i-- > 0;) {
                const TDiodePtr diode = diodeList[i];
                if (getWireIdx(diode->fromWire) < 0 || getWireIdx(diode->toWire) < 0) _removeDiode(diode);
            }
        } else {
            modeRemove_onWireRemove = 0;
        }
    } else if (md) {
        if (!modeRemove_devices.empty() || !modeRemove_wires.empty() || !modeRemove_diodes.empty()) {
            willChange("remove things");
            for (const auto& d : modeRemove_devices) _removeDevice(d);
            for (const auto& diode : modeRemove_diodes) _removeDiode(diode);
            for (const auto& w : modeRemove_wires) _removeWire(w);
        }
    }
}

void TBoardEngine::_removeDevice(const TDevicePtr& device)
{
    if (!device) return;
    entryMap.reset();
    TDevice* raw = device.get();
    for (size_t i = 0; i < device->inputs.size(); ++i) {
        TWireComplex* net = device->inputs[i];
        if (net) eraseAll(net->outputList, raw);
    }
    for (size_t i = 0; i < device->outputs.size(); ++i) {
        TWireComplex* net = device->outputs[i];
        // Only a net this device drives loses its driver.
        if (net && net->Input == raw) net->Input = nullptr;
    }
    device->inputs.assign(device->inputs.size(), nullptr);
    device->outputs.assign(device->outputs.size(), nullptr);
    device->Destroy();
    eraseAll(deviceList, device);
}

void TBoardEngine::_removeWire(const TWireComplexPtr& net)
{
    if (!net) return;
    entryMap.reset();
    TWireComplex* raw = net.get();
    if (TDevice* driver = net->Input) {
        for (size_t i = 0; i < driver->outputs.size(); ++i) {
            TWireComplex* w = driver->outputs[i];
            if (w == raw) driver->outputs[i] = nullptr;
        }
    }
    for (TDevice* d : std::vector<TDevice*>(net->outputList)) {
        for (size_t i = 0; i < d->inputs.size(); ++i) {
            TWireComplex* w = d->inputs[i];
            if (w == raw) d->inputs[i] = nullptr;
        }
    }
    net->Destroy();
    net->Input = nullptr;
    eraseAll(wireComplexList, net);
    for (size_t i = diodeList.size(); i-- > 0;) {
        const TDiodePtr diode = diodeList[i];
        if (diode->fromWire == raw || diode->toWire == raw) _removeDiode(diode);
    }
}

void TBoardEngine::_removeDiode(const TDiodePtr& diode)
{
    if (!diode) return;
    entryMap.reset();
    eraseAll(diodeList, diode);
    diode->notValid = 1;
}

// ---- IC mode -------------------------------------------------------------------

void TBoardEngine::updateICMode()
{
    const std::vector<TWireComplexPtr> wires = getWiresAt(tx, ty);
    if (wires.size() != 1) {
        markPos(tx, ty, colorRed);
        modeIC_buildable = 0;
        return;
    }
    markPos(tx, ty, colorGreen);
    modeIC_buildable = 1;
    if (!mh) return;
    // The callback may start another mode; default mode comes after it.
    const TPickNetFunc callback = modeIC_gameFunc;
    if (callback) callback(modeIC_typeOutput, wires[0], modeIC_game, tx, ty);
    startDefaultMode();
}

// ---- overlays ------------------------------------------------------------------

void TBoardEngine::_drawModeCursor(float originX, float originY, float zoomX, float zoomY, int frame)
{
    SetTransform(0, 1, 1);
    SetColor(0, 0, 0);
    SetAlpha(1);
    if (!ShowMouse || frame < 0) return;
    TPics::DrawImage(PicsMode, std::trunc(originX + float(mx) * zoomX), std::trunc(originY + float(my) * zoomY), frame);
}

void TBoardEngine::drawDefaultMode(float, float, float, float, float, float) {}

void TBoardEngine::drawDeviceMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    SetOwnColor(modeDevice_buildable ? colorGreen : colorRed);
    SetAlpha(0.5f);
    if (modeDevice_Draft && buildDevice)
        modeDevice_Draft->DrawS(viewSkin, originX + float(tx) * fieldXSize * zoomX,
                                originY + float(ty) * fieldYSize * zoomY, zoomX, zoomY, fieldXSize, fieldYSize,
                                buildDevice.get());
    SetOwnColor(colorWhite);
    _drawModeCursor(originX, originY, zoomX, zoomY, 0);
}

void TBoardEngine::drawCaptionMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    SetAlpha(0.5f);
    for (const auto& c : captionList) {
        SetOwnColor(c == modeCaption_cap ? colorGreen : colorBlack);
        c->drawGhost(originX, originY, zoomX, zoomY, fieldXSize, fieldYSize);
    }
    _drawModeCursor(originX, originY, zoomX, zoomY, 3);
}

void TBoardEngine::drawInvertMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    _drawModeCursor(originX, originY, zoomX, zoomY, 4);
}

void TBoardEngine::drawICMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    _drawModeCursor(originX, originY, zoomX, zoomY, 6);
}

void TBoardEngine::drawRemoveMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    const float tw = fieldXSize, th = fieldYSize;
    // Things removed in this frame's Update are not drawn.
    SetScale(zoomX, zoomY);
    SetOwnColor(colorRed);
    SetAlpha(0.5f);
    for (const auto& d : modeRemove_devices) {
        if (!alive(d) || !d->draft) continue;
        SetOwnColor(colorRed);
        SetAlpha(0.5f);
        d->draft->Draw(originX + float(d->xPos) * tw * zoomX, originY + float(d->yPos) * th * zoomY, zoomX, zoomY, tw,
                       th, d.get());
    }
    SetAlpha(1);
    for (size_t i = 0; i < modeRemove_wires.size() && i < modeRemove_lines.size(); ++i) {
        const TWireComplexPtr& w = modeRemove_wires[i];
        if (!alive(w) || modeRemove_lines[i].empty()) continue;
        w->Draw(originX, originY, zoomX, zoomY, tw, th, 0, energyR, energyG, energyB);
        SetOwnColor(colorRed);
        for (const auto& l : modeRemove_lines[i])
            TWireComplex::DrawWire(originX + float(l->sx) * tw * zoomX, originY + float(l->sy) * th * zoomY,
                                   originX + float(l->ex) * tw * zoomX, originY + float(l->ey) * th * zoomY, zoomX,
                                   zoomY);
        SetTransform(0, zoomX, zoomY);
    }
    SetTransform(0, 1, 1);
    SetAlpha(0.5f);
    for (const auto& c : captionList) {
        SetOwnColor(c == modeRemove_cap ? colorRed : colorBlack);
        c->drawGhost(originX, originY, zoomX, zoomY, tw, th);
    }
    SetAlpha(1);
    if (ShowMouse)
        for (const auto& diode : modeRemove_diodes) {
            if (!alive(diode)) continue;
            SetTransform(float(diode->align) * 90.0f, zoomX, zoomY);
            SetOwnColor(colorRed);
            TPics::DrawImage(PicsDiode, std::trunc(originX + float(diode->x) * tw * zoomX),
                             std::trunc(originY + float(diode->y) * th * zoomY), 0);
        }
    _drawModeCursor(originX, originY, zoomX, zoomY, 5);
}
