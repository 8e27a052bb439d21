#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::device {

enum class Mode { kEchoValue, kSendFile, kSensor };

// What the command line asks for.
struct DeviceOptions {
    Mode mode = Mode::kEchoValue;
    std::string file;                    // --send-file
    bool repeat = false;                 // --repeat: the file over and over
    std::optional<std::uint64_t> rate;   // --rate: bytes per second; none: as fast as it is read
    std::optional<std::uint64_t> bytes;  // --bytes: stop after this many
    std::string link;                    // --link: a symbolic link to the device while it runs
    bool help = false;
};

struct ParsedOptions {
    DeviceOptions options;
    std::string error;  // empty when the command line is valid
};

// Reads the arguments after the program name. Accepts "--name VALUE" and "--name=VALUE".
ParsedOptions ParseDeviceOptions(std::span<const std::string_view> args);

std::string DeviceUsage();

}  // namespace korvel::device
