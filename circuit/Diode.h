// A diode: a one-way connection at the tile where two nets cross. In a step
// the receiving net takes the feeding net's read-side value when nothing else
// set it in this step (wired OR); like a device it adds one step of delay.
//
// Ownership: owned by its board's diodeList; the two nets belong to the board
// and are only referred to (they do not know their diodes: the board scans its
// diode list). Drawing is in circuit/DeviceDrawing.cpp.
#pragma once

#include "circuit/HideFlag.h"

#include <memory>

class TWireComplex;
class TDiode;
using TDiodePtr = std::shared_ptr<TDiode>;

class TDiode {
public:
    int x = 0, y = 0;
    // Quarter turns of the symbol: 0/2 the vertical net feeds the horizontal
    // one, 1/3 the horizontal net feeds the vertical one.
    int align = 0;
    TWireComplex* fromWire = nullptr;   // the net whose value flows (not owning)
    TWireComplex* toWire = nullptr;     // the net that receives it (not owning)
    THideFlag HIDE;                     // skip the next drawing pass once (circuit/HideFlag.h)
    int notValid = 0;                   // set when the diode is removed from its board

    virtual ~TDiode() = default;

    static TDiodePtr Create(int x, int y, int align, TWireComplex* fromWire, TWireComplex* toWire);
    virtual TDiodePtr Copy();
    virtual int GetX() { return x; }
    virtual int GetY() { return y; }
    virtual int getAlign() { return align; }
    virtual TWireComplex* getFromWire() { return fromWire; }
    virtual TWireComplex* getToWire() { return toWire; }
    // Phase two of a step: when toWire's State is 0 it takes fromWire's
    // GetState (SignalRules::diodeFlow).
    virtual int Update();
    // The diode picture turned by align quarter turns at its tile; (x, y) is
    // the screen position of the board's origin. With colourSet the current
    // colour is used, else (r, g, b) while the feeding net is at 1 and black
    // otherwise. The colour is not restored.
    virtual void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, int colourSet, int r,
                      int g, int b);
};
