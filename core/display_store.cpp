#include "display_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korvel::core {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

DisplayStore::DisplayStore() {
    lineStarts_.PushBack(0);
}

void DisplayStore::AddChunk() {
    // Uninitialised: a chunk's pages only become resident as bytes are written into them.
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize));
    tail_ = chunks_.back().get();
    tailEnd_ = tail_ + kChunkSize;
}

bool DisplayStore::Grow() noexcept {
    const std::size_t chunk = tail_ == tailEnd_ ? kChunkSize : 0;
    const std::size_t block =
        lineStarts_.HasRoom() ? 0 : LineIndex::kBlockSize * sizeof(std::uint32_t);
    if (Memory() + chunk + block > ceiling_) {
        full_ = true;
        return false;
    }
    try {
        if (chunk != 0) {
            AddChunk();
        }
        lineStarts_.Reserve();
    } catch (const std::bad_alloc&) {
        // The system refused the memory: the same as the ceiling, and not the end of the program.
        full_ = true;
        return false;
    }
    return true;
}

void DisplayStore::AppendLineBreak() {
    longestClosedLine_ = std::max(longestClosedLine_, LastLineLength());
    lineStarts_.PushBack(held_);
}

void DisplayStore::AppendPlain(std::string_view bytes) {
    while (!bytes.empty()) {
        if (tail_ == tailEnd_) {
            AddChunk();
        }
        const std::size_t count =
            std::min(bytes.size(), static_cast<std::size_t>(tailEnd_ - tail_));
        std::memcpy(tail_, bytes.data(), count);
        tail_ += count;
        held_ += count;
        bytes.remove_prefix(count);
    }
}

void DisplayStore::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) {
            AppendPlain(bytes);
            return;
        }
        if (lf > 0 && bytes[lf - 1] == '\r') {
            AppendPlain(bytes.substr(0, lf - 1));
            AppendLineBreak();
        } else if (lf == 0 && LastLineLength() > 0 && HeldAt(held_ - 1) == '\r') {
            // The CR ended the previous call. A chunk is only added to write a byte into it, so
            // the CR is the byte just before the tail.
            --tail_;
            --held_;
            AppendLineBreak();
        } else {
            AppendPlain(bytes.substr(0, lf + 1));  // an LF on its own is a character
        }
        bytes.remove_prefix(lf + 1);
    }
}

void DisplayStore::Assign(std::string_view bytes) {
    // Clearing gives the memory back: the pane's text may have been very large.
    std::vector<std::unique_ptr<char[]>>().swap(chunks_);
    lineStarts_.Clear();
    lineStarts_.PushBack(0);
    tail_ = nullptr;
    tailEnd_ = nullptr;
    held_ = 0;
    longestClosedLine_ = 0;
    full_ = false;
    Append(bytes);
}

std::size_t DisplayStore::LineLength(std::size_t line) const {
    if (line + 1 >= lineStarts_.Size()) {
        return LastLineLength();
    }
    return static_cast<std::size_t>(lineStarts_[line + 1] - lineStarts_[line]);
}

std::size_t DisplayStore::LongestLineLength() const {
    return std::max(longestClosedLine_, LastLineLength());
}

std::size_t DisplayStore::LineOf(std::size_t offset) const {
    std::size_t low = 0;
    std::size_t high = lineStarts_.Size();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (LineStart(middle) <= offset) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

char DisplayStore::At(std::size_t offset) const {
    const std::size_t line = LineOf(offset);
    const std::size_t index = offset - LineStart(line);
    const std::size_t length = LineLength(line);
    if (index < length) {
        return HeldAt(static_cast<std::size_t>(lineStarts_[line]) + index);
    }
    return kLineBreak[index - length];
}

template <typename Piece>
void DisplayStore::ForEachHeld(std::size_t position, std::size_t count, Piece&& piece) const {
    while (count > 0) {
        const std::size_t within = position % kChunkSize;
        const std::size_t length = std::min(count, kChunkSize - within);
        piece(std::string_view(chunks_[position / kChunkSize].get() + within, length));
        position += length;
        count -= length;
    }
}

void DisplayStore::CopyBytes(std::size_t offset, std::size_t count, std::string& out) const {
    const std::size_t size = Size();
    if (offset >= size) {
        return;
    }
    count = std::min(count, size - offset);
    // Written in place: a text of many short lines costs a copy per line and a line break, so
    // no per-line growth checks of the string.
    const std::size_t first = out.size();
    out.resize(first + count);
    char* to = out.data() + first;
    const std::size_t lines = LineCount();
    std::size_t line = LineOf(offset);
    std::size_t start = static_cast<std::size_t>(lineStarts_[line]);
    std::size_t index = offset - LineStart(line);
    while (count > 0) {
        const std::size_t end =
            line + 1 < lines ? static_cast<std::size_t>(lineStarts_[line + 1]) : held_;
        const std::size_t length = end - start;
        if (index < length) {
            const std::size_t piece = std::min(count, length - index);
            ForEachHeld(start + index, piece, [&to](std::string_view bytes) {
                std::memcpy(to, bytes.data(), bytes.size());
                to += bytes.size();
            });
            index += piece;
            count -= piece;
        }
        if (count > 0) {
            // Within the line break; the clamp above keeps this off the last line.
            const std::size_t piece = std::min(count, length + kLineBreak.size() - index);
            std::memcpy(to, kLineBreak.data() + (index - length), piece);
            to += piece;
            count -= piece;
            ++line;
            start = end;
            index = 0;
        }
    }
}

std::vector<std::string_view> DisplayStore::Spans() const {
    std::vector<std::string_view> spans;
    const std::size_t lines = LineCount();
    for (std::size_t line = 0; line < lines; ++line) {
        ForEachHeld(static_cast<std::size_t>(lineStarts_[line]), LineLength(line),
                    [&spans](std::string_view bytes) { spans.push_back(bytes); });
        if (line + 1 < lines) {
            spans.push_back(kLineBreak);
        }
    }
    return spans;
}

std::string DisplayStore::Text() const {
    std::string text;
    CopyBytes(0, Size(), text);
    return text;
}

}  // namespace korvel::core
