// A stand-in serial library for the end-to-end tests: each call but READBYTE appends one line,
// the routine and its arguments, to the file that KORVEL_CALL_LOG names, so a test can read from
// outside what the program asked of its library. OPENCOM always succeeds; nothing is ever
// received. Built as librs232.so in a folder of its own, which the test puts on
// LD_LIBRARY_PATH.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "retry_posix.h"
#include "rs232.h"
#include "unique_fd_posix.h"

namespace {

void Log(const std::string& call) {
    const char* path = std::getenv("KORVEL_CALL_LOG");
    if (path == nullptr) {
        return;
    }
    const korvel::platform::UniqueFd file(korvel::platform::RetryOnEintr(
        [&] { return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600); }));
    const std::string line = call + "\n";
    if (file) {
        // One write per line with O_APPEND: a line is never torn, even by a signal.
        [[maybe_unused]] const ssize_t written = korvel::platform::RetryOnEintr(
            [&] { return ::write(file.Get(), line.data(), line.size()); });
    }
}

std::string Args(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) {
        text += " " + std::to_string(value);
    }
    return text;
}

}  // namespace

int16_t RS232_CALL OPENCOM(int16_t port, int32_t baud, int16_t parity, int16_t data_bits,
                           int16_t stop_bits, int16_t mode, int16_t buffer_size) {
    Log("OPENCOM" +
        Args({port, static_cast<int>(baud), parity, data_bits, stop_bits, mode, buffer_size}));
    return 1;
}

void RS232_CALL CLOSECOM(int16_t port) {
    Log("CLOSECOM" + Args({port}));
}

void RS232_CALL DTR(int16_t port, int16_t state) {
    Log("DTR" + Args({port, state}));
}

void RS232_CALL RTS(int16_t port, int16_t state) {
    Log("RTS" + Args({port, state}));
}

void RS232_CALL SENDBYTE(int16_t port, int16_t value) {
    Log("SENDBYTE" + Args({port, value}));
}

int16_t RS232_CALL READBYTE(int16_t /*port*/) {
    return -1;
}
