/*
 * Compares the store's complete lines with how many were already told, and stays silent within
 * kInterval of the last announcement so a later tick tells what waited. Several lines become one
 * Czech summary; one line is read as its first kMaxLineText bytes.
 */
#include "line_announcer.h"

#include <algorithm>

#include "receive_text_model.h"

namespace korvel::core {

std::optional<std::u16string> LineAnnouncer::Announcement(std::chrono::milliseconds now) {
    const std::size_t complete = CompleteLines();
    // Without this, a store emptied by Assign would make complete - told_ wrap around.
    if (complete < told_) {
        told_ = complete;  // cleared without StartFromNow
    }
    if (complete == told_ || (last_ && now - *last_ < kInterval)) {
        return std::nullopt;
    }
    const std::size_t lines = complete - told_;
    told_ = complete;
    last_ = now;
    if (lines > 1) {
        return Summary(lines);
    }
    const std::size_t line = complete - 1;
    const std::size_t start = store_.LineStart(line);
    const std::size_t length = std::min(store_.LineLength(line), kMaxLineText);
    return ReceiveTextModel(store_).Text(start, start + length);
}

void LineAnnouncer::StartFromNow() {
    told_ = CompleteLines();
}

std::u16string LineAnnouncer::Summary(std::size_t lines) {
    std::u16string text;
    for (char digit : std::to_string(lines)) {
        text += static_cast<char16_t>(digit);
    }
    if (lines == 1) {
        return text + u" nový řádek";
    }
    // Only the count itself picks the form, so 12 through 14 also get "nových řádků".
    if (lines >= 2 && lines <= 4) {
        return text + u" nové řádky";
    }
    return text + u" nových řádků";
}

}  // namespace korvel::core
