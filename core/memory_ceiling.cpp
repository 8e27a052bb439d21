#include "memory_ceiling.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace korvel::core {

namespace {

constexpr std::uint64_t kLeast = std::uint64_t{4} << 20;
constexpr std::uint64_t kKeptForTheRest = std::uint64_t{256} << 20;

// memory.max of one group: a number, or "max" for none.
std::uint64_t ReadMax(const std::string& path) {
    std::ifstream file(path);
    std::uint64_t value = 0;
    return file >> value ? value : 0;
}

}  // namespace

std::uint64_t GroupMemoryMax(const std::string& selfCgroup, const std::string& root) {
    // The unified hierarchy's line is "0::/user.slice/…".
    std::istringstream lines(selfCgroup);
    std::string group;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("0::")) {
            group = line.substr(3);
        }
    }
    if (group.empty() || group.find("..") != std::string::npos) {
        return 0;
    }
    std::uint64_t least = 0;
    for (;;) {
        if (const std::uint64_t max = ReadMax(root + group + "/memory.max")) {
            least = least == 0 ? max : std::min(least, max);
        }
        const std::size_t slash = group.find_last_of('/');
        if (slash == std::string::npos || group == "/") {
            return least;
        }
        group = slash == 0 ? "/" : group.substr(0, slash);
    }
}

std::size_t PaneCeiling(const MemoryLimits& limits) {
    std::uint64_t ceiling = std::numeric_limits<std::uint64_t>::max();
    if (limits.physical != 0) {
        ceiling = std::min(ceiling, limits.physical / 4);
    }
    if (limits.group != 0) {
        ceiling = std::min(ceiling, limits.group / 4);
    }
    if (limits.addressSpace != 0) {
        // What the program maps later besides the pane (its threads' stacks and heaps, the
        // serial library's buffer, the toolkit's dialogs) comes off first.
        const std::uint64_t taken = limits.mapped + kKeptForTheRest;
        const std::uint64_t free = limits.addressSpace > taken ? limits.addressSpace - taken : 0;
        ceiling = std::min(ceiling, free / 2);
    }
    ceiling = std::max(ceiling, kLeast);
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(ceiling, std::numeric_limits<std::size_t>::max()));
}

}  // namespace korvel::core
