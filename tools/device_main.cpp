// korvel-device: plays a microcontroller board on a pseudo-terminal. See DeviceUsage() for the
// command line.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device_options.h"
#include "echo_value_mode.h"
#include "file_source.h"
#include "pseudo_terminal.h"
#include "sensor_source.h"
#include "slave_link.h"
#include "stop_signal.h"
#include "stream_mode.h"
#include "system_error.h"

namespace {

using namespace korvel::device;
namespace platform = korvel::platform;

int Fail(const std::string& message) {
    std::cerr << "korvel-device: " << message << '\n';
    return 1;
}

// "what failed PATH: the system's words".
int Fail(const platform::SystemError& error, const std::string& subject = {}) {
    return Fail(std::string(error.operation) + (subject.empty() ? "" : " " + subject) + ": " +
                platform::SystemErrorText(error.code));
}

// The text as one shell word, quoted only when it needs to be.
std::string ShellWord(const std::string& text) {
    // Empty text is always quoted, as ''; the characters listed need no shell quoting.
    if (!text.empty() &&
        text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789/._-+:,") == std::string::npos) {
        return text;
    }
    std::string quoted = "'";
    for (char c : text) {
        // Each single quote closes the quoted text, adds an escaped quote and reopens it: it's
        // becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The terminal program beside this one when there is one, so the printed line works as it is.
std::string TerminalCommand() {
    std::error_code error;
    // If the link cannot be read or no executable korvel sits beside this program, plain "korvel"
    // is printed, to be found through PATH.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = self.parent_path() / "korvel";
        if (access(beside.c_str(), X_OK) == 0) {
            return ShellWord(beside.string());
        }
    }
    return "korvel";
}

std::unique_ptr<ByteSource> MakeSource(const DeviceOptions& options, platform::SystemError& error) {
    // Sensor mode takes no file, and `error` is left as it was.
    if (options.mode == Mode::kSensor) {
        return std::make_unique<SensorSource>();
    }
    auto file = std::make_unique<FileSource>();
    // The source is returned even when opening failed; the caller checks `error` before using it.
    error = file->Open(options.file, options.repeat);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParsedOptions parsed = ParseDeviceOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "korvel-device: " << parsed.error << "\nTry korvel-device --help\n";
        // Exit code 2 means the command line was wrong, 1 means a later failure through Fail, 0
        // means success.
        return 2;
    }
    const DeviceOptions& options = parsed.options;
    if (options.help) {
        std::cout << DeviceUsage();
        return 0;
    }
    // Installed before anything is opened, so failing here leaves no pseudo-terminal or link
    // behind.
    if (const platform::SystemError error = InstallStopSignals()) {
        return Fail(error);
    }
    std::unique_ptr<ByteSource> source;
    // Echo-value has no source; the null pointer later selects RunEchoValue and the echo-value
    // banner text.
    if (options.mode != Mode::kEchoValue) {
        platform::SystemError error;
        source = MakeSource(options, error);
        if (error) {
            return Fail(error, options.file);
        }
    }
    PseudoTerminal port;
    if (const platform::SystemError error = port.Open()) {
        return Fail(error);
    }
    SlaveLink link;
    if (!options.link.empty()) {
        // The link is made only after the pseudo-terminal exists, because it points to the slave
        // path.
        if (const platform::SystemError error = link.Create(port.SlavePath(), options.link)) {
            return Fail(error, options.link);
        }
    }
    // The suggested command uses the link when there is one, while the first line printed stays
    // the real slave path.
    const std::string& portPath = options.link.empty() ? port.SlavePath() : options.link;

    // Flushed at once even into a pipe, so a script can read the path while the device runs.
    std::cout << port.SlavePath() << '\n'
              << "Start the terminal with:  RS232_COM1=" << ShellWord(portPath) << ' '
              << TerminalCommand() << '\n'
              << "Then press \"Otevřít COM\". "
              << (source
                      ? source->Describe()
                      : "echo-value: each byte that arrives is answered with its value and CR LF")
              << ". Ctrl+C stops." << std::endl;
    port.SetLog(&std::cout);

    Traffic traffic;
    std::string error;
    if (source) {
        // rate and bytes are passed as optionals; an empty one means no limit.
        StreamResult result = RunStream(port, *source, {options.rate, options.bytes}, std::cout);
        traffic = result.traffic;
        error = result.error;
    } else {
        traffic = RunEchoValue(port, std::cout);
    }
    std::cout << "sent " << traffic.sent << " bytes, received " << traffic.received << " bytes"
              << std::endl;
    // Only the stream modes can report an error; echo-value ends with 0.
    return error.empty() ? 0 : Fail(error);
}
