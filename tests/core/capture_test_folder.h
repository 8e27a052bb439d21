#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "fixed_clock.h"

namespace korvel::core::test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A path as the capture log takes it: UTF-8 on every system.
inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Each capture test works in a fresh folder of its own, removed afterwards.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        const std::filesystem::path base = ::testing::TempDir();
        do {
            dir_ = base / ("capture_log_" + std::to_string(random()));
        } while (!std::filesystem::create_directory(dir_));
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(dir_, ignored)) {
            // A folder made read-only by a test must be writable again to be removed.
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;
    korvel::test::FixedClock clock_;
};

}  // namespace korvel::core::test
