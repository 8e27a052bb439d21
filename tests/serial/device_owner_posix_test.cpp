// The holder of a device, from a /proc of the test's own making.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device_owner_posix.h"

namespace korvel::serial {
namespace {

namespace fs = std::filesystem;

// A /proc of many programs with descriptors on /dev/zero, one of which also has /dev/null open.
class FakeProc : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("korvel-proc-" + std::to_string(getpid()));
        fs::create_directories(root_);
        std::ofstream locks(root_ / "locks");  // empty: no port is locked
        for (int pid = 100000; pid < 100200; ++pid) {
            const fs::path fds = root_ / std::to_string(pid) / "fd";
            fs::create_directories(fds);
            std::ofstream(root_ / std::to_string(pid) / "comm") << "other\n";
            for (int fd = 0; fd < 5; ++fd) {
                fs::create_symlink("/dev/zero", fds / std::to_string(fd));
            }
        }
        const fs::path holder = root_ / "100100";
        fs::create_symlink("/dev/null", holder / "fd" / "9");
        std::ofstream(holder / "comm", std::ios::trunc) << "\x1b]0;<h1>x</h1>\n";
        ASSERT_EQ(stat("/dev/null", &device_), 0);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    struct stat device_ {};
};

TEST_F(FakeProc, FindsTheHolderAndGivesUpAfterItsBudget) {
    // The name as the program gave it: what shows it escapes it.
    EXPECT_EQ(HolderName(device_, root_.string()), "\x1b]0;<h1>x</h1>");
    // A search of /proc that would take too long ends without a name.
    EXPECT_EQ(HolderName(device_, root_.string(), std::chrono::milliseconds(0)), "");
}

// The window asks for every present port at each look: one search answers for all of them, a
// holder from the lock table, one from the descriptors, or none.
TEST_F(FakeProc, HoldersOfSeveralDevicesInOneSearch) {
    struct stat locked {};
    struct stat free {};
    ASSERT_EQ(stat("/dev/full", &locked), 0);
    ASSERT_EQ(stat("/dev/urandom", &free), 0);
    char line[128];
    std::snprintf(line, sizeof line, "1: FLOCK  ADVISORY  WRITE 100150 %02x:%02x:%lu 0 EOF\n",
                  major(locked.st_dev), minor(locked.st_dev),
                  static_cast<unsigned long>(locked.st_ino));
    std::ofstream(root_ / "locks") << line;
    std::ofstream(root_ / "100150" / "comm", std::ios::trunc) << "locker\n";

    const std::vector<struct stat> devices = {device_, locked, free};
    EXPECT_EQ(HolderNames(devices, root_.string()),
              (std::vector<std::string>{"\x1b]0;<h1>x</h1>", "locker", ""}));
    // Without time for /proc/*/fd, the lock table still answers.
    EXPECT_EQ(HolderNames(devices, root_.string(), std::chrono::milliseconds(0)),
              (std::vector<std::string>{"", "locker", ""}));
}

}  // namespace
}  // namespace korvel::serial
