#pragma once

namespace korvel::ui::layout {

// A button's caption wraps at blanks. Where even so it does not fit the button (with a large
// system font, a word can be wider than the button, or the lines taller), the caption is drawn
// smaller, a tenth at a time, until it fits: every letter stays readable instead of being cut
// off at the edge. A caption that fits keeps its font as it is. `fits(size)` measures the
// caption at a size; the result is never below a third of `size`.
template <typename Fits>
double FittingSize(double size, Fits&& fits) {
    double fitting = size;
    while (fitting > size / 3 && !fits(fitting)) {
        fitting *= 0.9;
    }
    return fitting;
}

}  // namespace korvel::ui::layout
