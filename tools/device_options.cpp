/*
 * Turns the device's command-line arguments into DeviceOptions, or into one error message.
 * ParseDeviceOptions walks the arguments with NextOption, which takes a value after "=" or from
 * the next argument. It rejects a repeated option and records each accepted one through Apply,
 * stopping at the first error. CheckCombination then checks the rules that span several options,
 * and it runs only when every argument was accepted.
 */
#include "device_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

namespace korvel::device {
namespace {

// The options the device knows, and whether each takes a value.
struct KnownOption {
    std::string_view name;
    bool takesValue;
};

// The count in the type must match the number of entries.
constexpr std::array<KnownOption, 7> kOptions{{
    {"--help", false},
    {"--send-file", true},
    {"--sensor", false},
    {"--repeat", false},
    {"--rate", true},
    {"--bytes", true},
    {"--link", true},
}};

// One option of the command line with its value ("" for an option without one).
struct Option {
    std::string_view name;
    std::string_view value;
    std::string error;  // empty when the option and its value are well formed
};

// Reads the option at args[i] and, when it takes one, its value: after "=", or the next argument
// (then i moves on to it).
Option NextOption(std::span<const std::string_view> args, std::size_t& i) {
    Option option{args[i], {}, {}};
    std::optional<std::string_view> inlineValue;
    // Only "--" options are split at "=", so "-h=x" stays whole and is an unknown argument.
    if (const auto eq = option.name.find('=');
        option.name.starts_with("--") && eq != std::string_view::npos) {
        inlineValue = option.name.substr(eq + 1);
        option.name = option.name.substr(0, eq);
    }
    // Mapped before lookup and before the duplicate check, so "-h --help" counts as given twice.
    if (option.name == "-h") {
        option.name = "--help";
    }
    const auto known = std::find_if(kOptions.begin(), kOptions.end(),
                                    [&](const KnownOption& o) { return o.name == option.name; });
    if (known == kOptions.end()) {
        option.error = "unknown argument \"" + std::string(args[i]) + "\"";
    } else if (!known->takesValue && inlineValue) {
        option.error = std::string(option.name) + " takes no value";
    } else if (known->takesValue && inlineValue) {
        option.value = *inlineValue;
    } else if (known->takesValue && i + 1 < args.size()) {
        option.value = args[++i];
    } else if (known->takesValue) {
        option.error = std::string(option.name) + " needs a value";
    }
    return option;
}

std::optional<std::uint64_t> ReadCount(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects empty text, signs, spaces, trailing text such as "10k", and values past the uint64_t
    // range, which from_chars reports as out of range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Records one well-formed option. Returns "" or what is wrong with its value.
std::string Apply(const Option& option, DeviceOptions& o) {
    const std::string_view name = option.name;
    if (name == "--help") {
        o.help = true;
    } else if (name == "--send-file" || name == "--sensor") {
        // mode starts as echo-value, so a second mode option fails here. For --sensor, file
        // becomes "", since that option has no value.
        if (o.mode != Mode::kEchoValue) {
            return "choose one of --send-file and --sensor";
        }
        o.mode = name == "--sensor" ? Mode::kSensor : Mode::kSendFile;
        o.file = option.value;
    } else if (name == "--repeat") {
        o.repeat = true;
    } else if (name == "--rate" || name == "--bytes") {
        const auto count = ReadCount(option.value);
        if (!count) {
            return std::string(name) + " needs a whole number, not \"" + std::string(option.value) +
                   "\"";
        }
        (name == "--rate" ? o.rate : o.bytes) = count;
    } else {
        // Only --link can reach here, because NextOption has already rejected unknown names.
        o.link = option.value;
    }
    return {};
}

// Checks the combinations once every argument has been read.
std::string CheckCombination(const DeviceOptions& o) {
    const bool stream = o.mode != Mode::kEchoValue;
    // Catches "--send-file=", which passes NextOption with an empty value.
    if (o.mode == Mode::kSendFile && o.file.empty()) {
        return "--send-file needs a file name";
    }
    if (!stream && (o.rate || o.bytes)) {
        return "--rate and --bytes go with --send-file or --sensor";
    }
    if (o.repeat && o.mode != Mode::kSendFile) {
        return "--repeat goes with --send-file";
    }
    // A rate of 0 is refused, while --bytes 0 is allowed.
    if (o.rate && *o.rate == 0) {
        return "--rate must be at least 1";
    }
    return {};
}

}  // namespace

ParsedOptions ParseDeviceOptions(std::span<const std::string_view> args) {
    ParsedOptions parsed;
    // Holds views into the arguments or into kOptions; both outlive this call.
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
        const Option option = NextOption(args, i);
        if (!option.error.empty()) {
            parsed.error = option.error;
        } else if (!seen.insert(option.name).second) {
            parsed.error = std::string(option.name) + " is given twice";
        } else {
            parsed.error = Apply(option, parsed.options);
        }
    }
    if (parsed.error.empty()) {
        // Checked only after every argument was accepted, so the first error found is the one
        // reported.
        parsed.error = CheckCombination(parsed.options);
    }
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
