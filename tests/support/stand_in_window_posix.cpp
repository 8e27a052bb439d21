// The Linux window's tests reach its fonts and its timer through QtTest in the same process, so
// the stand-in library leaves the window alone here, and nothing is received.
#include "stand_in_window.h"

namespace korvel::test {

void WindowOpened() {}

std::int16_t WindowReadByte() {
    return -1;
}

}  // namespace korvel::test
