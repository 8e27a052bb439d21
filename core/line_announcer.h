#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "display_store.h"

namespace korvel::core {

// What a screen reader says as lines arrive while the receive pane has the focus: each complete
// new line, as a terminal would, without reading the pane again. A reader cannot keep up with a
// device that sends hundreds of lines a second, so there is at most one announcement per
// kInterval: when more than one line completed since the last, they are told as one summary
// ("120 nových řádků") and the reader can review them in the pane. Lines that complete within
// an interval wait for the next call at or after its end (the window calls on every tick).
class LineAnnouncer {
public:
    static constexpr std::chrono::milliseconds kInterval{300};
    // A line is told up to this many characters: a line of megabytes is not read out whole.
    static constexpr std::size_t kMaxLineText = 200;

    explicit LineAnnouncer(const DisplayStore& store) : store_(store) {}

    // What to announce at time `now`, if anything: after bytes were appended, and on each tick
    // so that what waited is told.
    std::optional<std::u16string> Announcement(std::chrono::milliseconds now);
    // After the pane was cleared, or gained the focus: only lines completed from now on count.
    void StartFromNow();
    // Lines completed and not yet told: a later call (at the interval's end) will tell them.
    bool Waiting() const { return CompleteLines() > told_; }

    // "1 nový řádek", "3 nové řádky", "120 nových řádků".
    static std::u16string Summary(std::size_t lines);

private:
    std::size_t CompleteLines() const { return store_.LineCount() - 1; }

    const DisplayStore& store_;
    std::size_t told_ = 0;  // complete lines announced or summed up
    std::optional<std::chrono::milliseconds> last_;
};

}  // namespace korvel::core
