/*
 * Multiplies the system's physical page count by its page size, giving 0 when either is unknown.
 */
#include "platform/SystemMemory.h"

#include <unistd.h>

int64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return int64_t(pages) * int64_t(pageSize);
}
