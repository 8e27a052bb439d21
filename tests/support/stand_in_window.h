#pragma once

#include <cstdint>

// What the stand-in serial library (rs232_stand_in.cpp) does inside a window program, on the
// window's own thread, which a test outside the program cannot: one file per system.
namespace korvel::test {

// Called by each OPENCOM.
void WindowOpened();

// What READBYTE gives a program that logs to a file: -1, nothing received, unless the test asked
// for a stream of bytes.
std::int16_t WindowReadByte();

}  // namespace korvel::test
