#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "serial_library.h"

namespace korvel::core {

inline constexpr std::string_view kStatusOpen = "COM OPEN";
inline constexpr std::string_view kStatusFailed = "COM CHYBA";
// The caption of the status label before the first open.
inline constexpr std::string_view kStatusNotOpen = "NOT OPEN";

// The six setting texts, in the order of the setting boxes: port, baud rate, parity, data bits,
// stop bits, buffer size. One byte per character (the window's 8-bit code page).
using SettingTexts = std::array<std::string_view, 6>;

// The six numbers an open passes to the library (the port already reduced to 0..7).
struct PortSettings {
    std::int16_t port = 0;
    std::int32_t baud = 0;
    std::int16_t parity = 0;
    std::int16_t dataBits = 0;
    std::int16_t stopBits = 0;
    std::int16_t bufferSize = 0;
};

// Reads the port number alone: floor, then AND 7 on the 32-bit value. Empty when the floor is
// not finite or does not fit 32 bits.
std::optional<std::int16_t> ReadPortNumber(std::string_view text);

// Reads all six settings. Empty when any value is not finite or its floor does not fit the width
// it is passed in (32 bits for the baud rate and the port before the AND, 16 bits otherwise).
std::optional<PortSettings> ReadPortSettings(const SettingTexts& texts);

// ComPort, the port in use (0 when none), and the two operations that change the link.
class PortConnection {
public:
    explicit PortConnection(SerialLibrary& library) : library_(library) {}

    // Sets ComPort from the port text before the open is tried, calls OPENCOM unless the port is
    // 0 (or a setting is out of range), sets ComPort to 0 on failure, and returns the status
    // text. The result -1 counts as success.
    std::string_view OpenPort(const SettingTexts& texts);

    // DTR off, RTS off, CLOSECOM, for whatever ComPort holds (0 included). ComPort is unchanged.
    void ClosePort();

    std::int16_t ComPort() const { return comPort_; }

private:
    SerialLibrary& library_;
    std::int16_t comPort_ = 0;
};

}  // namespace korvel::core
