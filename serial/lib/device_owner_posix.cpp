/*
 * Finds which program holds a character device and which group owns it, to explain a refused open.
 * HolderNames keeps one pid slot per device, 0 while unknown. FlockHolders fills slots from the
 * lock table first. Slots holding this process's own pid then become -1, so nothing else fills
 * them. Openers fills the rest by walking each process's descriptors until no slot is 0 or the
 * deadline passes, and each positive pid is then turned into its command name; GroupName works
 * alone from the stat's group id.
 */
#include "device_owner_posix.h"

#include <dirent.h>
#include <grp.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace korvel::serial {

namespace {

// The first line of the process's comm file; empty when the process has gone or the file cannot be
// read, since getline on a failed stream leaves `name` empty.
std::string Comm(const std::string& proc, long pid) {
    std::ifstream file(proc + "/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

// The lock table's flock holders of the files at `found`, from its lines
// "1: FLOCK  ADVISORY  WRITE 1234 00:05:83 0 EOF", into `holders` where one is still 0. Waiting
// locks ("->") are passed over.
void FlockHolders(const std::string& proc, const std::vector<struct stat>& found,
                  std::vector<long>& holders) {
    // The lock table names a file by its device's major and minor in hex and its inode in decimal,
    // so each device's place is built the same way and compared as text: major 0, minor 5, inode
    // 83 gives "00:05:83".
    std::vector<std::string> places;
    for (const struct stat& file : found) {
        char where[64];
        std::snprintf(where, sizeof where, "%02x:%02x:%lu", major(file.st_dev), minor(file.st_dev),
                      static_cast<unsigned long>(file.st_ino));
        places.emplace_back(where);
    }
    std::ifstream locks(proc + "/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, file;
        long pid = 0;
        // A waiting lock's line has "->" as its second field, so it fails the FLOCK test; lines
        // that do not give all six fields are skipped too.
        if (!(fields >> id >> kind >> mode >> access >> pid >> file) || kind != "FLOCK") {
            continue;
        }
        for (std::size_t i = 0; i < places.size(); ++i) {
            // The first line found for a place wins; later lines for the same file leave the slot
            // as it is.
            if (holders[i] == 0 && places[i] == file) {
                holders[i] = pid;
            }
        }
    }
}

// Every name in the folder except those starting with a dot; empty when the folder cannot be
// opened.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

// Programs with the character devices at `found` open, from the descriptors /proc shows, into
// `holders` where one is still 0: one walk of /proc for all of them, given up at `deadline`.
void Openers(const std::string& proc, const std::vector<struct stat>& found, long self,
             std::chrono::steady_clock::time_point deadline, std::vector<long>& holders) {
    for (const std::string& name : Entries(proc)) {
        // A slot of -1 counts as filled. The deadline is checked once per process, so one
        // process's descriptors are always walked to the end.
        if (std::count(holders.begin(), holders.end(), 0L) == 0 ||
            std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        char* end = nullptr;
        const long pid = std::strtol(name.c_str(), &end, 10);
        // Only all-digit names are processes: "self" leaves `end` on its first letter and is
        // skipped, as is this process.
        if (*end != '\0' || pid <= 0 || pid == self) {
            continue;
        }
        const std::string fds = proc + "/" + name + "/fd";
        for (const std::string& fd : Entries(fds)) {
            struct stat target {};
            // stat follows the descriptor's link to the device, which is matched by st_rdev, so
            // any path naming the same device matches; a process that went away or cannot be read
            // is skipped.
            if (stat((fds + "/" + fd).c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) {
                continue;
            }
            for (std::size_t i = 0; i < found.size(); ++i) {
                if (holders[i] == 0 && target.st_rdev == found[i].st_rdev) {
                    holders[i] = pid;
                }
            }
        }
    }
}

}  // namespace

std::vector<std::string> HolderNames(const std::vector<struct stat>& found, const std::string& proc,
                                     std::chrono::milliseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const long self = getpid();
    std::vector<long> holders(found.size(), 0);
    FlockHolders(proc, found, holders);
    // This program, on another of its ports: no name, and no search for another holder (-1).
    std::replace(holders.begin(), holders.end(), self, -1L);
    Openers(proc, found, self, deadline, holders);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Slots left at 0 (no holder found) or -1 (this program) give an empty name.
        names.push_back(holders[i] > 0 ? Comm(proc, holders[i]) : std::string());
    }
    return names;
}

std::string HolderName(const struct stat& found, const std::string& proc,
                       std::chrono::milliseconds budget) {
    // The list always has one name per device, so its front is that of `found`.
    return HolderNames({found}, proc, budget).front();
}

std::string GroupName(const struct stat& found) {
    std::vector<char> buffer(1024);
    group entry{};
    group* result = nullptr;
    // getgrgid_r answers ERANGE while the buffer is too small; it doubles from 1024 and stops
    // trying at 65536, leaving `result` null and the name empty, as for a group with no entry.
    while (getgrgid_r(found.st_gid, &entry, buffer.data(), buffer.size(), &result) == ERANGE &&
           buffer.size() < 65536) {
        buffer.resize(buffer.size() * 2);
    }
    return result != nullptr ? result->gr_name : std::string();
}

}  // namespace korvel::serial
