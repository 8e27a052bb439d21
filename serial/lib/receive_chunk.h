#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "receive_buffer.h"
#include "trace.h"

namespace korvel::serial {

// The bytes one read took from the device, on their way into the port's ReceiveBuffer; the same
// for the reading loop of every system.
//
// Bytes that cannot be stored yet (no memory) are held and stored again later; the device waits
// in the system's queue meanwhile. Once the buffer is full, the loop stops asking the device for
// input until the buffer calls its wake-up; Paused() says which, and tells the trace each time
// that changes.
class ReceiveChunk {
public:
    static constexpr std::size_t kSize = 64 * 1024;

    enum class Stored { kYes, kFull, kNoMemory };

    ReceiveChunk() : bytes_(kSize) {}

    // Where the next read puts its bytes.
    std::uint8_t* Space() { return bytes_.data(); }
    // Moves the `count` bytes just read into the buffer.
    Stored Store(ReceiveBuffer& buffer, std::size_t count) {
        held_ = count;
        return StoreHeld(buffer);
    }
    // Moves the bytes still held into the buffer.
    Stored StoreHeld(ReceiveBuffer& buffer);
    bool Holding() const { return held_ > 0; }
    // True while the buffer is full and reading waits for room.
    bool Paused(const ReceiveBuffer& buffer, const Trace& trace);

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t held_ = 0;  // bytes of bytes_ read but not yet in the buffer
    bool paused_ = false;
};

}  // namespace korvel::serial
