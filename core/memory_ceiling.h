#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvel::core {

// What the machine lets the program use, in bytes; 0 where there is no such limit.
struct MemoryLimits {
    std::uint64_t physical = 0;      // the machine's memory
    std::uint64_t addressSpace = 0;  // what the program may map in all (ulimit -v, RLIMIT_AS)
    std::uint64_t mapped = 0;        // of that, what the program has mapped now
    std::uint64_t group = 0;         // the memory of the program's control group (memory.max)
};

// The limits of this machine and this program, now.
MemoryLimits SystemMemoryLimits();

// The smallest memory.max of the control group named in `selfCgroup` (the text of
// /proc/self/cgroup) and its parents under `root` (/sys/fs/cgroup); 0 when none sets one.
std::uint64_t GroupMemoryMax(const std::string& selfCgroup, const std::string& root);

// The most memory the receive pane's text may take: a quarter of the machine's memory and of
// the control group's, and half of the address space still free less 256 MiB, whichever is
// least. What is left is for the rest of the program, for saving, and for the system. At least
// 4 MiB, so that a pane always shows something.
std::size_t PaneCeiling(const MemoryLimits& limits);

}  // namespace korvel::core
