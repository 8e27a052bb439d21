#pragma once

#include <iosfwd>

#include "pseudo_terminal.h"
#include "traffic.h"

namespace korvel::device {

// The default mode, a test program on the board: every byte that arrives is answered with its
// value in decimal and CR LF (byte 65 gives "65" CR LF), and reported on `log`. Runs until a stop
// is requested; a terminal may open and close the port any number of times meanwhile.
Traffic RunEchoValue(PseudoTerminal& port, std::ostream& log);

}  // namespace korvel::device
