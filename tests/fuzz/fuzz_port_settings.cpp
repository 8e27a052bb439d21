// Fuzzes the open of a port with six setting texts (split at NUL bytes): the port number is
// always 0 to 7, the library is called only for ports 1 to 7, and the status text always agrees
// with the result and with the port number left behind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port_connection.h"

namespace {

class CountingLibrary final : public korvel::core::SerialLibrary {
public:
    std::int16_t OPENCOM(std::int16_t port, std::int32_t, std::int16_t, std::int16_t, std::int16_t,
                         std::int16_t mode, std::int16_t) override {
        ++opens;
        lastPort = port;
        lastMode = mode;
        return result;
    }
    void CLOSECOM(std::int16_t) override { ++closes; }
    void DTR(std::int16_t, std::int16_t) override {}
    void RTS(std::int16_t, std::int16_t) override {}
    void SENDBYTE(std::int16_t, std::int16_t) override {}
    std::int16_t READBYTE(std::int16_t) override { return -1; }

    std::int16_t result = 1;
    int opens = 0;
    int closes = 0;
    std::int16_t lastPort = 0;
    std::int16_t lastMode = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::array<std::string, 6> parts;
    std::size_t field = 0;
    // The first byte picks the library's answer: 0 (failure), 1 or -1.
    const std::int16_t answers[] = {0, 1, -1};
    const std::int16_t answer = answers[data[0] % 3];
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0 && field + 1 < parts.size()) {
            ++field;
        } else {
            parts[field].push_back(static_cast<char>(data[i]));
        }
    }
    const korvel::core::SettingTexts texts{parts[0], parts[1], parts[2],
                                           parts[3], parts[4], parts[5]};

    CountingLibrary library;
    library.result = answer;
    korvel::core::PortConnection connection(library);
    const std::string_view status = connection.OpenPort(texts);
    const std::int16_t port = connection.ComPort();

    if (port < 0 || port > 7 || library.opens > 1) {
        std::abort();
    }
    if (library.opens == 1 &&
        (library.lastPort < 1 || library.lastPort > 7 || library.lastMode != 100)) {
        std::abort();
    }
    const bool opened = library.opens == 1 && answer != 0;
    if (opened != (status == korvel::core::kStatusOpen) || opened != (port != 0)) {
        std::abort();
    }
    if (status != korvel::core::kStatusOpen && status != korvel::core::kStatusFailed) {
        std::abort();
    }
    return 0;
}
