#pragma once
// What the usb tests use inside the guest: the link to the host (usb_host.py), the adapter as the
// guest's kernel shows it, the library's own descriptor of it, its trace, and other users.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvel::usb {

constexpr const char* kAdapter = "/dev/ttyUSB0";
constexpr const char* kFirstSerial = "KORVEL01";
// The chardev of the host's end of the adapter plugged in at boot, its QEMU id and its socket.
constexpr const char* kChardev = "adapter0";
constexpr const char* kDeviceId = "usb0";
constexpr const char* kSocket = "1";

// The host's side of the test: one request a line over the guest's /dev/ttyS1, one answer. A
// failed request throws, which fails the test that made it.
std::string Ask(const std::string& request);

std::string Hex(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> FromHex(const std::string& hex);
// The bytes of the host's "pattern": every value, in a non-counting order.
std::vector<std::uint8_t> Pattern(std::size_t count);

// Waits up to `limit` for `done`; its last answer.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// The serial number that /sys gives the USB device behind `tty` ("ttyUSB0"); empty when it has
// none or there is no such tty.
std::string SerialNumber(const std::string& tty);
// The USB device's folder name ("1-1") behind `tty`, empty when there is none.
std::string UsbPlace(const std::string& tty);
// Waits until ttyUSB0 is the adapter with `serial` ("" for one without) and its node exists.
bool WaitForAdapter(const std::string& serial);
// Back to the state every test starts from: only the boot-time adapter, in its socket.
void RestoreFirstAdapter();

// The descriptor through which this process (the library in it) has a USB serial device open,
// or -1: the library's own, for reading back what the driver holds.
int LibraryDescriptor();

// Reads COM1 until `count` bytes came or `limit` passed.
std::vector<std::uint8_t> ReceiveCom1(std::size_t count,
                                      std::chrono::milliseconds limit = std::chrono::seconds(10));

// Every test starts with the boot-time adapter alone, COM1 closed, no trace and RS232_COM1 unset,
// and ends with every port closed.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// OPENCOM(1, ...) with mode 100 and buffer size 10000.
std::int16_t OpenCom1(std::int32_t baud, std::int16_t parity = 0, std::int16_t dataBits = 8,
                      std::int16_t stopBits = 0);
// OPENFAILURE(1): the reason code and the detail text.
std::pair<std::int16_t, std::string> Com1Failure();

// Everything written to the standard error stream (the library's trace) while it lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    std::string Text() const;

private:
    int saved_ = -1;
    int file_ = -1;
};

// A process of another user (uid, gid, and the groups in `groups`) running `body`, whose text it
// reports back; it then stays alive until killed when `stay` is set, or ends.
class OtherUser {
public:
    OtherUser(uid_t uid, gid_t gid, std::vector<gid_t> groups,
              const std::function<std::string()>& body, bool stay);
    ~OtherUser();
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;
    // What `body` returned.
    const std::string& Report() const { return report_; }
    pid_t Pid() const { return pid_; }
    // kill -9, and the process reaped.
    void Kill();

private:
    pid_t pid_ = -1;
    std::string report_;
};

}  // namespace korvel::usb
