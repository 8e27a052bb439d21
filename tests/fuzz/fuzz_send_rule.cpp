// Fuzzes the send pane's rule: a byte goes out only for a text ending in a line feed, at most one
// call is made, and the last five characters alone give the same byte as the whole text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "byte_sender.h"

namespace {

class SendRecorder final : public korvel::core::SerialLibrary {
public:
    std::int16_t OPENCOM(std::int16_t, std::int32_t, std::int16_t, std::int16_t, std::int16_t,
                         std::int16_t, std::int16_t) override {
        std::abort();
    }
    void CLOSECOM(std::int16_t) override { std::abort(); }
    void DTR(std::int16_t, std::int16_t) override { std::abort(); }
    void RTS(std::int16_t, std::int16_t) override { std::abort(); }
    void SENDBYTE(std::int16_t port, std::int16_t value) override {
        ++sends;
        lastPort = port;
        lastValue = value;
    }
    std::int16_t READBYTE(std::int16_t) override { std::abort(); }

    int sends = 0;
    std::int16_t lastPort = -1;
    std::int16_t lastValue = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::uint8_t> byte = korvel::core::ByteToSend(text);
    if (byte && text.back() != '\n') {
        std::abort();
    }
    const std::string_view tail = text.size() > 5 ? text.substr(text.size() - 5) : text;
    if (korvel::core::ByteToSend(tail) != byte) {
        std::abort();
    }
    SendRecorder library;
    korvel::core::SendTypedByte(library, 3, text);
    if (library.sends != (byte ? 1 : 0)) {
        std::abort();
    }
    if (byte && (library.lastPort != 3 || library.lastValue != *byte)) {
        std::abort();
    }
    return 0;
}
