#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "memory_ceiling.h"

namespace korvel::core {

MemoryLimits SystemMemoryLimits() {
    MemoryLimits limits;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) {
        limits.physical = status.ullTotalPhys;
        // The user-mode address space: what a 32-bit program runs out of first.
        limits.addressSpace = status.ullTotalVirtual;
        limits.mapped = status.ullTotalVirtual - status.ullAvailVirtual;
    }
    return limits;
}

}  // namespace korvel::core
