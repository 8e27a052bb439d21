#pragma once

#include <array>
#include <cstdint>

#include "display_store.h"
#include "line_geometry.h"

namespace korvel::ui {

// The receive pane's line geometry (core::LineGeometry) in whole pixels of the pane's font.
class LineLayout : public core::LineGeometry<std::int64_t> {
public:
    using LineGeometry::LineGeometry;

    // The advance of each byte value and the font's average character width, in pixels; a byte
    // the font gives no width still takes one pixel, so that a click can reach it.
    void SetMetrics(const std::array<int, 256>& advances, int averageWidth);
};

}  // namespace korvel::ui
