// The edit modes that work on single things: default (operate devices),
// device (place devices), caption, invert, remove and IC (pick a net for an IC
// pin), with their overlays. The placement test, the pin queries and the
// removal primitives they use are in circuit/EditPrimitives.cpp.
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

// The caption, device, net or diode is still on its board.
bool alive(const TCaptionPtr& c) { return c && c->IsValid; }
// Devices, nets and diodes mark removal with notValid; a null pointer also counts as gone.
bool alive(const TDevicePtr& d) { return d && !d->notValid; }
bool alive(const TWireComplexPtr& w) { return w && !w->notValid; }
bool alive(const TDiodePtr& d) { return d && !d->notValid; }

// Counts the nets passing a tile; device mode uses it to tell a pin blocked by a net (red) from
// one blocked otherwise.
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
// The start functions only switch currentMode; whatever state the previous mode left is kept.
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
    // The preview counts as not on the board, so the validity checks treat it as gone.
    preview->notValid = 1;
    preview->creationInfo = creationInfo;
    preview->rot = 0;
    buildDevice = preview;
    // The type's placement hook runs for the preview too, so its per-device setup exists for the
    // preview.
    if (draft) draft->onCreate(preview.get());
}

// The callback and its context are kept until a click in IC mode calls them once.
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
        // A device is clickable only when its type reacts at all and the cell under the pointer
        // does.
        const bool clickable = type && type->clickAble() &&
                               type->isSegmentClickAble(mx, my, fieldXSize, fieldYSize, d.get());
        if (mh) {
            // Ctrl-click takes the device as a template for placing more and returns at once, so
            // neither the click nor any noClick call happens in this frame.
            if (ctrl) {
                // Placing more of this device: its type, parameters and pin inversions.
                startDeviceMode(d->draft, d->creationInfo);
                buildDevice->invertedInputs = std::vector<int>(d->invertedInputs.begin(), d->invertedInputs.end());
                buildDevice->invertedOutputs =
                    std::vector<int>(d->invertedOutputs.begin(), d->invertedOutputs.end());
                return;
            }
            if (clickable) {
                // onClick runs before the cell handler, which sees any state onClick set.
                d->onClick();
                // The click may have changed the board (a script); only a
                // device still in place gets the segment call.
                if (!d->notValid && d->draft) d->draft->_callOnClickAtSegFunc(mx, my, fieldXSize, fieldYSize, d.get());
            }
        }
        // The device may have been removed by the click; a held button gives whileClick, otherwise
        // noClick.
        if (!d->notValid) {
            if (md)
                d->whileClick();
            else
                d->noClick();
        }
        // Read again after the click, as the device's type may have changed.
        type = d->draft.get();
        modeDefault_overSwitch =
            type && type->clickAble() && type->isSegmentClickAble(mx, my, fieldXSize, fieldYSize, d.get());
    }
    // Every other device is not clicked: only a type that handles noClick
    // can do anything with that.
    for (const auto& weak : _noClickDevicesNow()) {
        TDevicePtr other = weak.lock();
        if (other && other != d && !other->notValid) other->noClick();
    }
}

// The list is rebuilt only when the wiring count, the board index generation or the device count
// differs from the stored key.
const std::vector<std::weak_ptr<TDevice>>& TBoardEngine::_noClickDevicesNow()
{
    // A type changes only with the wiring count (circuit/Device.h); a device
    // comes or goes with the index's generation or the list's length.
    const uint64_t key[3] = {circuitWiringEpoch, boardIndex().generation(), deviceList.size()};
    if (!std::equal(key, key + 3, _noClickKey)) {
        std::copy(key, key + 3, _noClickKey);
        _noClickDevices.clear();
        for (const TDevicePtr& d : deviceList)
            if (d->draft && d->draft->handlesNoClick()) _noClickDevices.push_back(d);
    }
    return _noClickDevices;
}

// ---- device mode -------------------------------------------------------------

void TBoardEngine::updateDeviceMode()
{
    // A local copy keeps the type alive through this frame even if a call below replaces
    // modeDevice_Draft.
    const TDraftPtr draft = modeDevice_Draft;
    if (!draft || !buildDevice) {
        modeDevice_buildable = 0;
        return;
    }
    TDevice* preview = buildDevice.get();
    // Each enter press turns the preview a quarter clockwise, cycling 0 to 3.
    if (enter) preview->rot = (preview->rot + 1) % 4;
    // A non-turnable type stays at rotation 0 even after enter.
    if (!draft->turnable) preview->rot = 0;

    modeDevice_buildable = posAbleForDraft(draft.get(), tx, ty, {}, {}, preview);

    for (int i = 0; i < draft->countInputs(); ++i) {
        const int x = tx + draft->getInputXPos(i, preview), y = ty + draft->getInputYPos(i, preview);
        int colour = colorGreen;
        // Input pin marks: green when a net can attach, red when a net already lies there but
        // cannot attach, yellow when blocked without a net.
        if (!inputAddable(tx, ty, draft.get(), preview, i)) colour = netCountAt(wireComplexList, x, y) ? colorRed : colorYellow;
        markPos(x, y, colour);
    }
    for (int i = 0; i < draft->countOutputs(); ++i) {
        const int x = tx + draft->getOutputXPos(i, preview), y = ty + draft->getOutputYPos(i, preview);
        int colour = colorGreen;
        // Output pins use the same rule, with blue instead of yellow.
        if (!outputAddable(tx, ty, draft.get(), preview, i)) colour = netCountAt(wireComplexList, x, y) ? colorRed : colorBlue;
        markPos(x, y, colour);
    }

    // The IC host gets the first chance; only when it does not take the click is the device placed
    // normally.
    if (mh && modeDevice_buildable) {
        if (!icHost || !icHost->placeICFirst(*this, draft, tx, ty)) placeDeviceAt(draft, tx, ty);
        return;
    }
    // Ctrl-click picks a template only where placement failed; on a buildable spot the click
    // places instead.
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

TDevicePtr TBoardEngine::placeDeviceAt(const TDraftPtr& draft, int x, int y)
{
    // Placement needs device mode with this very type and a preview; the placement test is
    // repeated at (x, y) with the preview's rotation.
    if (currentMode != modeDevice || !draft || modeDevice_Draft != draft || !buildDevice) return nullptr;
    const TDevice* preview = buildDevice.get();
    if (!posAbleForDraft(draft.get(), x, y, {}, {}, buildDevice.get())) return nullptr;
    willChange("build device");
    TDevicePtr d = addDevice(draft, x, y, preview->rot, preview->creationInfo);
    // The preview's pin inversions (those of a picked device) go with it.
    if (d && preview->invertedInputs.size() == d->invertedInputs.size())
        d->invertedInputs = std::vector<int>(preview->invertedInputs.begin(), preview->invertedInputs.end());
    if (d && preview->invertedOutputs.size() == d->invertedOutputs.size())
        d->invertedOutputs = std::vector<int>(preview->invertedOutputs.begin(), preview->invertedOutputs.end());
    return d;
}

// ---- caption mode ------------------------------------------------------------

void TBoardEngine::updateCaptionMode()
{
    modeCaption_cap = getCaptionAtPixPos(mx, my);
    // Captions snap to grid cells, not grid points.
    tx = int(std::floor(mx / fieldXSize));
    ty = int(std::floor(my / fieldYSize));
    if (!modeCaption_cap) markPos(tx, ty, colorGreen);

    // A click on an empty cell adds a black, shadowed, size-1 caption there.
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
        // Moving starts only once the mouse moves, and willChange is recorded once per drag, at
        // its first move.
        if (modeCaption_onMove && (mx != lastmx || my != lastmy || modeCaption_couldMove)) {
            if (!modeCaption_couldMove) {
                modeCaption_couldMove = 1;
                willChange("caption move");
            }
            // The grab offset is kept: a caption at column 5 grabbed at column 7 and dragged to 10
            // ends at 8.
            modeCaption_onMove->xPos = tx - modeCaption_tx;
            modeCaption_onMove->yPos = ty - modeCaption_ty;
        }
    } else {
        // Releasing ends the drag and re-arms the once-per-drag willChange.
        modeCaption_onMove = nullptr;
        modeCaption_couldMove = 0;
    }

    // The callback gets the hovered caption, which may be null.
    if (mhm && modeCaption_gameFunc) modeCaption_gameFunc(modeCaption_cap.get(), modeCaption_game);
}

// ---- invert mode -------------------------------------------------------------

void TBoardEngine::updateInvertMode()
{
    modeInvert_buildable = 0;
    int port = 0;
    bool input = true;
    // An input pin at the tile is preferred; an output pin is tried only when there is none.
    TDevicePtr d = posInputConnectableTo(tx, ty, port);
    if (!d) {
        input = false;
        d = posOutputConnectableTo(tx, ty, port);
    }
    if (!d) return;
    const size_t n = input ? d->invertedInputs.size() : d->invertedOutputs.size();
    // The port must index the device's inversion array for that pin kind.
    if (port < 0 || size_t(port) >= n) return;
    markPos(tx, ty, colorGreen);
    modeInvert_buildable = 1;
    modeInvert_onInput = input ? 1 : 0;
    const int now = input ? std::as_const(d->invertedInputs)[size_t(port)]
                          : std::as_const(d->invertedOutputs)[size_t(port)];
    // modeInvert_willAdd tells the overlay whether a click would add an inversion or remove one.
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
    // The candidates are gathered afresh every frame from the pointer and the tile.
    modeRemove_cap = getCaptionAtPixPos(mx, my);
    modeRemove_devices.clear();
    modeRemove_wires.clear();
    modeRemove_lines.clear();
    modeRemove_diodes.clear();

    if (ctrl) {
        // With ctrl, everything connected at the tile is a candidate, each net with all its lines.
        getAllConnectedThingsAtPos(modeRemove_devices, modeRemove_wires, modeRemove_diodes, tx, ty);
        for (const auto& w : modeRemove_wires) modeRemove_lines.push_back(w->lineList);
    } else {
        if (TDiodePtr diode = getDiodeAtPos(tx, ty)) modeRemove_diodes.push_back(diode);
        if (TDevicePtr d = getDeviceAtPixPos(mx, my)) modeRemove_devices.push_back(d);
        // Without ctrl, each net at the tile offers only its lines that start or end on the tile.
        modeRemove_wires = getWiresAt(tx, ty);
        for (const auto& w : modeRemove_wires) {
            std::vector<TLinePtr> lines;
            for (const auto& l : w->lineList)
                if ((l->sx == tx && l->sy == ty) || (l->ex == tx && l->ey == ty)) lines.push_back(l);
            modeRemove_lines.push_back(std::move(lines));
        }
    }

    if (!ctrl) {
        // Click priority: a caption first, then the device under the pointer; mhm removes the
        // first whole net.
        if (mh && modeRemove_cap) {
            removeCaption(modeRemove_cap);
            modeRemove_cap = nullptr;
        } else if (mh && !modeRemove_devices.empty()) {
            removeDevice(modeRemove_devices[0]);
        } else if (mhm && !modeRemove_wires.empty()) {
            removeWire(modeRemove_wires[0]);
        }

        // While mdm holds, diodes and the tile's lines are cut frame after frame, with one
        // willChange per drag.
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
                for (const auto& l : modeRemove_lines[i]) std::erase(net->lineList, l);
                net->updateKnots = 1;
                // Cutting lines can split the net; the repair step runs on the changed net after
                // updateKnots is set.
                _repairWireAfterSplit(net.get());
            }
            // Backwards, because _removeDiode takes entries out of diodeList; diodes whose nets
            // are no longer on the board are removed.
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

// ---- IC mode -------------------------------------------------------------------

void TBoardEngine::updateICMode()
{
    const std::vector<TWireComplexPtr> wires = getWiresAt(tx, ty);
    // IC mode accepts only a tile with exactly one net; none or crossing nets mark it red.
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
    // The drawing state is reset before the early return, so later drawing starts from a known
    // transform, colour and alpha.
    SetTransform(0, 1, 1);
    SetColor(0, 0, 0);
    SetAlpha(1);
    if (!ShowMouse || frame < 0) return;
    // frame picks the cursor picture: 0 device, 3 caption, 4 invert, 5 remove, 6 IC mode.
    TPics::DrawImage(PicsMode, std::trunc(originX + float(mx) * zoomX), std::trunc(originY + float(my) * zoomY), frame);
}

// Default mode draws no overlay.
void TBoardEngine::drawDefaultMode(float, float, float, float, float, float) {}

void TBoardEngine::drawDeviceMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    // The preview is tinted green or red by the placement test and drawn half transparent at the
    // hovered tile.
    SetOwnColor(modeDevice_buildable ? colorGreen : colorRed);
    SetAlpha(0.5f);
    if (modeDevice_Draft && buildDevice)
        modeDevice_Draft->DrawS(viewSkin, originX + float(tx) * fieldXSize * zoomX,
                                originY + float(ty) * fieldYSize * zoomY, zoomX, zoomY, fieldXSize, fieldYSize,
                                buildDevice.get());
    // Reset to white so the cursor is not tinted.
    SetOwnColor(colorWhite);
    _drawModeCursor(originX, originY, zoomX, zoomY, 0);
}

void TBoardEngine::drawCaptionMode(float originX, float originY, float zoomX, float zoomY, float, float)
{
    SetAlpha(0.5f);
    for (const auto& c : captionList) {
        // The hovered caption is green, every other caption black.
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
        // Colour and alpha are set again for each device because Draw draws pins in black.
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
        // The net is drawn normally first, then its lines to be removed are drawn over it in red.
        w->Draw(originX, originY, zoomX, zoomY, tw, th, 0, energyR, energyG, energyB);
        SetOwnColor(colorRed);
        for (const auto& l : modeRemove_lines[i])
            TWireComplex::DrawWire(originX + float(l->sx) * tw * zoomX, originY + float(l->sy) * th * zoomY,
                                   originX + float(l->ex) * tw * zoomX, originY + float(l->ey) * th * zoomY, zoomX,
                                   zoomY);
        // Restored after each net, since its drawing may change the transform.
        SetTransform(0, zoomX, zoomY);
    }
    SetTransform(0, 1, 1);
    SetAlpha(0.5f);
    for (const auto& c : captionList) {
        SetOwnColor(c == modeRemove_cap ? colorRed : colorBlack);
        c->drawGhost(originX, originY, zoomX, zoomY, tw, th);
    }
    SetAlpha(1);
    // Diodes are marked only while the mouse is shown, turned by align quarter turns.
    if (ShowMouse)
        for (const auto& diode : modeRemove_diodes) {
            if (!alive(diode)) continue;
            SetTransform(float(diode->align) * 90.0f, zoomX, zoomY);
            SetOwnColor(colorRed);
            TPics::DrawImage(PicsDiode, std::trunc(originX + float(diode->x) * tw * zoomX),
                             std::trunc(originY + float(diode->y) * th * zoomY), 0);
        }
    // Cursor picture 5 marks remove mode.
    _drawModeCursor(originX, originY, zoomX, zoomY, 5);
}
