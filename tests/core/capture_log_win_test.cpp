#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "capture_file.h"
#include "capture_log.h"
#include "capture_test_folder.h"
#include "unique_handle_win.h"

namespace korvel::core {
namespace {

namespace fs = std::filesystem;
using CaptureLogTest = test::CaptureTest;
using test::ReadFile;
using test::WriteFile;

const std::string kOldContent = "Z\xE1pis : 01:02:03\r\nold\r\n";

// A file symbolic link, made without the right to make links where the system allows it (a
// developer's Windows); false when it does not. Some systems report success and make nothing
// (Wine 8), so the link is looked for afterwards.
bool MakeFileLink(const fs::path& link, const fs::path& target) {
    if (!CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(link.wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

SaveResult SaveTo(const fs::path& path, const Clock& clock) {
    CaptureLog log(clock, path.string());
    DisplayStore display;
    display.Assign("A\r\nB");
    SaveResult result = log.SaveCapture(display);
    EXPECT_EQ(display.Text(), "A\r\nB");
    return result;
}

TEST_F(CaptureLogTest, LinksAreRefusedAndNothingIsCreatedThroughThem) {
    WriteFile(dir_ / "target", kOldContent);
    if (!MakeFileLink(dir_ / "DATA.TXT", dir_ / "target") ||
        !MakeFileLink(dir_ / "DANGLING.TXT", dir_ / "elsewhere")) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    for (const char* name : {"DATA.TXT", "DANGLING.TXT"}) {
        SCOPED_TRACE(name);
        const SaveResult result = SaveTo(dir_ / name, clock_);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.code, CaptureRefusal::kSymbolicLink);
    }
    EXPECT_EQ(ReadFile(dir_ / "target"), kOldContent);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "elsewhere")));
}

TEST_F(CaptureLogTest, WhatIsNoFileIsRefused) {
    fs::create_directory(dir_ / "DATA.TXT");
    const SaveResult folder = SaveTo(dir_ / "DATA.TXT", clock_);
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.error.code, CaptureRefusal::kNotRegularFile);

    const SaveResult missing = SaveTo(dir_ / "missing" / "DATA.TXT", clock_);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.code, std::error_code(ERROR_PATH_NOT_FOUND, std::system_category()));
}

// A file that another program holds without sharing cannot be saved to; once it lets go, the
// next save appends as usual.
TEST_F(CaptureLogTest, FileHeldByAnotherProgram) {
    const fs::path path = dir_ / "DATA.TXT";
    {
        const platform::UniqueHandle held(CreateFileW(path.wstring().c_str(),
                                                      GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        const SaveResult result = SaveTo(path, clock_);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.code,
                  std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
    }
    EXPECT_TRUE(SaveTo(path, clock_).ok);
    EXPECT_EQ(ReadFile(path), CaptureHeader(clock_.time) + "A\r\nB\r\n");
}

}  // namespace
}  // namespace korvel::core
