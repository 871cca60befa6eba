/*
 * Reports a failed QV_ASSERT on stderr, flushed so the line survives the abort.
 */
#include "platform/Assert.h"

#include <cstdio>
#include <cstdlib>

void AssertionFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "assertion failed: %s at %s:%d\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}
