// Placement of devices, what lies at a tile or pixel, the collection of
// connected things, net indices and the board statistics.
#include "circuit/BoardEngine.h"

#include "circuit/BoardLinks.h"
#include "circuit/Lamps.h"
#include "circuit/Switches.h"
#include "platform/Assert.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Body rectangle of a device of `draft` at (x, y), rotated as `device`, in tiles.
struct TBody {
    int left, top, right, bottom;
};

TBody bodyOf(const TDraft* draft, int x, int y, const TDevice* device)
{
    const int w = draft->getWidth(device);
    const int h = draft->getHeight(device);
    const int left = x - w / 2;
    const int top = y - h / 2;
    return {left, top, left + w, top + h};
}

// Depth-first collection of connected nets and devices. Each entry of the
// work list is one thing being visited with the position of the next link to
// follow, so the discovery order is that of the plain recursive walk: a net
// visits its driver, the devices of its outputList in order, then for each
// diode of the board (list order) the other net when the diode leaves or
// enters it; a device visits the nets of its input pins, then those of its
// output pins.
class TConnectedFill {
public:
    TConnectedFill(TBoardEngine& board, std::vector<TDevicePtr>& devices, std::vector<TWireComplexPtr>& nets)
        : devices_(devices), nets_(nets)
    {
        devByRaw_.reserve(board.deviceList.size());
        for (const auto& d : board.deviceList) devByRaw_.emplace(d.get(), d);
        netByRaw_.reserve(board.wireComplexList.size());
        for (const auto& w : board.wireComplexList) netByRaw_.emplace(w.get(), w);
        for (const auto& d : board.diodeList) {
            if (!d) continue;
            if (d->fromWire) diodesOf_[d->fromWire].push_back(d.get());
            if (d->toWire && d->toWire != d->fromWire) diodesOf_[d->toWire].push_back(d.get());
        }
        for (const auto& d : devices_) seen_.insert(d.get());
        for (const auto& w : nets_) seen_.insert(w.get());
    }

    void addWire(TWireComplex* net)
    {
        if (visit(net)) run();
    }
    void addDevice(TDevice* device)
    {
        if (visit(device)) run();
    }

private:
    struct TFrame {
        TWireComplex* net;    // set for a net
        TDevice* device;      // set for a device
        size_t next;          // next link to follow
    };

    // Collects a net not seen yet (only nets of this board); true when it was added.
    bool visit(TWireComplex* net)
    {
        if (!net || seen_.count(net)) return false;
        auto it = netByRaw_.find(net);
        if (it == netByRaw_.end()) return false;
        seen_.insert(net);
        nets_.push_back(it->second);
        work_.push_back({net, nullptr, 0});
        return true;
    }
    bool visit(TDevice* device)
    {
        if (!device || seen_.count(device)) return false;
        auto it = devByRaw_.find(device);
        if (it == devByRaw_.end()) return false;
        seen_.insert(device);
        devices_.push_back(it->second);
        work_.push_back({nullptr, device, 0});
        return true;
    }

    void run()
    {
        while (!work_.empty()) {
            // A copy and an index, not a reference: visiting pushes onto work_.
            // A frame with no link left pushed nothing, so it is still the last.
            const size_t top = work_.size() - 1;
            const TFrame f = work_[top];
            const bool more = f.net ? stepNet(f, top) : stepDevice(f, top);
            if (!more) work_.pop_back();
        }
    }

    // Follows the next link of a net; false when it has none left.
    bool stepNet(const TFrame& f, size_t top)
    {
        TWireComplex* net = f.net;
        size_t k = f.next;
        work_[top].next = k + 1;
        if (k == 0) {
            visit(net->Input);
            return true;
        }
        k -= 1;
        if (k < net->outputList.size()) {
            visit(net->outputList[k]);
            return true;
        }
        k -= net->outputList.size();
        auto it = diodesOf_.find(net);
        if (it == diodesOf_.end()) return false;
        // Two links per diode: the net it feeds, the net that feeds it.
        const std::vector<TDiode*>& ds = it->second;
        if (k >= 2 * ds.size()) return false;
        TDiode* d = ds[k / 2];
        if (k % 2 == 0) {
            if (d->fromWire == net) visit(d->toWire);
        } else {
            if (d->toWire == net) visit(d->fromWire);
        }
        return true;
    }

    bool stepDevice(const TFrame& f, size_t top)
    {
        const TDevice* device = f.device;
        const size_t nIn = device->inputs.size();
        const size_t k = f.next;
        work_[top].next = k + 1;
        if (k < nIn) {
            visit(device->inputs[k]);
            return true;
        }
        if (k - nIn < device->outputs.size()) {
            visit(device->outputs[k - nIn]);
            return true;
        }
        return false;
    }

    std::vector<TDevicePtr>& devices_;
    std::vector<TWireComplexPtr>& nets_;
    std::unordered_map<const TDevice*, TDevicePtr> devByRaw_;
    std::unordered_map<const TWireComplex*, TWireComplexPtr> netByRaw_;
    std::unordered_map<const TWireComplex*, std::vector<TDiode*>> diodesOf_;
    std::unordered_set<const void*> seen_;
    std::vector<TFrame> work_;
};

// The only net of the board with a segment end at (x, y), or null.
// The tile box of one tile.
TTileBox tileBox(int64_t x, int64_t y) { return {x, y, x, y}; }

// The tile a board pixel lies on (pixel 20 t .. 20 t + 19 is tile t here,
// which is all the index needs: bodies are filed with a tile of margin).
int64_t pixelTile(int p) { return int64_t(p) >= 0 ? int64_t(p) / 20 : -((-int64_t(p) + 19) / 20); }

// Characters of a UTF-8 text (continuation bytes not counted).
int countChars(const std::string& s)
{
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

TDevicePtr TBoardEngine::addDevice(const TDraftPtr& draft, int tx, int ty, int rot, const std::string& creationInfo)
{
    if (!draft) return nullptr;
    TDevicePtr device = TDevice::Create(draft, tx, ty, rot);
    device->creationInfo = creationInfo;
    draft->onCreate(device.get());
    _linkDevicePins(device.get());
    deviceList.push_back(device);
    _indexPlace(device);
    TDevice* const linked[] = {device.get()};
    QV_ASSERT(LinksHoldAround(*this, {}, linked));
    entryMap.reset();   // the routing map no longer matches the board
    return device;
}

void TBoardEngine::_linkDevicePins(TDevice* device)
{
    if (!device || !device->draft) return;
    const TDraft* draft = device->draft.get();
    // Pins are linked as far as both the type and the device's arrays reach
    // (onCreate may have changed the arrays).
    const size_t nIn = std::min(size_t(std::max(0, draft->countInputs())), device->inputs.size());
    for (size_t i = 0; i < nIn; ++i) {
        if (device->inputs[i]) continue;
        TWireComplex* net = inputAddable(device->xPos, device->yPos, draft, device, int(i));
        if (!net) continue;
        net->outputList.push_back(device);
        device->inputs[i] = net;
    }
    const size_t nOut = std::min(size_t(std::max(0, draft->countOutputs())), device->outputs.size());
    for (size_t i = 0; i < nOut; ++i) {
        if (device->outputs[i]) continue;
        TWireComplex* net = outputAddable(device->xPos, device->yPos, draft, device, int(i));
        if (!net) continue;
        net->Input = device;
        device->outputs[i] = net;
    }
}

// The only net with a segment end at (x, y), null when none or several.
TWireComplex* TBoardEngine::_onlyNetAt(int x, int y)
{
    std::vector<TWireComplex*> nets;
    boardIndex().netsIn(tileBox(x, y), nets);
    TWireComplex* found = nullptr;
    for (TWireComplex* w : nets) {
        if (!w->isAt(x, y)) continue;
        if (found) return nullptr;
        found = w;
    }
    return found;
}

TWireComplex* TBoardEngine::inputAddable(int tx_, int ty_, const TDraft* draft, const TDevice* device, int i)
{
    if (!draft || i < 0 || i >= draft->countInputs()) return nullptr;
    return _onlyNetAt(tx_ + draft->getInputXPos(i, device), ty_ + draft->getInputYPos(i, device));
}

TWireComplex* TBoardEngine::outputAddable(int tx_, int ty_, const TDraft* draft, const TDevice* device, int i)
{
    if (!draft || i < 0 || i >= draft->countOutputs()) return nullptr;
    TWireComplex* net = _onlyNetAt(tx_ + draft->getOutputXPos(i, device), ty_ + draft->getOutputYPos(i, device));
    if (!net || net->Input) return nullptr;
    return net;
}

TDevicePtr TBoardEngine::getDeviceAt(int tx_, int ty_, int strict)
{
    std::vector<TDevice*> near;
    const TBoardIndex& index = boardIndex();
    index.devicesIn(tileBox(tx_, ty_), near);
    for (TDevice* d : near)
        if (d->pointIn(tx_, ty_, strict)) return index.owner(d);
    return nullptr;
}

std::vector<TDevicePtr> TBoardEngine::getDevicesAt(int tx_, int ty_)
{
    std::vector<TDevice*> near;
    const TBoardIndex& index = boardIndex();
    index.devicesIn(tileBox(tx_, ty_), near);
    std::vector<TDevicePtr> found;
    for (TDevice* d : near)
        if (d->pointIn(tx_, ty_, 0)) found.push_back(index.owner(d));
    return found;
}

std::vector<TWireComplexPtr> TBoardEngine::getWiresAt(int tx_, int ty_)
{
    std::vector<TWireComplex*> near;
    const TBoardIndex& index = boardIndex();
    index.netsIn(tileBox(tx_, ty_), near);
    std::vector<TWireComplexPtr> found;
    for (TWireComplex* w : near)
        if (w->isAt(tx_, ty_)) found.push_back(index.owner(w));
    return found;
}

TDevicePtr TBoardEngine::getDeviceAtPixPos(int px, int py)
{
    std::vector<TDevice*> near;
    const TBoardIndex& index = boardIndex();
    index.devicesIn(tileBox(pixelTile(px), pixelTile(py)), near);
    for (TDevice* d : near) {
        if (!d->draft) continue;
        const int w = d->draft->getWidth(d);
        const int h = d->draft->getHeight(d);
        const int left = int((d->xPos - 0.5 * w + 0.5 * (w % 2)) * fieldXSize);
        const int top = int((d->yPos - 0.5 * h + 0.5 * (h % 2)) * fieldYSize);
        const int right = left + int(fieldXSize * w);
        const int bottom = top + int(fieldYSize * h);
        if (left <= px && px <= right && top <= py && py <= bottom) return index.owner(d);
    }
    return nullptr;
}

TCaptionPtr TBoardEngine::getCaptionAtPixPos(int px, int py)
{
    for (const auto& c : captionList) {
        const int left = int(fieldXSize * c->xPos);
        const int top = int(fieldYSize * c->yPos);
        const int right = left + int(fieldXSize * c->width);
        const int bottom = top + int(fieldYSize * c->Height);
        if (left <= px && px <= right && top <= py && py <= bottom) return c;
    }
    return nullptr;
}

TDiodePtr TBoardEngine::getDiodeAtPos(int tx_, int ty_)
{
    std::vector<TDiode*> near;
    const TBoardIndex& index = boardIndex();
    index.diodesIn(tileBox(tx_, ty_), near);
    for (TDiode* d : near)
        if (d->x == tx_ && d->y == ty_) return index.owner(d);
    return nullptr;
}

std::vector<TDevicePtr> TBoardEngine::getDevicesOverlappingBody(const TDraft* draft, int tx_, int ty_,
                                                                const TDevice* device,
                                                                const std::vector<TDevicePtr>& ignore)
{
    std::vector<TDevicePtr> found;
    if (!draft) return found;
    const TBody b = bodyOf(draft, tx_, ty_, device);
    for (const auto& d : deviceList) {
        if (!d->draft || d.get() == device || _containsDevice(d.get(), ignore)) continue;
        const TBody o = bodyOf(d->draft.get(), d->xPos, d->yPos, d.get());
        if (b.left < o.right && o.left < b.right && b.top < o.bottom && o.top < b.bottom) found.push_back(d);
    }
    return found;
}

int TBoardEngine::getAllConnectedThingsAtPos(std::vector<TDevicePtr>& devices, std::vector<TWireComplexPtr>& nets,
                                             std::vector<TDiodePtr>& diodes, int tx_, int ty_)
{
    std::vector<TWireComplex*> start;
    for (const auto& w : wireComplexList)
        if (w->isAt(tx_, ty_)) start.push_back(w.get());
    TDevicePtr device;
    if (start.empty()) {
        device = getDeviceAt(tx_, ty_, 0);
        if (device) {
            for (TWireComplex* w : device->inputs)
                if (w && std::find(start.begin(), start.end(), w) == start.end()) start.push_back(w);
            for (TWireComplex* w : device->outputs)
                if (w && std::find(start.begin(), start.end(), w) == start.end()) start.push_back(w);
        }
    }

    TConnectedFill fill(*this, devices, nets);
    if (!start.empty()) {
        for (TWireComplex* w : start) fill.addWire(w);
        std::unordered_set<const TWireComplex*> collected;
        for (const auto& w : nets) collected.insert(w.get());
        for (const auto& d : diodeList) {
            if (!collected.count(d->fromWire) && !collected.count(d->toWire)) continue;
            if (std::find(diodes.begin(), diodes.end(), d) == diodes.end()) diodes.push_back(d);
        }
    } else if (device) {
        fill.addDevice(device.get());
    }
    return int(devices.size() + nets.size() + diodes.size());
}

void TBoardEngine::_addWire(TWireComplex* net, std::vector<TDevicePtr>& devices, std::vector<TWireComplexPtr>& nets)
{
    TConnectedFill(*this, devices, nets).addWire(net);
}

void TBoardEngine::_addDevice(TDevice* device, std::vector<TDevicePtr>& devices, std::vector<TWireComplexPtr>& nets)
{
    TConnectedFill(*this, devices, nets).addDevice(device);
}

int TBoardEngine::_containsDevice(const TDevice* device, const std::vector<TDevicePtr>& array)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i].get() == device) return int(i) + 1;
    return 0;
}

int TBoardEngine::_containsWire(const TWireComplex* net, const std::vector<TWireComplexPtr>& array)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i].get() == net) return int(i) + 1;
    return 0;
}

int TBoardEngine::getWireIdx(const TWireComplex* net)
{
    if (!net) return -1;
    for (size_t i = 0; i < wireComplexList.size(); ++i)
        if (wireComplexList[i].get() == net) return int(i);
    return -1;
}

TWireComplexPtr TBoardEngine::getWireFromIdx(int i)
{
    if (i < 0 || size_t(i) >= wireComplexList.size()) return nullptr;
    return wireComplexList[size_t(i)];
}

int TBoardEngine::countUsedTransistors()
{
    int sum = 0;
    for (const auto& d : deviceList)
        if (d->draft) sum += d->draft->countTransistors(d.get());
    return sum;
}

int TBoardEngine::countCaptionLines()
{
    int n = 0;
    for (const auto& c : captionList) n += int(std::count(c->txt.begin(), c->txt.end(), '\n')) + 1;
    return n;
}

int TBoardEngine::countCaptionsChars()
{
    int n = 0;
    for (const auto& c : captionList)
        n += countChars(c->txt) - int(std::count(c->txt.begin(), c->txt.end(), '\n'));
    return n;
}

int TBoardEngine::countLEDs()
{
    int n = 0;
    for (const auto& d : deviceList)
        if (dynamic_cast<const TLed*>(d->draft.get()) || dynamic_cast<const TDigital*>(d->draft.get())) ++n;
    return n;
}

int TBoardEngine::countSwitches()
{
    int n = 0;
    for (const auto& d : deviceList)
        if (dynamic_cast<const TSwich*>(d->draft.get())) ++n;
    return n;
}
