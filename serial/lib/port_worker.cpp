#include "port_worker.h"

#include <utility>

namespace korvel::serial {

PortWorker::PortWorker(std::unique_ptr<SerialPort> device, Origin origin, ReceiveBuffer& buffer,
                       SendQueue& queue, Trace trace)
    : device_(std::move(device)),
      identity_(device_->Identity()),
      origin_(std::move(origin)),
      buffer_(buffer),
      queue_(queue),
      trace_(trace) {
    buffer_.SetWake([this] { wakeup_.Signal(); });
    queue_.SetWake([this] { wakeup_.Signal(); });
    try {
        thread_ = std::make_unique<WorkerThread>([this] { Run(); });
    } catch (...) {
        buffer_.SetWake({});
        queue_.SetWake({});
        throw;
    }
}

PortWorker::~PortWorker() {
    stop_.store(true, std::memory_order_release);
    wakeup_.Signal();
    thread_.reset();
    buffer_.SetWake({});
    queue_.SetWake({});
}

void PortWorker::Run() {
    try {
        Work();
    } catch (...) {
        // Only memory for a trace line can run out here. The port then stops where it is; its
        // device is still closed below, and CLOSECOM ends the rest.
    }
    if (device_ != nullptr) {
        try {
            device_->Flush(queue_, kCloseGrace);
        } catch (...) {
            // As above: what could not be written is dropped.
        }
        device_.reset();
    }
}

void PortWorker::Work() {
    PortIo io{buffer_, queue_, wakeup_, stop_, trace_};
    // A device that would not even pass for itself (a pseudo-terminal, one the system cannot tell
    // apart) is not looked for again once it has gone.
    const bool watchForReturn = origin_.sameDevice(identity_, identity_);
    bool watching = true;
    while (!Stopping()) {
        if (device_ != nullptr) {
            if (!Serve(io)) {
                return;
            }
            device_.reset();
            queue_.SetPresent(false);
            trace_.Line(origin_.path + ": device gone");
            if (!watchForReturn) {
                trace_.Line(origin_.path + (identity_.pseudoTerminal
                                                ? ": a pseudo-terminal is not opened again: its "
                                                  "name goes to the next terminal opened"
                                                : ": the system cannot tell this device from "
                                                  "another; it is not opened again"));
                watching = false;
            }
        }
        wakeup_.Wait(kRetryInterval);
        if (watching && !Stopping()) {
            Reopen();
        }
    }
}

bool PortWorker::Serve(PortIo& io) {
    try {
        return device_->Serve(io) != SerialPort::Served::kStopped;
    } catch (...) {
        // Nothing in the loop is expected to throw; if something does, the device is let go as
        // if it had gone away, rather than ending the program.
        return !Stopping();
    }
}

void PortWorker::Reopen() {
    DeviceIdentity found;
    const auto check = [&](const DeviceIdentity& identity) {
        found = identity;
        return origin_.sameDevice(identity_, identity);
    };
    OpenFailure failure;
    std::unique_ptr<SerialPort> device;
    try {
        device = SerialPort::Open(origin_.path, origin_.settings, check, failure);
    } catch (...) {
        failure = OpenFailure::Finding(OpenReason::kOther, "no memory");
    }
    if (device == nullptr) {
        std::string line = !found.key.empty() && !origin_.sameDevice(identity_, found)
                               ? origin_.path + ": reopen attempt: found " + found.key +
                                     ", not the device opened first (" + identity_.key +
                                     "); not opened"
                               : origin_.path + ": reopen attempt failed: " + Describe(failure);
        // Attempts that fail the same way are traced once: an adapter left unplugged would
        // otherwise write four lines a second.
        if (line != lastAttempt_) {
            trace_.Line(line);
            lastAttempt_ = std::move(line);
        }
        return;
    }
    lastAttempt_.clear();
    // Present first: a line change asked for from here on is queued as well as remembered, so
    // none falls between the two.
    queue_.SetPresent(true);
    const auto wanted = queue_.WantedLines();
    for (const ModemLine line : {ModemLine::kDtr, ModemLine::kRts}) {
        if (const auto on = wanted[static_cast<std::size_t>(line)]) {
            device->SetLine({line, *on});
        }
    }
    device_ = std::move(device);
    trace_.Line(origin_.path + ": reopened");
}

}  // namespace korvel::serial
