// The pane's ceiling on Linux: the control group's limit, and memory the system refuses.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "memory_ceiling.h"
#include "receive_poller.h"
#include "recording_library.h"

namespace korvel::core {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVEL_ADDRESS_SPACE_LIMIT_WORKS 0  // the sanitizers' shadow memory needs it all
#else
#define KORVEL_ADDRESS_SPACE_LIMIT_WORKS 1
#endif

// A library whose port never runs dry.
class EndlessLibrary : public test::RecordingLibrary {
public:
    std::int16_t READBYTE(std::int16_t /*port*/) override { return 'A'; }
};

// Memory the system refuses in the drain fills the pane as its ceiling does: the program goes
// on. Run in a child process under a small address-space limit.
TEST(ReceivePollerCeilingTest, RefusedMemoryCountsAsFull) {
    if (!KORVEL_ADDRESS_SPACE_LIMIT_WORKS) {
        GTEST_SKIP() << "an address-space limit does not work under a sanitizer";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            std::ifstream statm("/proc/self/statm");
            std::uint64_t pages = 0;
            statm >> pages;
            limit.rlim_cur =
                pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                std::_Exit(2);
            }
            EndlessLibrary library;
            DisplayStore display;  // no ceiling: only the system says no
            PollResult result;
            for (int i = 0; i < 100000 && !result.filled; ++i) {
                result = PollReceived(library, 1, display);
            }
            std::_Exit(result.filled && display.Full() && display.Size() > 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PaneCeilingTest, TheGroupsLeastMemoryMaxUpToTheRoot) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("korvel-cgroup-" + std::to_string(getpid()));
    fs::create_directories(root / "user.slice" / "app.scope");
    std::ofstream(root / "memory.max") << "max\n";
    std::ofstream(root / "user.slice" / "memory.max") << "1073741824\n";
    std::ofstream(root / "user.slice" / "app.scope" / "memory.max") << "max\n";
    EXPECT_EQ(GroupMemoryMax("0::/user.slice/app.scope\n", root.string()), 1073741824u);
    EXPECT_EQ(GroupMemoryMax("0::/\n", root.string()), 0u);
    EXPECT_EQ(GroupMemoryMax("1:name=systemd:/x\n", root.string()), 0u);
    fs::remove_all(root);
}

}  // namespace
}  // namespace korvel::core
