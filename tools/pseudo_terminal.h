#pragma once

#include <sys/types.h>

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "system_error.h"
#include "unique_fd_posix.h"

namespace korvel::device {

// The device's end of a pseudo-terminal pair. The terminal opens the other end, the slave
// (/dev/pts/N), as its serial port.
//
// The device holds only the master open. While no program holds the slave open, the master reports
// a hang-up (POLLHUP; reads fail with EIO): that is how the device tells whether a terminal is
// connected, and it waits instead of failing. Bytes written to the master while nobody is connected
// would wait in the kernel and reach whichever program opens the port next, so the modes write only
// while a terminal is connected.
class PseudoTerminal final {
public:
    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates the pair and puts the slave in raw mode (8 data bits, no echo, no line editing, no
    // CR/LF translation); the kernel keeps that setting while the master stays open.
    // What failed, if anything.
    platform::SystemError Open();

    const std::string& SlavePath() const { return slavePath_; }

    // Where connection changes are reported ("terminal opened the port"), or nullptr for nowhere.
    void SetLog(std::ostream* log) { log_ = log; }

    enum class Wait { kReady, kDisconnected, kTimeout, kStopped };
    // Waits up to timeoutMs until the master can be read (POLLIN) or written (POLLOUT). When no
    // terminal is connected it pauses briefly and answers kDisconnected, so a caller can loop on
    // it.
    Wait WaitFor(short events, int timeoutMs);

    // Non-blocking; an interrupted call is made again. -1 with errno: EAGAIN nothing now, EIO
    // nobody connected.
    ssize_t Read(std::span<char> buffer);
    ssize_t Write(std::span<const char> bytes);

    // Writes all of `bytes`, waiting for room; stops early when the terminal goes away or a stop
    // is requested. Adds what was written to `sent`. Returns true when all was written.
    bool WriteAll(std::string_view bytes, std::uint64_t& sent);

private:
    void NoteConnected(bool connected);

    platform::UniqueFd master_;
    std::string slavePath_;
    std::ostream* log_ = nullptr;
    bool connected_ = false;
};

}  // namespace korvel::device
