// QV_ASSERT(cond): checks a contract that a header states (a list never
// holds null, a thing marked not valid is not used again), so that a broken
// contract stops the program where it is broken rather than somewhere later.
//
// Active where QV_ASSERTIONS is defined (the sanitizer build): a false
// condition writes the condition, file and line to stderr and aborts. In
// every other build the condition is compiled but never evaluated, so it
// must not have side effects the program needs.
#pragma once

// Writes "assertion failed: <condition> at <file>:<line>" to stderr and aborts.
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);

#if defined(QV_ASSERTIONS)
#define QV_ASSERT(cond) ((cond) ? static_cast<void>(0) : AssertionFailed(#cond, __FILE__, __LINE__))
#else
#define QV_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#endif
