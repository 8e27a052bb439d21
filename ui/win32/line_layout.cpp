/*
 * Widens pixel advances to the geometry's 64-bit widths, at least one pixel each, and passes them
 * on.
 */
#include "line_layout.h"

#include <algorithm>
#include <cstddef>

namespace korvel::ui {

void LineLayout::SetMetrics(const std::array<int, 256>& advances, int averageWidth) {
    std::array<std::int64_t, 256> widths{};
    for (std::size_t i = 0; i < advances.size(); ++i) {
        widths[i] = std::max(1, advances[i]);
    }
    SetAdvances(widths, averageWidth);
}

}  // namespace korvel::ui
