// The edit primitives the modes are built from: the placement test (does a
// device fit at a place), the pin queries, and the removal of a device, a net
// or a diode.
#include "circuit/BoardEngine.h"
#include "circuit/BoardLinks.h"
#include "circuit/Routing.h"

#include "platform/Assert.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace {

// Removes every element equal to v. v is taken by value: the caller may
// name the element by its own slot in the list, which the removal overwrites.
template <class T, class U>
void eraseAll(std::vector<T>& list, U v)
{
    list.erase(std::remove(list.begin(), list.end(), v), list.end());
}

} // namespace

// ---- placement test ------------------------------------------------------------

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

// ---- removal primitives --------------------------------------------------------

void TBoardEngine::_removeDevice(const TDevicePtr& device)
{
    if (!device) return;
    entryMap.reset();
    std::vector<TWireComplex*> nets(device->inputs.begin(), device->inputs.end());
    nets.insert(nets.end(), device->outputs.begin(), device->outputs.end());
    _unlinkDevicePins(device.get());
    device->Destroy();
    eraseAll(deviceList, device);
    _indexRemoved(device.get());
    // None of the nets it was on may list it any more.
    QV_ASSERT(LinksHoldAround(*this, nets, {}));
}

void TBoardEngine::_unlinkDevicePins(TDevice* device)
{
    if (!device) return;
    for (size_t i = 0; i < device->inputs.size(); ++i) {
        TWireComplex* net = device->inputs[i];
        if (net) eraseAll(net->outputList, device);
    }
    for (size_t i = 0; i < device->outputs.size(); ++i) {
        TWireComplex* net = device->outputs[i];
        // Only a net this device drives loses its driver.
        if (net && net->Input == device) net->Input = nullptr;
    }
    device->inputs.assign(device->inputs.size(), nullptr);
    device->outputs.assign(device->outputs.size(), nullptr);
}

void TBoardEngine::_removeWire(const TWireComplexPtr& net)
{
    if (!net) return;
    entryMap.reset();
    TWireComplex* raw = net.get();
    std::vector<TDevice*> linked(net->outputList);
    if (TDevice* driver = net->Input) {
        linked.push_back(driver);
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
    _indexRemoved(raw);
    for (size_t i = diodeList.size(); i-- > 0;) {
        const TDiodePtr diode = diodeList[i];
        if (diode->fromWire == raw || diode->toWire == raw) _removeDiode(diode);
    }
    // None of the devices it linked and no diode may name it any more.
    TWireComplex* const gone[] = {raw};
    QV_ASSERT(LinksHoldAround(*this, gone, linked));
}

void TBoardEngine::_removeDiode(const TDiodePtr& diode)
{
    if (!diode) return;
    entryMap.reset();
    // Marked before it leaves the list: `diode` may be its slot there.
    diode->notValid = 1;
    eraseAll(diodeList, diode);
    _indexRemoved(diode.get());
}

// ---- named edits ---------------------------------------------------------------

namespace {

template <class T>
bool onList(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& thing)
{
    return thing && std::find(list.begin(), list.end(), thing) != list.end();
}

// A device of this board that was not destroyed (a board shut down keeps its
// lists until it is destroyed).
bool liveDeviceOn(const std::vector<TDevicePtr>& list, const TDevicePtr& device)
{
    return onList(list, device) && !device->notValid;
}

} // namespace

int TBoardEngine::removeDevice(const TDevicePtr& device)
{
    if (!onList(deviceList, device)) return 0;
    willChange("remove device");
    _removeDevice(device);
    return 1;
}

int TBoardEngine::removeWire(const TWireComplexPtr& net)
{
    if (!onList(wireComplexList, net)) return 0;
    willChange("remove wire");
    _removeWire(net);
    return 1;
}

int TBoardEngine::removeDiode(const TDiodePtr& diode)
{
    if (!onList(diodeList, diode)) return 0;
    willChange("remove diode");
    _removeDiode(diode);
    return 1;
}

int TBoardEngine::removeCaption(const TCaptionPtr& caption)
{
    if (!onList(captionList, caption)) return 0;
    willChange("remove caption");
    // The caption stays alive through the callback, which gets it no longer
    // valid: an editor open on it closes, one open on another caption stays.
    const TCaptionPtr held = caption;
    eraseAll(captionList, held);
    held->Destroy();
    if (modeCaption_gameFunc) modeCaption_gameFunc(held.get(), modeCaption_game);
    return 1;
}

int TBoardEngine::turnDevice(const TDevicePtr& device, const std::string& action)
{
    if (!liveDeviceOn(deviceList, device)) return 0;
    willChange(action);
    device->rot = (device->rot + 1) % 4;
    return 1;
}

int TBoardEngine::turnedDeviceFits(const TDevicePtr& device)
{
    if (!liveDeviceOn(deviceList, device) || !device->draft) return 0;
    // Tried out on the device itself and set back; the placement test asks
    // about a device of this board, so it scans instead of building the
    // routing map from the turned state.
    const int rot = device->rot;
    device->rot = (rot + 1) % 4;
    const int fits = posAbleForDraft(device->draft.get(), device->xPos, device->yPos, {device}, {}, device.get());
    device->rot = rot;
    return fits;
}

int TBoardEngine::replaceDeviceDraft(const TDevicePtr& device, const TDraftPtr& draft,
                                     const std::optional<std::string>& creationInfo)
{
    if (!liveDeviceOn(deviceList, device) || !draft) return 0;
    if (device->draft == draft && !creationInfo) return 0;
    willChange("replace device draft");
    if (device->draft != draft) {
        if (device->draft) device->draft->onClose(device.get());
        device->obj = nullptr;
        device->draft = draft;
        _indexMoved(device.get());   // another type, another size
    }
    if (creationInfo) device->creationInfo = *creationInfo;
    return 1;
}
