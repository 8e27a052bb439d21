// A stand-in serial library for the loader's tests: it records every call with its arguments as
// the library received them. Besides the six routines it exports rs232_recorder_calls (the calls
// so far, one a line) and rs232_recorder_set_result (what OPENCOM and READBYTE return). Built a
// second time without READBYTE, for a library that lacks a routine.
#include <string>

#include "rs232.h"

namespace {

std::string calls;
int16_t result = 0;

void Record(const std::string& call) {
    calls += call + "\n";
}

}  // namespace

extern "C" RS232_API const char* rs232_recorder_calls() {
    return calls.c_str();
}

extern "C" RS232_API void rs232_recorder_set_result(int16_t value) {
    result = value;
}

int16_t RS232_CALL OPENCOM(int16_t port, int32_t baud, int16_t parity, int16_t data_bits,
                           int16_t stop_bits, int16_t mode, int16_t buffer_size) {
    Record("OPENCOM " + std::to_string(port) + " " + std::to_string(baud) + " " +
           std::to_string(parity) + " " + std::to_string(data_bits) + " " +
           std::to_string(stop_bits) + " " + std::to_string(mode) + " " +
           std::to_string(buffer_size));
    return result;
}

void RS232_CALL CLOSECOM(int16_t port) {
    Record("CLOSECOM " + std::to_string(port));
}

void RS232_CALL DTR(int16_t port, int16_t state) {
    Record("DTR " + std::to_string(port) + " " + std::to_string(state));
}

void RS232_CALL RTS(int16_t port, int16_t state) {
    Record("RTS " + std::to_string(port) + " " + std::to_string(state));
}

void RS232_CALL SENDBYTE(int16_t port, int16_t value) {
    Record("SENDBYTE " + std::to_string(port) + " " + std::to_string(value));
}

#ifndef RECORDER_WITHOUT_READBYTE
int16_t RS232_CALL READBYTE(int16_t port) {
    Record("READBYTE " + std::to_string(port));
    return result;
}
#endif
