/*
 * Generates the temperature lines a step at a time: the constructor seeds the generator with 1 and
 * builds the first line, and Read copies on from line_, calling NextLine whenever the current line
 * is fully sent, until the buffer is full.
 */
#include "sensor_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvel::device {

SensorSource::SensorSource() : random_(1) {
    NextLine();
}

std::ptrdiff_t SensorSource::Read(std::span<char> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        if (lineSent_ == line_.size()) {
            NextLine();
        }
        const std::size_t n = std::min(buffer.size() - filled, line_.size() - lineSent_);
        std::memcpy(buffer.data() + filled, line_.data() + lineSent_, n);
        filled += n;
        lineSent_ += n;
    }
    return static_cast<std::ptrdiff_t>(filled);
}

std::string SensorSource::Describe() const {
    return "sending sensor lines such as T=21.5 C";
}

void SensorSource::NextLine() {
    // A step of -3 to +3 tenths, about half of them nudged one tenth back toward 21.5 degrees, kept
    // within 15 to 30 degrees.
    int step = static_cast<int>(random_() % 7) - 3;
    if (random_() % 2 == 0) {
        step += tenths_ < 215 ? 1 : (tenths_ > 215 ? -1 : 0);
    }
    tenths_ = std::clamp(tenths_ + step, 150, 300);
    char text[32];
    // Example: at 218 a roll of 5 gives step 2, an even coin nudges it to 1, and 219 prints as
    // "T=21.9 C" with CR LF.
    const int n = std::snprintf(text, sizeof text, "T=%d.%d C\r\n", tenths_ / 10, tenths_ % 10);
    line_.assign(text, static_cast<std::size_t>(n));
    lineSent_ = 0;
}

}  // namespace korvel::device
