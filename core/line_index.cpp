/*
 * Out-of-line parts of LineIndex: PushBack calls AddBlock when an entry starts a block, and
 * PushWide when an offset lies more than 2^32 - 1 past its block's base; Reserve allocates
 * beforehand what AddBlock needs.
 */
#include "line_index.h"

#include <utility>

namespace korvel::core {

void LineIndex::AddBlock(std::uint64_t base) {
    if (!spare_) {
        Reserve();
    }
    blocks_.push_back(Block{base, std::move(spare_), {}});
}

void LineIndex::Reserve() {
    if (HasRoom()) {
        return;
    }
    // With room for one more block in the vector, the push_back in AddBlock allocates nothing
    // after a Reserve.
    blocks_.reserve(blocks_.size() + 1);
    // Uninitialised: a block's pages only become resident as entries are written into them.
    spare_ = std::make_unique_for_overwrite<std::uint32_t[]>(kBlockSize);
}

void LineIndex::PushWide(Block& block, std::size_t at, std::uint64_t offset) {
    if (!block.wide) {
        block.wide = std::make_unique_for_overwrite<std::uint64_t[]>(kBlockSize);
        for (std::size_t i = 0; i < at; ++i) {
            block.wide[i] = block.base + block.narrow[i];
        }
        block.narrow.reset();
    }
    block.wide[at] = offset;
}

void LineIndex::Clear() {
    std::vector<Block>().swap(blocks_);
    spare_.reset();
    size_ = 0;
}

}  // namespace korvel::core
