// The built-in sources: TSwich (toggle switch, push button, one-step pulse
// key, switches held by a keyboard key) and TTicker (square-wave clocks of a
// fixed or user-set period and random bits). Both are 2 x 2, have no inputs
// and drive one value on four outputs, one on each side.
//
// Inputs from outside the board: the key table (circuit/KeyTable.h), the
// held mouse button and the speed of the board being updated (published by
// TBoardEngine::Update), the millisecond clock (MilliSecs, replaceable in
// tests) and the shared random generator (circuit/FastRandom.h).
//
// Drawing (circuit/SwitchesDrawing.cpp): a switch is one frame of the switch
// picture (frameFor, ghostFrame), a key switch adds its key's name; a clock
// is the default body with its period written under the title (timeLabel).
#pragma once

#include "circuit/CreationInfo.h"
#include "circuit/Draft.h"
#include "platform/Clock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSwich : public TFeatureDraft {
public:
    // checkAble: 1 toggles on each click, 0 is on while held. hit: a click
    // gives a pulse of exactly one step. Key: -1 mouse only, 0..255 also on
    // while the key with this virtual-key code is down.
    static std::shared_ptr<TSwich> Create(int checkAble, int hit, int Key);
    void generate(int checkAble, int hit, int Key);

    int checkAble = 0;
    int hit = 0;
    int Key = -1;

    // data: 0 off, 1 on, 2 pulse requested (not yet sent).
    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 1; }
    std::string GetName() override { return "Schalter"; }
    // "$keycontrolledswitchv1_<Key>", "$switch<checkAble>|<hit>" or "$swich<checkAble>".
    std::string getID() override;

    void onClickFunc(TDevice* device) override;
    void whileClickFunc(TDevice* device) override;
    void noClickFunc(TDevice* device) override;
    // A switch that is not a toggle lets go when not clicked.
    bool handlesNoClick() const override { return checkAble == 0; }

    bool keyControlled() const { return Key >= 0; }
    // Frame of the switch picture for a placed device (0..13) and for the
    // placement preview.
    int frameFor(const TDevice* device) const;
    int ghostFrame() const { return 4 * (checkAble != 0); }

    // The switch picture at the device's tile at the zoom's scale, in the
    // current colour; a key switch writes its key's name in black under it.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;
    void DrawGhost(float x, float y, float zoomX, float zoomY, float tileW, float tileH) override;
};

// Whether clocks run on scaled time (owned by the board engine, circuit/BoardEngine.h).
extern int ScaledTimeFlag;

class TTicker : public TFeatureDraft {
public:
    // Time >= 2: square wave of that period in ms; 1: on and off times from
    // the creation info; 0: a random bit every step; < 0: a random bit per
    // period of -Time ms.
    static std::shared_ptr<TTicker> Create(int Time);
    void generate(int Time);

    int Time = 0;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override { return Time > 0 ? "T" : "R"; }
    std::string getID() override { return "$ticker" + std::to_string(Time); }
    // Only the manual clock asks for its times when placed.
    int useExternalCreationInfo() override { return Time == 1; }
    std::vector<TRequestKind> requestKinds() const override { return {TRequestKind::Timer}; }

    // The text under the clock: "1s", "250ms", the manual times, or "".
    std::string timeLabel(const TDevice* device) const;
    // Point size of timeLabel: 13, or 8 for the manual times.
    int timeLabelSize() const { return Time == 1 ? 8 : 13; }

    // The default look, then timeLabel in black, centred under the title.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;

    // The value of a square-wave clock of `period` (>= 2) ms now: 1 in the
    // first half of the period (its middle included). Also the step kernel
    // of these clocks.
    static int squareWave(int period);
    // What a clock keeps of its last reading of unscaled time: the time and
    // its phase, so that a reading in the same or the next millisecond needs
    // no division. {0, 0} is a true reading for every period.
    struct TPhaseMemo {
        int64_t now = 0, phase = 0;
    };
    // squareWave(period) for one clock that keeps memo (the same values; the
    // memo belongs to this period only).
    static int squareWave(int period, TPhaseMemo& memo) { return squareWave(period, memo, MilliSecs()); }
    // The same at time now, as MilliSecs read it: the step's clock kernel,
    // which reads the time once per step for all its clocks.
    static int squareWave(int period, TPhaseMemo& memo, int64_t now)
    {
        if (ScaledTimeFlag != 0) return scaledSquareWave(now, period);
        int64_t ph;
        if (now == memo.now)
            ph = memo.phase;
        else if (now == memo.now + 1)
            ph = memo.phase + 1 < period ? memo.phase + 1 : 0;
        else
            ph = phase(now, period, false, 0);
        memo = {now, ph};
        return 2 * ph <= int64_t(period);
    }
    // Phase of the clock in a period of p ms (p >= 1) at time now: now mod p,
    // or with scaled time the whole part of (speed x now) mod p, computed in
    // double precision; always in 0..p-1.
    static int64_t phase(int64_t now, int64_t p, bool scaled, double speed);
    // squareWave(period) at time now with scaled time.
    static int scaledSquareWave(int64_t now, int period);
    // On and off milliseconds of a manual clock (each at least 1).
    static void manualTimes(const std::string& creationInfo, int64_t& on, int64_t& off);
};
