#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace korvel::serial {

enum class ModemLine { kDtr, kRts };

// A modem line switched on or off.
struct LineChange {
    ModemLine line = ModemLine::kDtr;
    bool on = false;

    bool operator==(const LineChange&) const = default;
};

// What the caller asked to send on one port, on its way to the port's thread, which writes it to
// the device in order. The caller only queues, so SENDBYTE, DTR and RTS return at once whatever
// the device does; a device that stalls (its queue full, flow control holding it) holds up only
// the port's thread.
//
// The queue is bounded: while kLimit bytes wait, a further byte is dropped, and the caller hears
// so once per such stretch. Line changes take their place among the bytes; of two changes of one
// line that wait with no byte between them, the later replaces the earlier, so they cannot grow
// the queue without bound either. While the device is away (unplugged), nothing can be written:
// bytes are dropped, and a line change is only remembered, to be applied when it comes back.
class SendQueue {
public:
    static constexpr std::size_t kLimit = 4096;

    enum class Push {
        kQueued,
        kAway,  // the device is away: dropped
        kFull,  // dropped, and the first byte dropped since the queue last had room
        kStillFull,
    };

    // Caller side.
    Push PushByte(std::uint8_t byte);
    void PushLine(LineChange change);
    // Called, under the queue's lock, after every push that queued something; it must only
    // signal. An empty function for none.
    void SetWake(std::function<void()> wake);

    // Port-thread side. Copies up to `max` of the bytes at the front, up to the first line change,
    // into `out`; how many.
    std::size_t PeekBytes(std::uint8_t* out, std::size_t max) const;
    // Takes `count` bytes off the front, once they are written.
    void Consume(std::size_t count);
    // The line change at the front, taken off the queue; empty when the front is a byte or the
    // queue is empty.
    std::optional<LineChange> TakeLine();
    bool Empty() const;
    // Drops every byte and returns the line changes that waited among them, in order: what a
    // close still applies when the device did not take the bytes in time.
    std::vector<LineChange> DropBytes();
    // The device went away (false: what waits is dropped) or is back (true).
    void SetPresent(bool present);
    // The state last asked for each line (DTR, RTS), for a device that comes back.
    std::array<std::optional<bool>, 2> WantedLines() const;

    // Either side, while the port is closed: forgets everything, the wanted lines included.
    void Clear();

private:
    struct Item {
        bool isLine = false;
        std::uint8_t byte = 0;
        LineChange change;
    };

    mutable std::mutex mutex_;
    std::deque<Item> items_;                       // guarded
    std::size_t bytes_ = 0;                        // guarded: the bytes among items_
    bool present_ = true;                          // guarded
    bool fullReported_ = false;                    // guarded
    std::array<std::optional<bool>, 2> wanted_{};  // guarded
    std::function<void()> wake_;                   // guarded
};

}  // namespace korvel::serial
