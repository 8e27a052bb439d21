#include "line_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

namespace korvel::core {
namespace {

// The line geometry in both windows' units: every byte `wide` apart except 'i' (`narrow`); an
// average width of 7, so tab stops every 56 pixels. The fractional advances are chosen so that
// a sum of them lands exactly on a tab stop, where rounding must not push a tab past it.
template <typename Unit>
struct Advances;
template <>
struct Advances<std::int64_t> {
    static constexpr std::int64_t wide = 10;
    static constexpr std::int64_t narrow = 4;
    static constexpr std::int64_t fiveAndTab = 56;  // five bytes reach 50: the tab goes to 56
};
template <>
struct Advances<double> {
    static constexpr double wide = 11.2;  // five of them reach the first tab stop
    static constexpr double narrow = 0.7;
    static constexpr double fiveAndTab = 112;  // from the stop at 56 the tab goes to the next
};

template <typename Unit>
class LineGeometryTest : public ::testing::Test {
protected:
    static constexpr Unit kWide = Advances<Unit>::wide;
    static constexpr Unit kNarrow = Advances<Unit>::narrow;
    static constexpr Unit kStop = 56;

    void SetUp() override {
        std::array<Unit, 256> advances{};
        advances.fill(kWide);
        advances['i'] = kNarrow;
        geometry_.SetAdvances(advances, 7);
    }

    // The position after `count` bytes of `text`, summed plainly.
    static Unit Reference(const std::string& text, std::size_t count) {
        Unit x = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (text[i] == '\t') {
                if constexpr (std::is_floating_point_v<Unit>) {
                    x = (std::floor(x / kStop + 1e-6) + 1) * kStop;
                } else {
                    x = (x / kStop + 1) * kStop;
                }
            } else {
                x += text[i] == 'i' ? kNarrow : kWide;
            }
        }
        return x;
    }

    DisplayStore store_;
    LineGeometry<Unit> geometry_{store_};
};

using Units = ::testing::Types<std::int64_t, double>;
TYPED_TEST_SUITE(LineGeometryTest, Units);

TYPED_TEST(LineGeometryTest, PositionsAreSumsOfAdvancesAndTabsReachTheNextStop) {
    using Unit = TypeParam;
    const Unit w = this->kWide;
    const Unit n = this->kNarrow;
    const Unit stop = this->kStop;
    this->store_.Append("iAi\r\na\tb\r\n\t\tc\r\nxxxxx\tx");
    struct Case {
        std::size_t line, index;
        Unit x;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 3, 2 * n + w},
        {1, 1, w},
        {1, 2, stop},
        {1, 3, stop + w},
        {2, 1, stop},
        {2, 2, 2 * stop},
        {2, 3, 2 * stop + w},
        {3, 5, 5 * w},
        {3, 6, Advances<Unit>::fiveAndTab},
        {3, 7, Advances<Unit>::fiveAndTab + w},
        {3, 9, Advances<Unit>::fiveAndTab + w},  // past the end: the end
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(static_cast<double>(this->geometry_.X(c.line, c.index)),
                    static_cast<double>(c.x), 1e-9)
            << c.line << ":" << c.index;
    }
    EXPECT_NEAR(static_cast<double>(this->geometry_.LineWidth(1)), static_cast<double>(stop + w),
                1e-9);
}

TYPED_TEST(LineGeometryTest, ClicksFindTheNearestEdge) {
    using Unit = TypeParam;
    const Unit w = this->kWide;
    const Unit stop = this->kStop;
    this->store_.Append("a\tb");
    struct Case {
        Unit x;
        std::size_t index;
    };
    // Edges at 0, w, stop, stop + w.
    const Case cases[] = {{-5, 0},
                          {w / 2 - 1, 0},
                          {w / 2 + 1, 1},
                          {(w + stop) / 2 - 1, 1},
                          {(w + stop) / 2 + 1, 2},
                          {stop + w / 2 - 1, 2},
                          {stop + w / 2 + 1, 3},
                          {500, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(this->geometry_.NearestIndex(0, c.x), c.index) << c.x;
    }
}

TYPED_TEST(LineGeometryTest, ALongLineAgreesWithThePlainSumWhileItGrows) {
    using Geometry = LineGeometry<TypeParam>;
    std::string text;
    for (std::size_t i = 0; i < 3 * Geometry::kStep + 123; ++i) {
        text += i % 97 == 0 ? '\t' : i % 5 == 0 ? 'i' : 'x';
    }
    this->store_.Append(text);
    const auto near = [](TypeParam a, TypeParam b) {
        return static_cast<double>(a > b ? a - b : b - a) <= 1e-6 * (1 + static_cast<double>(a));
    };
    const std::size_t probes[] = {0, 1, 4095, 4096, 4097, 8192, 10000, text.size()};
    for (std::size_t index : probes) {
        EXPECT_TRUE(near(this->geometry_.X(0, index), this->Reference(text, index))) << index;
        if (index < text.size()) {
            // A quarter into the byte: at or before is this byte, and so is the nearest edge.
            const TypeParam left = this->Reference(text, index);
            const TypeParam quarter = left + (this->Reference(text, index + 1) - left) / 4;
            EXPECT_EQ(this->geometry_.IndexAtOrBefore(0, quarter), index) << index;
        }
    }
    // The line grows after it was measured: the index extends instead of going stale.
    const std::string more(2 * Geometry::kStep, 'i');
    this->store_.Append(more);
    text += more;
    EXPECT_TRUE(near(this->geometry_.LineWidth(0), this->Reference(text, text.size())));
    const std::size_t far = 5 * Geometry::kStep;
    const TypeParam farX = this->Reference(text, far) + this->kNarrow / 4;
    EXPECT_EQ(this->geometry_.IndexAtOrBefore(0, farX), far);
    EXPECT_EQ(this->geometry_.IndexAtOrBefore(0, TypeParam{1'000'000'000}), text.size());
    EXPECT_EQ(this->geometry_.IndexAtOrBefore(0, TypeParam{-5}), 0u);
}

TYPED_TEST(LineGeometryTest, AReplacedTextIsMeasuredAfresh) {
    using Geometry = LineGeometry<TypeParam>;
    const auto length = static_cast<TypeParam>(3 * Geometry::kStep);
    this->store_.Append(std::string(3 * Geometry::kStep, 'x'));
    EXPECT_NEAR(static_cast<double>(this->geometry_.LineWidth(0)),
                static_cast<double>(length * this->kWide), 1e-6);
    this->store_.Assign(std::string(3 * Geometry::kStep, 'i'));
    this->geometry_.Reset();
    EXPECT_NEAR(static_cast<double>(this->geometry_.LineWidth(0)),
                static_cast<double>(length * this->kNarrow), 1e-6);
}

}  // namespace
}  // namespace korvel::core
