#pragma once

#include <cstdint>

namespace korvel::core {

// The six routines of the serial-port library, as the terminal logic calls them. The real
// implementation forwards to the library loaded at run time; tests record the calls.
// Argument widths are those of the library's C interface.
class SerialLibrary {
public:
    virtual ~SerialLibrary() = default;

    // 0: the port was not opened; any other value: it is open.
    virtual std::int16_t OPENCOM(std::int16_t port, std::int32_t baud, std::int16_t parity,
                                 std::int16_t dataBits, std::int16_t stopBits, std::int16_t mode,
                                 std::int16_t bufferSize) = 0;
    virtual void CLOSECOM(std::int16_t port) = 0;
    virtual void DTR(std::int16_t port, std::int16_t state) = 0;
    virtual void RTS(std::int16_t port, std::int16_t state) = 0;
    virtual void SENDBYTE(std::int16_t port, std::int16_t value) = 0;
    // The next received byte 0 to 255, or -1 when none is waiting.
    virtual std::int16_t READBYTE(std::int16_t port) = 0;
};

}  // namespace korvel::core
