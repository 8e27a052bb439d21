// The capture log's failures as a POSIX system gives them: missing and read-only folders, a full
// disk, a file size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "capture_log.h"
#include "capture_test_folder.h"

namespace korvel::core {
namespace {

namespace fs = std::filesystem;

using CaptureLogTest = test::CaptureTest;
using test::ReadFile;
using test::WriteFile;

struct FailureCase {
    std::string name;
    // Prepares the place and returns the capture file's path, or an empty path to skip.
    std::function<fs::path(const fs::path& dir)> prepare;
    std::string messageStart;
    int reason;
};

const std::string kOldContent = "Z\xE1pis : 01:02:03\r\nold\r\n";

const FailureCase kFailureCases[] = {
    {"missing folder", [](const fs::path& dir) { return dir / "missing" / "DATA.TXT"; }, "Soubor ",
     ENOENT},
    {"a folder in the file's place",
     [](const fs::path& dir) {
         fs::create_directory(dir / "DATA.TXT");
         return dir / "DATA.TXT";
     },
     "Soubor ", EISDIR},
    {"read-only folder",
     [](const fs::path& dir) {
         if (::geteuid() == 0) {
             return fs::path();  // permissions do not hold for root
         }
         fs::create_directory(dir / "read-only");
         fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
         return dir / "read-only" / "DATA.TXT";
     },
     "Soubor ", EACCES},
    {"full disk",
     [](const fs::path& dir) {
         fs::create_symlink("/dev/full", dir / "DATA.TXT");
         return dir / "DATA.TXT";
     },
     "Do souboru ", ENOSPC},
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
        const std::string expected = c.messageStart + path.string();
        EXPECT_EQ(result.message.substr(0, expected.size()), expected);
        EXPECT_NE(result.message.find(std::strerror(c.reason)), std::string::npos)
            << result.message;
        EXPECT_FALSE(log.ChannelOpen());
        EXPECT_EQ(display.Text(), "A\r\nB");
    }
}

// A full disk, again and again: every save fails the same way, nothing leaks, and the text stays.
TEST_F(CaptureLogTest, RepeatedSavesOnAFullDiskKeepTheProcessHealthy) {
    fs::create_symlink("/dev/full", dir_ / "DATA.TXT");
    CaptureLog log(clock_, (dir_ / "DATA.TXT").string());
    DisplayStore display;
    display.Assign(std::string(3 * DisplayStore::kChunkSize / 2, 'x') + "\r\nend");
    const std::string before = display.Text();
    for (int i = 0; i < 100; ++i) {
        const SaveResult result = log.SaveCapture(display);
        ASSERT_FALSE(result.ok) << "save " << i;
        ASSERT_FALSE(log.ChannelOpen()) << "save " << i;
    }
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
        const bool saysWhy = result.message.find(std::strerror(EACCES)) != std::string::npos;
        ::_exit(!result.ok && saysWhy && display.Text() == "A" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save did not fail with the reason; 2: setuid";
    EXPECT_FALSE(fs::exists(folder / "DATA.TXT"));
}

// A write that stops part way (here at the process's file size limit) is cut off again, so the
// file keeps only whole records.
TEST_F(CaptureLogTest, PartlyWrittenRecordIsRemoved) {
    const fs::path path = dir_ / "DATA.TXT";
    WriteFile(path, kOldContent);
    CaptureLog log(clock_, path.string());
    DisplayStore display;
    display.Assign("a longer text than the limit lets through");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = kOldContent.size() + 10;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const SaveResult result = log.SaveCapture(display);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(std::strerror(EFBIG)), std::string::npos) << result.message;
    EXPECT_EQ(ReadFile(path), kOldContent);
}

}  // namespace
}  // namespace korvel::core
