// Counts heap allocations made through operator new in a benchmark program,
// so that a benchmark can report how many its loop made. Include it in one
// file of the program only. Not available under AddressSanitizer (which
// brings its own operator new); QV_COUNT_ALLOCATIONS tells whether it counts.
// TAllocationMeter reports the allocations per iteration of a benchmark loop.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
inline std::atomic<long> gAllocations{0};
void* operator new(std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#define QV_COUNT_ALLOCATIONS 1
#endif

// Made right before a benchmark loop; report() after it adds the counter
// allocs_per_step (nothing when allocations are not counted).
struct TAllocationMeter {
#ifdef QV_COUNT_ALLOCATIONS
    long before = gAllocations.load();
#endif
    void report(benchmark::State& state) const
    {
#ifdef QV_COUNT_ALLOCATIONS
        state.counters["allocs_per_step"] =
            benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
#else
        (void)state;
#endif
    }
};
