/*
 * Switches and clocks, the built-in sources, are set up and stepped here. A switch's output comes
 * from the device's data value or from a key state read during the step. Click handlers change
 * that data between steps. A clock computes the phase of the millisecond clock within its period,
 * multiplying the time by the simulation speed when scaled time is on. generate lays out the 2 x 2
 * body and tells the step plan how to treat the type: a skip mode for switches, the clock kernel
 * for fixed-period tickers. Update writes one value to all four outputs.
 */
#include "circuit/Switches.h"

#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/FastRandom.h"
#include "circuit/KeyTable.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Four outputs, one in the middle of each side of a 2 x 2 body.
void fourOutputs(TDraft& t)
{
    t.width = 2;
    t.Height = 2;
    t.input_xpos.clear(); t.input_ypos.clear(); t.input_cap.clear();
    t.output_xpos = {1, 0, -1, 0};
    t.output_ypos = {0, 1, 0, -1};
    t.output_cap = {"", "", "", ""};
}

// Every output gets the same value. Returning the span size reports all of them as written, so the
// caller drives each pin.
int fill(std::span<int> out, int v)
{
    for (int& o : out) o = v;
    return int(out.size());
}
} // namespace

// ---------------------------------------------------------------- TSwich

std::shared_ptr<TSwich> TSwich::Create(int checkAble, int hit, int Key)
{
    auto t = std::make_shared<TSwich>();
    t->generate(checkAble, hit, Key);
    return t;
}

void TSwich::generate(int checkAble_, int hit_, int Key_)
{
    checkAble = checkAble_;
    hit = hit_;
    Key = Key_;
    fourOutputs(*this);
    // Clicks change data between steps (a board's step batch starts by
    // evaluating everything); keys are read in the step itself.
    stepSkip = Key < 0 ? skipSettled : skipNever;
}

std::string TSwich::getID()
{
    // Key is checked first, so a key switch's ID ignores hit. A Key below -1 falls through to the
    // "$swich" form like a switch without hit.
    if (Key >= 0) return "$keycontrolledswitchv1_" + std::to_string(Key);
    if (Key == -1 && hit != 0) return "$switch" + std::to_string(checkAble) + "|" + std::to_string(hit);
    return "$swich" + std::to_string(checkAble);
}

int TSwich::Update(std::span<const int>, std::span<int> out, TDevice* device)
{
    int v = 0;
    if (Key < 0) {
        if (hit) {
            // A pulse request (data 2) gives 1 for exactly one step: click sets data 2, the next
            // step outputs 1 and stores 1, and the step after outputs 0.
            v = device->data == 2;
            if (v) device->data = 1;
        } else {
            // For a toggle or held switch, data is only ever 0 or 1, so it is the output directly.
            v = device->data;
        }
    } else {
        const bool down = KeyIsDown(Key);
        // After the key is released, a switch whose data is still set stays on if it is a toggle
        // or the mouse still holds it.
        if (down || device->data != 0) {
            if (!down && checkAble == 0 && !MouseHeldGlobal) {
                // Key up and no button holds it: off at once, whatever the
                // edit mode (only the default mode sends the no-click that
                // would clear it otherwise).
                device->data = 0;
            } else {
                // Reached when the key is down, or the switch is a toggle already on, or the mouse
                // holds it. A toggle key switch therefore stays on after key up until a click
                // clears it.
                device->data = 1;
                v = 1;
            }
        }
    }
    return fill(out, v);
}

void TSwich::onClickFunc(TDevice* device)
{
    // For a switch with both flags, the hit branch runs last and overwrites the toggle: data ends
    // at 2.
    if (checkAble) device->data = device->data == 0 ? 1 : 0;
    if (hit) device->data = 2;
}

void TSwich::whileClickFunc(TDevice* device)
{
    // A held switch turns on while the mouse is down, and noClickFunc turns it off when released.
    if (checkAble == 0 && device->data == 0) device->data = 1;
}

void TSwich::noClickFunc(TDevice* device)
{
    if (checkAble == 0) device->data = 0;
}

int TSwich::frameFor(const TDevice* device) const
{
    int frame;
    // Key switches use frames 12 (off) and 13 (on). Other switches add on 1, hover 2, toggle 4 and
    // pulse 8. data > 0 also counts a pending pulse as on. A hovered, on toggle with pulse sums to
    // 15 and is clamped to 13.
    if (Key >= 0)
        frame = 12 + (device && device->data != 0 ? 1 : 0);
    else
        frame = (device && device->data > 0 ? 1 : 0) + 2 * (device && device->hover ? 1 : 0) + 4 * (checkAble != 0) +
                8 * (hit != 0);
    return std::clamp(frame, 0, 13);
}

// ---------------------------------------------------------------- TTicker

std::shared_ptr<TTicker> TTicker::Create(int Time)
{
    auto t = std::make_shared<TTicker>();
    t->generate(Time);
    return t;
}

void TTicker::generate(int Time_)
{
    Time = Time_;
    fourOutputs(*this);
    lastCreationInfo = "500,500";
    // Read in every step (time, random numbers): never skipped.
    if (Time >= 2) {
        // Only fixed-period clocks get the clock kernel, with the period as its parameter. Manual
        // and random tickers are stepped through Update.
        stepKernel = kernelClock;
        stepKernelParam = Time;
    }
}

int64_t TTicker::phase(int64_t now, int64_t p, bool scaled, double speed)
{
    // A period below 1 is treated as 1, which makes the phase always 0.
    if (p < 1) p = 1;
    if (!scaled) {
        // C++ % truncates toward zero, so a negative time gives a negative remainder, which is
        // shifted up: now = -3, p = 5 gives -3, then 2.
        int64_t r = now % p;
        return r < 0 ? r + p : r;
    }
    double x = std::fmod(speed * double(now), double(p));
    // An infinite speed or time makes fmod return NaN, and the phase falls back to 0.
    if (!std::isfinite(x)) return 0;
    if (x < 0) x += double(p);
    int64_t r = int64_t(x);
    // A tiny negative x plus p can round to exactly p; for example p = 500 gives 500.0, which is
    // clamped to 499.
    return std::clamp<int64_t>(r, 0, p - 1);
}

void TTicker::manualTimes(const std::string& creationInfo, int64_t& on, int64_t& off)
{
    on = std::max(CreationInfoInt(creationInfo, 0), 1);
    off = std::max(CreationInfoInt(creationInfo, 1), 1);
}

int TTicker::squareWave(int period)
{
    const int64_t ph = phase(MilliSecs(), period, ScaledTimeFlag != 0, double(SimulationSpeedGlobal));
    // The value is 1 while 2 x phase <= period. With period 10, phases 0..5 give 1 and phases 6..9
    // give 0.
    return 2 * ph <= int64_t(period);
}

int TTicker::scaledSquareWave(int64_t now, int period)
{
    return 2 * phase(now, period, true, double(SimulationSpeedGlobal)) <= int64_t(period);
}

int TTicker::Update(std::span<const int>, std::span<int> out, TDevice* device)
{
    const bool scaled = ScaledTimeFlag != 0;
    const double speed = double(SimulationSpeedGlobal);
    int v = 0;
    if (Time >= 2) {
        v = squareWave(Time);
    } else if (Time == 1) {
        int64_t on, off;
        manualTimes(device->creationInfo, on, off);
        // The period is on + off, and the output is high while phase <= on. With on 300 and off
        // 200, phases 0..300 are high and 301..499 are low.
        v = phase(MilliSecs(), on + off, scaled, speed) <= on;
    } else if (Time == 0) {
        v = RandomInt(0, 1);
    } else {
        // A random clock always uses scaled time. In the first half of each period it draws a bit
        // once, storing it as 2 or 3. In the second half it subtracts 2, so the output keeps the
        // same bit for the whole period. Example with -Time = 1000: draw 3 in the first half,
        // output 1; data becomes 1 in the second half, output still 1.
        const int64_t p = -int64_t(Time);
        const int64_t ph = phase(MilliSecs(), p, true, speed);
        if (2 * ph <= p) {
            if (device->data < 2) device->data = RandomInt(0, 1) + 2;
            v = device->data == 3;
        } else {
            if (device->data > 1) device->data -= 2;
            v = device->data == 1;
        }
    }
    return fill(out, v);
}

std::string TTicker::timeLabel(const TDevice* device) const
{
    const int64_t t = std::llabs(int64_t(Time));
    // Whole seconds, truncated: 1500 shows "1s" and -2500 shows "2s".
    if (Time >= 1000 || Time <= -1000) return std::to_string(t / 1000) + "s";
    if (Time >= 2 || Time < 0) return std::to_string(t) + "ms";
    if (Time == 1) {
        std::string s = device ? device->creationInfo : std::string();
        // The manual label is the creation info with every semicolon removed.
        s.erase(std::remove(s.begin(), s.end(), ';'), s.end());
        return s;
    }
    return "";
}
