#include "port_slot.h"

namespace korvel::serial {

bool PortSlot::Open(const std::string& path, const LineSettings& settings, std::string& error) {
    Close();
    device_ = SerialPort::Open(path, settings, buffer_, error);
    return device_ != nullptr;
}

void PortSlot::Close() {
    device_.reset();
    buffer_.Clear();
}

void PortSlot::SetDtr(bool on) {
    if (SerialPort* device = CheckDevice()) {
        device->SetDtr(on);
    }
}

void PortSlot::SetRts(bool on) {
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
    if (device_ != nullptr && device_->Lost()) {
        device_.reset();
    }
    return device_.get();
}

}  // namespace korvel::serial
