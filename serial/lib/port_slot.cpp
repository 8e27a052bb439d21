#include "port_slot.h"

namespace korvel::serial {

bool PortSlot::Open(const std::string& path, const LineSettings& settings, std::string& error) {
    Close();
    device_ = SerialPort::Open(path, settings, buffer_, error);
    if (device_ == nullptr) {
        return false;
    }
    path_ = path;
    settings_ = settings;
    return true;
}

void PortSlot::Close() {
    device_.reset();
    buffer_.Clear();
    path_.clear();
    dtr_.reset();
    rts_.reset();
}

void PortSlot::SetDtr(bool on) {
    if (!path_.empty()) {
        dtr_ = on;
    }
    if (SerialPort* device = CheckDevice()) {
        device->SetDtr(on);
    }
}

void PortSlot::SetRts(bool on) {
    if (!path_.empty()) {
        rts_ = on;
    }
    if (SerialPort* device = CheckDevice()) {
        device->SetRts(on);
    }
}

void PortSlot::Send(std::uint8_t byte) {
    if (SerialPort* device = CheckDevice()) {
        device->Send(byte);
    }
}

SerialPort* PortSlot::CheckDevice() {
    if (device_ != nullptr) {
        if (!device_->Lost()) {
            return device_.get();
        }
        // The reader has closed the device and ended; this frees the rest. Not reopened at once:
        // the device is most likely still on its way out.
        device_.reset();
        nextTry_ = Clock::now() + kRetryInterval;
        return nullptr;
    }
    if (!path_.empty() && Clock::now() >= nextTry_) {
        nextTry_ = Clock::now() + kRetryInterval;
        Reopen();
    }
    return device_.get();
}

void PortSlot::Reopen() {
    std::string error;  // the same failure every few hundred milliseconds is no news
    device_ = SerialPort::Open(path_, settings_, buffer_, error);
    if (device_ == nullptr) {
        return;
    }
    if (dtr_) {
        device_->SetDtr(*dtr_);
    }
    if (rts_) {
        device_->SetRts(*rts_);
    }
}

}  // namespace korvel::serial
