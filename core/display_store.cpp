#include "display_store.h"

#include <algorithm>
#include <cstring>

namespace korvel::core {

DisplayStore::DisplayStore() {
    lineStarts_.PushBack(0);
}

void DisplayStore::AddChunk() {
    // Uninitialised: a chunk's pages only become resident as bytes are written into them.
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize));
    tail_ = chunks_.back().get();
    tailEnd_ = tail_ + kChunkSize;
}

void DisplayStore::AppendLineBreak() {
    longestClosedLine_ = std::max(longestClosedLine_, LastLineLength());
    AppendByte('\r');
    AppendByte('\n');
    lineStarts_.PushBack(size_);
}

void DisplayStore::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        if (tail_ == tailEnd_) {
            AddChunk();
        }
        const std::size_t count =
            std::min(bytes.size(), static_cast<std::size_t>(tailEnd_ - tail_));
        std::memcpy(tail_, bytes.data(), count);
        // Index the line feeds of the piece just copied.
        const char* piece = tail_;
        const std::size_t pieceStart = size_;
        tail_ += count;
        size_ += count;
        for (const char* lf = static_cast<const char*>(std::memchr(piece, '\n', count));
             lf != nullptr;
             lf = static_cast<const char*>(std::memchr(lf + 1, '\n', count - (lf + 1 - piece)))) {
            const std::size_t offset = pieceStart + static_cast<std::size_t>(lf - piece);
            const std::size_t start = lineStarts_.Back();
            std::size_t length = offset - start;
            if (length > 0 && At(offset - 1) == '\r') {
                --length;
            }
            longestClosedLine_ = std::max(longestClosedLine_, length);
            lineStarts_.PushBack(offset + 1);
        }
        bytes.remove_prefix(count);
    }
}

void DisplayStore::Assign(std::string_view bytes) {
    // Clearing gives the memory back: the pane's text may have been very large.
    std::vector<std::unique_ptr<char[]>>().swap(chunks_);
    lineStarts_.Clear();
    lineStarts_.PushBack(0);
    tail_ = nullptr;
    tailEnd_ = nullptr;
    size_ = 0;
    longestClosedLine_ = 0;
    Append(bytes);
}

std::size_t DisplayStore::LineLength(std::size_t line) const {
    if (line + 1 >= lineStarts_.Size()) {
        return LastLineLength();
    }
    const std::size_t start = lineStarts_[line];
    const std::size_t lf = lineStarts_[line + 1] - 1;
    std::size_t length = lf - start;
    if (length > 0 && At(lf - 1) == '\r') {
        --length;
    }
    return length;
}

std::size_t DisplayStore::LongestLineLength() const {
    return std::max(longestClosedLine_, LastLineLength());
}

std::size_t DisplayStore::LineOf(std::size_t offset) const {
    std::size_t low = 0;
    std::size_t high = lineStarts_.Size();
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (lineStarts_[middle] <= offset) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

char DisplayStore::At(std::size_t offset) const {
    return chunks_[offset / kChunkSize][offset % kChunkSize];
}

void DisplayStore::CopyBytes(std::size_t offset, std::size_t count, std::string& out) const {
    if (offset >= size_) {
        return;
    }
    count = std::min(count, size_ - offset);
    out.reserve(out.size() + count);
    while (count > 0) {
        const std::size_t within = offset % kChunkSize;
        const std::size_t piece = std::min(count, kChunkSize - within);
        out.append(chunks_[offset / kChunkSize].get() + within, piece);
        offset += piece;
        count -= piece;
    }
}

std::vector<std::string_view> DisplayStore::Spans() const {
    std::vector<std::string_view> spans;
    spans.reserve(chunks_.size());
    std::size_t remaining = size_;
    for (const auto& chunk : chunks_) {
        const std::size_t piece = std::min(remaining, kChunkSize);
        if (piece == 0) {
            break;
        }
        spans.emplace_back(chunk.get(), piece);
        remaining -= piece;
    }
    return spans;
}

std::string DisplayStore::Text() const {
    std::string text;
    CopyBytes(0, size_, text);
    return text;
}

}  // namespace korvel::core
