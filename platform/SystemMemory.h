// The machine's memory, for limits that depend on it.
#pragma once

#include <cstdint>

// The physical memory of the machine in bytes; 0 when it cannot be found out.
int64_t PhysicalMemoryBytes();
