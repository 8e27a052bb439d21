#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

namespace korvel::serial {

constexpr std::chrono::milliseconds kHolderSearchBudget{100};

// Who may use or already uses a device, for the reason of a refused open. Each answer is empty
// when the system does not tell.

// The name of the program (other than this one) holding the device at `found` (what stat said
// of its path): the holder of an flock on it, from /proc/locks, or else a program with the
// device open, from /proc/*/fd (which shows only the user's own programs, or all to root).
// `proc` is normally "/proc". The search of /proc/*/fd runs on the caller's thread (the window's,
// in OPENCOM), so it gives up after `budget`: on a machine of thousands of programs it could take
// the better part of a second, and the name only adds to the reason.
std::string HolderName(const struct stat& found, const std::string& proc = "/proc",
                       std::chrono::milliseconds budget = kHolderSearchBudget);
// The same for several devices at once, in their order: one read of the lock table and one
// search of /proc/*/fd, within one `budget`, however many devices.
std::vector<std::string> HolderNames(const std::vector<struct stat>& found,
                                     const std::string& proc = "/proc",
                                     std::chrono::milliseconds budget = kHolderSearchBudget);

// The name of the group that owns the device at `found`, whose members may use it when its mode
// says so: on Debian "dialout" for serial ports.
std::string GroupName(const struct stat& found);

}  // namespace korvel::serial
