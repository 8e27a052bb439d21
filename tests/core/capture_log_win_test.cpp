// The capture log's failures as Windows gives them: a missing folder, a folder in the file's
// place, a file another program holds.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "capture_log.h"
#include "capture_test_folder.h"
#include "system_text_win.h"
#include "unique_handle_win.h"

namespace korvel::core {
namespace {

namespace fs = std::filesystem;
using CaptureLogTest = test::CaptureTest;
using platform::SystemText;
using platform::UniqueHandle;
using test::ReadFile;
using test::Utf8;

// Opens `path` as another program may hold it: for reading and writing, sharing nothing.
UniqueHandle HoldWithoutSharing(const fs::path& path) {
    return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

struct FailureCase {
    std::string name;
    // Prepares the place and returns the capture file's path.
    std::function<fs::path(const fs::path& dir)> prepare;
    DWORD reason;
};

const FailureCase kFailureCases[] = {
    {"missing folder", [](const fs::path& dir) { return dir / "missing" / "DATA.TXT"; },
     ERROR_PATH_NOT_FOUND},
    {"a folder in the file's place",
     [](const fs::path& dir) {
         fs::create_directory(dir / "DATA.TXT");
         return dir / "DATA.TXT";
     },
     ERROR_ACCESS_DENIED},
};

TEST_F(CaptureLogTest, FailedSaveSaysWhyAndKeepsTheText) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        const fs::path caseDir = dir_ / std::to_string(&c - kFailureCases);
        fs::create_directory(caseDir);
        const fs::path path = c.prepare(caseDir);
        CaptureLog log(clock_, Utf8(path));
        DisplayStore display;
        display.Assign("A\r\nB");
        const SaveResult result = log.SaveCapture(display);

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message,
                  "Soubor " + Utf8(path) + " nelze otev\u0159\u00edt: " + SystemText(c.reason));
        EXPECT_FALSE(log.ChannelOpen());
        EXPECT_EQ(display.Text(), "A\r\nB");
    }
}

// A file that another program holds without sharing cannot be saved to; once it lets go, the
// next save appends as usual.
TEST_F(CaptureLogTest, FileHeldByAnotherProgram) {
    const fs::path path = dir_ / "DATA.TXT";
    CaptureLog log(clock_, Utf8(path));
    DisplayStore display;
    display.Assign("A");
    {
        const UniqueHandle held = HoldWithoutSharing(path);
        ASSERT_TRUE(held);
        const SaveResult result = log.SaveCapture(display);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Soubor " + Utf8(path) + " nelze otev\u0159\u00edt: " +
                                      SystemText(ERROR_SHARING_VIOLATION));
    }
    EXPECT_TRUE(log.SaveCapture(display).ok);
    EXPECT_EQ(ReadFile(path), CaptureHeader(clock_.time) + "A\r\n");
}

}  // namespace
}  // namespace korvel::core
