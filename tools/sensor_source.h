#pragma once

#include <cstddef>
#include <random>
#include <string>

#include "byte_source.h"

namespace korvel::device {

// Endless sensor readings, one line each: "T=21.5 C" and CR LF. The temperature wanders a little
// from line to line around room temperature, as a real sensor's would. The sequence is the same on
// every run, so streams can be compared.
class SensorSource final : public ByteSource {
public:
    SensorSource();

    std::ptrdiff_t Read(std::span<char> buffer) override;
    const std::string& Error() const override { return error_; }
    std::string Describe() const override;

private:
    void NextLine();

    std::minstd_rand random_;
    int tenths_ = 215;  // the temperature in tenths of a degree
    std::string line_;
    std::size_t lineSent_ = 0;
    std::string error_;
};

}  // namespace korvel::device
