// The routines of the C interface over the port table. Every routine catches everything: no C++
// exception crosses into the caller.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "error_stream.h"
#include "line_settings.h"
#include "open_failure.h"
#include "port_map.h"
#include "port_slot.h"
#include "present_ports.h"
#include "rs232.h"
#include "trace.h"

namespace {

using korvel::serial::OpenFailure;
using korvel::serial::OpenReason;
using korvel::serial::PortSlot;

constexpr int kPortCount = 7;

using PortTable = std::array<PortSlot, kPortCount>;

// The table of ports, made at the first call. It is destroyed when the library is unloaded or the
// program ends, which closes every port still open. (On Windows a running port thread keeps the
// library loaded, so the table is destroyed only when none runs or the program ends.)
[[gnu::noinline]] PortTable& MakeTable() {
    // Made first, so that it goes after the table, whose ports may still write as they close.
    korvel::serial::StandardErrorStream();
    static PortTable slots;
    return slots;
}

// On the path of every READBYTE: making the table stays out of line, so a call only checks that
// it is made, instead of setting up the whole of its construction first.
PortSlot* Slot(int16_t port) {
    static PortTable& slots = MakeTable();
    return port >= 1 && port <= kPortCount ? &slots[port - 1] : nullptr;
}

// Why each port's last OPENCOM failed, for OPENFAILURE; empty after a success.
OpenFailure& LastFailure(int16_t port) {
    static std::array<OpenFailure, kPortCount> failures;
    return failures[port - 1];
}

// `text` into the caller's `size` bytes, NUL-terminated, cut short where needed but never inside
// a UTF-8 character.
void CopyText(const std::string& text, char* out, int16_t size) {
    if (out == nullptr || size <= 0) {
        return;
    }
    std::size_t length = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    text.copy(out, length);
    out[length] = '\0';
}

// Opens `slot` as COM`port`; `path` gets the device tried, if one was.
OpenFailure OpenPort(PortSlot& slot, int16_t port, int32_t baud, int16_t parity, int16_t dataBits,
                     int16_t stopBits, int16_t bufferSize, std::string& path) {
    // An open port is closed first, whatever comes next: the caller forgets it after a failure.
    slot.Close();
    auto settings = korvel::serial::ReadLineSettings(baud, parity, dataBits, stopBits);
    if (!settings) {
        return OpenFailure::Finding(OpenReason::kSettings, "unsupported line settings");
    }
    settings->bufferSize = bufferSize;
    path = korvel::serial::DevicePathFor(port);
    if (path.empty()) {
        const std::string variable = "RS232_COM" + std::to_string(port);
        const char* setting = std::getenv(variable.c_str());
        return OpenFailure::Finding(OpenReason::kNoDevice,
                                    setting != nullptr && *setting != '\0'
                                        ? "the RS232_COMn setting names no COM port"
                                        : "no serial device for this port");
    }
    return slot.Open(path, *settings, {korvel::serial::Trace::FromEnvironment(port)});
}

// A failure's reason goes to the standard error stream, where whoever started the program can
// read why (most often: no permission for the device), trace or not.
void ReportFailure(int16_t port, const std::string& path, const OpenFailure& failure,
                   const std::string& codes) {
    std::string line = korvel::serial::Describe(failure);
    if (failure.reason == OpenReason::kSettings && !failure.code) {
        line += " (" + codes + ")";
    }
    korvel::serial::WriteLine(port, path.empty() ? line : path + ": " + line);
}

}  // namespace

// The sixth argument has no meaning here, and the buffer size is at most a hint for the system's
// queues: the receive buffer holds up to a few megabytes, and beyond that the bytes wait in the
// system's queue.
int16_t RS232_CALL OPENCOM(int16_t port, int32_t baud, int16_t parity, int16_t data_bits,
                           int16_t stop_bits, int16_t /*mode*/, int16_t buffer_size) {
    try {
        PortSlot* slot = Slot(port);
        if (slot == nullptr) {
            korvel::serial::WriteLine(port, "no such port (1 to 7)");
            return 0;
        }
        std::string path;
        OpenFailure& failure = LastFailure(port);
        failure = OpenPort(*slot, port, baud, parity, data_bits, stop_bits, buffer_size, path);
        if (!failure) {
            return port;
        }
        ReportFailure(port, path, failure,
                      "baud " + std::to_string(baud) + ", parity " + std::to_string(parity) +
                          ", data bits " + std::to_string(data_bits) + ", stop bits " +
                          std::to_string(stop_bits));
    } catch (...) {
        if (Slot(port) != nullptr) {
            LastFailure(port) = OpenFailure::Finding(OpenReason::kOther, "out of memory");
        }
    }
    return 0;
}

void RS232_CALL CLOSECOM(int16_t port) {
    try {
        if (PortSlot* slot = Slot(port)) {
            slot->Close();
        }
    } catch (...) {
    }
}

void RS232_CALL DTR(int16_t port, int16_t state) {
    try {
        if (PortSlot* slot = Slot(port)) {
            slot->SetDtr(state != 0);
        }
    } catch (...) {
    }
}

void RS232_CALL RTS(int16_t port, int16_t state) {
    try {
        if (PortSlot* slot = Slot(port)) {
            slot->SetRts(state != 0);
        }
    } catch (...) {
    }
}

void RS232_CALL SENDBYTE(int16_t port, int16_t value) {
    try {
        if (PortSlot* slot = Slot(port)) {
            slot->Send(static_cast<uint8_t>(value & 0xFF));
        }
    } catch (...) {
    }
}

int16_t RS232_CALL READBYTE(int16_t port) {
    try {
        if (PortSlot* slot = Slot(port)) {
            return static_cast<int16_t>(slot->Read());
        }
    } catch (...) {
    }
    return -1;
}

int16_t RS232_CALL OPENFAILURE(int16_t port, char* detail, int16_t detail_size) {
    try {
        // An open of a port outside 1 to 7 always fails, and for this reason.
        const OpenFailure failure =
            Slot(port) != nullptr
                ? LastFailure(port)
                : OpenFailure::Finding(OpenReason::kNoDevice, "no such port (1 to 7)");
        CopyText(korvel::serial::DetailText(failure), detail, detail_size);
        return static_cast<int16_t>(failure.reason);
    } catch (...) {
        CopyText({}, detail, detail_size);
    }
    return RS232_REASON_NONE;
}

int16_t RS232_CALL PORTINFO(char* text, int16_t text_size) {
    try {
        const auto present = korvel::serial::PresentPorts();
        const std::string overview =
            korvel::serial::PortOverview(korvel::serial::PortChoices(present), present);
        CopyText(overview, text, text_size);
        return static_cast<int16_t>(std::min<std::size_t>(overview.size(), INT16_MAX));
    } catch (...) {
        CopyText({}, text, text_size);
    }
    return 0;
}
