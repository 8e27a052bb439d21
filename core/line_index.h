#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace korvel::core {

// The display store's index of line starts: offsets in rising order. It grows in fixed-size
// blocks, so adding a line never copies the index: a vector that doubles would, at the moment it
// grows, hold the old and the new array at once, half again the index's size in a peak of memory.
// A block holds its first offset in full and each entry as 32 bits counted from it, half the
// memory of full offsets; a block whose lines span more than 4 GiB holds full offsets instead.
class LineIndex {
public:
    static constexpr std::size_t kBlockShift = 16;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;  // entries

    std::size_t Size() const { return size_; }
    std::uint64_t operator[](std::size_t i) const {
        const Block& block = blocks_[i >> kBlockShift];
        const std::size_t at = i & (kBlockSize - 1);
        return block.wide ? block.wide[at] : block.base + block.narrow[at];
    }
    std::uint64_t Back() const { return (*this)[size_ - 1]; }

    // `offset` is at least Back().
    void PushBack(std::uint64_t offset) {
        if ((size_ & (kBlockSize - 1)) == 0) {
            AddBlock(offset);
        }
        Block& block = blocks_.back();
        const std::size_t at = size_ & (kBlockSize - 1);
        const std::uint64_t relative = offset - block.base;
        if (block.wide || relative > std::numeric_limits<std::uint32_t>::max()) {
            PushWide(block, at, offset);
        } else {
            block.narrow[at] = static_cast<std::uint32_t>(relative);
        }
        ++size_;
    }

    // True when PushBack needs no memory it does not hold already (an entry below 4 GiB of its
    // block's first).
    bool HasRoom() const { return (size_ & (kBlockSize - 1)) != 0 || spare_ != nullptr; }
    // Takes in advance the memory the next PushBack needs. Throws std::bad_alloc.
    void Reserve();
    // The memory of the blocks, in bytes.
    std::size_t Memory() const {
        return (blocks_.size() + (spare_ ? 1 : 0)) * kBlockSize * sizeof(std::uint32_t);
    }

    // Empties the index and gives its memory back.
    void Clear();

private:
    struct Block {
        std::uint64_t base = 0;
        std::unique_ptr<std::uint32_t[]> narrow;
        std::unique_ptr<std::uint64_t[]> wide;  // instead of narrow, once an entry needs it
    };

    void AddBlock(std::uint64_t base);
    void PushWide(Block& block, std::size_t at, std::uint64_t offset);

    std::vector<Block> blocks_;
    std::unique_ptr<std::uint32_t[]> spare_;  // the next block's entries, taken by Reserve
    std::size_t size_ = 0;
};

}  // namespace korvel::core
