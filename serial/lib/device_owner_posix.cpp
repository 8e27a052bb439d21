#include "device_owner_posix.h"

#include <dirent.h>
#include <grp.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace korvel::serial {

namespace {

std::string Comm(const std::string& proc, long pid) {
    std::ifstream file(proc + "/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

// The flock holder of the file with `device` and `inode`, from the lock table's lines
// "1: FLOCK  ADVISORY  WRITE 1234 00:05:83 0 EOF"; 0 when there is none. Waiting locks ("->")
// are passed over.
long FlockHolder(const std::string& proc, dev_t device, ino_t inode) {
    char where[64];
    std::snprintf(where, sizeof where, "%02x:%02x:%lu", major(device), minor(device),
                  static_cast<unsigned long>(inode));
    std::ifstream locks(proc + "/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, file;
        long pid = 0;
        if (fields >> id >> kind >> mode >> access >> pid >> file && kind == "FLOCK" &&
            file == where) {
            return pid;
        }
    }
    return 0;
}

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

// A program with the character device `device` open, from the descriptors /proc shows; 0 when
// none is seen before `deadline`.
long Opener(const std::string& proc, dev_t device, long self,
            std::chrono::steady_clock::time_point deadline) {
    for (const std::string& name : Entries(proc)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return 0;
        }
        char* end = nullptr;
        const long pid = std::strtol(name.c_str(), &end, 10);
        if (*end != '\0' || pid <= 0 || pid == self) {
            continue;
        }
        const std::string fds = proc + "/" + name + "/fd";
        for (const std::string& fd : Entries(fds)) {
            struct stat target {};
            if (stat((fds + "/" + fd).c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
                target.st_rdev == device) {
                return pid;
            }
        }
    }
    return 0;
}

}  // namespace

std::string HolderName(const struct stat& found, const std::string& proc,
                       std::chrono::milliseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const long self = getpid();
    long holder = FlockHolder(proc, found.st_dev, found.st_ino);
    if (holder == self) {
        return {};  // this program, on another of its ports
    }
    if (holder == 0) {
        holder = Opener(proc, found.st_rdev, self, deadline);
    }
    return holder != 0 ? Comm(proc, holder) : std::string();
}

std::string GroupName(const struct stat& found) {
    std::vector<char> buffer(1024);
    group entry{};
    group* result = nullptr;
    while (getgrgid_r(found.st_gid, &entry, buffer.data(), buffer.size(), &result) == ERANGE &&
           buffer.size() < 65536) {
        buffer.resize(buffer.size() * 2);
    }
    return result != nullptr ? result->gr_name : std::string();
}

}  // namespace korvel::serial
