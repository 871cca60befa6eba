// Clock cycles per second of deep and wide circuits, each driven by a clock
// just slow enough for the circuit to settle, with the full step beside the
// activity-driven step (the mode the program uses: auto) in the same run;
// the frames per second of boards with a running counter at the highest
// speed setting (32 steps per frame), update and draw; and the steps per
// second of slow clocks made of a delay line and an inverter.
//
// The clock is a clock device on an injected millisecond clock that moves one
// millisecond per step, so its period in milliseconds is its period in steps.
// It starts low; each period then ends after the high half, which is longer
// than the circuit's depth.
// Every circuit's result is checked after the run (the chain's end follows
// the clock, the counters count). Read "cycles_per_s" and "frames_per_second";
// the second argument is 0 for the full step, 1 for the activity-driven step
// (the auto mode), 2 for the activity-driven step alone (never the full one),
// the third the steps per runSteps call (0: some 20,000 in one call; 32: as
// the program steps at its highest speed, one call per frame).
// Circuits of inverters are also run by a bare loop over one byte per net
// (the same work per gate, nothing else) for as many steps (timed on a sample
// of them taken in slices while the board runs, and scaled), and the ratio of
// the board's time to the bare loop's is printed beside: "x_bare" (the bare
// activity loop for the activity-driven step, the bare full loop for the full
// step; processor time), with "ns_per_eval" the board's time per evaluated
// device, and for the auto mode "x_best_bare", the ratio to the cheaper of
// the two bare loops. "x_plain" (activity-driven and auto modes): the ratio
// to the plain loop a hand-written C program of the one circuit would run,
// one list of the gates whose input changed and a mark each (every net has
// one source, so no list of written nets). "full_share": the share of the
// auto mode's steps that were full steps.
#include "../tests/circuit/CircuitTestUtil.h"

#include "circuit/BoardEngine.h"
#include "circuit/CircuitStep.h"
#include "circuit/FlipFlops.h"
#include "circuit/Gates.h"
#include "circuit/Lamps.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/Switches.h"
#include "gui/Pics.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "platform/qt/RasterGraphics.h"

#include <benchmark/benchmark.h>

#include "BenchPictures.h"

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::shared_ptr<TLogic> Inverter() { static auto t = TLogic::Create(1, TLogic::kindDelay, 1); return t; }

// A board under test: the board, the clock's period in steps and a check of
// the result after `cycles` whole clock cycles. A clock made of gates (a
// ring) names its devices and the net it drives, which the bare loop stands
// in for by a square wave of the same period.
struct TClocked {
    TTestBoard tb;
    int period = 0;
    std::function<std::string(long cycles)> check;
    std::vector<const TDevice*> ringDevices;
    TWireComplex* ringNet = nullptr;
};

// The clock device on net `out`, high for the first half of each period.
void AddClock(TClocked& c, TWireComplex* out, int period)
{
    c.period = period;
    TDevice* clock = c.tb.place(TTicker::Create(period));
    TTestBoard::out(clock, 0, out);
}

// A chain of `depth` inverters from `start`; returns the net at its end.
TWireComplex* AddInverterChain(TClocked& c, TWireComplex* start, int depth)
{
    TWireComplex* prev = start;
    for (int i = 0; i < depth; ++i) {
        TWireComplex* next = c.tb.net();
        TDevice* d = c.tb.place(Inverter());
        TTestBoard::in(d, 0, prev);
        TTestBoard::out(d, 0, next);
        prev = next;
    }
    return prev;
}

// `chains` chains of `depth` inverters, all fed by the clock.
std::unique_ptr<TClocked> InverterChains(int chains, int depth)
{
    auto c = std::make_unique<TClocked>();
    TWireComplex* clock = c->tb.net();
    AddClock(*c, clock, 2 * depth + 6);
    std::vector<TWireComplex*> ends;
    for (int k = 0; k < chains; ++k) {
        ends.push_back(AddInverterChain(*c, clock, depth));
    }
    // At the end of a whole period the clock is high and has been for longer
    // than the chain's depth: an even chain ends high, an odd one low.
    c->check = [ends, depth](long) -> std::string {
        for (TWireComplex* e : ends)
            if (e->GetState != (depth + 1) % 2) return "a chain's end does not follow the clock";
        return "";
    };
    return c;
}

// A chain of `depth` inverters fed by a clock ring placed before it on the
// board: a delay line of depth + 2 steps whose output an inverter feeds back,
// so that the ring's net turns over every depth + 3 steps. The ring's devices
// wait in the step's queue with the chain's wave, far apart in the list.
std::unique_ptr<TClocked> RingBeforeChain(int depth)
{
    auto c = std::make_unique<TClocked>();
    const int length = depth + 2;
    c->period = 2 * (length + 1);
    TWireComplex* a = c->tb.net();
    TWireComplex* q = c->tb.net();
    TDevice* line = c->tb.place(TLogic::Create(length, TLogic::kindDelay, 0));
    TTestBoard::in(line, 0, a);
    TTestBoard::out(line, 0, q);
    TDevice* inv = c->tb.place(Inverter());
    TTestBoard::in(inv, 0, q);
    TTestBoard::out(inv, 0, a);
    c->ringDevices = {line, inv};
    c->ringNet = a;
    TWireComplex* prev = AddInverterChain(*c, a, depth);
    // The delay line's text holds the ring net's values, newest first: the
    // chain's end is the value the net had `depth` steps ago, inverted
    // `depth` times.
    c->check = [line, end = prev, depth](long) -> std::string {
        const std::string& h = line->stateInfo;
        if (h.size() < size_t(depth) || (h[size_t(depth) - 1] != '0' && h[size_t(depth) - 1] != '1'))
            return "the clock ring holds no history";
        const int want = (h[size_t(depth) - 1] == '1') ^ (depth % 2);
        return end->GetState == want ? "" : "the chain's end does not follow the clock ring";
    };
    return c;
}

// Bits of the nets as a number, bit 0 first.
int Value(const std::vector<TWireComplex*>& bits)
{
    int v = 0;
    for (size_t i = 0; i < bits.size(); ++i) v |= bits[i]->GetState << i;
    return v;
}

// A ripple counter of toggle flip-flops: the first toggles on the clock's
// rising edge, each further one when the one before falls (inverted input).
std::unique_ptr<TClocked> RippleCounter(int bits)
{
    auto c = std::make_unique<TClocked>();
    TWireComplex* clock = c->tb.net();
    AddClock(*c, clock, 2 * bits + 6);
    auto toggle = TRam::Create(TRam::kindT, 0);
    std::vector<TWireComplex*> q;
    TWireComplex* prev = clock;
    for (int i = 0; i < bits; ++i) {
        TDevice* d = c->tb.place(toggle);
        TTestBoard::in(d, 0, prev);
        d->invertedInputs[0] = i > 0;
        // Its inverted input reads 1 from the start: taken as already seen,
        // so that the counter starts at 0.
        d->data = i > 0 ? 2 : 0;
        q.push_back(c->tb.net());
        TTestBoard::out(d, 0, q.back());
        prev = q.back();
    }
    c->check = [q, bits](long cycles) -> std::string {
        const long want = cycles % (1L << bits);
        return Value(q) == want ? "" : "counted " + std::to_string(Value(q)) + ", want " + std::to_string(want);
    };
    return c;
}

// A 4-bit accumulator of gates: a register of edge-triggered D flip-flops
// takes, on each rising clock edge, its value plus a constant 5, added by a
// ripple-carry adder of 3-input XORs (sum) and AND/OR majorities (carry).
std::unique_ptr<TClocked> Accumulator()
{
    constexpr int bits = 4, addend = 5;
    auto c = std::make_unique<TClocked>();
    TTestBoard& tb = c->tb;
    TWireComplex* clock = tb.net();
    AddClock(*c, clock, 32);
    auto xor3 = TLogic::Create(3, TLogic::kindXor, 0);
    auto and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    auto or3 = TLogic::Create(3, TLogic::kindOr, 0);
    auto reg = TRam::Create(TRam::kindEdgeD, 0);
    auto one = TLogic::Create(0, TLogic::kindConst, 0);

    TDevice* k = tb.place(one);
    std::vector<TWireComplex*> q, b, sum;
    for (int i = 0; i < bits; ++i) {
        q.push_back(tb.net());
        sum.push_back(tb.net());
        b.push_back(tb.net());
        TTestBoard::out(k, i, b.back());
        k->invertedOutputs[size_t(i)] = ((addend >> i) & 1) == 0;
    }
    TWireComplex* carry = nullptr;   // open: 0
    for (int i = 0; i < bits; ++i) {
        TDevice* s = tb.place(xor3);
        TTestBoard::in(s, 0, q[size_t(i)]);
        TTestBoard::in(s, 1, b[size_t(i)]);
        if (carry) TTestBoard::in(s, 2, carry);
        TTestBoard::out(s, 0, sum[size_t(i)]);
        TWireComplex* pairs[3][2] = {{q[size_t(i)], b[size_t(i)]}, {q[size_t(i)], carry}, {b[size_t(i)], carry}};
        TDevice* m = tb.place(or3);
        for (int p = 0; p < 3; ++p) {
            TDevice* a = tb.place(and2);
            TTestBoard::in(a, 0, pairs[p][0]);
            if (pairs[p][1]) TTestBoard::in(a, 1, pairs[p][1]);
            TWireComplex* t = tb.net();
            TTestBoard::out(a, 0, t);
            TTestBoard::in(m, p, t);
        }
        carry = tb.net();
        TTestBoard::out(m, 0, carry);
        TDevice* r = tb.place(reg);
        TTestBoard::in(r, 0, sum[size_t(i)]);
        TTestBoard::in(r, 1, clock);
        TTestBoard::out(r, 0, q[size_t(i)]);
    }
    c->check = [q](long cycles) -> std::string {
        const long want = (cycles * addend) % (1 << bits);
        return Value(q) == want ? "" : "holds " + std::to_string(Value(q)) + ", want " + std::to_string(want);
    };
    return c;
}

// A ring of inverters from all nets 0: every net changes in every step, so
// every device is evaluated in every step. A "cycle" is two steps.
std::unique_ptr<TClocked> BusyRing(int length)
{
    auto c = std::make_unique<TClocked>();
    c->period = 2;
    TWireComplex* first = c->tb.net();
    TWireComplex* prev = first;
    for (int i = 0; i < length; ++i) {
        TWireComplex* next = i + 1 < length ? c->tb.net() : first;
        TDevice* d = c->tb.place(Inverter());
        TTestBoard::in(d, 0, prev);
        TTestBoard::out(d, 0, next);
        prev = next;
    }
    TBoardEngine* b = c->tb.board.get();
    c->check = [b](long) -> std::string {
        for (const auto& w : b->wireComplexList)
            if (w->GetState != 0) return "the ring went out of step";
        return "";
    };
    return c;
}

std::unique_ptr<TClocked> Make(int circuit)
{
    switch (circuit) {
    case 0: return InverterChains(1, 100);
    case 1: return InverterChains(1, 1000);
    case 2: return InverterChains(1, 10000);
    case 3: return InverterChains(100, 100);
    case 4: return InverterChains(1000, 10);
    case 5: return RippleCounter(16);
    case 6: return Accumulator();
    case 7: return BusyRing(10000);
    case 8: return InverterChains(1, 100000);
    case 9: return InverterChains(100, 10);
    case 10: return InverterChains(10000, 10);
    case 11: return InverterChains(100000, 10);
    case 12: return RingBeforeChain(10000);
    case 13: return RingBeforeChain(100000);
    case 14: return BusyRing(1000);
    case 15: return BusyRing(100000);
    default: return RingBeforeChain(1000);
    }
}

const char* const kNames[] = {"100 inverters",  "1000 inverters", "10000 inverters", "100 chains x 100",
                              "1000 chains x 10", "16-bit ripple counter", "4-bit accumulator",
                              "10000-inverter ring, all busy", "100000 inverters", "100 chains x 10",
                              "10000 chains x 10", "100000 chains x 10",
                              "clock ring before 10000 inverters", "clock ring before 100000 inverters",
                              "1000-inverter ring, all busy", "100000-inverter ring, all busy",
                              "clock ring before 1000 inverters"};

// A board of one clock and inverters as plain arrays, one byte per net, with
// the two ways of stepping it stripped to the work itself: the bare full
// loop (every gate, then every net flips) and the bare activity loop (the
// gates whose input changed, then the nets they wrote flip, and the readers
// of the nets that changed wait for the next step). Empty when the board
// holds anything else.
struct TBareCircuit {
    int period = 0;
    uint32_t clockNet = 0;
    std::vector<uint32_t> in, out;                   // per gate
    std::vector<uint32_t> readerStart, readers;      // per net, the gates reading it
    // A byte of the loops' state. Not a character type: a store through it
    // cannot change the vectors' own pointers, so the compiler keeps them in
    // registers (as a plain C loop over arrays would).
    enum Byte : uint8_t {};
    std::vector<Byte> get, set, queued, written;
    std::vector<uint32_t> pending, current, dirty;
    // The plain loop's state: its list of gates for this step and the next
    // (fixed arrays with a count each) and the gates' new outputs.
    std::vector<uint32_t> listNow, listNext;
    size_t countNext = 0;
    std::vector<Byte> next;
    // A board of toggle flip-flops instead of inverters: per gate whether its
    // input is inverted, and its state (the output, and 2 while its input has
    // been high).
    bool toggles = false;
    std::vector<Byte> flip, data;
    TTicker::TPhaseMemo memo;

    static TBareCircuit of(const TClocked& clocked)
    {
        TBareCircuit c;
        const TBoardEngine& b = *clocked.tb.board;
        std::unordered_map<const TWireComplex*, uint32_t> index;
        for (const auto& w : b.wireComplexList) index.emplace(w.get(), uint32_t(index.size()));
        const size_t nets = index.size();
        std::vector<std::vector<uint32_t>> read(nets);
        if (clocked.ringNet) {
            c.period = clocked.period;
            c.clockNet = index.at(clocked.ringNet);
        }
        for (const auto& d : b.deviceList) {
            if (std::find(clocked.ringDevices.begin(), clocked.ringDevices.end(), d.get()) !=
                clocked.ringDevices.end())
                continue;
            if (auto* t = dynamic_cast<TTicker*>(d->draft.get()); t && !d->outputs.empty() && d->outputs[0]) {
                c.period = t->Time;
                c.clockNet = index.at(d->outputs[0]);
                continue;
            }
            const auto* ram = dynamic_cast<const TRam*>(d->draft.get());
            const bool toggle = ram && ram->kind == TRam::kindT;
            if (d->draft != TDraftPtr(Inverter()) && !toggle) return {};
            if (!d->inputs[0] || !d->outputs[0] || (!c.in.empty() && toggle != c.toggles)) return {};
            c.toggles = toggle;
            c.flip.push_back(Byte(toggle && d->invertedInputs[0]));
            c.data.push_back(Byte(toggle ? d->data : 0));
            read[index.at(d->inputs[0])].push_back(uint32_t(c.in.size()));
            c.in.push_back(index.at(d->inputs[0]));
            c.out.push_back(index.at(d->outputs[0]));
        }
        if (c.period == 0) return {};
        c.readerStart.push_back(0);
        for (const auto& r : read) {
            c.readers.insert(c.readers.end(), r.begin(), r.end());
            c.readerStart.push_back(uint32_t(c.readers.size()));
        }
        c.get.assign(nets, Byte(0));
        c.set.assign(nets, Byte(0));
        c.written.assign(nets, Byte(0));
        c.queued.assign(c.in.size(), Byte(0));
        for (const auto& w : b.wireComplexList) c.get[index.at(w.get())] = Byte(int(w->GetState));
        // Every gate waits for the first step.
        for (uint32_t g = 0; g < c.in.size(); ++g) {
            c.queued[g] = Byte(1);
            c.pending.push_back(g);
        }
        c.listNow.assign(c.in.size(), 0);
        c.listNext = c.pending;
        c.countNext = c.pending.size();
        c.next.assign(c.in.size(), Byte(0));
        return c;
    }
    bool empty() const { return period == 0; }

    // Gate g's value from its input's value x (a toggle flip-flop's state
    // follows its input first).
    template <bool Toggles>
    [[gnu::always_inline]] Byte gate(uint32_t g, Byte x)
    {
        if constexpr (!Toggles) {
            return Byte(x ^ 1);
        } else {
            Byte& d = data[g];
            if (x ^ flip[g])
                d = d < 2 ? Byte((d ^ 1) | 2) : d;
            else
                d = Byte(d & 1);
            return Byte(d & 1);
        }
    }

    // n steps of either loop (the kind of gate chosen once); the activity
    // loop returns how many gates it evaluated.
    void fullSteps(long n)
    {
        if (toggles)
            for (long i = 0; i < n; ++i) fullStepOf<true>();
        else
            for (long i = 0; i < n; ++i) fullStepOf<false>();
    }
    double activitySteps(long n)
    {
        double e = 0;
        if (toggles)
            for (long i = 0; i < n; ++i) e += double(activityStepOf<true>());
        else
            for (long i = 0; i < n; ++i) e += double(activityStepOf<false>());
        return e;
    }

    // The plain loop: what a hand-written C loop of this one circuit would
    // do, one list of the gates whose input changed and a mark each (no
    // list of written nets: every net has one source). n steps; returns how
    // many gates it evaluated (and the clock).
    [[gnu::noinline]] double plainSteps(long n) { return toggles ? plainStepsOf<true>(n) : plainStepsOf<false>(n); }

    template <bool Toggles>
    double plainStepsOf(long n)
    {
        // The list the step walks (count gates) and the one it fills for
        // the next step; they trade places after every step.
        uint32_t* walk = listNext.data();
        uint32_t* fill = listNow.data();
        size_t count = countNext, listed = 0;
        double e = 0;
        auto changed = [&](uint32_t net, Byte v) {
            get[net] = v;
            for (uint32_t i = readerStart[net]; i < readerStart[net + 1]; ++i) {
                const uint32_t g = readers[i];
                if (!queued[g]) {
                    queued[g] = Byte(1);
                    fill[listed++] = g;
                }
            }
        };
        for (long step = 0; step < n; ++step) {
            // The listed gates read the values of the step before; then
            // their outputs (and the clock's) that changed are set.
            listed = 0;
            for (size_t k = 0; k < count; ++k) {
                const uint32_t g = walk[k];
                queued[g] = Byte(0);
                next[g] = gate<Toggles>(g, get[in[g]]);
            }
            if (const Byte c = Byte(TTicker::squareWave(period, memo)); c != get[clockNet]) changed(clockNet, c);
            for (size_t k = 0; k < count; ++k) {
                const uint32_t g = walk[k];
                if (next[g] != get[out[g]]) changed(out[g], next[g]);
            }
            e += double(count + 1);
            std::swap(walk, fill);
            count = listed;
        }
        if (walk != listNext.data()) listNow.swap(listNext);
        countNext = count;
        return e;
    }

    template <bool Toggles>
    void fullStepOf()
    {
        set[clockNet] = Byte(TTicker::squareWave(period, memo));
        for (uint32_t g = 0; g < in.size(); ++g) set[out[g]] = gate<Toggles>(g, get[in[g]]);
        for (size_t n = 0; n < get.size(); ++n) {
            get[n] = set[n];
            set[n] = Byte(0);
        }
    }

    template <bool Toggles>
    size_t activityStepOf()
    {
        current.swap(pending);
        pending.clear();
        auto write = [&](uint32_t n, Byte v) {
            set[n] = v;
            if (!written[n]) {
                written[n] = Byte(1);
                dirty.push_back(n);
            }
        };
        // The clock's net is written when its value changes (no other
        // source writes it).
        if (const Byte c = Byte(TTicker::squareWave(period, memo)); c != get[clockNet]) write(clockNet, c);
        for (uint32_t g : current) {
            queued[g] = Byte(0);
            write(out[g], gate<Toggles>(g, get[in[g]]));
        }
        for (uint32_t n : dirty) {
            written[n] = Byte(0);
            const Byte v = set[n];
            set[n] = Byte(0);
            if (v == get[n]) continue;
            get[n] = v;
            for (uint32_t i = readerStart[n]; i < readerStart[n + 1]; ++i) {
                const uint32_t g = readers[i];
                if (!queued[g]) {
                    queued[g] = Byte(1);
                    pending.push_back(g);
                }
            }
        }
        dirty.clear();
        return current.size() + 1;
    }
};

// One bare loop of a board timed on a sample of the board's steps: from the
// same start, its processor time for as many steps as the board made,
// scaled from the steps it made. The sample is taken in slices while the
// board runs (this machine's speed drifts over seconds, so a sample taken
// after the board's run alone may see another machine), and made up to at
// least kSampleSeconds at the end. The loop keeps its own injected time, so
// that its clock does not move the board's.
struct TBareTimer {
    static constexpr double kSampleSeconds = 0.2;
    enum TLoop { fullLoop, activityLoop, plainLoop };
    TBareCircuit b;
    TLoop loop = fullLoop;
    int64_t& now;      // the injected time
    int64_t ownNow;    // the loop's own time while the board runs
    long made = 0;
    long chunk = 1;    // steps between two readings of the processor time
    double seconds = 0, evaluated = 0;

    // The activity and plain loops first run the same two untimed periods
    // as the board; their work changes within a period, so they are timed in
    // whole periods. The full loop's work does not depend on the values: any
    // steps stand for the others, read every some 10^5 bytes' work.
    TBareTimer(const TBareCircuit& circuit, TLoop kind, int64_t& injectedNow)
        : b(circuit), loop(kind), now(injectedNow), ownNow(circuit.period / 2 + 1)
    {
        std::swap(now, ownNow);
        if (loop != fullLoop) stepsOf(b, 2L * b.period);
        std::swap(now, ownNow);
        chunk = loop != fullLoop ? b.period : std::max<long>(1, 100000 / long(b.get.size() + b.in.size()));
    }

    // n steps of the loop on c; how many gates it evaluated.
    double stepsOf(TBareCircuit& c, long n) const
    {
        switch (loop) {
        case activityLoop: return c.activitySteps(n);
        case plainLoop: return c.plainSteps(n);
        default: c.fullSteps(n); return double(n) * double(c.in.size());
        }
    }

    // About `budget` more seconds of the loop (at least one reading), at
    // most `steps` steps in all.
    void run(double budget, long steps)
    {
        std::swap(now, ownNow);
        // Stepped as a local, which no byte the loops store can alias: the
        // compiler keeps its arrays' addresses and sizes in registers.
        TBareCircuit local = std::move(b);
        const std::clock_t start = std::clock();
        double spent = 0;
        while (made < steps && spent < budget) {
            const long n = std::min(chunk, steps - made);
            const double e = stepsOf(local, n);
            if (loop != fullLoop && e < 1e5) chunk *= 2;
            made += n;
            evaluated += e;
            spent = double(std::clock() - start) / CLOCKS_PER_SEC;
        }
        seconds += spent;
        b = std::move(local);
        std::swap(now, ownNow);
    }

    // The sample made up to kSampleSeconds, scaled to `steps` steps: the
    // loop's seconds and evaluations.
    std::pair<double, double> finish(long steps)
    {
        if (seconds < kSampleSeconds) run(kSampleSeconds - seconds, steps);
        const double scale = double(steps) / double(std::max(made, 1L));
        return {seconds * scale, evaluated * scale};
    }
};

// The goal a run is measured against, as its label says it ("" for none).
std::string Goal(int circuit, int mode, int stepsPerCall)
{
    if (stepsPerCall != 32 || mode == 2) return "";
    const bool activity = mode == 1;
    if (circuit == 5) return ", goal: 2.5 M cycles_per_s, x_plain <= 2.5";
    if (activity && (circuit == 10 || circuit == 12 || circuit == 13)) return ", goal: x_bare <= 2";
    if (activity && circuit == 11) return ", goal: x_best_bare <= 1.5";
    if (!activity && circuit == 4) return ", goal: x_bare <= 3";
    return "";
}

// The board's steps in the timed loop, apart from the warm-up's, so that an
// instruction count can take them alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*TimedSteps*'
[[gnu::noinline]] void TimedSteps(TBoardEngine& board, int steps) { board.runSteps(steps); }

void BM_ClockCycles(benchmark::State& state)
{
    const int circuit = int(state.range(0));
    const int mode = int(state.range(1));
    const bool activity = mode != 0;
    const int stepsPerCall = int(state.range(2));
    auto c = Make(circuit);
    int64_t now = c->period / 2 + 1;
    SetMilliSecsSource([&now] { return now++; });   // the clock reads it once per step
    circuitStepMode = mode == 0 ? stepFull : mode == 1 ? stepAuto : stepActivity;
    // Whole periods per call, some 20,000 steps: a call's first step is a
    // full one that takes in changes made between calls.
    const int perCall = std::max(1, 20000 / c->period);
    // The bare loops printed beside: the one of the board's kind, and for
    // the activity-driven step the full one too (x_best_bare).
    std::vector<TBareTimer> bare;
    bare.reserve(2);
    if (const TBareCircuit circuit = TBareCircuit::of(*c); !circuit.empty()) {
        bare.emplace_back(circuit, activity ? TBareTimer::activityLoop : TBareTimer::fullLoop, now);
        if (activity) {
            bare.emplace_back(circuit, TBareTimer::fullLoop, now);
            bare.emplace_back(circuit, TBareTimer::plainLoop, now);
        }
    }
    // Two periods first for the auto mode: from its first state (every net 0)
    // a long chain is busy everywhere until the clock's values have run
    // through it.
    // The full step's work does not depend on the values: it starts timing at
    // once (a long chain's first period is a long wait otherwise).
    if (activity) c->tb.board->runSteps(2 * c->period);
    long cycles = 0;
    const uint64_t fullBefore = circuitFullSteps;
    // The board's processor time, without the bare slices: a slice of each
    // bare loop after every kSliceEvery seconds of the board's, looked at
    // every checkEvery calls (doubled while that is more often than every
    // 10 ms).
    constexpr double kSliceEvery = 0.25, kSlice = 0.02;
    double boardSeconds = 0;
    std::clock_t segment = std::clock(), checked = segment;
    long stepsMade = 0, calls = 0, checkEvery = 1;
    auto afterCall = [&](int steps) {
        stepsMade += steps;
        if (++calls % checkEvery != 0) return;
        const std::clock_t t = std::clock();
        if (double(t - checked) / CLOCKS_PER_SEC < 0.01) checkEvery *= 2;
        checked = t;
        if (bare.empty() || double(t - segment) / CLOCKS_PER_SEC < kSliceEvery) return;
        boardSeconds += double(t - segment) / CLOCKS_PER_SEC;
        state.PauseTiming();
        for (TBareTimer& b : bare) b.run(kSlice, stepsMade);
        state.ResumeTiming();
        segment = checked = std::clock();
    };
    for (auto _ : state) {
        const int steps = c->period * perCall;
        if (stepsPerCall <= 0) {
            TimedSteps(*c->tb.board, steps);
            afterCall(steps);
        } else {
            for (int done = 0; done < steps; done += stepsPerCall) {
                const int n = std::min(stepsPerCall, steps - done);
                TimedSteps(*c->tb.board, n);
                afterCall(n);
            }
        }
        cycles += perCall;
    }
    boardSeconds += double(std::clock() - segment) / CLOCKS_PER_SEC;
    circuitStepMode = stepAuto;
    if (std::string e = c->check(cycles + (activity ? 2 : 0)); !e.empty()) state.SkipWithError(e.c_str());
    state.SetLabel(std::string(kNames[circuit]) + (mode == 0 ? ", full" : mode == 1 ? ", auto" : ", activity") +
                   (stepsPerCall > 0 ? ", " + std::to_string(stepsPerCall) + " steps per call" : std::string()) +
                   Goal(circuit, mode, stepsPerCall));
    state.counters["cycles_per_s"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    state.counters["devices"] = double(c->tb.board->deviceList.size());
    // The share of the timed steps the auto mode made as full steps.
    if (mode == 1 && cycles > 0)
        state.counters["full_share"] = double(circuitFullSteps - fullBefore) / double(cycles * c->period);
    if (!bare.empty()) {
        // Each bare loop for as many steps as the board's timed ones.
        const long steps = cycles * c->period;
        const auto [bareSeconds, evaluated] = bare[0].finish(steps);
        const double evaluations =
            activity ? evaluated : double(steps) * double(c->tb.board->deviceList.size());
        state.counters["x_bare"] = boardSeconds / bareSeconds;
        state.counters["ns_per_eval"] = boardSeconds * 1e9 / evaluations;
        state.counters["bare_ns_per_eval"] = bareSeconds * 1e9 / evaluations;
        // The auto mode against the cheaper of the two bare loops.
        if (activity) {
            state.counters["x_best_bare"] = boardSeconds / std::min(bareSeconds, bare[1].finish(steps).first);
            state.counters["x_plain"] = boardSeconds / bare[2].finish(steps).first;
        }
    }
    SetMilliSecsSource(nullptr);
    c->tb.board->Destroy();
}

// The auto mode against the forced modes on the same board, each on a copy
// of it, in slices taken in turn (auto, full, activity, the order turning
// every round), each slice whole periods and at least 20 ms of the thread's
// processor time, so that the machine's swings fall on all alike. Printed:
// per forced mode the median over the rounds of the auto mode's rate over
// its rate, and "auto_vs_best" against the faster of them (by their total
// rates). Arguments: the board, steps per call (0: a slice's steps in one
// call), which forced modes (1: full, 2: activity, 3: both).
void BM_AutoAgainstForced(benchmark::State& state)
{
    const int circuit = int(state.range(0));
    const int stepsPerCall = int(state.range(1));
    const int forced = int(state.range(2));
    struct Copy {
        int mode;
        std::unique_ptr<TClocked> c;
        int64_t now = 0;
        long cycles = 0;
        double seconds = 0;
        std::vector<double> rates;   // per round
    };
    // Where a copy's data lie decides a few per cent of its speed (which of
    // them share cache sets), the same in every repetition of one process:
    // the copies are made in a random order, apart by random gaps, so that
    // repetitions show each mode in several places.
    std::mt19937 random{std::random_device{}()};
    std::vector<std::unique_ptr<char[]>> gaps;
    auto gap = [&] {
        const size_t n = 64 * std::uniform_int_distribution<size_t>(1, 1024)(random);
        gaps.push_back(std::make_unique<char[]>(n));
    };
    std::vector<Copy> copies;
    for (const int mode : {stepAuto, stepFull, stepActivity}) {
        if ((mode == stepFull && !(forced & 1)) || (mode == stepActivity && !(forced & 2))) continue;
        copies.emplace_back().mode = mode;
    }
    std::vector<size_t> made(copies.size());
    for (size_t i = 0; i < made.size(); ++i) made[i] = i;
    std::shuffle(made.begin(), made.end(), random);
    for (const size_t i : made) {
        gap();
        copies[i].c = Make(circuit);
    }
    int64_t* now = nullptr;
    SetMilliSecsSource([&now] { return (*now)++; });
    const int period = copies[0].c->period;
    // Some 2,000 steps a call of the slice (a long chain: one period).
    const int perCall = std::max(1, 2000 / period);
    const int steps = period * perCall;
    auto warmUp = [&](Copy& k) {
        circuitStepMode = k.mode;
        now = &k.now;
        k.now = period / 2 + 1;
        if (k.mode != stepFull) k.c->tb.board->runSteps(2 * period);
    };
    // (a plan's arrays are made by its first step)
    for (const size_t i : made) {
        gap();
        warmUp(copies[i]);
    }
    uint64_t autoFull = 0;
    auto slice = [&](Copy& k) {
        circuitStepMode = k.mode;
        now = &k.now;
        const uint64_t fullAt = circuitFullSteps;
        const int64_t start = ThreadCpuNanoSecs();
        int64_t t = start;
        long cycles = 0;
        do {
            if (stepsPerCall <= 0) {
                TimedSteps(*k.c->tb.board, steps);
            } else {
                for (int done = 0; done < steps; done += stepsPerCall)
                    TimedSteps(*k.c->tb.board, std::min(stepsPerCall, steps - done));
            }
            cycles += perCall;
            t = ThreadCpuNanoSecs();
        } while (t - start < 20'000'000);
        if (k.mode == stepAuto) autoFull += circuitFullSteps - fullAt;
        const double seconds = double(t - start) * 1e-9;
        k.cycles += cycles;
        k.seconds += seconds;
        k.rates.push_back(double(cycles) / seconds);
    };
    long round = 0;
    for (auto _ : state) {
        const size_t n = copies.size();
        for (size_t i = 0; i < n; ++i) slice(copies[(i + size_t(round)) % n]);
        ++round;
    }
    circuitStepMode = stepAuto;
    for (Copy& k : copies) {
        now = &k.now;
        const long extra = k.mode == stepFull ? 0 : 2;
        if (std::string e = k.c->check(k.cycles + extra); !e.empty()) state.SkipWithError(e.c_str());
    }
    SetMilliSecsSource(nullptr);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const Copy& a = copies[0];
    double best = 0;
    for (size_t i = 1; i < copies.size(); ++i) {
        const Copy& k = copies[i];
        std::vector<double> ratios;
        for (size_t r = 0; r < k.rates.size(); ++r) ratios.push_back(a.rates[r] / k.rates[r]);
        state.counters[k.mode == stepFull ? "auto_vs_full" : "auto_vs_activity"] = median(ratios);
        best = std::max(best, double(k.cycles) / k.seconds);
    }
    state.counters["auto_vs_best"] = double(a.cycles) / a.seconds / best;
    state.counters["full_share"] = double(autoFull) / double(a.cycles * period);
    state.counters["rounds"] = double(round);
    state.SetLabel(std::string(kNames[circuit]) +
                   (stepsPerCall > 0 ? ", " + std::to_string(stepsPerCall) + " steps per call" : std::string()));
    for (Copy& k : copies) k.c->tb.board->Destroy();
}

// What one evaluation of the activity-driven step costs, in units of the full
// step (one plain gate or one net of it; the auto mode's estimate weighs
// devices in these units): the same board stepped the same steps in each
// mode, the activity-driven step's time per device it evaluated (counted by
// the bare activity loop) over the full step's time per unit. Printed as
// "units_per_eval"; the auto mode's evaluation cost is this less the mean
// device's cost (1 on these boards of inverters).
void BM_EvaluationCost(benchmark::State& state)
{
    const int circuit = int(state.range(0));
    auto c = Make(circuit);
    const TBareCircuit bare = TBareCircuit::of(*c);
    if (bare.empty() || bare.toggles) {
        state.SkipWithError("not a board of inverters");
        return;
    }
    int64_t now = 0;
    SetMilliSecsSource([&now] { return now++; });
    const int steps = c->period * std::max(1, 20000 / c->period);
    auto timed = [&](int mode) {
        circuitStepMode = mode;
        now = c->period / 2 + 1;
        c->tb.board->runSteps(2 * c->period);
        const std::clock_t start = std::clock();
        c->tb.board->runSteps(steps);
        return double(std::clock() - start) / CLOCKS_PER_SEC;
    };
    double full = 0, activity = 0;
    for (auto _ : state) {
        full += timed(stepFull);
        activity += timed(stepActivity);
    }
    circuitStepMode = stepAuto;
    TBareCircuit b = bare;
    now = c->period / 2 + 1;
    b.activitySteps(2L * c->period);
    double evaluations = b.activitySteps(steps);
    evaluations *= double(state.iterations());
    SetMilliSecsSource(nullptr);
    // A plain gate and a net are a unit each; the clock (another kernel) three.
    const TBoardEngine& board = *c->tb.board;
    const double units = double(board.deviceList.size() + board.wireComplexList.size() + 2);
    const double perUnit = full / (double(steps) * double(state.iterations()) * units);
    state.counters["units_per_eval"] = activity / evaluations / perUnit;
    state.counters["ns_per_unit"] = perUnit * 1e9;
    state.counters["ns_per_eval"] = activity / evaluations * 1e9;
    state.SetLabel(kNames[circuit]);
    c->tb.board->Destroy();
}

// ---- frame rate -----------------------------------------------------------------------

constexpr int kW = 1920, kH = 1080;

// 10,000 devices on a grid, one wire segment per net: a clock drives a
// 16-bit counter, whose bits light lamps and feed 16 long chains of buffers
// and gates (so a change of a bit runs down its chain); the rest of the board
// is idle gates.
TBoardEnginePtr FrameBoard(int devices)
{
    auto board = TBoardEngine::Create(NoScriptedTypes());
    const int cols = 130, cell = 6;
    int placed = 0;
    auto place = [&](const TDraftPtr& type) {
        auto d = TDevice::Create(type, (placed % cols) * cell, (placed / cols) * cell);
        ++placed;
        board->deviceList.push_back(d);
        return d.get();
    };
    auto net = [&](TDevice* from, int pin) {
        auto w = TWireComplex::Create();
        board->wireComplexList.push_back(w);
        const int x = from->xPos + from->draft->getOutputXPos(pin, from);
        const int y = from->yPos + from->draft->getOutputYPos(pin, from);
        w->addWire(x, y, x + 1, y);
        from->outputs[size_t(pin)] = w.get();
        w->Input = from;
        return w.get();
    };
    auto feed = [](TWireComplex* w, TDevice* to, int pin) {
        to->inputs[size_t(pin)] = w;
        w->outputList.push_back(to);
    };
    TDevice* clock = place(TTicker::Create(20));
    TWireComplex* clk = net(clock, 0);
    TDevice* counter = place(TCounter::Create(16));
    feed(clk, counter, 0);
    auto led = TLed::Create(255, 0, 0);
    auto buffer = TLogic::Create(1, TLogic::kindDelay, 0);
    auto and2 = TLogic::Create(2, TLogic::kindAnd, 0);
    std::vector<TWireComplex*> bits;
    for (int i = 0; i < 16; ++i) {
        bits.push_back(net(counter, i));
        feed(bits.back(), place(led), 0);
    }
    const int chainLength = (devices - placed) / 20;
    for (int i = 0; i < 16; ++i) {
        TWireComplex* prev = bits[size_t(i)];
        for (int k = 0; k < chainLength; ++k) {
            TDevice* d = place(k % 2 ? TDraftPtr(and2) : TDraftPtr(buffer));
            feed(prev, d, 0);
            if (k % 2) feed(bits[size_t((i + 1) % 16)], d, 1);
            prev = net(d, 0);
        }
    }
    while (placed < devices) net(place(and2), 0);
    return board;
}

void BM_FrameRate(benchmark::State& state)
{
    LoadBenchPictures();
    const bool activity = state.range(0) != 0;
    auto board = FrameBoard(int(state.range(1)));
    board->setSimulationSpeed(32);   // the highest speed setting
    TRasterGraphics g(kW, kH);
    SetGraphics(&g);
    int64_t now = 0;
    SetMilliSecsSource([&now] { return now; });
    circuitStepMode = activity ? stepAuto : stepFull;
    auto frame = [&] {
        now += 16;   // 60 frames per second
        board->Update(-100, -100, 0, 0, 0, 0);
        board->Draw(0, 0, 1, 1, kW, kH, 0);
        ResetDrawState();
    };
    frame();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    circuitStepMode = stepAuto;
    SetMilliSecsSource(nullptr);
    SetGraphics(nullptr);
    state.SetLabel(std::to_string(board->deviceList.size()) + " devices, " + (activity ? "auto" : "full"));
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["counter"] = board->deviceList[1]->data;
    board->Destroy();
}

// ---- delay lines ---------------------------------------------------------------------

// A slow clock: a delay line of `length` steps whose output an inverter feeds
// back into its input, so that the ring turns over every length + 1 steps.
// Its steps per second should not depend on the length.
void BM_DelayLineClock(benchmark::State& state)
{
    const int length = int(state.range(0));
    circuitStepMode = state.range(1) ? stepAuto : stepFull;
    TTestBoard tb;
    TWireComplex* a = tb.net();
    TWireComplex* q = tb.net();
    TDevice* line = tb.place(TLogic::Create(length, TLogic::kindDelay, 0));
    TTestBoard::in(line, 0, a);
    TTestBoard::out(line, 0, q);
    TDevice* inv = tb.place(Inverter());
    TTestBoard::in(inv, 0, q);
    TTestBoard::out(inv, 0, a);
    constexpr int perCall = 10000;
    tb.board->runSteps(2 * length + 4);
    long steps = 0;
    for (auto _ : state) {
        tb.board->runSteps(perCall);
        steps += perCall;
    }
    // The ring still turns: its output changes within one turn.
    const int before = q->GetState;
    for (int i = 0; i <= length + 1 && q->GetState == before; ++i) {
        tb.board->runSteps(1);
    }
    if (q->GetState == before) state.SkipWithError("the delay line's ring stopped");
    circuitStepMode = stepAuto;
    state.SetLabel("delay line of " + std::to_string(length) + (state.range(1) ? ", auto" : ", full"));
    state.counters["ns_per_step"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    tb.board->Destroy();
}

} // namespace

BENCHMARK(BM_ClockCycles)
    ->ArgsProduct({{0, 1, 2, 8, 16, 12, 13, 3, 4, 9, 10, 11, 5, 6, 14, 7, 15}, {0, 1, 2}, {0}})
    ->Unit(benchmark::kMicrosecond);
// At the program's highest speed (32 steps per call). The goals: x_bare within
// 2 for the auto mode on a clock ring before 10,000 and before 100,000
// inverters (registered below) and on 10,000 chains of 10, within 3 for the
// full step on 1,000 chains of 10; the auto mode on 100,000 chains of 10 (a
// million busy gates) within 1.5 of the cheaper bare loop; the 16-bit ripple
// counter at 2.5 M cycles_per_s or more and within 2.5 of its bare activity
// loop. Beside the auto mode on the chains of 10, the activity-driven step
// alone, to see what the auto mode's choice wins.
BENCHMARK(BM_ClockCycles)
    ->Args({10, 1, 32})
    ->Args({10, 2, 32})
    ->Args({4, 0, 32})
    ->Args({11, 1, 32})
    ->Args({11, 0, 32})
    ->Args({11, 2, 32})
    ->Args({5, 1, 32})
    ->Unit(benchmark::kMicrosecond);
// Single chains and rings at 32 steps per call in each mode: where one kind
// of step is plainly the cheaper, the auto mode should cost what it costs.
BENCHMARK(BM_ClockCycles)
    ->ArgsProduct({{16, 1, 2, 8, 12, 13, 14, 7, 15}, {0, 1, 2}, {32}})
    ->Unit(benchmark::kMicrosecond);
// One step per call, as an IC's inner circuit is stepped (one step per step
// of the board it stands on): the auto mode's choice is made in every call.
BENCHMARK(BM_ClockCycles)->ArgsProduct({{1, 2, 16, 12, 14, 7}, {1, 2}, {1}})->Unit(benchmark::kMicrosecond);
// Every board in long calls against both forced modes (the full step of a
// long single chain against the activity-driven step only: a slice of it is
// a second or more); the single chains and rings at 32 steps and at one step
// a call.
BENCHMARK(BM_AutoAgainstForced)
    ->ArgsProduct({{0, 1, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16}, {0}, {3}})
    ->ArgsProduct({{2, 8, 13}, {0}, {2}})
    ->ArgsProduct({{1, 16, 14, 7, 15}, {32, 1}, {3}})
    ->ArgsProduct({{2, 8, 12, 13}, {32, 1}, {2}})
    ->Args({10, 32, 3})
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluationCost)->DenseRange(9, 13)->Arg(3)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRate)
    ->ArgsProduct({{0, 1}, {10000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DelayLineClock)->ArgsProduct({{1, 2, 64, 1024}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
