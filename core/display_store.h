#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line_index.h"

namespace korvel::core {

// The display text: every received byte, one byte per character, in lines ended by CR LF. It is
// the only store of received data; the receive pane draws from it and the capture log saves it.
//
// To its readers the text is exactly that: offsets, sizes, bytes and copies count each line break
// as the two bytes CR LF. Inside, a line break takes no byte at all: the line index says where
// each line starts, which is all a break is, so a stream of short lines costs little more than
// its characters. Only the pair CR LF breaks a line; a CR or an LF on its own is a character of
// its line like any other control byte (the poller never writes one, it turns each CR into a
// line break and drops LF). Bytes live in fixed-size chunks, so growing never copies or doubles
// what is held.
class DisplayStore {
public:
    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;

    DisplayStore();

    // In bytes of the text, each line break counted as two.
    std::size_t Size() const { return held_ + 2 * (lineStarts_.Size() - 1); }
    bool Empty() const { return Size() == 0; }

    // The memory the pane's text may take: the drain stops taking bytes once the store would
    // grow past it. No ceiling until one is set.
    void SetCeiling(std::size_t bytes) { ceiling_ = bytes; }
    std::size_t Ceiling() const { return ceiling_; }
    // The memory the text takes, in bytes, at least Size() without its line breaks.
    std::size_t Memory() const { return chunks_.size() * kChunkSize + lineStarts_.Memory(); }
    // The receive drain asks before it takes each byte: true when one more byte or line break
    // can be stored without taking memory, or the memory for it could be taken within the
    // ceiling. False once the ceiling is reached or an allocation failed; the store stays full
    // until it is replaced (Assign). Never throws.
    bool MakeRoom() noexcept {
        return !full_ && ((tail_ != tailEnd_ && lineStarts_.HasRoom()) || Grow());
    }
    // The ceiling reached, or memory refused: the drain takes no more until Assign.
    bool Full() const { return full_; }

    // The hot path of the receive drain: no allocation except when a chunk fills. The byte is
    // not LF: line breaks come from AppendLineBreak or Append.
    void AppendByte(char byte) {
        if (tail_ == tailEnd_) {
            AddChunk();
        }
        *tail_++ = byte;
        ++held_;
    }
    // Appends CR LF: ends the last line and starts a new one.
    void AppendLineBreak();
    // Appends any bytes; each CR LF in the text, also one split between two calls, breaks a line.
    void Append(std::string_view bytes);
    // Replaces the whole text.
    void Assign(std::string_view bytes);

    // Always at least 1: an empty text is one empty line.
    std::size_t LineCount() const { return lineStarts_.Size(); }
    // The offset of a line's first byte.
    std::size_t LineStart(std::size_t line) const {
        return static_cast<std::size_t>(lineStarts_[line]) + 2 * line;
    }
    // Without its CR LF.
    std::size_t LineLength(std::size_t line) const;
    std::size_t LongestLineLength() const;
    // The line that holds byte `offset`: the last line starting at or before it, so a line's
    // CR LF belongs to it, and an offset at or past the end gives the last line.
    std::size_t LineOf(std::size_t offset) const;

    // The byte at `offset`, which is below Size().
    char At(std::size_t offset) const;
    // Appends bytes [offset, offset + count) to out, clamped to the text.
    void CopyBytes(std::size_t offset, std::size_t count, std::string& out) const;
    // The whole text in order (valid until the next change): views into the store for the lines'
    // bytes and a shared CR LF for each line break, so one view or more per line. To go through
    // a large text of short lines, CopyBytes in pieces costs less memory.
    std::vector<std::string_view> Spans() const;
    // The whole text as one string (for tests and small texts).
    std::string Text() const;

private:
    void AddChunk();
    // MakeRoom's slow path: takes the next chunk and the index's next block, as needed.
    bool Grow() noexcept;
    // Stores bytes that hold no line break.
    void AppendPlain(std::string_view bytes);
    // Length of the open last line.
    std::size_t LastLineLength() const {
        return held_ - static_cast<std::size_t>(lineStarts_.Back());
    }
    // The stored byte at `position`, counted without line breaks.
    char HeldAt(std::size_t position) const {
        return chunks_[position / kChunkSize][position % kChunkSize];
    }
    // Calls `piece` with the stored bytes [position, position + count) chunk by chunk.
    template <typename Piece>
    void ForEachHeld(std::size_t position, std::size_t count, Piece&& piece) const;

    std::vector<std::unique_ptr<char[]>> chunks_;
    char* tail_ = nullptr;
    char* tailEnd_ = nullptr;
    std::size_t held_ = 0;  // bytes stored, without line breaks
    LineIndex lineStarts_;  // where each line starts among the stored bytes
    std::size_t longestClosedLine_ = 0;
    std::size_t ceiling_ = SIZE_MAX;
    bool full_ = false;
};

}  // namespace korvel::core
