#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel::core {

// The display store's index of line starts: byte offsets in rising order. It grows in fixed-size
// blocks, so adding a line never copies the index: a vector that doubles would, at the moment it
// grows, hold the old and the new array at once, half again the index's size in a peak of memory.
class LineIndex {
public:
    static constexpr std::size_t kBlockShift = 16;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;  // entries

    std::size_t Size() const { return size_; }
    std::uint64_t operator[](std::size_t i) const {
        return blocks_[i >> kBlockShift][i & (kBlockSize - 1)];
    }
    std::uint64_t Back() const { return (*this)[size_ - 1]; }

    void PushBack(std::uint64_t offset) {
        if ((size_ & (kBlockSize - 1)) == 0 && (size_ >> kBlockShift) == blocks_.size()) {
            AddBlock();
        }
        blocks_[size_ >> kBlockShift][size_ & (kBlockSize - 1)] = offset;
        ++size_;
    }

    // Empties the index and gives its memory back.
    void Clear();

private:
    void AddBlock();

    std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace korvel::core
