// Boards built for the picture tests and the benchmark: real device types
// placed on a grid and wired with nets routed as right-angled runs.
#pragma once

#include "circuit/BoardEngine.h"
#include "circuit/Caption.h"
#include "circuit/Device.h"
#include "circuit/Diode.h"
#include "circuit/Gates.h"
#include "circuit/WireComplex.h"

#include <memory>
#include <string>

class TBoardBuilder {
public:
    TBoardEnginePtr board = TBoardEngine::Create();

    TDevice* place(const TDraftPtr& type, int x, int y, int rot = 0)
    {
        auto d = TDevice::Create(type, x, y, rot);
        board->deviceList.push_back(d);
        return d.get();
    }
    static int outX(const TDevice* d, int pin) { return d->xPos + d->draft->getOutputXPos(pin, d); }
    static int outY(const TDevice* d, int pin) { return d->yPos + d->draft->getOutputYPos(pin, d); }
    static int inX(const TDevice* d, int pin) { return d->xPos + d->draft->getInputXPos(pin, d); }
    static int inY(const TDevice* d, int pin) { return d->yPos + d->draft->getInputYPos(pin, d); }

    // A new net driven by the output pin, with no segments yet.
    TWireComplex* drive(TDevice* from, int pin)
    {
        auto w = TWireComplex::Create();
        board->wireComplexList.push_back(w);
        from->outputs[size_t(pin)] = w.get();
        w->Input = from;
        return w.get();
    }
    // Feeds the input pin from the net and routes a segment run from (sx, sy)
    // to the pin: horizontal to the column midX, vertical, horizontal.
    void feed(TWireComplex* net, int sx, int sy, TDevice* to, int pin, int midX)
    {
        to->inputs[size_t(pin)] = net;
        net->outputList.push_back(to);
        route(net, sx, sy, inX(to, pin), inY(to, pin), midX);
    }
    static void route(TWireComplex* net, int sx, int sy, int ex, int ey, int midX)
    {
        line(net, sx, sy, midX, sy);
        line(net, midX, sy, midX, ey);
        line(net, midX, ey, ex, ey);
    }
    // Unit segments, as the wire mode lays them.
    static void line(TWireComplex* net, int x1, int y1, int x2, int y2)
    {
        const int dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
        while (x1 != x2 || y1 != y2) {
            net->addWire(x1, y1, x1 + dx, y1 + dy);
            x1 += dx;
            y1 += dy;
        }
    }
    TCaption* caption(const std::string& text, int x, int y, int size, int r, int g, int b, int shadow, float align)
    {
        auto c = TCaption::Create();
        c->txt = text;
        c->xPos = x;
        c->yPos = y;
        c->Size = size;
        c->colR = r, c->colG = g, c->colB = b;
        c->bShadow = shadow;
        c->align = align;
        board->captionList.push_back(c);
        return c.get();
    }
    void step(int n)
    {
        for (int i = 0; i < n; ++i) board->updateDevices();
    }
};

// A small board: a constant source feeding a NAND gate through a net with a
// junction, an inverter turned a quarter, an XOR gate, two nets crossing with
// a diode where they cross, and a caption with a shadow.
inline TBoardEnginePtr MakeSmallBoard()
{
    TBoardBuilder b;
    TDevice* src = b.place(TLogic::Create(1, TLogic::kindConst, 0), 2, 3);
    TDevice* nand = b.place(TLogic::Create(2, TLogic::kindAnd, 1), 7, 3);
    TDevice* inv = b.place(TLogic::Create(1, TLogic::kindDelay, 1), 11, 7, 1);
    TDevice* xr = b.place(TLogic::Create(2, TLogic::kindXor, 0), 7, 7);
    using B = TBoardBuilder;

    TWireComplex* one = b.drive(src, 0);
    b.feed(one, B::outX(src, 0), B::outY(src, 0), nand, 0, 5);
    b.feed(one, 5, B::outY(src, 0), nand, 1, 5);
    b.feed(one, 5, B::inY(nand, 1), xr, 0, 5);

    TWireComplex* n2 = b.drive(nand, 0);
    b.feed(n2, B::outX(nand, 0), B::outY(nand, 0), inv, 0, B::inX(inv, 0));

    // The inverter's output runs along row 10 to the left edge and up into
    // the XOR gate; the constant's lower output runs down column 2 across it.
    TWireComplex* n3 = b.drive(inv, 0);
    const int ix = B::outX(inv, 0), iy = B::outY(inv, 0);
    B::line(n3, ix, iy, ix, 10);
    B::line(n3, ix, 10, 1, 10);
    xr->inputs[1] = n3;
    n3->outputList.push_back(xr);
    B::line(n3, B::inX(xr, 1), 10, B::inX(xr, 1), B::inY(xr, 1));

    TWireComplex* down = b.drive(src, 1);
    B::line(down, B::outX(src, 1), B::outY(src, 1), 2, 11);
    b.board->diodeList.push_back(TDiode::Create(2, 10, 0, down, n3));

    b.caption("Gates\nand nets", 12, 1, 1, 40, 40, 160, 1, 0);
    b.step(6);
    return b.board;
}

// Every device kind there is, each with its name underneath; the gates of the
// top row take a 1 on their first input from a constant source, and two nets
// cross at a diode.
inline TBoardEnginePtr MakeKindsBoard()
{
    TBoardBuilder b;
    using B = TBoardBuilder;
    struct TEntry {
        TDraftPtr type;
        std::string label;
        int x, y;
    };
    const TEntry gates[] = {
        {TLogic::Create(2, TLogic::kindAnd, 0), "AND", 5, 6},       {TLogic::Create(2, TLogic::kindAnd, 1), "NAND", 10, 6},
        {TLogic::Create(3, TLogic::kindOr, 0), "OR", 15, 6},         {TLogic::Create(2, TLogic::kindOr, 1), "NOR", 20, 6},
        {TLogic::Create(2, TLogic::kindXor, 0), "XOR", 25, 6},       {TLogic::Create(2, TLogic::kindXor, 1), "XNOR", 30, 6},
        {TLogic::Create(1, TLogic::kindDelay, 1), "NOT", 35, 6},     {TLogic::Create(4, TLogic::kindDelay, 0), "delay", 40, 6},
        {TLogic::Create(4, TLogic::kindAnd, 0), "AND 4", 45, 6},
    };
    const TEntry others[] = {
        {TAdder::Create(0), "half adder", 6, 17},
        {TAdder::Create(1), "full adder", 12, 17},
        {TConverter::Create(2, TConverter::kindPlain), "decoder", 18, 17},
        {TConverter::Create(2, TConverter::kindLatched), "latched", 23, 17},
        {TConverter::Create(2, TConverter::kindEdge), "edge", 28, 17},
        {TMultiplexer::Create(2, 0), "multiplexer", 34, 17},
        {TMultiplexer::Create(2, 1), "demultiplexer", 42, 17},
    };
    TDevice* src = b.place(TLogic::Create(1, TLogic::kindConst, 0), 2, 2);
    b.caption("constant", 1, 4, 0, 0, 0, 0, 0, 0);
    TWireComplex* bus = b.drive(src, 0);
    const int busY = B::outY(src, 0);
    for (const TEntry& e : gates) {
        TDevice* d = b.place(e.type, e.x, e.y);
        const int h = e.type->getHeight(d);
        b.caption(e.label, e.x - 1, e.y + h / 2 + h % 2 + 1, 0, 0, 0, 0, 0, 0.5f);
        const int px = B::inX(d, 0), py = B::inY(d, 0);
        b.feed(bus, px - 1, busY, d, 0, px - 1);
        B::line(bus, px - 1, busY, B::outX(src, 0), busY);
    }
    for (const TEntry& e : others) {
        TDevice* d = b.place(e.type, e.x, e.y);
        const int h = e.type->getHeight(d);
        b.caption(e.label, e.x - 2, e.y + h / 2 + h % 2 + 1, 0, 0, 0, 0, 0, 0);
    }
    // The constant's lower output runs down the left edge; a net from the
    // AND gate's output crosses it at a diode.
    TWireComplex* down = b.drive(src, 1);
    B::line(down, B::outX(src, 1), B::outY(src, 1), 2, 23);
    TDevice* and2 = b.board->deviceList[1].get();
    TWireComplex* across = b.drive(and2, 0);
    B::line(across, B::outX(and2, 0), B::outY(and2, 0), B::outX(and2, 0), 12);
    B::line(across, B::outX(and2, 0), 12, 1, 12);
    b.board->diodeList.push_back(TDiode::Create(2, 12, 0, down, across));
    b.caption("Built-in device kinds", 15, 25, 2, 30, 30, 120, 1, 0);
    b.step(8);
    return b.board;
}
