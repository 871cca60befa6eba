// Counts heap allocations made through operator new in a benchmark program,
// so that a benchmark can report how many its loop made. Include it in one
// file of the program only. Not available under AddressSanitizer (which
// brings its own operator new); QV_COUNT_ALLOCATIONS tells whether it counts.
// TAllocationMeter reports the allocations per iteration of a benchmark loop;
// TPeakBytes the most heap memory held at once during a piece of work.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#if !defined(__SANITIZE_ADDRESS__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
inline std::atomic<long> gAllocations{0};
// Bytes held through operator new now, and the most since the last reset.
inline std::atomic<long> gLiveBytes{0}, gPeakBytes{0};
void* operator new(std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const long live = gLiveBytes.fetch_add(long(malloc_usable_size(p)), std::memory_order_relaxed) +
                      long(malloc_usable_size(p));
    long peak = gPeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}
void operator delete(void* p) noexcept
{
    if (p) gLiveBytes.fetch_sub(long(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#define QV_COUNT_ALLOCATIONS 1
#endif

// The most heap memory held at once through operator new between start()
// and peak(), above what was held at start() (0 when not counted).
struct TPeakBytes {
#ifdef QV_COUNT_ALLOCATIONS
    long base = 0;
    void start()
    {
        base = gLiveBytes.load();
        gPeakBytes.store(base);
    }
    long peak() const { return gPeakBytes.load() - base; }
#else
    void start() {}
    long peak() const { return 0; }
#endif
};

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
