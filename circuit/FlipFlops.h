// Built-in storing kinds: flip-flops and latches (TRam), the n-bit up/down
// counter with load and reset (TCounter) and the two-row shift register whose
// cells can also be toggled with the mouse (TShiftRegister), plus the two
// bit-array helpers IntToBits and BitsToInt.
//
// Their memory lives in the placed device, so it is saved with the board:
//   TRam            data: the stored bit (0/1), + 2 while the clock of an
//                   edge-triggered kind has already acted in its high phase
//   TCounter        data: the value 0..2^n-1; obj: a TCounterData holding the
//                   edge memory of "+" and "-" (not saved with the board)
//   TShiftRegister  stateInfo: 2n+1 digits "0"/"1": digit 0 is the edge
//                   memory of "move", then per cell i (0 = next to the
//                   inputs) digit 2i+1 (upper row, fed by "a") and digit 2i+2
//                   (lower row, fed by "b"). Older board files kept the
//                   register in data; a positive data restarts it empty.
//
// Drawing (circuit/FlipFlopsDrawing.cpp): flip-flops keep the default look
// (their titles are dashes or a tilde); the counter adds a block over its
// control rows; the shift register shows its cells.
#pragma once

#include "circuit/Device.h"
#include "circuit/Draft.h"

#include <array>
#include <memory>
#include <span>
#include <string>

// Bit i of value in element i, for i = 0..30.
std::array<int, 31> IntToBits(int value);
// Sum of element i x 2^i over the first 31 elements (fewer when the array is
// shorter); computed modulo 2^32, so odd element values never overflow.
int BitsToInt(std::span<const int> bits);

class TRam : public TFeatureDraft {
public:
    static constexpr int kindRS = 0;         // "S", "R" -> "1", "0"
    static constexpr int kindClockedRS = 1;  // "S", "C", "R" -> "1", "0"
    static constexpr int kindD = 2;          // "D", "C" -> "1", "0"
    static constexpr int kindT = 3;          // "T" -> "Q"
    static constexpr int kindEdgeRS = 4;     // "S", "F", "R" -> "1", "0"
    static constexpr int kindEdgeD = 5;      // "D", "F" -> "1", "0"

    // srStyle non-zero: set wins when S and R are both active; 0: reset wins.
    // A kind outside 0..5 is taken as kind 0.
    static std::shared_ptr<TRam> Create(int kind, int srStyle);
    void generate(int kind, int srStyle);

    int kind = 0;
    int srStyle = 0;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override;

    // One step of a flip-flop: rule = kind + 8 when set wins (srStyle
    // non-zero); i0..i2 the input values by pin (0 or 1, pins a kind lacks 0);
    // data the stored state, brought into 0..3 first. Returns q, the value of
    // output "1" ("0" gives 1 - q). Also the step kernel of these types.
    static int stepRule(int rule, int i0, int i1, int i2, int& data);
    // "$ram", "$ram<kind>", "$ram|<srStyle>", "$ram<kind>|<srStyle>" (the
    // style only when it is > 0, the kind only when it is not 0).
    std::string getID() override;
};

// Edge memory of a counter: "+" or "-" was already high in the previous step.
class TCounterData final : public TDeviceObject {
public:
    int addSignal = 0;
    int subSignal = 0;
};

class TCounter : public TFeatureDraft {
public:
    static constexpr int maxPorts = 30;   // 2^n stays an int

    // n bits (clamped to 0..maxPorts): inputs "+", "-" (right side), "S", "R",
    // d0..d(n-1) (left side); outputs q0..q(n-1) (right side); 4 x (n+4).
    static std::shared_ptr<TCounter> Create(int ports);
    void generate(int ports);

    int ports = 0;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    // The edge memory of "+" and "-".
    uint64_t stepStateWord(const TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override { return ""; }
    std::string getID() override { return "$counter" + std::to_string(ports); }

    // The body, a second body over the control rows ("+", "-", "S", "R"),
    // placed by the rotation, and the pins; no title.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;
};

class TShiftRegister : public TFeatureDraft {
public:
    static constexpr int maxStacks = 1024;

    // n cells per row (clamped to 1..maxStacks): inputs "a", "move", "b" on the
    // left; outputs "A", "B" on the right; (n+2) x 4, cannot be turned.
    static std::shared_ptr<TShiftRegister> Create(int stacks);
    void generate(int stacks);

    int stacks = 0;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 1; }
    // Columns 1..n of the top row (sy = 0) and of the bottom row (sy = 3).
    int clickAbleSegment(int sx, int sy) override;
    std::string GetName() override { return ""; }
    std::string getID() override { return "$shiftregister" + std::to_string(stacks); }
    // Toggles the upper digit of cell sx - 1 (sy = 0) or its lower digit
    // (sy = 3); other cells are ignored. A register that has not stepped yet
    // gets its all-zero state text first.
    void onClickAtSegFunc(TDevice* device, int sx, int sy) override;

    // The default look, then one cell picture per cell and row in white:
    // the upper row on the body's top row, the lower row on its bottom row,
    // lit where the state text holds a 1 (all dark before it exists).
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;

private:
    // Brings device->stateInfo to 2n+1 digits "0"/"1": an older file's
    // positive data, or a text of another length, restarts from zeros.
    void prepareState(TDevice* device) const;
};
