// A fast pseudo-random generator made of two 16-bit multiply-with-carry
// sequences, and the program's shared instance behind RandomInt/RandomDouble.
#pragma once

#include <cstdint>
#include <memory>

class TFastRandom {
public:
    static constexpr uint32_t a_fac = 36969;
    static constexpr uint32_t b_fac = 18000;
    static constexpr uint32_t def_a_seed = 406563;
    static constexpr uint32_t def_b_seed = 292487;

    static std::unique_ptr<TFastRandom> Create(int seed);

    uint32_t a_seed = def_a_seed;
    uint32_t b_seed = def_b_seed;

    // seed 0 selects the default seed; the second word is always reset.
    void setSeed(int seed);
    int getSeed() const { return int(a_seed); }

    int GetInt();                          // 0 .. 2147483647
    int GetIntIn(int lo, int hi);          // both ends inclusive, either order
    int64_t GetLong();
    // u / 2147418111 for a 31-bit u: may exceed 1 by up to about 3e-5.
    double GetDouble();
    float GetFloat();
    double GetDoubleIn(double lo, double hi);
    float GetFloatIn(float lo, float hi);

private:
    void step();
    uint32_t combined() const { return (a_seed << 16) + b_seed; }
    uint32_t unitWord() const { return ((a_seed << 16) + b_seed - 65537u) & 0x7FFFFFFFu; }
};

// The program's shared generator, created with seed 0 at start-up.
TFastRandom& sharedRandom();
int RandomInt(int low, int high);
double RandomDouble(double low, double high);
void SetRandomSeed(int seed);
