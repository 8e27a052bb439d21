// The receive drain through our real serial library: bytes written into a pseudo-terminal are
// gathered by the library's reader thread, then one tick's drain takes them through the loader's
// READBYTE into the display store. The tick has 25 ms of every 100 ms to drain, so a display rate
// of 30 MB/s needs this drain to run at 120 MB/s or more.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include "display_store.h"
#include "receive_poller.h"
#include "rs232_loader.h"

namespace {

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

std::string SensorLines(std::size_t size) {
    std::string text;
    const std::string line = "T=21.5 C H=40 % P=1013 hPa L=512 lx\r\n";
    while (text.size() + line.size() <= size) {
        text += line;
    }
    text.append(size - text.size(), 'x');
    return text;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void BM_DrainThroughLibrary(benchmark::State& state) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    setenv("RS232_COM1", ptsname(master), 1);
    // The library sits at the top of the build tree, one folder above this program.
    korvel::serial::Rs232Loader library(korvel::serial::kLibraryName,
                                        korvel::serial::ProgramFolder() + "/..");
    if (library.OPENCOM(1, 115200, 0, 8, 0, 100, 1) == 0) {
        state.SkipWithError(("the library did not open the port: " + library.Error()).c_str());
        close(master);
        return;
    }
    const std::string chunk = SensorLines(kMegabyte);
    korvel::core::DisplayStore display;
    std::size_t drained = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!WriteAll(master, chunk)) {
            state.SkipWithError("cannot write to the pseudo-terminal");
            break;
        }
        // Give the reader thread time to take the last bytes out of the terminal.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (display.Size() > 64 * kMegabyte) {
            display.Assign("");
        }
        state.ResumeTiming();
        const auto result = korvel::core::PollReceived(library, 1, display, std::chrono::hours(1));
        drained += result.bytesRead;
    }
    library.CLOSECOM(1);
    close(master);
    // Counted as drained, so a byte the reader had not gathered yet is not counted as fast.
    state.SetBytesProcessed(static_cast<std::int64_t>(drained));
    state.counters["MB per drain"] =
        static_cast<double>(drained) / kMegabyte / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrainThroughLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
