#include "capture_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "capture_test_folder.h"

namespace korvel::core {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using CaptureLogTest = test::CaptureTest;
using test::ReadFile;

TEST_F(CaptureLogTest, AppendsWholeRecordsToAFileItCreates) {
    const fs::path path = dir_ / "DATA.TXT";
    CaptureLog log(clock_, path.string());
    DisplayStore display;

    clock_.time = {9, 5, 7};
    display.Assign("A\r\nB");
    const SaveResult first = log.SaveCapture(display);
    EXPECT_TRUE(first.ok) << first.message;
    EXPECT_FALSE(first.error);

    clock_.time = {23, 59, 0};
    display.Assign("");
    EXPECT_TRUE(log.SaveCapture(display).ok);

    clock_.time = {0, 0, 59};
    display.Assign(" \0\xE1"s);
    EXPECT_TRUE(log.SaveCapture(display).ok);

    EXPECT_EQ(ReadFile(path),
              "Z\xE1pis : 09:05:07\r\nA\r\nB\r\n"
              "Z\xE1pis : 23:59:00\r\n\r\n"
              "Z\xE1pis : 00:00:59\r\n \0\xE1\r\n"s);
    EXPECT_EQ(display.Text(), " \0\xE1"s);
}

// A text of several megabytes goes out in pieces: lines of every length from empty up, each with
// its CR LF, with line breaks falling on every side of the pieces' and the store's boundaries,
// and bytes of every value but the pair CR LF inside the lines.
TEST_F(CaptureLogTest, RecordOfALargeTextIsByteIdentical) {
    const fs::path path = dir_ / "DATA.TXT";
    CaptureLog log(clock_, path.string());
    std::string text;
    for (std::size_t line = 0; text.size() < 3 * DisplayStore::kChunkSize; ++line) {
        for (std::size_t i = 0; i < line % 300; ++i) {
            const auto byte = static_cast<char>((line + i) % 256);
            text += byte == '\n' ? 'x' : byte;
        }
        text += "\r\n";
    }
    text += "open last line";
    DisplayStore display;
    display.Append(text);
    clock_.time = {12, 34, 56};
    ASSERT_TRUE(log.SaveCapture(display).ok);
    EXPECT_EQ(ReadFile(path), CaptureHeader(clock_.time) + text + "\r\n");
}

// The path is UTF-8 on every system: a folder with Czech letters is the folder meant, and the
// message of a failed save names it as given.
TEST_F(CaptureLogTest, PathWithCzechLetters) {
    const fs::path folder =
        dir_ / fs::path(u8"m\u011b\u0159en\u00ed \u017elu\u0165ou\u010dk\u00e9");
    fs::create_directory(folder);
    CaptureLog log(clock_, test::Utf8(folder / "DATA.TXT"));
    DisplayStore display;
    display.Assign("A");
    ASSERT_TRUE(log.SaveCapture(display).ok);
    EXPECT_EQ(ReadFile(folder / "DATA.TXT"), CaptureHeader(clock_.time) + "A\r\n");

    const std::string missing = test::Utf8(folder / fs::path(u8"\u010d\u00e1st") / "DATA.TXT");
    CaptureLog failing(clock_, missing);
    const SaveResult result = failing.SaveCapture(display);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.substr(0, missing.size() + 7), "Soubor " + missing);
}

TEST(CaptureHeaderTest, IsInWindows1250WithTwoDigitFields) {
    EXPECT_EQ(CaptureHeader({7, 8, 9}), "Z\xE1pis : 07:08:09\r\n");
    EXPECT_EQ(CaptureHeader({23, 59, 60}), "Z\xE1pis : 23:59:60\r\n");
}

}  // namespace
}  // namespace korvel::core
