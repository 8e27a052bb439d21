/*
 * Opens one device at a time and gives it to a PortWorker, which shares the slot's receive buffer
 * and send queue. Open always closes first. Send and SetLine only queue while a worker exists and
 * do nothing otherwise.
 */
#include "port_slot.h"

#include <string>
#include <system_error>

namespace korvel::serial {

OpenFailure PortSlot::Open(const std::string& path, const LineSettings& settings,
                           const PortOptions& options) {
    // Any port already open is closed first, so a failed open leaves the slot closed.
    Close();
    OpenFailure failure;
    // The predicate accepts every device identity.
    auto device = SerialPort::Open(
        path, settings, [](const DeviceIdentity&) { return true; }, failure);
    if (device == nullptr) {
        return failure;
    }
    const DeviceIdentity& found = device->Identity();
    const std::string identity = !found.key.empty()     ? found.key
                                 : found.pseudoTerminal ? "a pseudo-terminal"
                                                        : "the system cannot tell it apart";
    try {
        worker_ = std::make_unique<PortWorker>(
            std::move(device), PortWorker::Origin{path, settings, options.sameDevice}, buffer_,
            queue_, options.trace);
    } catch (const std::system_error& error) {
        return OpenFailure::System(OpenReason::kOther,
                                   {"starting the port's thread", error.code()});
    }
    // The trace and path are stored only after the worker has started, so a failed open keeps the
    // closed slot's default Trace.
    trace_ = options.trace;
    path_ = path;
    trace_.Line(path_ + ": opened (" + identity + ")");
    return {};
}

void PortSlot::Close() {
    if (worker_ == nullptr) {
        return;
    }
    // The worker is reset before the buffer and queue it was given are cleared.
    worker_.reset();
    buffer_.Clear();
    queue_.Clear();
    trace_.Line(path_ + ": closed");
    trace_ = Trace();
}

void PortSlot::Send(std::uint8_t byte) {
    if (worker_ == nullptr) {
        return;
    }
    // The trace line is written for each byte that finds the queue full.
    if (queue_.PushByte(byte) == SendQueue::Push::kFull) {
        trace_.Line(path_ + ": send queue full: " + std::to_string(SendQueue::kLimit) +
                    " bytes wait for the device; bytes sent meanwhile are dropped");
    }
}

void PortSlot::SetLine(LineChange change) {
    if (worker_ != nullptr) {
        queue_.PushLine(change);
    }
}

}  // namespace korvel::serial
