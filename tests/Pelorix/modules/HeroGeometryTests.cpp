/*
 * Pins down how HeroGeometry turns history slots and a standing into chart coordinates, and when
 * two HeroLanding values are equal. Slots are given oldest first, while the contour runs from the
 * leading edge back to the oldest measurement. The expected points are worked out by hand from one
 * shared frame, so changing that frame changes nearly all the ribbon numbers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Pelorix/modules/HeroGeometry.h"
#include "Pelorix/modules/HeroLanding.h"

namespace pelorix {
namespace {

using Point = platform::Point;
using Segment = HeroGeometry::ContourSegment;

// A fraction f lies at y = 100 - 80 * f, so 0.25 gives 80 and 0.5 gives 60.
const HeroGeometry::Frame frame{100, 80, 300};  // baseline 100, fraction 1 at 20, leading edge x 300

// The defaults describe a settled chart: landing finished, no slot shift and no peak.
HeroGeometry::Standing standing(double fraction, double progress = 1, int shift = 0,
                                std::optional<double> peak = std::nullopt) {
    HeroGeometry::Standing s;
    s.fraction = fraction;
    s.peakFraction = peak;
    s.landingProgress = progress;
    s.slotShift = shift;
    return s;
}

// Reads the control points, which lie on the slots themselves; the segment ends lie between them.
std::vector<double> xs(const HeroGeometry::Ribbon& ribbon) {
    std::vector<double> values;
    for (const auto& segment : ribbon.contour) values.push_back(segment.control.x);
    return values;
}

TEST(HeroGeometryTest, NoMeasuredSlotGivesNoRibbon) {
    EXPECT_EQ(HeroGeometry::ribbon({}, standing(0.5), frame), std::nullopt);
    EXPECT_EQ(HeroGeometry::ribbon({std::nullopt, std::nullopt}, standing(0.5), frame), std::nullopt);
}

// The path starts at the leading edge, so a single slot still yields one segment, with control and
// end both on the slot. The unmeasured span ends on the baseline below it.
TEST(HeroGeometryTest, OneSlotWithoutLandingLiesOnTheLeadingEdge) {
    auto ribbon = HeroGeometry::ribbon({0.5}, standing(0.25), frame);
    ASSERT_TRUE(ribbon);
    EXPECT_EQ(ribbon->leadingEdge, (Point{300, 80}));
    ASSERT_EQ(ribbon->contour.size(), 1u);
    EXPECT_EQ(ribbon->contour[0], (Segment{{300, 60}, {300, 60}}));
    EXPECT_EQ(ribbon->unmeasuredSpanEnd, (Point{300, 100}));
    EXPECT_EQ(ribbon->extremeY, 20);
    EXPECT_EQ(ribbon->peakY, std::nullopt);
}

// Four settled slots have three gaps over 300, so the step is 100. With a shift of 1 one slot is
// leaving, which leaves two gaps of 150: landing starts with the newest at 300 + 150 = 450 and
// ends with the oldest at -150.
TEST(HeroGeometryTest, SlotsSpreadFromZeroToTheLeadingEdgeAndShiftWhileLanding) {
    const std::vector<std::optional<double>> slots{0.1, 0.2, 0.3, 0.4};
    auto settled = HeroGeometry::ribbon(slots, standing(0.4), frame);
    EXPECT_EQ(xs(*settled), (std::vector<double>{300, 200, 100, 0}));
    EXPECT_EQ(settled->unmeasuredSpanEnd, std::nullopt);

    auto landingStart = HeroGeometry::ribbon(slots, standing(0.4, 0, 1), frame);
    EXPECT_EQ(xs(*landingStart), (std::vector<double>{450, 300, 150, 0})) << "newest one step beyond the edge";

    auto landingEnd = HeroGeometry::ribbon(slots, standing(0.4, 1, 1), frame);
    EXPECT_EQ(xs(*landingEnd), (std::vector<double>{300, 150, 0, -150}));
}

// The empty slots still take up room: the step stays 100, and the two measured ones keep x 200 and
// 300.
TEST(HeroGeometryTest, UnmeasuredSlotsAreSkippedAndTheSpanLineEndsAtTheOldestMeasurement) {
    auto ribbon = HeroGeometry::ribbon({std::nullopt, std::nullopt, 0.5, 0.5}, standing(0.5), frame);
    EXPECT_EQ(xs(*ribbon), (std::vector<double>{300, 200}));
    EXPECT_EQ(ribbon->unmeasuredSpanEnd, (Point{200, 100}));
}

// The contour begins with the newest slot, so contour[0] belongs to the NaN, contour[1] to 1.5 and
// contour[2] to -0.5.
TEST(HeroGeometryTest, FractionsAreClampedIntoTheChart) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto ribbon = HeroGeometry::ribbon({-0.5, 1.5, nan}, standing(2, 1, 0, 1.2), frame);
    EXPECT_EQ(ribbon->leadingEdge.y, 20);
    EXPECT_EQ(ribbon->peakY, 20);
    EXPECT_EQ(ribbon->contour[0].control.y, 100) << "NaN lies on the baseline";
    EXPECT_EQ(ribbon->contour[1].control.y, 20);
    EXPECT_EQ(ribbon->contour[2].control.y, 100);
}

// The starting point is not part of the result, so fewer than two points give nothing. For three
// points the first segment bends at (10, 10) and ends halfway to the next, at (15, 5); the last
// ends on its own control point.
TEST(HeroGeometryTest, ContourPassesThroughMidpointsAndEndsOnTheLastPoint) {
    EXPECT_TRUE(HeroGeometry::contour({}).empty());
    EXPECT_TRUE(HeroGeometry::contour({{1, 1}}).empty());
    EXPECT_EQ(HeroGeometry::contour({{0, 0}, {10, 10}}), (std::vector<Segment>{{{10, 10}, {10, 10}}}));
    EXPECT_EQ(HeroGeometry::contour({{0, 0}, {10, 10}, {20, 0}}),
              (std::vector<Segment>{{{10, 10}, {15, 5}}, {{20, 0}, {20, 0}}}));
}

// A missing previous standing differs from one of 0.5, and a second's difference in time is enough
// to make two landings unequal.
TEST(HeroLandingTest, EqualWhenTimeAndPreviousStandingAreEqual) {
    const auto at = std::chrono::system_clock::time_point{std::chrono::seconds(5)};
    EXPECT_EQ((HeroLanding<double>{at, std::nullopt}), (HeroLanding<double>{at, std::nullopt}));
    EXPECT_NE((HeroLanding<double>{at, 0.5}), (HeroLanding<double>{at, std::nullopt}));
    EXPECT_NE((HeroLanding<double>{at, 0.5}), (HeroLanding<double>{at + std::chrono::seconds(1), 0.5}));
}

}  // namespace
}  // namespace pelorix
