/*
 * Moves the bytes of one read into the port's ReceiveBuffer, keeping them when memory runs out,
 * and tells the trace each time the buffer turns full or stops being full.
 */
#include "receive_chunk.h"

#include <new>
#include <string>

namespace korvel::serial {

ReceiveChunk::Stored ReceiveChunk::StoreHeld(ReceiveBuffer& buffer) {
    bool room = false;
    try {
        room = buffer.Append(bytes_.data(), held_);
    } catch (const std::bad_alloc&) {
        return Stored::kNoMemory;
    }
    // Cleared only after Append succeeds: on std::bad_alloc nothing was appended, so the bytes
    // stay held and StoreHeld can store them again later.
    held_ = 0;
    return room ? Stored::kYes : Stored::kFull;
}

bool ReceiveChunk::Paused(const ReceiveBuffer& buffer, const Trace& trace) {
    const bool full = buffer.Full();
    if (full != paused_) {
        paused_ = full;
        trace.Line(full ? "reading paused: " + std::to_string(ReceiveBuffer::kHighWater >> 20) +
                              " MiB wait to be read; the device waits in the system's queue"
                        : std::string("reading resumed"));
    }
    return full;
}

}  // namespace korvel::serial
