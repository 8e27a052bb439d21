#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "capture_file.h"
#include "capture_log.h"
#include "capture_test_folder.h"
#include "unique_fd_posix.h"

namespace korvel::core {
namespace {

namespace fs = std::filesystem;
using CaptureLogTest = test::CaptureTest;
using platform::UniqueFd;
using test::ReadFile;
using test::WriteFile;

const std::string kOldContent = "Z\xE1pis : 01:02:03\r\nold\r\n";
const std::string kOpenFails = "Soubor ";
const std::string kWriteFails = "Do souboru ";

std::error_code Errno(int value) {
    return {value, std::generic_category()};
}

struct FailureCase {
    std::string name;
    // Prepares the place and returns the capture file's path, or an empty path to skip.
    std::function<fs::path(const fs::path& dir)> prepare;
    std::string messageStart;
    std::error_code code;
    std::string reason;  // how the message ends
    // What must hold of the place afterwards, beyond the text being kept.
    std::function<void(const fs::path& dir)> check = [](const fs::path&) {};
};

const FailureCase kFailureCases[] = {
    {"missing folder", [](const fs::path& dir) { return dir / "missing" / "DATA.TXT"; }, kOpenFails,
     Errno(ENOENT), std::strerror(ENOENT)},
    {"a folder in the file's place",
     [](const fs::path& dir) {
         fs::create_directory(dir / "DATA.TXT");
         return dir / "DATA.TXT";
     },
     kOpenFails, Errno(EISDIR), std::strerror(EISDIR)},
    {"read-only folder",
     [](const fs::path& dir) {
         if (::geteuid() == 0) {
             return fs::path();  // permissions do not hold for root
         }
         fs::create_directory(dir / "read-only");
         fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
         return dir / "read-only" / "DATA.TXT";
     },
     kOpenFails, Errno(EACCES), std::strerror(EACCES)},
    {"a link to the user's own file, which stays as it was",
     [](const fs::path& dir) {
         WriteFile(dir / "target", kOldContent);
         fs::create_symlink("target", dir / "DATA.TXT");
         return dir / "DATA.TXT";
     },
     kOpenFails, CaptureRefusal::kSymbolicLink,
     "je to symbolick\u00fd odkaz, ukl\u00e1d\u00e1 se jen do oby\u010dejn\u00e9ho souboru",
     [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "target"), kOldContent); }},
    {"a dangling link, whose target is not created",
     [](const fs::path& dir) {
         fs::create_symlink(dir / "elsewhere", dir / "DATA.TXT");
         return dir / "DATA.TXT";
     },
     kOpenFails, CaptureRefusal::kSymbolicLink,
     "je to symbolick\u00fd odkaz, ukl\u00e1d\u00e1 se jen do oby\u010dejn\u00e9ho souboru",
     [](const fs::path& dir) { EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "elsewhere"))); }},
    {"a link to a device",
     [](const fs::path& dir) {
         fs::create_symlink("/dev/full", dir / "DATA.TXT");
         return dir / "DATA.TXT";
     },
     kOpenFails, CaptureRefusal::kSymbolicLink,
     "je to symbolick\u00fd odkaz, ukl\u00e1d\u00e1 se jen do oby\u010dejn\u00e9ho souboru"},
    {"a socket in the file's place",
     [](const fs::path& dir) {
         const fs::path path = dir / "DATA.TXT";
         const UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM, 0));
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (!listener || path.string().size() >= sizeof address.sun_path) {
             return fs::path();
         }
         std::strcpy(address.sun_path, path.c_str());
         EXPECT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address),
                   0);
         return path;
     },
     kOpenFails, CaptureRefusal::kNotRegularFile, "nen\u00ed to oby\u010dejn\u00fd soubor"},
};

TEST_F(CaptureLogTest, FailedSaveSaysWhyAndKeepsTheText) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        const fs::path caseDir = dir_ / std::to_string(&c - kFailureCases);
        fs::create_directory(caseDir);
        const fs::path path = c.prepare(caseDir);
        if (path.empty()) {
            continue;
        }
        CaptureLog log(clock_, path.string());
        DisplayStore display;
        display.Assign("A\r\nB");
        const SaveResult result = log.SaveCapture(display);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.code, c.code);
        const std::string expected = c.messageStart + path.string();
        EXPECT_EQ(result.message.substr(0, expected.size()), expected);
        EXPECT_TRUE(result.message.ends_with(": " + c.reason)) << result.message;
        EXPECT_EQ(display.Text(), "A\r\nB");
        c.check(caseDir);
    }
}

// Lets a save that waits on a FIFO go on after a while, so that such a fault fails the test
// instead of hanging it: opens the FIFO for reading and reads it to its end.
class FifoRescue {
public:
    explicit FifoRescue(const fs::path& fifo) : thread_([this, fifo] { Run(fifo); }) {}
    ~FifoRescue() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool Needed() const { return needed_; }

private:
    void Run(const fs::path& fifo) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) {
                return;
            }
        }
        needed_ = true;
        const UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_CLOEXEC));
        char buffer[65536];
        while (reader && ::read(reader.Get(), buffer, sizeof buffer) > 0) {
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> needed_ = false;
    std::thread thread_;
};

// A FIFO under the file's name would hold the window: opening it waits for a reader, and writing
// waits while the reader does not read. The save refuses it at once and writes nothing into it.
TEST_F(CaptureLogTest, FifoIsRefusedWithoutWaiting) {
    for (const bool withReader : {false, true}) {
        SCOPED_TRACE(withReader ? "a reader that never reads" : "no reader");
        const fs::path path = dir_ / (withReader ? "with-reader" : "alone") / "DATA.TXT";
        fs::create_directory(path.parent_path());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
        UniqueFd idleReader;
        if (withReader) {
            idleReader = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            ASSERT_TRUE(idleReader) << std::strerror(errno);
        }
        CaptureLog log(clock_, path.string());
        DisplayStore display;
        display.Assign(std::string(1 << 20, 'x'));  // far more than a pipe holds
        SaveResult result;
        bool rescued = false;
        {
            FifoRescue rescue(path);
            result = log.SaveCapture(display);
            rescued = rescue.Needed();
        }
        EXPECT_FALSE(rescued) << "the save waited on the FIFO";
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.code, CaptureRefusal::kNotRegularFile);
        EXPECT_TRUE(result.message.starts_with(kOpenFails + path.string() + " nelze otev"))
            << result.message;
        EXPECT_EQ(display.Size(), std::size_t{1} << 20);
        if (withReader) {
            // Nothing to read: an end (no writer is left) or EAGAIN, never a byte.
            char byte = 0;
            EXPECT_LE(::read(idleReader.Get(), &byte, 1), 0) << "a byte went into the FIFO";
        }
    }
}

// Sets the process's file size limit for one call; a write beyond it fails with EFBIG.
template <typename Call>
void WithFileSizeLimit(rlim_t limit, Call call) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = limit;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    call();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A write that stops part way (here at the process's file size limit) is cut off again, so the
// file keeps only whole records.
TEST_F(CaptureLogTest, PartlyWrittenRecordIsRemoved) {
    const fs::path path = dir_ / "DATA.TXT";
    WriteFile(path, kOldContent);
    CaptureLog log(clock_, path.string());
    DisplayStore display;
    display.Assign("a longer text than the limit lets through");
    SaveResult result;
    WithFileSizeLimit(kOldContent.size() + 10, [&] { result = log.SaveCapture(display); });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.code, Errno(EFBIG));
    EXPECT_TRUE(result.message.starts_with(kWriteFails + path.string())) << result.message;
    EXPECT_EQ(ReadFile(path), kOldContent);
}

// Writing fails again and again: every save fails the same way, no descriptor is left open, the
// file keeps what it had, and the text stays.
TEST_F(CaptureLogTest, RepeatedFailedSavesKeepTheProcessHealthy) {
    const fs::path path = dir_ / "DATA.TXT";
    WriteFile(path, kOldContent);
    CaptureLog log(clock_, path.string());
    DisplayStore display;
    display.Assign(std::string(3 * DisplayStore::kChunkSize / 2, 'x') + "\r\nend");
    const std::string before = display.Text();
    const std::size_t descriptors = OpenDescriptors();
    WithFileSizeLimit(kOldContent.size() + 4096, [&] {
        for (int i = 0; i < 100; ++i) {
            const SaveResult result = log.SaveCapture(display);
            ASSERT_FALSE(result.ok) << "save " << i;
            ASSERT_EQ(result.error.code, Errno(EFBIG)) << "save " << i;
        }
    });
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(ReadFile(path), kOldContent);
    EXPECT_EQ(display.Text(), before);
}

// Root ignores folder permissions, so the read-only folder is tried by an ordinary user in a
// child process; the child's exit code carries the outcome.
TEST_F(CaptureLogTest, ReadOnlyFolderRefusesAnOrdinaryUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "covered by the failure table when not running as root";
    }
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path folder = dir_ / "read-only";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(2);
        }
        CaptureLog log(clock_, (folder / "DATA.TXT").string());
        DisplayStore display;
        display.Assign("A");
        const SaveResult result = log.SaveCapture(display);
        ::_exit(!result.ok && result.error.code == Errno(EACCES) && display.Text() == "A" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save did not fail with EACCES; 2: setuid";
    EXPECT_FALSE(fs::exists(folder / "DATA.TXT"));
}

}  // namespace
}  // namespace korvel::core
