#pragma once

#include <string>
#include <vector>

namespace korvel::serial {

// The port overview, for a person choosing a port: which device each of COM1 to COM7 opens now,
// and which serial ports the system has besides. Gathering the facts is per system
// (present_ports.h); the words are made here, once, in Czech:
//
//   COM1 → /dev/ttyUSB0: FT232R USB UART, sériové číslo A50285BI
//   COM2 → (nic)
//   Další porty: COM12 – USB-SERIAL CH340 (nastavte RS232_COM2=COM12)

// A serial port the system has now.
struct PresentPort {
    std::string device;       // as RS232_COMn would name it: "COM12", "/dev/ttyUSB0"
    std::string description;  // what the system calls it; may be empty
    std::string holder;       // the program that holds it, when the system tells
};

// What one port number leads to.
struct PortChoice {
    std::string device;   // in the form of PresentPort::device; empty when none
    bool chosen = false;  // named by RS232_COMn rather than found by the port rule
    std::string setting;  // RS232_COMn's value when it names no port at all
    bool exists = false;  // a chosen device is there, though the system lists no such port
};

// The overview's lines, joined by "\n"; `choices` holds COM1 to COM7 in order. UTF-8.
std::string PortOverview(const std::vector<PortChoice>& choices,
                         const std::vector<PresentPort>& present);

}  // namespace korvel::serial
