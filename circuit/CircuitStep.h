// The simulation step, written once for a board and for the inner circuit of
// a user IC. A step has three phases: every device in order computes its
// outputs from its input nets' read sides and sets its output nets' write
// sides; then every diode passes its feeding net's read side on; then every
// net flips (the written value becomes the read side, the write side 0).
//
// TCircuitStep holds the circuit prepared as flat arrays and runs it in one
// of two ways that give the same net values, data words and state texts after
// every step:
//  - the full step (run): every device, every diode, every net;
//  - the activity-driven step (step): only the devices that may change, only
//    the nets that were written. Which devices that are, and when a circuit
//    falls back to the full step, is explained in circuit/BoardEngine.h.
// A device whose type names a step kernel (TDraft::stepKernel) and whose pins
// fit it is computed in place from the arrays; every other device goes through
// its type's Update on the same arrays. Running a prepared step allocates nothing.
//
// Net values: while a circuit steps, its nets' two sides live in one dense
// array owned by the plan (one byte a side per net number), and no step
// writes them back: from the step that loads the nets on, every net's read
// side reads through to its byte (TNetValue, circuit/NetValue.h), so whatever
// reads a net outside the step (drawing, files, an IC's outer pins, tools,
// tests) sees the value of the step made last; the objects' write sides are
// 0 between steps, as after every flip. The plan ends the read-through, each
// net keeping its value, before it loads the nets again, when it is cleared
// or finished again and when it is destroyed: the nets given to finish must
// outlive the plan or its next clear. Values set on the objects from outside
// (which ends the read-through of that net) are taken in by a step that loads
// every net again: the first step after finish, after requestFullEvaluation
// and after the change mark of its board moved (TChangeMark, circuit/Device.h).
//
// Delay lines of two or more steps keep their history in a ring buffer owned
// by the plan (one step costs the same for every length), and no step writes
// it back: a step that moves it links the device's stateInfo to the plan, and
// the first read of the text writes it (circuit/StateText.h).
//
// The step is a template over the circuit's net type (TWireComplex on a board,
// TVWire in an IC) and its device type (TDevice, TVDevice), whose Update() runs
// one device through its type; its code (circuit/CircuitStep.cpp) is compiled
// for those two pairs only. The plan refers to nets, devices and diodes it does
// not own: rebuild it (clear, add, finish) whenever they or their wiring change.
#pragma once

#include "circuit/Device.h"
#include "circuit/Draft.h"
#include "circuit/SignalRules.h"
#include "circuit/StepChoice.h"
#include "circuit/StepSets.h"
#include "circuit/StepThroughType.h"
#include "circuit/Switches.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// How every circuit steps, program-wide: stepAuto (the activity-driven step,
// falling back to the full step while most of a circuit is busy), stepFull
// (always the full step) or stepActivity (never the fallback). The last two
// are for tests and benchmarks that compare the two.
enum TStepMode : int { stepAuto = 0, stepFull = 1, stepActivity = 2 };
inline int circuitStepMode = stepAuto;
// How many full steps the prepared circuits made, program-wide (tests count
// which kind of step the auto mode took).
inline uint64_t circuitFullSteps = 0;

// A diode as the step sees it: the net feeding it and the net it feeds
// (either may be null).
template <class Net>
struct TDiodeNets {
    Net* from = nullptr;
    Net* to = nullptr;
};

template <class Net, class Device>
class TCircuitStep : private TStateTextSource {
public:
    TCircuitStep() = default;
    ~TCircuitStep();
    TCircuitStep(const TCircuitStep&) = delete;
    TCircuitStep& operator=(const TCircuitStep&) = delete;

    // Forgets every device, diode and net (keeps the memory); the nets keep
    // their values.
    void clear();

    // Appends the next device of the device phase with its type (may be null),
    // the device that holds its data and state text (state) and its pin
    // arrays; null nets are open pins.
    void add(Device* device, TDevice* state, const TDraft* type, std::span<Net* const> inNets,
             std::span<const int> inInverted, std::span<Net* const> outNets, std::span<const int> outInverted);

    // Completes the plan after the last add: the nets of the circuit (every
    // net the full step flips, in its order) and its diodes' two nets each,
    // in list order (a diode lacking either does nothing); both are copied.
    // A circuit whose devices or diodes use nets outside `nets`, or whose
    // nets are listed twice, is stepped on the net objects themselves, device
    // by device through the types (never the activity step). Takes in the
    // nets' values and the delay lines' texts.
    void finish(std::span<Net* const> nets, std::span<const TDiodeNets<Net>> diodes);

    // The nets the caller sets from outside before every step (an IC's input
    // nets, through setInput): what their readers see is compared with the
    // previous step's value, and after each step they flip like every other
    // net. Call after finish; nets outside the circuit are only set on their
    // objects.
    void setInputNets(std::span<Net* const> nets);

    // Sets the read side of the k-th net given to setInputNets (its object
    // reads it too). A value other than 0 and 1 reads as no value in the step.
    void setInput(size_t k, int value);

    // The next step takes in every net's value and every delay line's text
    // from the objects and evaluates everything (after the circuit's state or
    // nets were changed from outside).
    void requestFullEvaluation();

    // 1 when a further step with unchanged input nets would change nothing:
    // no device or diode is waiting, none is always evaluated, and the
    // previous step was an activity-driven one.
    bool settled() const;

    // The change mark of the board the circuit belongs to (not owned; it
    // outlives the plan, or null for none): the first step after it moved
    // takes in the objects and evaluates everything.
    void watchChanges(const TChangeMark* mark);

    // One whole full step: the devices, then every diode, then every net
    // flips. Returns how many nets changed.
    size_t run();

    // `count` steps as circuitStepMode says (none for count < 1), made in one
    // call: what the steps share is looked at once, the time once per step.
    // The first step after finish or requestFullEvaluation, or after the
    // watched change mark moved, takes in the objects and evaluates
    // everything.
    void step(int count = 1);

    // Writes every linked delay line's history into its device's stateInfo
    // and ends the links (clear, finish, a load and the destructor call it).
    void flush();

private:
    // One device, 32 bytes, with what the activity-driven step needs beside
    // it. Pins are net numbers in pins [first, ...) with the value that counts
    // as 1 on each in wants. kind gateNone: the type's Update over nIn
    // inputs, then nOut outputs; a gate: the gate function over the nIn
    // inputs, whose result r sets net aux to (r == wantOut); the constant:
    // nets [first, first + nIn) set to wants (open outputs left out); the
    // clock: the same with its value (aux = its clock in clocks); the
    // flip-flop: nIn inputs, then the outputs, wantOut = rule | output count
    // << 4; the delay line: the input, then the output, aux = its line in
    // delays. quiet: a clock that is the only source of its nets, none of
    // them an input net (see wakeQuietClocks).
    struct Entry {
        uint8_t kind, wantOut, skip, quiet;
        uint32_t first, nIn, nOut;
        int32_t group;                          // its group, or -1
        uint32_t outFirst, outEnd;              // the nets it writes: outIdx [outFirst, outEnd)
        uint32_t aux;
    };
    // A byte of the step's state (net values, marks). Not a character type:
    // a store through it cannot change the plan's own arrays, so the compiler
    // keeps their addresses in registers through the kernels.
    enum Byte : uint8_t {};
    static Byte byte(int x) { return Byte(x); }
    // A net's two sides, one byte each: 0, 1, or `neither` (the open slot).
    struct NetValue {
        Byte get, set;   // read side, write side
    };
    static constexpr Byte neither = Byte(2);
    static Byte narrow(int x) { return x == 0 || x == 1 ? Byte(x) : neither; }
    struct DiodeNets {
        uint32_t from, to;
    };
    // Per net: the devices reading it (readerIdx [readerFirst, readerEnd))
    // and the diodes it feeds (diodeReaderIdx [diodeFirst, diodeEnd)). A net
    // that one device of no group reads and no diode names that device in
    // soleReader (noReader for every other net), 4 bytes a net that a wave
    // through many nets reads instead.
    struct NetInfo {
        uint32_t readerFirst, readerEnd, diodeFirst, diodeEnd;
    };
    static constexpr uint32_t noReader = UINT32_MAX;
    // A delay line's history: ring [start, start + len), the newest value at head, older ones after
    // it (wrapping); ones and zeros count its "1" and "0". text: 0, not in staleDelays; 1, in it
    // and the device's stateInfo linked to it; 2, in it, not linked.
    struct DelayLine {
        uint32_t start, len, head, ones, zeros, entry;
        uint8_t text;
    };
    // A clock's period, what it keeps of its last reading of the time, and
    // the value it last drove (-1: none yet). A quiet clock's nets hold that
    // value from the step after it drove it until it drives another: only a
    // step that loads every net (which drives every clock) changes them.
    // Its value holds from `from` for `span` ms (0: not known), where an
    // activity-driven step does not read it again.
    struct Clock {
        int period, held;
        TTicker::TPhaseMemo memo;
        int64_t from = 0;
        uint64_t span = 0;
    };
    // Plain gates: a gate of one or two inputs, none open, that is the only
    // source of its net. The full step computes them from these arrays kind
    // by kind, before the other devices (which write none of their nets),
    // with no branch per gate. A net's value in the arrays is 0 or 1, so a
    // pin is its net's index with a flip in the top bit: an input reads its
    // net's read side ^ flip (flip = 1 - want), and the output's net is set
    // to the gate's result ^ its flip (1 - the output's want). A gate of one
    // input carries both flips on its output.
    static constexpr uint32_t flipBit = 0x80000000u, netBits = ~flipBit;
    struct Plain1 { uint32_t in, out; };
    struct Plain2 { uint32_t in0, in1, out; };
    // The auto mode takes the step that costs less on this circuit
    // (circuit/StepChoice.h), weighed by finish in units of one plain gate
    // (or one net) of the full step: a device costs 1 as a plain gate,
    // otherCost as another kernel, typeCost through its type; a full step
    // costs all devices, diodes and nets. Only a circuit of at least
    // minFallbackDevices devices falls back to the full step.
    static constexpr double otherCost = 3, typeCost = 50;
    static constexpr size_t minFallbackDevices = 64;
    TStepChoice choice;
    double readsPerNet = 0;   // devices reading a net, on average
    bool mayFallBack() const
    {
        return entries.size() >= minFallbackDevices && circuitStepMode == stepAuto && finished;
    }
    template <bool Lean>
    int stepAutoPrepared(int count);   // stepPrepared in the auto mode
    // Calls of fewer steps than this in the auto mode look at each step's
    // queue (a run's own reckoning would cost them more).
    static constexpr int minRun = 8;
    // Activity-driven steps from the made-th up to count; Held: in the auto
    // mode, each step held by the choice (TStepChoice::afterHeld), ending
    // after one that is not held and asks for the full step.
    template <bool Lean, bool Held = false>
    int activitySteps(int made, int count);
    // Whether the step after the made-th of count comes in the same call:
    // not when a step's device (through its type) has asked for a load or
    // moved the change mark; a plan of kernels only cannot.
    // (watch: watchSteps, read once a call).
    [[gnu::always_inline]] bool moreSteps(int made, int count, bool watch) const
    {
        return made < count && !(watch && (loadNext || (changeMark && seenChanges != changeMark->count)));
    }

    // The phases of finish, in order.
    void numberNets(std::span<Net* const> nets);
    bool numberOf(const Net* n, uint32_t& idx) const;
    void numberDiodes(std::span<const TDiodeNets<Net>> diodes);
    std::vector<uint32_t> numberPins();
    void makeEntries(const std::vector<uint32_t>& slot);
    std::vector<std::vector<uint32_t>> linkReadersAndWriters(const std::vector<uint32_t>& slot);
    void makeGroups(const std::vector<std::vector<uint32_t>>& sources);
    void findAlwaysEvaluated();
    void findQuietClocks();
    void findGrowth();
    void findPlainGates();
    void weighFullStep();
    void packNetsAndEntries();
    void resetStepState();

    static void flatten(const std::vector<std::vector<uint32_t>>& lists, std::vector<uint32_t>& start,
                        std::vector<uint32_t>& idx);

    // Steps of the prepared arrays, up to count of them, ending early when a
    // step leaves the next to take in the objects; returns how many it made.
    int stepPrepared(int count);
    // The full step's work on the arrays; returns how many nets changed.
    size_t runPrepared();

    // The step made on the objects, device by device through the types: for
    // a circuit whose nets the arrays cannot stand for.
    size_t stepObjects();
    // stepObjects for a step whose values were taken in with one that a byte
    // does not hold; the next step takes them in again.
    size_t stepObjectsOnce();

    // Loads the objects when asked to or when they were changed from outside
    // (the delay lines' texts are brought up to date first).
    [[gnu::always_inline]] void takeInOutsideChanges();
    void loadObjects();

    // The net objects read through to val (their write sides set to 0, as
    // the plan holds them), or no longer, each keeping the value it reads.
    void attachNets();
    void releaseNets();
    // The byte a linked net object reads (a Byte is read as its plain byte).
    const uint8_t* readSide(uint32_t n) const { return reinterpret_cast<const uint8_t*>(&val[n].get); }

    // A delay line's ring from its device's text; a text of another length
    // is blanks (the type starts such a line over when it next runs).
    void loadDelay(DelayLine& d);

    [[gnu::always_inline]] void diodeFlow(const DiodeNets& d);

    // One device through its type's Update (runThroughType, circuit/StepThroughType.h).
    [[gnu::noinline]] void evaluateThroughType(uint32_t e);

    // One step of a delay line of two or more steps; true when its history changed.
    [[gnu::always_inline]] bool evaluateDelay(const Entry& x);
    // Links delay line i's text to the plan; writes a linked one (newest first) and ends its link.
    [[gnu::noinline]] void linkText(uint32_t i);
    void bringUpToDate(uint32_t i) override;
    void unlinkText(uint32_t i) override { delays[i].text = 2; }

    [[gnu::always_inline]] void evaluate(uint32_t e);

    // A gate (kind gateAnd, gateOr or gateXor) into its net.
    [[gnu::always_inline]] void evaluateGate(const Entry& x);

    // A clock's outputs set to its value c.
    [[gnu::always_inline]] void driveClock(const Entry& x, Clock& k, int c);

    // Queues device e of group g (or -1) with its group for the next step.
    [[gnu::always_inline]] void markEntry(uint32_t e, int32_t g);
    void markDiode(uint32_t d);
    void markGroup(uint32_t g);
    [[gnu::always_inline]] void markReaders(uint32_t n);
    [[gnu::always_inline]] void markDirty(uint32_t n);

    // Evaluates device e; a device that keeps state is queued again when
    // the evaluation changed it. Its output nets are flipped at the step's end.
    [[gnu::always_inline]] void evaluateTracked(uint32_t e);

    // The quiet clocks at stepNow, once the time left the window in which
    // all of them hold their values: a clock whose value is the one it holds
    // writes nothing (the flip would change nothing and queue no one).
    void wakeQuietClocks();

    void evaluateDiode(uint32_t d);

    // Takes the queued devices and diodes for this step and forgets their marks.
    [[gnu::always_inline]] void takeQueued();

    // The end of a step: the written nets flip; readers of a net that changed
    // are queued. Input nets are seen through inputSeen instead; when none of
    // their sources ran they take the value they flipped to last.
    void flipWritten();

    // Readers of input nets whose value differs from what they saw last.
    void queueInputReaders();

    // A full step that also finds what the next step must evaluate.
    void stepEverything();

    // Lean: no input nets, diodes, groups or always-evaluated devices but
    // quiet clocks.
    template <bool Lean>
    [[gnu::always_inline]] void stepActive();

    // As added: per device its object, the device holding its state, its
    // type, whether its pin arrays fit the type; its pins' nets and inversion
    // flags: inputs [pinStart, pinOutStart), outputs [pinOutStart, next pinStart).
    std::vector<Device*> devices;
    std::vector<TDevice*> states;
    std::vector<TDraft*> types;
    std::vector<uint8_t> fits;
    std::vector<Net*> pinNets;
    std::vector<int> pinInv;
    std::vector<uint32_t> pinStart{0}, pinOutStart;

    // Made by finish.
    bool finished = false;
    bool irregular = false;
    std::vector<Entry> entries;
    std::vector<uint32_t> pins;    // net number per pin of the entries (or the open / sink slot)
    std::vector<uint8_t> wants;    // per pin, the value that counts as 1
    std::vector<Net*> netPtr;      // net number -> net
    std::unordered_map<const Net*, uint32_t> netIndex;
    uint32_t openSlot = 0, sinkSlot = 1;
    std::vector<uint32_t> outStart, outIdx;         // per device, the nets it writes
    std::vector<uint32_t> readerStart, readerIdx;   // per net, the devices reading it
    std::vector<uint32_t> diodeReaderStart, diodeReaderIdx;
    std::vector<DiodeNets> diodeNet;
    std::vector<TDiodeNets<Net>> diodeLinks;        // as given to finish
    std::vector<int32_t> groupOf;                   // per device, then per diode: its group or -1
    std::vector<uint32_t> groupStart, groupIdx;
    std::vector<uint32_t> alwaysEntries, alwaysDiodes;
    std::vector<uint32_t> quietClocks, activeAlways;   // alwaysEntries split
    bool lean = false;          // the activity-driven step's shape (stepActive)
    // A lean plan: the most devices one activity-driven step can queue
    // beyond as many as it evaluates (its readers and itself for each device
    // past the first, every reader of the quiet clocks' nets). A step of q
    // evaluations leaves at most q + growth; stepAutoPrepared runs steps that
    // cannot pass its cap by this bound without looking at each.
    uint64_t growth = 0;
    bool watchSteps = true;     // some device steps through its type
    std::vector<DelayLine> delays;
    std::vector<Clock> clocks;
    std::vector<Plain1> plain1;                    // one input: the result is the input
    std::vector<Plain2> plainAnd, plainOr, plainXor;
    std::vector<uint32_t> ordered;                 // the other devices, in order
    std::vector<char> ring;
    size_t ringSize = 0;
    std::vector<uint32_t> inputNets, inputSlot;
    std::vector<Net*> inputObjects;
    std::vector<int> inputSeen, inputAfter;

    // Step state.
    // Per net number, then the open slot and the sink; sized by finish only
    // (the net objects point into it).
    std::vector<NetValue> val;
    bool resync = true;          // the next activity-driven step evaluates everything
    bool loadNext = true;        // the next step takes in the objects first
    bool netsLive = false;       // the net objects read through to val
    bool plainNext = false;      // the next step is the full step (the circuit is busy)
    bool objectsNext = false;    // the next step is made on the objects (stepObjectsOnce)
    int64_t stepNow = 0;         // the time as read for the clocks of the step being made
    // Every quiet clock holds its value from quietFrom for quietSpan ms.
    int64_t quietFrom = 0;
    uint64_t quietSpan = 0;
    const TChangeMark* changeMark = nullptr;
    uint64_t seenChanges = 0;
    std::vector<NetInfo> netInfo;
    std::vector<uint32_t> soleReader;
    std::vector<Byte> diodeMarked, groupMarked, dirty;
    std::vector<uint8_t> isInput;
    TIndexList pendingDiodes, pendingGroups, currentDiodes, dirtyList, staleDelays;
    // The devices queued for the next step, and those of the step being
    // made: two queues that trade places when a step takes its devices.
    TStepQueue queues[2];
    TStepQueue* queued = &queues[0];
    TStepQueue* current = &queues[1];
    std::vector<uint64_t> alwaysBits;   // the always-evaluated devices
    std::vector<int> scratch;
    std::string stateCopy;
};
