/*
 * Gathers this program's memory limits on POSIX: physical memory from sysconf, the soft RLIMIT_AS
 * limit with the size already mapped from /proc/self/statm, and the control group's memory.max
 * through GroupMemoryMax. Each field stays 0 when its value cannot be read.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "memory_ceiling.h"

namespace korvel::core {

MemoryLimits SystemMemoryLimits() {
    MemoryLimits limits;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        limits.physical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    rlimit addressSpace{};
    // An unlimited address space leaves addressSpace and mapped at 0, so PaneCeiling applies no
    // address-space bound.
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
        limits.addressSpace = addressSpace.rlim_cur;
        // The first field of statm: the pages the program has mapped.
        std::ifstream statm("/proc/self/statm");
        std::uint64_t mappedPages = 0;
        if (statm >> mappedPages && pageSize > 0) {
            limits.mapped = mappedPages * static_cast<std::uint64_t>(pageSize);
        }
    }
    std::ifstream self("/proc/self/cgroup");
    const std::string cgroup{std::istreambuf_iterator<char>(self), {}};
    limits.group = GroupMemoryMax(cgroup, "/sys/fs/cgroup");
    return limits;
}

}  // namespace korvel::core
