// A stand-in serial library for the tests, built as each test needs it (see CMakeLists.txt here).
// It records each call as one line, the routine and its arguments as the library received them:
// "OPENCOM 1 1200 0 8 0 100 1", "DTR 1 0", "READBYTE 6".
// - When KORVEL_CALL_LOG names a file, each line is appended to it at once, so a test reads from
//   outside what a running program asked of its library; READBYTE, which a running program calls
//   on every tick, is not recorded there. OPENCOM returns KORVEL_OPENCOM_RESULT (1 when unset).
// - Otherwise the lines are kept in memory for a test in the same process: it reads them with
//   rs232_stand_in_calls() and sets what OPENCOM and READBYTE return (0 at first) with
//   rs232_stand_in_set_result().
// Built with STAND_IN_WITHOUT_READBYTE it lacks that routine, as a broken library would.
// Inside a window program it can also act on the window (stand_in_window.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rs232.h"
#include "stand_in_window.h"

namespace {

std::string calls;
int16_t result = 0;

// Read once: a running program calls READBYTE for every byte.
const char* LogPath() {
    static const char* const path = std::getenv("KORVEL_CALL_LOG");
    return path;
}

void Record(const std::string& call) {
    const char* path = LogPath();
    if (path == nullptr) {
        calls += call + "\n";
        return;
    }
    // One write of the whole line, appended: a line is never split between two writers.
    if (std::FILE* log = std::fopen(path, "ab")) {
        const std::string line = call + "\n";
        std::fwrite(line.data(), 1, line.size(), log);
        std::fclose(log);
    }
}

std::string Line(const char* routine, std::initializer_list<long> args) {
    std::string line = routine;
    for (long value : args) {
        line += " " + std::to_string(value);
    }
    return line;
}

}  // namespace

extern "C" RS232_API const char* rs232_stand_in_calls() {
    return calls.c_str();
}

extern "C" RS232_API void rs232_stand_in_set_result(int16_t value) {
    result = value;
}

int16_t RS232_CALL OPENCOM(int16_t port, int32_t baud, int16_t parity, int16_t data_bits,
                           int16_t stop_bits, int16_t mode, int16_t buffer_size) {
    Record(Line("OPENCOM", {port, baud, parity, data_bits, stop_bits, mode, buffer_size}));
    korvel::test::WindowOpened();
    if (LogPath() == nullptr) {
        return result;
    }
    const char* opened = std::getenv("KORVEL_OPENCOM_RESULT");
    return static_cast<int16_t>(opened != nullptr ? std::atoi(opened) : 1);
}

void RS232_CALL CLOSECOM(int16_t port) {
    Record(Line("CLOSECOM", {port}));
}

void RS232_CALL DTR(int16_t port, int16_t state) {
    Record(Line("DTR", {port, state}));
}

void RS232_CALL RTS(int16_t port, int16_t state) {
    Record(Line("RTS", {port, state}));
}

void RS232_CALL SENDBYTE(int16_t port, int16_t value) {
    Record(Line("SENDBYTE", {port, value}));
}

#ifndef STAND_IN_WITHOUT_READBYTE
int16_t RS232_CALL READBYTE(int16_t port) {
    if (LogPath() != nullptr) {
        return korvel::test::WindowReadByte();
    }
    Record(Line("READBYTE", {port}));
    return result;
}
#endif
