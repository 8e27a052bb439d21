// The six forwarders of the loader, the same on every system; loading the library and looking up
// a routine are in one file per system.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "rs232_loader.h"

namespace korvel::serial {

namespace {

// Routines are stored untyped; a memcpy keeps the object-to-function pointer conversion explicit
// and free of the pedantic warning a cast would raise.
template <typename Fn>
Fn AsRoutine(void* address) {
    Fn routine = nullptr;
    static_assert(sizeof(routine) == sizeof(address));
    std::memcpy(&routine, &address, sizeof(routine));
    return routine;
}

constexpr std::size_t kDetailSize = 512;
constexpr std::size_t kOverviewSize = 2048;

core::OpenFailureReason ReasonOf(std::int16_t code) {
    using Reason = core::OpenFailureReason;
    switch (code) {
        case RS232_REASON_NO_DEVICE:
            return Reason::kNoDevice;
        case RS232_REASON_PERMISSION:
            return Reason::kPermission;
        case RS232_REASON_HELD:
            return Reason::kHeld;
        case RS232_REASON_NOT_SERIAL:
            return Reason::kNotSerial;
        case RS232_REASON_SETTINGS:
            return Reason::kSettings;
        case RS232_REASON_OTHER:
            return Reason::kOther;
        default:
            return Reason::kUnknown;  // none, or a code this program does not know
    }
}

}  // namespace

std::int16_t Rs232Loader::OPENCOM(std::int16_t port, std::int32_t baud, std::int16_t parity,
                                  std::int16_t dataBits, std::int16_t stopBits, std::int16_t mode,
                                  std::int16_t bufferSize) {
    auto routine = AsRoutine<rs232_opencom_fn>(Routine("OPENCOM", opencom_));
    return routine != nullptr ? routine(port, baud, parity, dataBits, stopBits, mode, bufferSize)
                              : std::int16_t{0};
}

void Rs232Loader::CLOSECOM(std::int16_t port) {
    if (auto routine = AsRoutine<rs232_closecom_fn>(Routine("CLOSECOM", closecom_))) {
        routine(port);
    }
}

void Rs232Loader::DTR(std::int16_t port, std::int16_t state) {
    if (auto routine = AsRoutine<rs232_line_fn>(Routine("DTR", dtr_))) {
        routine(port, state);
    }
}

void Rs232Loader::RTS(std::int16_t port, std::int16_t state) {
    if (auto routine = AsRoutine<rs232_line_fn>(Routine("RTS", rts_))) {
        routine(port, state);
    }
}

void Rs232Loader::SENDBYTE(std::int16_t port, std::int16_t value) {
    if (auto routine = AsRoutine<rs232_sendbyte_fn>(Routine("SENDBYTE", sendbyte_))) {
        routine(port, value);
    }
}

core::OpenFailure Rs232Loader::LastOpenFailure(std::int16_t port) {
    if (!openfailureLooked_) {
        openfailureLooked_ = true;
        Lookup("OPENFAILURE", openfailure_, true);
    }
    const auto routine = AsRoutine<rs232_openfailure_fn>(openfailure_);
    if (routine == nullptr) {
        return {};
    }
    char detail[kDetailSize] = {};
    const std::int16_t code = routine(port, detail, static_cast<std::int16_t>(sizeof detail));
    detail[sizeof detail - 1] = '\0';  // whatever the library wrote
    return {ReasonOf(code), code == RS232_REASON_NONE ? std::string() : std::string(detail)};
}

std::string Rs232Loader::PortOverview() {
    if (!portinfoLooked_) {
        portinfoLooked_ = true;
        Lookup("PORTINFO", portinfo_, true);
    }
    const auto routine = AsRoutine<rs232_portinfo_fn>(portinfo_);
    if (routine == nullptr) {
        return {};
    }
    std::string text(kOverviewSize, '\0');
    const std::int16_t length = routine(text.data(), static_cast<std::int16_t>(text.size()));
    if (length >= static_cast<std::int16_t>(text.size())) {
        // Longer than the room given: once more with room for the whole.
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        routine(text.data(),
                static_cast<std::int16_t>(std::min<std::size_t>(text.size(), INT16_MAX)));
    }
    text.back() = '\0';  // whatever the library wrote
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::int16_t Rs232Loader::READBYTE(std::int16_t port) {
    // Without the routine nothing is ever waiting: -1, so a caller reading until -1 stops.
    auto routine = AsRoutine<rs232_readbyte_fn>(Routine("READBYTE", readbyte_));
    return routine != nullptr ? routine(port) : std::int16_t{-1};
}

}  // namespace korvel::serial
