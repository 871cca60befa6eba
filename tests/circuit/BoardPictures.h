// Boards built for the picture tests and the benchmark: real device types
// placed on a grid and wired with nets routed as right-angled runs.
#pragma once

#include "circuit/BoardEngine.h"
#include "circuit/Caption.h"
#include "circuit/Device.h"
#include "circuit/Diode.h"
#include "circuit/FlipFlops.h"
#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/KeyNames.h"
#include "circuit/Lamps.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/Switches.h"
#include "circuit/WireComplex.h"

#include <memory>
#include <string>

// A board placed and wired by hand; its scripted types are none (carried
// scripts are only kept) unless others are given.
class TBoardBuilder {
public:
    TBoardBuilder() : TBoardBuilder(NoScriptedTypes()) {}
    explicit TBoardBuilder(TScriptedTypes& scripts) : board(TBoardEngine::Create(scripts)) {}

    TBoardEnginePtr board;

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
// top row take a 1 on their first input from a constant source, two nets
// cross at a diode, a switch that is on lights a lamp, and the displays,
// lamps, speaker and storing kinds show some state.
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
    TDevice* src = b.place(TLogic::Create(0, TLogic::kindConst, 0), 2, 2);
    b.caption("constant", 1, 4, 0, 0, 0, 0, 0, 0);
    TWireComplex* bus = b.drive(src, 0);
    const int busY = B::outY(src, 0);
    for (const TEntry& e : gates) {
        TDevice* d = b.place(e.type, e.x, e.y);
        const int h = e.type->getHeight(d);
        b.caption(e.label, e.x - 1, e.y + h / 2 + h % 2 + 1, 0, 0, 0, 0, 0, 0.5f);
        const int px = B::inX(d, 0);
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

    // Sources: switches in both states, a button, a pulse key, a key switch
    // and the clocks; the switch that is on lights the red lamp below it.
    struct TSource {
        TDraftPtr type;
        std::string label;
        int x, data;
    };
    const TSource sources[] = {
        {TSwich::Create(1, 0, -1), "switch off", 3, 0}, {TSwich::Create(1, 0, -1), "switch on", 8, 1},
        {TSwich::Create(0, 0, -1), "button", 13, 0},     {TSwich::Create(0, 1, -1), "pulse key", 18, 0},
        {TSwich::Create(0, 0, 65), "key A", 23, 0},      {TTicker::Create(1000), "clock", 28, 0},
        {TTicker::Create(250), "clock", 33, 0},          {TTicker::Create(1), "manual clock", 38, 0},
        {TTicker::Create(-500), "random", 44, 0},
    };
    InitKeyNames();
    const int srcY = 27;
    TDevice* on = nullptr;
    for (const TSource& e : sources) {
        TDevice* d = b.place(e.type, e.x, srcY);
        d->data = e.data;
        if (e.data) on = d;
        b.caption(e.label, e.x - 2, srcY + 2, 0, 0, 0, 0, 0, 0);
    }
    b.board->deviceList[b.board->deviceList.size() - 2]->creationInfo = "300,700";

    // Lamps, speakers and displays.
    const int lampY = 33;
    // Colours of their own are the catalogue's own-colour variants with the
    // colour in the creation info, as the placement dialog leaves them.
    TDevice* red = b.place(TLed::Create(-1, -1, -1), 8, lampY);
    red->creationInfo = "230,40,40";
    TWireComplex* lit = b.drive(on, 1);
    B::line(lit, B::outX(on, 1), B::outY(on, 1), B::inX(red, 3), B::inY(red, 3));
    red->inputs[3] = lit;
    lit->outputList.push_back(red);
    TDevice* green = b.place(TLed::Create(-1, -1, -1), 3, lampY);
    green->creationInfo = "40,220,40";
    TDevice* blue = b.place(TLed::Create(-1, -1, -1), 13, lampY);
    blue->creationInfo = "60,110,255";
    b.caption("lamps", 2, lampY + 2, 0, 0, 0, 0, 0, 0);
    TDevice* sounding = b.place(TSoundEmitter::Create(440, "a"), 19, lampY);
    b.place(TSoundEmitter::Create(-1, "m"), 24, lampY)->creationInfo = "880,50";
    b.caption("speakers", 18, lampY + 2, 0, 0, 0, 0, 0, 0);
    TDevice* hex1 = b.place(TDigital::Create(0, -1, -1, -1), 31, lampY + 4);
    hex1->creationInfo = "255,40,40";
    TDevice* hex2 = b.place(TDigital::Create(0, -1, -1, -1), 37, lampY + 4);
    hex2->creationInfo = "40,200,60";
    TDevice* seg = b.place(TDigital::Create(1, -1, -1, -1), 43, lampY + 4);
    seg->creationInfo = "250,170,0";
    b.caption("hex displays", 30, lampY + 9, 0, 0, 0, 0, 0, 0);
    b.caption("segments", 41, lampY + 9, 0, 0, 0, 0, 0, 0);

    // Flip-flops, a counter, a shift register and an IC.
    const int ffY = 46;
    struct TStore {
        TDraftPtr type;
        std::string label;
        int x, y, data;
    };
    const TStore stores[] = {
        {TRam::Create(TRam::kindRS, 0), "RS", 3, ffY, 1},       {TRam::Create(TRam::kindClockedRS, 0), "RS clocked", 8, ffY, 0},
        {TRam::Create(TRam::kindD, 0), "D latch", 13, ffY, 0},  {TRam::Create(TRam::kindT, 0), "T", 17, ffY, 0},
        {TRam::Create(TRam::kindEdgeRS, 1), "RS edge", 21, ffY, 0}, {TRam::Create(TRam::kindEdgeD, 0), "D edge", 26, ffY, 0},
        {TCounter::Create(3), "counter", 31, ffY + 1, 5},       {TShiftRegister::Create(4), "shift register", 38, ffY, 0},
    };
    TDevice* shift = nullptr;
    for (const TStore& e : stores) {
        TDevice* d = b.place(e.type, e.x, e.y);
        d->data = e.data;
        const int h = e.type->getHeight(d);
        b.caption(e.label, e.x - 2, e.y + h / 2 + h % 2 + 1, 0, 0, 0, 0, 0, 0);
        if (e.label == "shift register") shift = d;
    }
    shift->stateInfo = "010011001";
    auto ic = TICDescription::Create();
    ic->Name = ic->cap = "ALU";
    ic->id = "$ic1000";
    ic->width = 4;
    ic->Height = 4;
    ic->colR = 60, ic->colG = 80, ic->colB = 160;
    ic->input_cap = {"x", "y", "c"};
    ic->input_xpos = {-2, -2, -2};
    ic->input_ypos = {-1, 0, 1};
    ic->output_cap = {"s", "c"};
    ic->output_xpos = {2, 2};
    ic->output_ypos = {-1, 1};
    b.place(TLoadedDraft::Create(ic), 46, ffY);
    b.caption("IC", 45, ffY + 3, 0, 0, 0, 0, 0, 0);

    b.caption("Built-in device kinds", 2, 52, 2, 30, 30, 120, 1, 0);
    b.step(8);
    // What the steps do not keep: lit lamps, digits, a sounding speaker.
    green->data = 1;
    blue->data = 0;
    hex1->data = TDigital::hexMasks[4];
    hex2->data = TDigital::hexMasks[10];
    seg->data = 1 | 2 | 16 | 32 | 64;
    auto tone = std::make_shared<TSoundContainer>();
    tone->on = 1;
    sounding->obj = tone;
    return b.board;
}

// A clock that ticks every half second driving a red lamp, with a caption:
// the board the end-to-end tests open to watch a simulation run.
inline TBoardEnginePtr MakeBlinkerBoard()
{
    TBoardBuilder b;
    using B = TBoardBuilder;
    TDevice* clock = b.place(TTicker::Create(500), 6, 6);
    TDevice* lamp = b.place(TLed::Create(255, 100, 100), 12, 6);
    TWireComplex* net = b.drive(clock, 0);
    B::line(net, B::outX(clock, 0), B::outY(clock, 0), B::inX(lamp, 2), B::inY(lamp, 2));
    lamp->inputs[2] = net;
    net->outputList.push_back(lamp);
    b.caption("blinker", 5, 9, 0, 0, 0, 0, 0, 0);
    return b.board;
}
