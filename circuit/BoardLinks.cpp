/*
 * Checks that both sides of every net–device link agree and that each diode joins two different
 * board nets, and reports the first break as text that names things by their list position.
 * TMembers maps each pointer to its position, so one hash lookup answers both membership and
 * position. Small helpers each test one rule and return the first message. The span form of
 * FirstBrokenLink tallies, for each (net, device) pair, both listings and input pins in one map,
 * while brokenAround checks only the touched things against the whole board by rescanning their
 * pins.
 */
#include "circuit/BoardLinks.h"

#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/Diode.h"
#include "circuit/WireComplex.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using TBroken = std::optional<std::string>;

std::string str(size_t n) { return std::to_string(n); }

template <class Pins, class T>
size_t countOf(const Pins& pins, const T* thing)
{
    // Linear count of the entries equal to `thing`; for example, pins {A, B, A} and A give 2.
    size_t n = 0;
    for (size_t i = 0; i < pins.size(); ++i)
        if (pins[i] == thing) ++n;
    return n;
}

// The nets and devices that count as on the board, with their positions.
class TMembers {
public:
    // A pointer listed twice keeps its first position, because emplace does not overwrite.
    TMembers(std::span<TWireComplex* const> nets, std::span<TDevice* const> devices)
    {
        nets_.reserve(nets.size());
        for (size_t i = 0; i < nets.size(); ++i) nets_.emplace(nets[i], i);
        devices_.reserve(devices.size());
        for (size_t i = 0; i < devices.size(); ++i) devices_.emplace(devices[i], i);
    }
    // Position, or -1 when not a member.
    long net(const TWireComplex* n) const { return find(nets_, n); }
    long device(const TDevice* d) const { return find(devices_, d); }

private:
    std::unordered_map<const TWireComplex*, size_t> nets_;
    std::unordered_map<const TDevice*, size_t> devices_;

    template <class T>
    static long find(const std::unordered_map<const T*, size_t>& map, const T* thing)
    {
        auto it = map.find(thing);
        // Positions are stored as size_t and returned as long so that -1 can mean absent.
        return it == map.end() ? -1 : long(it->second);
    }
};

// The driver side of net `n` (member at `ni`).
TBroken driverOf(const TMembers& on, const TWireComplex& n, size_t ni)
{
    // A net without a driver passes. Otherwise its driver must be on the board and have exactly
    // one output pin naming the net: outputs {n, n} report "2 output pins".
    const TDevice* driver = n.Input;
    if (!driver) return std::nullopt;
    const long di = on.device(driver);
    if (di < 0) return "net " + str(ni) + " is driven by a device that is not on the board";
    const size_t pins = countOf(driver->outputs, &n);
    if (pins == 1) return std::nullopt;
    if (pins == 0)
        return "net " + str(ni) + " is driven by device " + str(size_t(di)) +
               ", but none of its output pins names the net";
    return "net " + str(ni) + " is driven by " + str(pins) + " output pins of device " + str(size_t(di));
}

// The output pins of device `d` (member at `di`).
TBroken outputsOf(const TMembers& on, const TDevice& d, size_t di)
{
    // Null output pins are skipped. The first non-null pin whose net is off the board, or whose
    // net names another driver or none, ends the scan.
    for (size_t p = 0; p < d.outputs.size(); ++p) {
        const TWireComplex* n = std::as_const(d.outputs)[p];
        if (!n) continue;
        const std::string pin = "output " + str(p) + " of device " + str(di);
        const long ni = on.net(n);
        if (ni < 0) return pin + " names a net that is not on the board";
        if (n->Input == &d) continue;
        // The driver's position is looked up only when there is a driver; a driver not on the
        // board is worded as "another device".
        const long driver = n->Input ? on.device(n->Input) : -1;
        return pin + " names net " + str(size_t(ni)) + ", which " +
               (n->Input ? (driver >= 0 ? "is driven by device " + str(size_t(driver)) : "is driven by another device")
                         : std::string("has no driver"));
    }
    return std::nullopt;
}

std::string listedWrongly(size_t ni, size_t di, size_t listed, size_t pins)
{
    return "net " + str(ni) + " lists device " + str(di) + " " + str(listed) + " time(s), but " + str(pins) +
           " of its input pins name the net";
}

// Every device `n` lists, once each, with how often; a device not on the
// board is broken.
TBroken listedBy(const TMembers& on, const TWireComplex& n, size_t ni,
                 std::vector<std::pair<const TDevice*, size_t>>& listed)
{
    // `listed` is reused between nets, so it is cleared first. It holds each distinct device once,
    // with the number of times the net lists it.
    listed.clear();
    for (const TDevice* d : n.outputList) {
        if (on.device(d) < 0) return "net " + str(ni) + " lists a device that is not on the board";
        auto it = std::find_if(listed.begin(), listed.end(), [d](const auto& e) { return e.first == d; });
        if (it == listed.end())
            listed.emplace_back(d, 1);
        else
            ++it->second;
    }
    return std::nullopt;
}

// Diode `d` (at `di` in its list).
TBroken diodeAt(const TMembers& on, const TDiode& d, size_t di)
{
    // A null end counts as -1, just like an off-board end. When both ends fail, `from` is tested
    // first, so the message says "is fed by".
    const long from = d.fromWire ? on.net(d.fromWire) : -1, to = d.toWire ? on.net(d.toWire) : -1;
    if (from < 0 || to < 0)
        return "diode " + str(di) + (from < 0 ? " is fed by" : " feeds") + " a net that is not on the board";
    // Distinct pointers get distinct positions, so equal positions mean both ends name one net.
    if (from == to) return "diode " + str(di) + " joins net " + str(size_t(from)) + " to itself";
    return std::nullopt;
}

std::vector<TDiode*> diodesOf(TBoardEngine& board)
{
    std::vector<TDiode*> diodes;
    for (const auto& d : board.diodeList) diodes.push_back(d.get());
    return diodes;
}

} // namespace

TBroken FirstBrokenDiode(std::span<TWireComplex* const> nets, std::span<TDiode* const> diodes)
{
    // Diodes only name nets, so the device side of the membership is left empty.
    const TMembers on(nets, {});
    for (size_t i = 0; i < diodes.size(); ++i)
        if (TBroken b = diodeAt(on, *diodes[i], i)) return b;
    return std::nullopt;
}

TBroken FirstBrokenLink(std::span<TWireComplex* const> nets, std::span<TDevice* const> devices)
{
    const TMembers on(nets, devices);
    // (net, device) -> how often the net lists the device, and how many of the
    // device's input pins name the net; every pair must agree.
    struct TCounts {
        size_t listed = 0, pins = 0;
    };
    std::unordered_map<uint64_t, TCounts> pairs;
    // The net position goes in the high 32 bits and the device position in the low 32: net 3 with
    // device 5 gives 3 << 32 | 5.
    auto key = [](size_t ni, size_t di) { return uint64_t(ni) << 32 | uint64_t(di); };
    // First pass: counts each device's input pins per net. A pin naming an off-board net fails
    // here, before any net is read.
    for (size_t di = 0; di < devices.size(); ++di) {
        const TDevice& d = *devices[di];
        for (size_t p = 0; p < d.inputs.size(); ++p) {
            const TWireComplex* n = std::as_const(d.inputs)[p];
            if (!n) continue;
            const long ni = on.net(n);
            if (ni < 0) return "input " + str(p) + " of device " + str(di) + " names a net that is not on the board";
            ++pairs[key(size_t(ni), di)].pins;
        }
    }
    // Second pass: for each net, its driver is checked first and then its listings are counted.
    // The comparison waits until the whole outputList has been counted, so a device listed twice
    // is compared with its total.
    for (size_t ni = 0; ni < nets.size(); ++ni) {
        const TWireComplex& n = *nets[ni];
        if (TBroken b = driverOf(on, n, ni)) return b;
        for (const TDevice* d : n.outputList) {
            const long di = on.device(d);
            if (di < 0) return "net " + str(ni) + " lists a device that is not on the board";
            ++pairs[key(ni, size_t(di))].listed;
        }
        for (const TDevice* d : n.outputList) {
            const size_t di = size_t(on.device(d));
            const TCounts& c = pairs[key(ni, di)];
            if (c.listed != c.pins) return listedWrongly(ni, di, c.listed, c.pins);
        }
    }
    // Third pass: catches pins whose net never lists the device at all. Pass two misses these
    // because it only reaches pairs through outputList; for example, input 0 naming net 4 with an
    // empty outputList leaves listed 0 and pins 1.
    for (size_t di = 0; di < devices.size(); ++di) {
        const TDevice& d = *devices[di];
        for (size_t p = 0; p < d.inputs.size(); ++p) {
            const TWireComplex* n = std::as_const(d.inputs)[p];
            if (!n) continue;
            // The cast cannot see -1, because the first pass already returned on any off-board
            // net.
            const size_t ni = size_t(on.net(n));
            if (pairs[key(ni, di)].listed == 0)
                return "input " + str(p) + " of device " + str(di) + " names net " + str(ni) +
                       ", which does not list the device";
        }
        if (TBroken b = outputsOf(on, d, di)) return b;
    }
    return std::nullopt;
}

TBroken FirstBrokenLink(TBoardEngine& board)
{
    // Positions in the messages are indices into the board's own lists.
    std::vector<TWireComplex*> nets;
    std::vector<TDevice*> devices;
    for (const auto& n : board.wireComplexList) nets.push_back(n.get());
    for (const auto& d : board.deviceList) devices.push_back(d.get());
    // Diodes are checked only after every net–device link holds.
    if (TBroken b = FirstBrokenLink(nets, devices)) return b;
    return FirstBrokenDiode(nets, diodesOf(board));
}

namespace {

TBroken brokenAround(TBoardEngine& board, std::span<TWireComplex* const> nets, std::span<TDevice* const> devices)
{
    // Membership is built from the whole board, so the links of touched things are judged against
    // what the board lists now.
    std::vector<TWireComplex*> allNets;
    std::vector<TDevice*> allDevices;
    for (const auto& n : board.wireComplexList) allNets.push_back(n.get());
    for (const auto& d : board.deviceList) allDevices.push_back(d.get());
    const TMembers on(allNets, allDevices);
    std::vector<std::pair<const TDevice*, size_t>> listed;
    for (const TWireComplex* n : nets) {
        const long ni = on.net(n);
        // A touched net that is gone is skipped without being dereferenced, since it may have been
        // freed.
        if (ni < 0) continue;
        if (TBroken b = driverOf(on, *n, size_t(ni))) return b;
        if (TBroken b = listedBy(on, *n, size_t(ni), listed)) return b;
        for (const auto& [d, times] : listed) {
            // Pins are counted by scanning the device, instead of building a pair map, so the cost
            // follows only the touched things.
            const size_t pins = countOf(d->inputs, n);
            if (pins != times) return listedWrongly(size_t(ni), size_t(on.device(d)), times, pins);
        }
    }
    for (const TDevice* d : devices) {
        const long di = on.device(d);
        if (di < 0) continue;
        for (size_t p = 0; p < d->inputs.size(); ++p) {
            const TWireComplex* n = std::as_const(d->inputs)[p];
            if (!n) continue;
            const long ni = on.net(n);
            if (ni < 0)
                return "input " + str(p) + " of device " + str(size_t(di)) + " names a net that is not on the board";
            // Both sides are counted directly for each pin. A net named by several pins of the
            // device repeats the same comparison.
            const size_t times = countOf(n->outputList, d), pins = countOf(d->inputs, n);
            if (times != pins) return listedWrongly(size_t(ni), size_t(di), times, pins);
        }
        if (TBroken b = outputsOf(on, *d, size_t(di))) return b;
    }
    const std::vector<TDiode*> diodes = diodesOf(board);
    for (size_t i = 0; i < diodes.size(); ++i) {
        const TDiode& d = *diodes[i];
        // Pointers are only compared here, so a diode still naming a removed net is caught without
        // reading that net; diodeAt then reports its end as off the board.
        const bool touched = std::any_of(nets.begin(), nets.end(),
                                         [&d](const TWireComplex* n) { return n == d.fromWire || n == d.toWire; });
        if (!touched) continue;
        if (TBroken b = diodeAt(on, d, i)) return b;
    }
    return std::nullopt;
}

} // namespace

bool LinksHoldAround(TBoardEngine& board, std::span<TWireComplex* const> nets, std::span<TDevice* const> devices)
{
    const TBroken broken = brokenAround(board, nets, devices);
    // The first broken link goes to stderr, and false goes to the caller's assertion.
    if (broken) std::fprintf(stderr, "broken link after an edit: %s\n", broken->c_str());
    return !broken;
}
