// The receive drain alone: 1 MB of 40-byte CR LF lines taken through READBYTE and appended to
// the display store, when the store already holds 0, 10 or 50 MB. The per-MB cost should not
// grow with what the store holds. Then 1 MB of 10-byte lines and of bare CR bytes, where adding
// lines is most of the work.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "display_store.h"
#include "null_library.h"
#include "receive_poller.h"

namespace {

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

// Lines of `lineLength` bytes, CR LF included (1: bare CR bytes).
std::string SensorLines(std::size_t size, std::size_t lineLength) {
    std::string text;
    text.reserve(size);
    const std::string sensor = "T=21.5 C H=40 % P=1013 hPa L=512 lx U=4.98 V";
    const std::string line =
        lineLength == 1 ? "\r" : sensor.substr(0, lineLength - 2).append("\r\n");
    while (text.size() + line.size() <= size) {
        text += line;
    }
    text.append(size - text.size(), 'x');
    return text;
}

// Serves one buffer byte by byte, as the library serves its receive buffer.
class BufferLibrary final : public korvel::bench::NullLibrary {
public:
    explicit BufferLibrary(const std::string& bytes) : bytes_(bytes) {}
    void Rewind() { next_ = 0; }

    std::int16_t READBYTE(std::int16_t) override {
        if (next_ == bytes_.size()) {
            return -1;
        }
        return static_cast<unsigned char>(bytes_[next_++]);
    }

private:
    const std::string& bytes_;
    std::size_t next_ = 0;
};

void BM_DrainOneMegabyte(benchmark::State& state) {
    const std::size_t heldMegabytes = static_cast<std::size_t>(state.range(0));
    const std::string chunk = SensorLines(kMegabyte, static_cast<std::size_t>(state.range(1)));
    BufferLibrary library(chunk);
    korvel::core::DisplayStore display;
    for (std::size_t i = 0; i < heldMegabytes; ++i) {
        display.Append(chunk);
    }
    for (auto _ : state) {
        library.Rewind();
        const auto result = korvel::core::PollReceived(library, 1, display, std::chrono::hours(1));
        benchmark::DoNotOptimize(result.bytesRead);
        state.PauseTiming();
        if (display.Size() > (heldMegabytes + 8) * kMegabyte) {
            // Keep the held size near the figure under test.
            display.Assign("");
            for (std::size_t i = 0; i < heldMegabytes; ++i) {
                display.Append(chunk);
            }
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMegabyte));
}
// Arguments: megabytes held, line length.
BENCHMARK(BM_DrainOneMegabyte)
    ->Args({0, 40})
    ->Args({10, 40})
    ->Args({50, 40})
    ->Args({0, 10})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
