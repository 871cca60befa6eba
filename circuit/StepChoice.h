// How the auto step mode chooses, step by step, between the full step and the
// activity-driven step of one circuit (circuit/CircuitStep.h): by what each is
// expected to cost on that circuit, in units of one plain gate (or one net)
// of the full step.
//
// The full step costs the same in every step (fullUnits). The activity-driven
// step costs perEval units for each device it evaluates, and how many that
// are in the next step is known after every step: the devices queued, or
// after a full step the readers of the nets that changed. These counts are
// smoothed over the last steps, so that a circuit whose activity comes in
// waves (a clock edge running down many short chains) is judged by its mean,
// not by the edge nor by the rest between edges. The circuit takes the full
// step while the activity-driven step is expected to cost more, and goes back
// once it is expected to cost less by a margin (the way back is one dearer
// step that finds the work).
//
// The model is corrected by what the steps were measured to take: the time
// per estimated unit of each kind of step, smoothed over runs of steps, gives
// the activity-driven step's cost relative to the full step's on this circuit
// in this process (a circuit too large for the caches pays more per
// evaluation than the model says); a kind not measured yet is tried for one
// run when its cost could change the choice. A ratio not measured again for a while
// drifts back to the model, so the other kind of step is tried again; the
// drift halves each time such a try finds the other kind as dear as before
// (the choice comes back within two runs of it, the first of which counts
// whole), so the tries grow rare as the evidence grows, and is back at its
// start once a try changes the choice.
// A change of kind is made on what was known before it: the first run of
// the new kind is not measured (it brings that kind's data back into the
// caches, which a stretch of it does not pay again), the next one counts
// whole, and with it the choice is made once more as from the kind it left,
// so that a change made on an old or unlucky measurement is taken back
// unless the new kind's own time bears it out by the margin.
// Where the model's margin is wide (the two estimates more than maxRatio
// apart), no run is timed and the model alone chooses.
// While no run is timed and no measurement is wanted, activity-driven steps
// that leave fewer evaluations than the margin out cannot change the choice:
// such steps are held (counted and summed) and taken into the mean together,
// up to maxHeld of them, or before the choice is asked anything else, so
// that a circuit stepped one step at a time (an IC's inner circuit) pays a
// comparison a step for its choice.
// Everything here is arithmetic on what the caller passes: the caller times
// the runs of steps.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

class TStepChoice {
public:
    // What an activity-driven evaluation costs beyond the device's own work,
    // in units, as bench_ActivityStep measures it ("units_per_eval" of
    // BM_EvaluationCost, less the one unit of an inverter) on boards that fit
    // the caches.
    static constexpr double evalUnits = 23;
    // The full step is taken when the activity-driven step is expected to
    // cost more than outMargin full steps, the activity-driven step taken
    // back when it is expected to cost at most backMargin of one.
    static constexpr double outMargin = 1.1, backMargin = 0.9;
    // Weight of the newest step in the mean of the evaluations: some 30
    // steps, so that rests shorter than that between bursts do not send a
    // busy circuit through the dear step that finds the work.
    static constexpr double smoothing = 1.0 / 32;
    // Weight of the newest run of steps of a stretch of one kind in a
    // measured cost per unit (the first run of a stretch counts whole); how far
    // the measured ratio may stray from the model; the share of its distance
    // to the model the ratio drifts back after each run of the other kind.
    static constexpr double learnRate = 1.0 / 16, maxRatio = 4, drift = 1.0 / 256;
    // Runs shorter than this many units are not measured (the clock's own
    // reading would count); circuits whose full step costs less than
    // minLearningUnits go by the model alone (they fit the caches, and the
    // reading of the time would cost them more than it saves). A run is
    // timed by the processor time of its thread (another program's turn is
    // not its cost), and one run counts at most 1.5 times or 1 / 1.5 of the
    // cost known so far.
    static constexpr double minMeasuredUnits = 2000, minLearningUnits = 20000;
    // Whether circuits correct the model by their measured times
    // (program-wide; tests that count the kinds of steps turn it off).
    static inline bool learns = true;

    // A circuit whose full step costs fullUnits and whose average device
    // costs deviceUnits in it; starts with the activity-driven step.
    void reset(double fullUnits, double deviceUnits)
    {
        full_ = fullUnits;
        perEval_ = evalUnits + deviceUnits;
        mean_ = -1;
        ratio_ = 1;
        fullNs_ = activityNs_ = 0;
        drift_ = drift;
        lastKind_ = -1;
        stretch_ = before_ = 0;
        changedFrom_ = judgeFrom_ = warmKind_ = -1;
        nextEvals_ = 0;
        runUnits_ = 0;
        held_ = 0;
        heldSum_ = heldLast_ = 0;
        rethink();
    }

    // Whether the next activity-driven step may be held (afterHeld).
    bool holds() const { return holdBelow_ != 0; }
    // After an activity-driven step that leaves `evaluations` devices for
    // the next, while holds(): whether the next step should be the full step.
    [[gnu::always_inline]] bool afterHeld(uint64_t evaluations)
    {
        if (evaluations < holdBelow_ && held_ < maxHeld) [[likely]] {
            heldSum_ += evaluations;
            heldLast_ = evaluations;
            ++held_;
            return false;
        }
        return afterUnheld(evaluations);
    }
    // Takes the held steps into the mean (before any other call but holds
    // and afterHeld).
    void settle()
    {
        if (held_ == 0) return;
        const uint32_t k = held_;
        held_ = 0;
        // Each held step left less than the margin out, the mean was within
        // it before them: it stays within it, the choice stands.
        takeIn(int(k), double(heldSum_), double(heldLast_));
        heldSum_ = heldLast_ = 0;
        refreshHold();
    }

    // Whether runs of steps of this circuit are timed and measured.
    bool learning() const { return learns && full_ >= minLearningUnits; }
    // Whether a measurement could change the choice now (the model's two
    // estimates within maxRatio of each other): otherwise a run is not timed.
    bool close() const
    {
        const double activity = std::max(mean_, 0.0) * perEval_;
        return activity * maxRatio > full_ * backMargin && activity < full_ * outMargin * maxRatio;
    }

    // After a step (fullStep: whether it was the full step) that leaves
    // `evaluations` devices for the next activity-driven step: whether the
    // next step should be the full step.
    bool after(bool fullStep, double evaluations)
    {
        runUnits_ += fullStep ? full_ : nextEvals_ * perEval_;
        nextEvals_ = evaluations;
        mean_ = mean_ < 0 ? evaluations : mean_ + (evaluations - mean_) * smoothing;
        // One kind measured and not the other: the other is tried once (for
        // one run) when its measured cost could change the choice.
        bool next = false, judged = false;
        if (!(oneMeasured_ && learning() && tryUntried(next))) {
            judged = judgeFrom_ >= 0;
            const bool from = judged ? judgeFrom_ != 0 : fullStep;
            judgeFrom_ = -1;
            next = mean_ > (from ? backMean_ : outMean_);
        }
        if (next != fullStep) [[unlikely]] changed(fullStep, !judged);
        refreshHold();
        return next;
    }

    // The most evaluations activity-driven steps may each leave and take
    // the activity-driven step again without asking after: below it the mean
    // cannot pass the margin out (-1 while the full step is to be tried).
    double activityCap() const { return oneMeasured_ && learning() ? -1 : outMean_; }

    // After k activity-driven steps in a row that left `sum` evaluations in
    // all, `last` in the last, the others at most activityCap(): as k calls
    // of after(false, ...), with the k taken into the mean as their average.
    bool afterActivity(int k, double sum, double last)
    {
        takeIn(k, sum, last);
        const bool next = mean_ > outMean_;
        if (next) changed(false, true);
        refreshHold();
        return next;
    }

    // A run of steps of one kind (made since the last call of measured or
    // forget) took `nanos` nanoseconds.
    void measured(bool fullStep, int64_t nanos)
    {
        const double units = runUnits_;
        runUnits_ = 0;
        if (!learning() || units < minMeasuredUnits || nanos <= 0) return;
        if (warmKind_ == int(fullStep)) {
            warmKind_ = -1;
            return;
        }
        noteRun(fullStep);
        if (changedFrom_ == !fullStep) {
            judgeFrom_ = changedFrom_;
            changedFrom_ = -1;
        }
        double& ns = fullStep ? fullNs_ : activityNs_;
        double perUnit = double(nanos) / units;
        if (ns > 0) perUnit = std::clamp(perUnit, ns / 1.5, ns * 1.5);
        // The first run after a change of kind stands for the kind (within
        // the bound): what was known of it may have drifted.
        ns = ns == 0 || stretch_ == 1 ? perUnit : ns + (perUnit - ns) * learnRate;
        // The kind not measured now drifts towards the same cost per unit.
        double& other = fullStep ? activityNs_ : fullNs_;
        if (other > 0) other += (ns - other) * drift_;
        if (fullNs_ > 0 && activityNs_ > 0) ratio_ = std::clamp(activityNs_ / fullNs_, 1 / maxRatio, maxRatio);
        rethink();
    }

    // Whether the run being timed is long enough to be measured now (a long
    // call is measured in parts, so that it can change its mind).
    bool runDue() const { return runUnits_ >= 32 * full_; }

    // Leaves the steps since the last measured out of the next run (a step
    // that found the work, timed apart; steps not timed before a timed run).
    void forget() { runUnits_ = 0; }

    // The measured cost of an activity-driven unit over a full step's (1
    // until both were measured).
    double ratio() const { return ratio_; }

private:
    // The most steps held before they are taken into the mean.
    static constexpr uint32_t maxHeld = 64;

    // afterHeld for a step that is not held: the held ones and it as
    // afterActivity.
    [[gnu::noinline]] bool afterUnheld(uint64_t evaluations)
    {
        settle();
        return afterActivity(1, double(evaluations), double(evaluations));
    }

    // k activity-driven steps that left `sum` evaluations in all, `last` in
    // the last, into the run's units and the mean (as their average).
    void takeIn(int k, double sum, double last)
    {
        runUnits_ += (nextEvals_ + sum - last) * perEval_;
        nextEvals_ = last;
        const double keep = keptAfter(k), average = sum / k;
        mean_ = mean_ < 0 ? average : mean_ * keep + average * (1 - keep);
    }

    // Whether, and below how many evaluations, activity-driven steps are
    // held: not while runs are timed or a kind is to be tried.
    void refreshHold()
    {
        const bool wanted = learning() && (oneMeasured_ || close());
        holdBelow_ = wanted || outMean_ < 0 ? 0 : uint64_t(std::min(outMean_, 1e18)) + 1;
    }

    // While one kind is measured and not the other, whether the other is
    // tried now (next: the kind of the next step) because its cost could
    // change the choice.
    bool tryUntried(bool& next) const
    {
        const double activity = mean_ * perEval_ * ratio_;
        const bool untried = activityNs_ > 0;   // the full step not measured yet
        next = untried;
        return untried ? activity * maxRatio > full_ * backMargin : activity < full_ * maxRatio;
    }
    // The step after one of kind `from` is of the other kind; a change
    // made on the new kind's first measured run (judged) is not judged again.
    void changed(bool from, bool judge)
    {
        warmKind_ = !from;
        changedFrom_ = judge ? int(from) : -1;
    }

    // Counts a measured run of one kind: at most tryRuns runs of a kind
    // between longer stretches of the other are a try that found it as dear
    // as before (the drift halves, down to minDrift); one run more of the
    // kind a try switched to means the try changed the choice (the drift
    // starts again). A try is two runs when the choice learns of the first
    // one's time only after it chose the next step's kind.
    static constexpr int tryRuns = 2;
    static constexpr double minDrift = drift / (1 << 20);
    void noteRun(bool fullStep)
    {
        const int kind = fullStep;
        if (kind != lastKind_) {
            if (stretch_ <= tryRuns && before_ > tryRuns) drift_ = std::max(drift_ / 2, minDrift);
            before_ = stretch_;
            stretch_ = 0;
            lastKind_ = kind;
        }
        if (++stretch_ == tryRuns + 1 && before_ > tryRuns) drift_ = drift;
    }

    // The weight the mean keeps over k steps: (1 - smoothing)^k.
    static double keptAfter(int k)
    {
        static const auto powers = [] {
            std::array<double, 65> p{};
            p[0] = 1;
            for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * (1 - smoothing);
            return p;
        }();
        return k < int(powers.size()) ? powers[size_t(k)] : std::pow(1 - smoothing, k);
    }

    // The margins as means of evaluations (the activity-driven step's cost
    // over the full step's is mean_ * perEval_ * ratio_ over full_), and
    // whether one kind of step was measured and not the other; after every
    // change of what they follow from.
    void rethink()
    {
        const double perMean = perEval_ * ratio_;
        outMean_ = full_ * outMargin / perMean;
        backMean_ = full_ * backMargin / perMean;
        oneMeasured_ = (fullNs_ > 0) != (activityNs_ > 0);
        refreshHold();
    }

    double full_ = 0, perEval_ = evalUnits;
    double mean_ = -1;        // smoothed evaluations per step (-1: none yet)
    double ratio_ = 1;
    double fullNs_ = 0, activityNs_ = 0;   // measured per unit (0: not yet)
    double nextEvals_ = 0;    // devices the next activity-driven step evaluates
    double runUnits_ = 0;     // units of the run being timed
    double outMean_ = 0, backMean_ = 0;
    bool oneMeasured_ = false;
    double drift_ = drift;    // the drift now
    int lastKind_ = -1;       // the kind of the last measured run (1: full), -1 none
    int stretch_ = 0, before_ = 0;   // runs of it in a row; of the kind before it
    // The kind the last change of kind left (1: full), until the new kind's
    // first counted run; then the kind the next step is chosen from; the
    // kind whose next run is not counted (-1: none).
    int changedFrom_ = -1, judgeFrom_ = -1, warmKind_ = -1;
    // Steps held: how many, the evaluations they left in all and the last
    // one's; below how many evaluations a step is held (0: none is).
    uint32_t held_ = 0;
    uint64_t heldSum_ = 0, heldLast_ = 0;
    uint64_t holdBelow_ = 0;
};
