/*
 * A seeded pseudo-random source with two 32-bit states. Each draw first advances both, each
 * becoming its low 16 bits times a factor plus its high 16 bits. The int, long, double and float
 * getters then build their result from the new states. One shared instance, made on first use,
 * backs the free functions at the end.
 */
#include "circuit/FastRandom.h"

namespace {
// 1 / 2147418111, written exactly.
constexpr double kUnit = 0x1.0002000600100p-31;
constexpr float kUnitF = 0x1.0002p-31f;
} // namespace

std::unique_ptr<TFastRandom> TFastRandom::Create(int seed)
{
    auto r = std::make_unique<TFastRandom>();
    r->setSeed(seed);
    return r;
}

void TFastRandom::setSeed(int seed)
{
    // A zero state would stay zero forever, because 0 * factor + 0 = 0, so seed 0 picks the
    // default.
    a_seed = seed == 0 ? def_a_seed : uint32_t(seed);
    b_seed = def_b_seed;
}

void TFastRandom::step()
{
    a_seed = a_fac * (a_seed & 0xFFFFu) + (a_seed >> 16);
    b_seed = b_fac * (b_seed & 0xFFFFu) + (b_seed >> 16);
}

int TFastRandom::GetInt()
{
    step();
    return int(combined() & 0x7FFFFFFFu);
}

int TFastRandom::GetIntIn(int lo, int hi)
{
    // Equal bounds return without stepping, so the state is left unchanged.
    if (lo == hi) return hi;
    int r = GetInt();
    // The span is computed in 64 bits: (INT_MIN, INT_MAX) must neither
    // overflow nor divide by zero.
    if (hi > lo) return int(int64_t(lo) + int64_t(r) % (int64_t(hi) - lo + 1));
    // Reversed bounds are accepted: GetIntIn(5, 2) gives 2 + r % 4, which lies in 2..5.
    return int(int64_t(hi) + int64_t(r) % (int64_t(lo) - hi + 1));
}

int64_t TFastRandom::GetLong()
{
    step();
    // b_seed is sign-extended before the add, so a set top bit lowers the high half by one.
    uint64_t v = (uint64_t(a_seed) << 32) + uint64_t(int64_t(int32_t(b_seed)));
    return int64_t(v & 0x7FFFFFFFFFFFFFFFull);
}

double TFastRandom::GetDouble()
{
    step();
    return double(unitWord()) * kUnit;
}

float TFastRandom::GetFloat()
{
    step();
    return float(unitWord()) * kUnitF;
}

double TFastRandom::GetDoubleIn(double lo, double hi)
{
    if (lo == hi) return hi;
    step();
    double u = double(unitWord()) * kUnit;
    return hi > lo ? lo + (hi - lo) * u : hi + (lo - hi) * u;
}

float TFastRandom::GetFloatIn(float lo, float hi)
{
    if (lo == hi) return hi;
    step();
    float u = float(unitWord()) * kUnitF;
    return hi > lo ? lo + (hi - lo) * u : hi + (lo - hi) * u;
}

TFastRandom& sharedRandom()
{
    // Built with seed 0, so it starts from the default seeds unless SetRandomSeed is called.
    static std::unique_ptr<TFastRandom> r = TFastRandom::Create(0);
    return *r;
}

int RandomInt(int low, int high) { return sharedRandom().GetIntIn(low, high); }
double RandomDouble(double low, double high) { return sharedRandom().GetDoubleIn(low, high); }
void SetRandomSeed(int seed) { sharedRandom().setSeed(seed); }
