// Counts heap allocations made through operator new in a benchmark program,
// so that a benchmark can report how many its loop made. Include it in one
// file of the program only. Not available under AddressSanitizer (which
// brings its own operator new); QV_COUNT_ALLOCATIONS tells whether it counts.
#pragma once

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
