#pragma once

#include <cstdint>

#include "serial_library.h"

namespace korvel::bench {

// A serial library with no device: every open succeeds, the line and send routines do nothing,
// and nothing is ever received. A benchmark derives from it and gives READBYTE its bytes.
class NullLibrary : public core::SerialLibrary {
public:
    std::int16_t OPENCOM(std::int16_t, std::int32_t, std::int16_t, std::int16_t, std::int16_t,
                         std::int16_t, std::int16_t) override {
        return 1;
    }
    void CLOSECOM(std::int16_t) override {}
    void DTR(std::int16_t, std::int16_t) override {}
    void RTS(std::int16_t, std::int16_t) override {}
    void SENDBYTE(std::int16_t, std::int16_t) override {}
    std::int16_t READBYTE(std::int16_t) override { return -1; }
};

}  // namespace korvel::bench
