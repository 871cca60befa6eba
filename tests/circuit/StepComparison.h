// Random boards stepped twice over: one board by the step's definition (every
// device through its type's Update on the net objects, every diode, every
// net flips), an identical one by the board's prepared step in a given mode,
// compared after every step (every net's both sides, every device's data and
// state text, every IC's inner nets and devices), or, with calls of several
// steps, after every call only, as the program's frames leave them for the
// readers outside the step. Between runs both boards
// get the same edits, clicks, values set from outside and undos; the
// prepared board is told of them only the way the program tells it. Used by
// the short comparison in the circuit tests and by the long one in bench/.
//
// The boards hold gates of every kind and width with inverted pins, one-step
// and longer delay lines (up to 1,024 steps), constants, every flip-flop kind, counters, shift
// registers, decoders, multiplexers, adders, lamps, displays, switches, key
// switches, clocks (square, random, random per period) on an injected
// millisecond clock, devices that keep their outputs in some steps (as a
// script skipped for the frame's budget does) with diodes feeding their
// nets, user ICs with inner clocks or without, and diodes; nets
// that feed many inputs and feedback loops come with the random wiring, whose
// links keep both sides as the editing code keeps them.
#pragma once

#include "CircuitTestUtil.h"

#include "circuit/BoardEngine.h"
#include "circuit/BoardLinks.h"
#include "circuit/CircuitStep.h"
#include "circuit/Diode.h"
#include "circuit/FastRandom.h"
#include "circuit/FlipFlops.h"
#include "circuit/Gates.h"
#include "circuit/Lamps.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Switches.h"
#include "platform/Clock.h"
#include "tests/support/RandomCircuit.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// Everything that must be equal after a step.
struct TBoardSnapshot {
    std::vector<int> values;
    std::vector<std::string> texts;
    bool operator==(const TBoardSnapshot&) const = default;

    static TBoardSnapshot of(const TBoardEngine& b)
    {
        TBoardSnapshot s;
        for (const auto& w : b.wireComplexList) {
            s.values.push_back(w->GetState);
            s.values.push_back(w->State);
        }
        for (const auto& d : b.deviceList) {
            s.values.push_back(d->data);
            s.texts.push_back(d->stateInfo);
            if (const TVDraft* v = TLoadedDraft::virtualDraftOf(d.get())) {
                for (const auto& w : v->vWires) {
                    s.values.push_back(w->GetState);
                    s.values.push_back(w->State);
                }
                for (const auto& vd : v->vDevices) {
                    s.values.push_back(vd->device->data);
                    s.texts.push_back(vd->device->stateInfo);
                }
            }
        }
        return s;
    }
};

class TStepComparison {
public:
    // A pair of identical boards of about `devices` devices; with onlyKind
    // >= 0 all of one kind (an index into kinds()), fed by sources.
    TStepComparison(int seed, int devices, int onlyKind = -1) : devices_(devices)
    {
        rnd_.setSeed(seed);
        makeTypes(seed);
        const uint32_t boardSeed = uint32_t(rnd_.GetInt());
        for (auto* b : {&full_, &active_}) {
            TFastRandom r;
            r.setSeed(int(boardSeed));
            if (onlyKind < 0)
                fill(b->board, r, devices_);
            else
                circuit(b->board, r).fillOneKind(types_[size_t(onlyKind) % types_.size()], devices_, 3);
        }
    }
    // How many kinds the boards use.
    size_t kinds() const { return types_.size(); }
    ~TStepComparison()
    {
        SetMilliSecsSource(nullptr);
        circuitStepMode = stepAuto;
        full_.board->Destroy();
        active_.board->Destroy();
    }

    // `runs` runs of random length, each followed by the same random change
    // of both boards. Returns "" or what differed first. `mode` is the
    // prepared board's step mode (stepAuto, stepActivity or stepFull). With
    // maxPerCall > 0 the prepared board steps in runSteps calls of 1 to
    // maxPerCall steps and is compared after each call only; the clock then
    // moves between calls, not between steps.
    std::string run(int runs, int maxSteps, int mode, int maxPerCall = 0)
    {
        for (int r = 0; r < runs; ++r) {
            const int steps = rnd_.GetIntIn(1, maxSteps);
            const std::string e = maxPerCall > 0 ? compareCalls(steps, mode, maxPerCall) : compareRun(steps, mode);
            if (!e.empty())
                return "run " + std::to_string(r) + ": " + e;
            change();
            if (TBoardSnapshot::of(*full_.board) != TBoardSnapshot::of(*active_.board))
                return "run " + std::to_string(r) + ": the boards differ after the same change";
            if (const auto broken = FirstBrokenLink(*active_.board))
                return "run " + std::to_string(r) + ": the change broke a link: " + *broken;
        }
        return "";
    }

    // How many steps were compared, and how many distinct states the full board went through.
    long stepsCompared = 0;

private:
    int devices_;
    TFastRandom rnd_;
    TTestBoard full_, active_;
    std::vector<TDraftPtr> types_;
    std::shared_ptr<TSwich> toggle_, pulse_;
    std::shared_ptr<TTestKeeper> keeper_ = TTestKeeper::Create(2, 2);
    // Sources that hold their values for a whole run (set between runs), so
    // that parts of a board rest while others move.
    std::shared_ptr<TTestSource> source_ = TTestSource::Create(4);
    int64_t now_ = 1000;

    // What the full board went through, stepped by definition.
    struct TExpected {
        std::vector<TBoardSnapshot> snapshots;  // one after each group of steps
        uint32_t a_seed, b_seed;                // the random state it ended in
    };

    // Steps the full board in `groups` of steps and takes a snapshot after
    // each; the clock moves 3 ms between groups. Clock and random state are
    // then set back, so the prepared board starts where the full one did.
    TExpected stepFullBoard(const std::vector<int>& groups)
    {
        TFastRandom& shared = sharedRandom();
        const uint32_t a = shared.a_seed, b = shared.b_seed;
        const int64_t start = now_;
        SetMilliSecsSource([this] { return now_; });

        TExpected expected;
        expected.snapshots.reserve(groups.size());
        circuitStepMode = stepFull;
        for (int n : groups) {
            for (int i = 0; i < n; ++i) stepByDefinition(*full_.board);
            expected.snapshots.push_back(TBoardSnapshot::of(*full_.board));
            now_ += 3;
        }
        expected.a_seed = shared.a_seed;
        expected.b_seed = shared.b_seed;

        shared.a_seed = a;
        shared.b_seed = b;
        now_ = start;
        return expected;
    }

    // Ends a prepared board's run: `error`, or a difference in the random numbers drawn.
    static std::string endRun(const TExpected& expected, std::string error)
    {
        circuitStepMode = stepAuto;
        const TFastRandom& shared = sharedRandom();
        if (error.empty() && (shared.a_seed != expected.a_seed || shared.b_seed != expected.b_seed))
            error = "random numbers drawn differ";
        return error;
    }

    // Steps both boards `steps` steps from the same clock time and random state.
    std::string compareRun(int steps, int mode)
    {
        const TExpected expected = stepFullBoard(std::vector<int>(size_t(steps), 1));
        circuitStepMode = mode;
        std::string error;
        active_.board->runSteps(steps, [&](int i) {
            now_ += 3;
            ++stepsCompared;
            if (error.empty() && !(TBoardSnapshot::of(*active_.board) == expected.snapshots[size_t(i)]))
                error = "step " + std::to_string(i) + " of " + std::to_string(steps) + " differs";
        });
        return endRun(expected, error);
    }

    // The same with the prepared board stepped in calls of random length
    // without anything between their steps.
    std::string compareCalls(int steps, int mode, int maxPerCall)
    {
        std::vector<int> calls;
        for (int left = steps; left > 0; left -= calls.back())
            calls.push_back(std::min(left, rnd_.GetIntIn(1, maxPerCall)));
        const TExpected expected = stepFullBoard(calls);
        circuitStepMode = mode;
        std::string error;
        for (size_t c = 0; c < calls.size() && error.empty(); ++c) {
            active_.board->runSteps(calls[c]);
            stepsCompared += calls[c];
            now_ += 3;
            if (!(TBoardSnapshot::of(*active_.board) == expected.snapshots[c]))
                error = "call " + std::to_string(c) + " of " + std::to_string(calls.size()) + " (" +
                        std::to_string(calls[c]) + " steps) differs";
        }
        return endRun(expected, error);
    }

    static void stepByDefinition(TBoardEngine& b) { TTestBoard::stepByDefinition(b); }

    void makeTypes(int seed)
    {
        for (int k : {TLogic::kindAnd, TLogic::kindOr, TLogic::kindXor})
            for (int n : {1, 2, 3, 5})
                for (int inv : {0, 1}) types_.push_back(TLogic::Create(n, k, inv));
        types_.push_back(TLogic::Create(1, TLogic::kindDelay, 1));   // inverter
        types_.push_back(TLogic::Create(1, TLogic::kindDelay, 0));   // buffer
        types_.push_back(TLogic::Create(1, TLogic::kindDelay, 1));
        types_.push_back(TLogic::Create(1, TLogic::kindDelay, 0));
        types_.push_back(TLogic::Create(4, TLogic::kindDelay, 0));
        types_.push_back(TLogic::Create(2, TLogic::kindDelay, 1));
        types_.push_back(TLogic::Create(17, TLogic::kindDelay, 0));
        types_.push_back(TLogic::Create(512, TLogic::kindDelay, 0));
        types_.push_back(TLogic::Create(1024, TLogic::kindDelay, 1));
        types_.push_back(TLogic::Create(0, TLogic::kindConst, 0));
        for (int k = TRam::kindRS; k <= TRam::kindEdgeD; ++k)
            for (int style : {0, 1}) types_.push_back(TRam::Create(k, style));
        types_.push_back(TCounter::Create(3));
        types_.push_back(TShiftRegister::Create(3));
        for (int k : {TConverter::kindPlain, TConverter::kindLatched, TConverter::kindEdge})
            types_.push_back(TConverter::Create(2, k));
        types_.push_back(TMultiplexer::Create(2, 0));
        types_.push_back(TMultiplexer::Create(1, 1));
        types_.push_back(TAdder::Create(0));
        types_.push_back(TAdder::Create(1));
        types_.push_back(TLed::Create(255, 0, 0));
        types_.push_back(TDigital::Create(0, 255, 0, 0));
        types_.push_back(keeper_);
        toggle_ = TSwich::Create(1, 0, -1);
        pulse_ = TSwich::Create(0, 1, -1);
        types_.push_back(toggle_);
        types_.push_back(pulse_);
        types_.push_back(TSwich::Create(0, 0, 65));   // a key switch (the key stays up)
        types_.push_back(TTicker::Create(7));
        types_.push_back(TTicker::Create(20));
        types_.push_back(TTicker::Create(0));         // a random bit every step
        types_.push_back(TTicker::Create(-12));       // a random bit per period
        // Registered, so that undo finds them again.
        for (const auto& t : types_) draftRegistry[t->getID()] = t;
        draftRegistry[source_->getID()] = source_;

        // User ICs: small random boards flattened, one with an inner clock.
        const size_t plain = types_.size();
        for (int i = 0; i < 3; ++i) {
            TTestBoard inner;
            TFastRandom r;
            r.setSeed(seed * 31 + i);
            fill(inner.board, r, 10 + 6 * i, plain - (i == 2 ? 0 : 5), false);
            auto& nets = inner.board->wireComplexList;
            auto desc = flatten(*inner.board, {nets[0].get(), nets[1].get(), nets[2].get()},
                                {nets[3].get(), nets[4].get()}, "$ic" + std::to_string(88000 + seed * 10 + i));
            desc->updateCycles = 1 + i % 2;
            auto ic = TLoadedDraft::Create(desc);
            draftRegistry[ic->getID()] = ic;
            types_.push_back(ic);
            inner.board->Destroy();
        }
    }

    // The boards' random circuits, of the first `typeCount` types (0: all).
    TRandomCircuit circuit(const TBoardEnginePtr& board, TFastRandom& r, size_t typeCount = 0) const
    {
        TRandomCircuitShape shape;
        shape.types.assign(types_.begin(), types_.begin() + std::ptrdiff_t(typeCount ? typeCount : types_.size()));
        // Gates and delay lines make half of the devices, as on real boards.
        shape.favouredOdds = 2;
        shape.favoured = 28;
        shape.inputOpenInTen = 1;
        shape.outputOpenInTen = 3;
        shape.invertOneIn = 4;
        shape.storedStates = true;
        shape.source = source_;
        return TRandomCircuit(*board, r, std::move(shape));
    }

    // Random devices (of the first `typeCount` types) on random nets, some
    // of them driven by sources.
    void fill(const TBoardEnginePtr& board, TFastRandom& r, int count, size_t typeCount = 0, bool sources = true)
    {
        circuit(board, r, typeCount)
            .fill(std::max(8, count * 3 / 4), count, count / 8, sources ? std::max(1, count / 12) : 0);
        // A diode from another net feeds every net a keeper drives.
        auto& nets = board->wireComplexList;
        for (const auto& d : board->deviceList) {
            if (d->draft != keeper_) continue;
            for (TWireComplex* w : d->outputs) {
                TWireComplex* from = nets[size_t(r.GetIntIn(0, int(nets.size()) - 1))].get();
                if (w && from != w) board->diodeList.push_back(TDiode::Create(0, 0, 0, from, w));
            }
        }
    }

    // One random change, the same on both boards. Changes made by hand that
    // the program's own paths would count (clicks, edits, undo) are not
    // announced; values set by hand are, as every code that sets them must.
    void change()
    {
        const int what = rnd_.GetIntIn(0, 12);
        const uint32_t seed = uint32_t(rnd_.GetInt());
        for (auto* tb : {&full_, &active_}) {
            TFastRandom r;
            r.setSeed(int(seed));
            auto& list = tb->board->deviceList;
            auto& nets = tb->board->wireComplexList;
            TDevice* d = list.empty() ? nullptr : list[size_t(r.GetIntIn(0, int(list.size()) - 1))].get();
            for (const auto& x : list)
                if (x->draft == source_ && r.GetIntIn(0, 2) == 0) x->data = r.GetIntIn(0, 15);
            switch (what) {
            case 0:   // clicks on every switch
                for (const auto& x : list)
                    if (x->draft == toggle_ || x->draft == pulse_) x->onClick();
                break;
            case 1:   // a value set from outside
                if (!nets.empty()) {
                    TWireComplex& w = *nets[size_t(r.GetIntIn(0, int(nets.size()) - 1))];
                    w.GetState = w.GetState ^ 1;
                }
                tb->board->noteStateChange();
                break;
            case 2:   // an input moves to another net
                if (d && !d->inputs.empty()) {
                    const size_t p = size_t(r.GetIntIn(0, int(d->inputs.size()) - 1));
                    TRandomCircuit c = circuit(tb->board, r);
                    c.moveInput(d, p, c.net(2, true));
                }
                break;
            case 3:   // an output moves
                if (d && !d->outputs.empty()) {
                    TRandomCircuit c = circuit(tb->board, r);
                    c.moveOutput(d, 0, c.net(2));
                }
                break;
            case 4:   // a pin inverted
                if (d && !d->invertedInputs.empty()) d->invertedInputs[0] = 1 - d->invertedInputs[0];
                break;
            case 5:
                circuit(tb->board, r).addDevice();
                break;
            case 6:
                circuit(tb->board, r).addDiode();
                break;
            case 7:   // a diode goes
                if (!tb->board->diodeList.empty()) tb->board->diodeList.erase(tb->board->diodeList.begin());
                break;
            case 8:   // devices' states set from outside
                for (int i = 0; i < 5 && !list.empty(); ++i)
                    list[size_t(r.GetIntIn(0, int(list.size()) - 1))]->data = r.GetIntIn(-1, 4);
                tb->board->noteStateChange();
                break;
            case 9:   // push buttons held, then let go (the pointer's calls of every frame)
                for (const auto& x : list)
                    if (x->draft == pulse_) x->whileClick();
                for (const auto& x : list)
                    if (x->draft == pulse_ && r.GetIntIn(0, 1)) x->noClick();
                break;
            case 10:   // state texts set from outside (a delay line's history, a register's digits)
                for (const auto& x : list)
                    if (!x->stateInfo.empty() && r.GetIntIn(0, 2) == 0)
                        for (char& c : x->stateInfo.edit()) c = r.GetIntIn(0, 1) ? '1' : '0';
                tb->board->noteStateChange();
                break;
            case 11:   // the board saved and read back (as a snapshot file is)
                if (const std::string path = tb->board->saveChange("compare"); !path.empty()) {
                    tb->board->loadChange(path);
                }
                break;
            default:   // a device removed and put back by undo
                if (d && tb->board->removeDevice(list[0])) tb->board->undoChange();
                break;
            }
        }
    }
};
