#include "line_index.h"

namespace korvel::core {

void LineIndex::AddBlock() {
    // Uninitialised: a block's pages only become resident as entries are written into them.
    blocks_.push_back(std::make_unique_for_overwrite<std::uint64_t[]>(kBlockSize));
}

void LineIndex::Clear() {
    std::vector<std::unique_ptr<std::uint64_t[]>>().swap(blocks_);
    size_ = 0;
}

}  // namespace korvel::core
