// Memory of the display store per received byte, by line length: feeds 16 MiB through the receive
// poller from a fake library that makes the bytes as it goes, and prints how much the process's
// resident memory grew per byte received. Each line length runs in a child process of its own, so
// no case inherits another's freed memory. A line's length counts its CR LF; length 1 is a stream
// of bare CR bytes, the worst case, and "none" a stream without any line break.
//
//   korvel_store_memory [MEBIBYTES]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "display_store.h"
#include "null_library.h"
#include "receive_poller.h"

namespace {

constexpr std::size_t kNoLineBreak = 0;

// Serves `total` bytes of lines `lineLength` long (CR LF included), made on the fly so that no
// input buffer adds to the figure.
class LineLibrary final : public korvel::bench::NullLibrary {
public:
    LineLibrary(std::size_t lineLength, std::size_t total) : length_(lineLength), left_(total) {}

    std::int16_t READBYTE(std::int16_t) override {
        if (left_ == 0) {
            return -1;
        }
        --left_;
        const std::size_t at = position_++;
        if (length_ == kNoLineBreak) {
            return static_cast<std::int16_t>('a' + at % 26);
        }
        if (position_ == length_) {
            position_ = 0;
        }
        if (length_ == 1 || at == length_ - 2) {
            return 13;
        }
        if (at == length_ - 1) {
            return 10;
        }
        return static_cast<std::int16_t>('a' + at % 26);
    }

private:
    std::size_t length_;
    std::size_t left_;
    std::size_t position_ = 0;
};

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void Measure(std::size_t lineLength, std::size_t total) {
    korvel::core::DisplayStore display;
    LineLibrary library(lineLength, total);
    const std::size_t before = ResidentBytes();
    korvel::core::PollReceived(library, 1, display, std::chrono::hours(1));
    const std::size_t after = ResidentBytes();
    const std::string name = lineLength == kNoLineBreak ? "none" : std::to_string(lineLength);
    std::printf("%-12s %12zu %12zu %10.2f\n", name.c_str(), display.Size(), after - before,
                static_cast<double>(after - before) / static_cast<double>(total));
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const std::size_t total = mebibytes << 20;
    std::printf("%zu MiB received per line length; growth of resident memory per received byte\n",
                mebibytes);
    std::printf("%-12s %12s %12s %10s\n", "line length", "text bytes", "growth", "B/B");
    std::fflush(stdout);
    for (std::size_t length :
         {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{10}, std::size_t{20},
          std::size_t{40}, std::size_t{80}, std::size_t{1000}, kNoLineBreak}) {
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("fork");
            return 1;
        }
        if (child == 0) {
            Measure(length, total);
            std::fflush(stdout);
            ::_exit(0);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "line length %zu: the measuring process failed\n", length);
            return 1;
        }
    }
    return 0;
}
