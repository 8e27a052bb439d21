#include "device_options.h"

#include <charconv>
#include <set>

namespace korvel::device {
namespace {

std::optional<std::uint64_t> ReadCount(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Checks the combinations once every argument has been read.
std::string CheckCombination(const DeviceOptions& o) {
    const bool stream = o.mode != Mode::kEchoValue;
    if (!stream && (o.rate || o.bytes)) {
        return "--rate and --bytes go with --send-file or --sensor";
    }
    if (o.repeat && o.mode != Mode::kSendFile) {
        return "--repeat goes with --send-file";
    }
    if (o.rate && *o.rate == 0) {
        return "--rate must be at least 1";
    }
    return {};
}

}  // namespace

ParsedOptions ParseDeviceOptions(std::span<const std::string_view> args) {
    ParsedOptions parsed;
    DeviceOptions& o = parsed.options;
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        if (const auto eq = name.find('=');
            name.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "-h") {
            name = "--help";
        }
        if (!seen.insert(name).second) {
            parsed.error = std::string(name) + " is given twice";
            return parsed;
        }
        const bool takesValue =
            name == "--send-file" || name == "--rate" || name == "--bytes" || name == "--link";
        if (!takesValue && inlineValue) {
            parsed.error = std::string(name) + " takes no value";
            return parsed;
        }
        std::string_view value;
        if (takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                parsed.error = std::string(name) + " needs a value";
                return parsed;
            }
        }

        if (name == "--help") {
            o.help = true;
        } else if (name == "--send-file" || name == "--sensor") {
            if (o.mode != Mode::kEchoValue) {
                parsed.error = "choose one of --send-file and --sensor";
                return parsed;
            }
            o.mode = name == "--sensor" ? Mode::kSensor : Mode::kSendFile;
            o.file = value;
        } else if (name == "--repeat") {
            o.repeat = true;
        } else if (name == "--rate" || name == "--bytes") {
            const auto count = ReadCount(value);
            if (!count) {
                parsed.error =
                    std::string(name) + " needs a whole number, not \"" + std::string(value) + "\"";
                return parsed;
            }
            (name == "--rate" ? o.rate : o.bytes) = count;
        } else if (name == "--link") {
            o.link = value;
        } else {
            parsed.error = "unknown argument \"" + std::string(args[i]) + "\"";
            return parsed;
        }
    }
    if (o.mode == Mode::kSendFile && o.file.empty()) {
        parsed.error = "--send-file needs a file name";
        return parsed;
    }
    parsed.error = CheckCombination(o);
    return parsed;
}

std::string DeviceUsage() {
    return R"(Usage: korvel-device [--send-file PATH [--repeat] | --sensor] [--rate N] [--bytes N]
                     [--link PATH]
Plays a microcontroller board on a pseudo-terminal, for trying and testing the KORVEL terminal.
Start the terminal with the line it prints; Ctrl+C stops the device.

Modes:
  (none)              echo-value: answer each received byte with its value in decimal and CR LF
                      (65 arrives, "65" CR LF goes back), and print what arrived
  --send-file PATH    send the bytes of the file PATH
  --repeat            with --send-file: start the file again at its end, without end
  --sensor            send sensor lines such as "T=21.5 C" CR LF, without end
For --send-file and --sensor:
  --rate N            send at most N bytes per second (default: as fast as the terminal reads)
  --bytes N           stop after N bytes
Other:
  --link PATH         make PATH a symbolic link to the device while it runs
  -h, --help          show this help

The first line printed is the device path alone, for scripts. The bytes sent and received are
printed on exit. Sending happens only while a terminal has the port open.
)";
}

}  // namespace korvel::device
