/*
 * Builds random circuits directly into a board's lists of nets, devices and diodes, drawing every
 * choice from the caller's TFastRandom so one seed gives one circuit. fill and fillOneKind lay
 * down nets first, then sources on the first nets, then devices and diodes. makeDevice picks a
 * type with pickType and a net for each pin with net. Every link goes through linkInput and
 * linkOutput, so a net's reader list and its single driver agree with the device's pins.
 * sourceNets counts source devices already on the board, so an input drawn before a source is
 * added never sees that source's nets.
 */
#include "tests/support/RandomCircuit.h"

#include "circuit/Diode.h"
#include "circuit/WireComplex.h"

#include <algorithm>
#include <utility>

TRandomCircuit::TRandomCircuit(TBoardEngine& board, TFastRandom& rnd, TRandomCircuitShape shape)
    : board_(board), rnd_(rnd), shape_(std::move(shape))
{
}

void TRandomCircuit::fill(int nets, int devices, int diodes, int sources)
{
    addNets(nets);
    for (int i = 0; i < sources; ++i) addSource();
    for (int i = 0; i < devices; ++i) addDevice();
    for (int i = 0; i < diodes; ++i) addDiode();
}

void TRandomCircuit::fillOneKind(const TDraftPtr& type, int count, int sources)
{
    // Nets 0 to 4*sources-1 belong to the sources and the next count nets to the outputs; with
    // sources 2 and count 3, inputs draw from nets 0..7 and outputs from nets 8..10.
    addNets(4 * sources + count);
    for (int i = 0; i < sources; ++i) addSource();
    auto& nets = board_.wireComplexList;
    for (int i = 0; i < count; ++i) {
        auto d = TDevice::Create(type, 0, 0);
        board_.deviceList.push_back(d);
        for (size_t k = 0; k < d->inputs.size(); ++k) {
            if (rnd_.GetIntIn(0, 9) >= shape_.inputOpenInTen)
                linkInput(d.get(), k, nets[size_t(rnd_.GetIntIn(0, 4 * sources - 1))].get());
            d->invertedInputs[k] = rnd_.GetIntIn(0, shape_.invertOneIn - 1) == 0;
        }
        for (size_t k = 0; k < d->outputs.size(); ++k) {
            // A second output drawn onto an already driven net gets a fresh net from linkOutput
            // instead, so the board can end up with more than count output nets.
            linkOutput(d.get(), k, nets[size_t(4 * sources + rnd_.GetIntIn(0, count - 1))].get());
            d->invertedOutputs[k] = rnd_.GetIntIn(0, shape_.invertOneIn - 1) == 0;
        }
        // Half of the devices keep 0; the other half draw a value from -1 to 4.
        if (shape_.storedStates) d->data = rnd_.GetIntIn(0, 1) ? rnd_.GetIntIn(-1, 4) : 0;
    }
}

void TRandomCircuit::addNets(int count)
{
    for (int i = 0; i < count; ++i) board_.wireComplexList.push_back(TWireComplex::Create());
}

TDevice* TRandomCircuit::addSource()
{
    // Taken before the new source is on the board, so the first source drives nets 0..3 and the
    // second drives 4..7.
    const size_t first = size_t(sourceNets());
    auto s = TDevice::Create(shape_.source, 0, 0);
    board_.deviceList.push_back(s);
    for (size_t k = 0; k < 4; ++k) linkOutput(s.get(), k, board_.wireComplexList[first + k].get());
    s->data = rnd_.GetIntIn(0, 15);
    return s.get();
}

TDraftPtr TRandomCircuit::pickType()
{
    const auto& types = shape_.types;
    const int n = int(types.size());
    if (shape_.favouredOdds <= 1) return types[size_t(rnd_.GetIntIn(0, n - 1))];
    // A nonzero draw, with odds (favouredOdds-1) in favouredOdds, picks one of the favoured types;
    // with favouredOdds 4 that is 3 draws in 4. A zero draw picks from index othersFrom up to the
    // last type.
    const size_t t = rnd_.GetIntIn(0, shape_.favouredOdds - 1)
                         ? size_t(rnd_.GetIntIn(0, int(shape_.favoured) - 1))
                         : shape_.othersFrom + size_t(rnd_.GetIntIn(0, n - int(shape_.othersFrom) - 1));
    // Clamped so a favoured count larger than the type list still names an existing type.
    return types[std::min(t, size_t(n - 1))];
}

TDevicePtr TRandomCircuit::makeDevice()
{
    auto d = TDevice::Create(pickType(), 0, 0);
    for (size_t i = 0; i < d->inputs.size(); ++i) {
        if (TWireComplex* w = net(shape_.inputOpenInTen, true)) linkInput(d.get(), i, w);
        d->invertedInputs[i] = rnd_.GetIntIn(0, shape_.invertOneIn - 1) == 0;
    }
    for (size_t i = 0; i < d->outputs.size(); ++i) {
        if (TWireComplex* w = net(shape_.outputOpenInTen)) linkOutput(d.get(), i, w);
        d->invertedOutputs[i] = rnd_.GetIntIn(0, shape_.invertOneIn - 1) == 0;
    }
    if (shape_.storedStates) d->data = rnd_.GetIntIn(0, 1) ? rnd_.GetIntIn(-1, 4) : 0;
    return d;
}

TDevice* TRandomCircuit::addDevice()
{
    board_.deviceList.push_back(makeDevice());
    return board_.deviceList.back().get();
}

void TRandomCircuit::addDiode()
{
    auto& nets = board_.wireComplexList;
    TWireComplex* from = net(0);
    TWireComplex* to = net(0);
    if (nets.size() < 2) return;
    // Taking the net after from, wrapping from the last net to the first, keeps the diode between
    // two different nets.
    if (to == from) {
        // The next net of the list instead.
        const auto at = std::find_if(nets.begin(), nets.end(), [from](const auto& n) { return n.get() == from; });
        to = nets[size_t(at - nets.begin() + 1) % nets.size()].get();
    }
    board_.diodeList.push_back(TDiode::Create(0, 0, 0, from, to));
}

TWireComplex* TRandomCircuit::net(int openInTen, bool input)
{
    // With openInTen 0 this never returns null, which is what addDiode relies on.
    if (rnd_.GetIntIn(0, 9) < openInTen) return nullptr;
    auto& nets = board_.wireComplexList;
    // Capped at the board's net count, so a source whose nets are missing is never indexed.
    const int fromSources = std::min(sourceNets(), int(nets.size()));
    if (input && fromSources > 0 && rnd_.GetIntIn(0, 1)) return nets[size_t(rnd_.GetIntIn(0, fromSources - 1))].get();
    return nets[size_t(rnd_.GetIntIn(0, int(nets.size()) - 1))].get();
}

void TRandomCircuit::moveInput(TDevice* d, size_t pin, TWireComplex* w)
{
    if (TWireComplex* old = std::as_const(d->inputs)[pin]) {
        // Only the first entry for d is erased; if two pins of d read the same net, the other pin
        // keeps its entry.
        auto it = std::find(old->outputList.begin(), old->outputList.end(), d);
        if (it != old->outputList.end()) old->outputList.erase(it);
        d->inputs[pin] = nullptr;
    }
    if (w) linkInput(d, pin, w);
}

void TRandomCircuit::moveOutput(TDevice* d, size_t pin, TWireComplex* w)
{
    if (TWireComplex* old = std::as_const(d->outputs)[pin]) {
        // A net has one driver, so clearing Input leaves the old net undriven.
        old->Input = nullptr;
        d->outputs[pin] = nullptr;
    }
    if (w) linkOutput(d, pin, w);
}

void TRandomCircuit::linkInput(TDevice* d, size_t pin, TWireComplex* w)
{
    d->inputs[pin] = w;
    w->outputList.push_back(d);
}

void TRandomCircuit::linkOutput(TDevice* d, size_t pin, TWireComplex* w)
{
    // A net that already has a driver is left alone, and the pin drives a new net appended to the
    // board instead.
    if (w->Input) {
        board_.wireComplexList.push_back(TWireComplex::Create());
        w = board_.wireComplexList.back().get();
    }
    d->outputs[pin] = w;
    w->Input = d;
}

int TRandomCircuit::sourceNets() const
{
    if (!shape_.source) return 0;
    int n = 0;
    // Four nets for each device of the source type on the board.
    for (const auto& d : board_.deviceList) n += d->draft == shape_.source ? 4 : 0;
    return n;
}
