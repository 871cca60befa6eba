/*
 * Makes diodes, copies them with both nets shared and default HIDE and notValid, and in a step
 * lets SignalRules::diodeFlow move the feeding net's value into the receiving net.
 */
#include "circuit/Diode.h"

#include "circuit/SignalRules.h"
#include "circuit/WireComplex.h"

TDiodePtr TDiode::Create(int x, int y, int align, TWireComplex* fromWire, TWireComplex* toWire)
{
    auto d = std::make_shared<TDiode>();
    d->x = x;
    d->y = y;
    d->align = align;
    d->fromWire = fromWire;
    d->toWire = toWire;
    return d;
}

TDiodePtr TDiode::Copy() { return Create(x, y, align, fromWire, toWire); }

int TDiode::Update()
{
    // A diode missing either net does nothing and reports 0; otherwise it reports 1.
    if (!fromWire || !toWire) return 0;
    SignalRules::diodeFlow(*fromWire, *toWire);
    return 1;
}
