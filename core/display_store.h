#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line_index.h"

namespace korvel::core {

// The display text: every received byte, one byte per character, plus an index of line starts.
// It is the only store of received data; the receive pane draws from it and the capture log saves
// it. Bytes live in fixed-size chunks, so growing never copies or doubles what is held.
// A line ends at each LF (the poller always writes CR LF); line lengths exclude the CR LF.
class DisplayStore {
public:
    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;

    DisplayStore();

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    // The hot path of the receive drain: no allocation except when a chunk fills. The byte is
    // not LF: lines are started by AppendLineBreak or Append.
    void AppendByte(char byte) {
        if (tail_ == tailEnd_) {
            AddChunk();
        }
        *tail_++ = byte;
        ++size_;
    }
    // Appends CR LF and starts a new line.
    void AppendLineBreak();
    // Appends any bytes, indexing every LF in them.
    void Append(std::string_view bytes);
    // Replaces the whole text.
    void Assign(std::string_view bytes);

    // Always at least 1: an empty text is one empty line.
    std::size_t LineCount() const { return lineStarts_.Size(); }
    std::size_t LineStart(std::size_t line) const { return lineStarts_[line]; }
    std::size_t LineLength(std::size_t line) const;
    std::size_t LongestLineLength() const;
    // The line that holds byte `offset`: the last line starting at or before it, so a line's
    // CR LF belongs to it, and an offset at or past the end gives the last line.
    std::size_t LineOf(std::size_t offset) const;

    char At(std::size_t offset) const;
    // Appends bytes [offset, offset + count) to out, clamped to the text.
    void CopyBytes(std::size_t offset, std::size_t count, std::string& out) const;
    // The whole text in order, as views into the chunks (valid until the next change).
    std::vector<std::string_view> Spans() const;
    // The whole text as one string (for tests and small texts).
    std::string Text() const;

private:
    void AddChunk();
    // Length of the open last line, counted from its start.
    std::size_t LastLineLength() const { return size_ - lineStarts_.Back(); }

    std::vector<std::unique_ptr<char[]>> chunks_;
    char* tail_ = nullptr;
    char* tailEnd_ = nullptr;
    std::size_t size_ = 0;
    LineIndex lineStarts_;
    std::size_t longestClosedLine_ = 0;
};

}  // namespace korvel::core
