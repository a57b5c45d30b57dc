#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Pelorix/cpu-gpu/EasedTransition.h"
#include "Pelorix/cpu-gpu/RollingFigure.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;
using Clock = EasedTransition::Clock;

const Clock::time_point start = Clock::time_point{} + 1h;

TEST(EaseOut, FollowsTheCubicBezierCurve) {
    EXPECT_EQ(easeOut(0), 0);
    EXPECT_EQ(easeOut(1), 1);
    EXPECT_EQ(easeOut(-0.5), 0) << "limited below";
    EXPECT_EQ(easeOut(3), 1) << "limited above";
    EXPECT_EQ(easeOut(std::numeric_limits<double>::quiet_NaN()), 0);
    // Points of cubic-bezier(0, 0, 0.58, 1) evaluated forwards from the curve parameter, so the
    // solver's answer for x is checked against an independent computation.
    for (double t : {0.1, 0.25, 0.5, 0.6255, 0.75, 0.9}) {
        const double x = 3 * (1 - t) * t * t * 0.58 + t * t * t;
        const double y = 3 * (1 - t) * t * t + t * t * t;
        EXPECT_NEAR(easeOut(x), y, 1e-9) << "t = " << t;
    }
    // Halfway in time the value is about two thirds of the way: it eases out, not linearly.
    EXPECT_NEAR(easeOut(0.5), 0.684, 0.001);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const double eased = easeOut(i / 100.0);
        EXPECT_GE(eased, previous) << i;
        previous = eased;
    }
}

TEST(EasedTransition, ValueOverTimeIsClampedAndSettles) {
    const EasedTransition transition{0.2, 0.6, start};
    struct Case {
        Clock::duration sinceStart;
        double value;
        bool settled;
    };
    const Case cases[] = {
        {-1s, 0.2, false},  // a clock before the start shows the old value
        {0ms, 0.2, false},
        {125ms, 0.2 + 0.4 * easeOut(0.5), false},
        {249ms, 0.2 + 0.4 * easeOut(0.996), false},
        {250ms, 0.6, true},
        {10s, 0.6, true},
    };
    for (const auto& c : cases) {
        const auto now = start + c.sinceStart;
        EXPECT_NEAR(transition.valueAt(now), c.value, 1e-12) << c.sinceStart.count();
        EXPECT_EQ(transition.isSettled(now), c.settled) << c.sinceStart.count();
    }
    EXPECT_EQ(transition.valueAt(start + 250ms), 0.6) << "exactly the target at the end";
    EXPECT_TRUE(EasedTransition::settledAt(0.3).isSettled(start));
}

TEST(EasedTransition, RetargetingContinuesFromTheValueShown) {
    const EasedTransition rising{0.2, 0.6, start};
    const auto midway = start + 125ms;
    const double shown = rising.valueAt(midway);

    const EasedTransition falling = rising.retargeted(0.1, midway, true);
    EXPECT_EQ(falling.valueAt(midway), shown) << "no jump at the moment of the change";
    EXPECT_EQ(falling.from, shown);
    EXPECT_EQ(falling.startedAt, midway);
    EXPECT_FALSE(falling.isSettled(start + 250ms)) << "the new target takes its own full duration";
    EXPECT_EQ(falling.valueAt(midway + 250ms), 0.1);

    EXPECT_EQ(rising.retargeted(0.6, midway, true), rising) << "the same target does not restart";
    const EasedTransition jumped = rising.retargeted(0.9, midway, false);
    EXPECT_EQ(jumped.valueAt(midway), 0.9) << "without animation the target shows at once";
    EXPECT_TRUE(jumped.isSettled(midway));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(rising.retargeted(nan, midway, true).valueAt(midway)));
    EXPECT_EQ(EasedTransition::settledAt(nan).retargeted(0.5, midway, true).valueAt(midway), 0.5)
        << "nothing to ease from a value that is not a number";
}

TEST(EasedOptionalValue, OnlyPresentValuesEase) {
    const auto later = start + 125ms;
    struct Case {
        const char* what;
        std::optional<double> from;
        std::optional<double> to;
        bool animate;
        std::optional<double> shownMidway;
    };
    const Case cases[] = {
        {"present to present", 0.2, 0.6, true, 0.2 + 0.4 * easeOut(0.5)},
        {"present to present, reduced motion", 0.2, 0.6, false, 0.6},
        {"absent to present", std::nullopt, 0.6, true, 0.6},
        {"present to absent", 0.2, std::nullopt, true, std::nullopt},
        {"absent to absent", std::nullopt, std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = EasedOptionalValue::settledAt(c.from).retargeted(c.to, start, c.animate);
        const auto shown = value.valueAt(later);
        ASSERT_EQ(shown.has_value(), c.shownMidway.has_value()) << c.what;
        if (shown) {
            EXPECT_NEAR(*shown, *c.shownMidway, 1e-12) << c.what;
        }
        EXPECT_EQ(value.isSettled(later), shown == c.to) << c.what;
        EXPECT_EQ(value.valueAt(start + 250ms), c.to) << c.what;
    }
}

TEST(RollingFigure, LinesMoveInTheDirectionOfTheChange) {
    struct Case {
        RollDirection direction;
        double progress;
        std::vector<RollingFigureLine> lines;
    };
    const Case cases[] = {
        {RollDirection::up, 0, {{"37", 0, 1}, {"38", 1, 0}}},
        {RollDirection::up, 0.25, {{"37", -0.25, 0.75}, {"38", 0.75, 0.25}}},
        {RollDirection::down, 0.25, {{"37", 0.25, 0.75}, {"38", -0.75, 0.25}}},
        {RollDirection::down, 1, {{"38", 0, 1}}},
        {RollDirection::up, 7, {{"38", 0, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rollingFigureLines("37", "38", c.direction, c.progress), c.lines)
            << static_cast<int>(c.direction) << " " << c.progress;
    }
    EXPECT_EQ(rollingFigureLines("37", "37", RollDirection::up, 0.5), (std::vector<RollingFigureLine>{{"37", 0, 1}}));
}

TEST(RollingFigure, RollsOnlyBetweenTwoKnownValues) {
    const auto figure = RollingFigure::showing("37");
    const auto midway = start + 125ms;
    struct Case {
        const char* what;
        std::string text;
        std::optional<double> oldValue;
        std::optional<double> newValue;
        bool animate;
        std::optional<RollDirection> direction;
    };
    const Case cases[] = {
        {"rose", "52", 0.37, 0.52, true, RollDirection::up},
        {"fell", "12", 0.37, 0.12, true, RollDirection::down},
        {"reduced motion", "52", 0.37, 0.52, false, std::nullopt},
        {"value lost", "\u2014", 0.37, std::nullopt, true, std::nullopt},
        {"value gained", "52", std::nullopt, 0.52, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto changed = figure.changedTo(c.text, c.oldValue, c.newValue, c.animate, start);
        EXPECT_EQ(changed.text, c.text) << c.what;
        EXPECT_EQ(changed.direction, c.direction) << c.what;
        const auto lines = changed.linesAt(midway);
        if (c.direction) {
            ASSERT_EQ(lines.size(), 2u) << c.what;
            EXPECT_EQ(lines[0].text, "37") << c.what;
            EXPECT_NEAR(lines[1].opacity, easeOut(0.5), 1e-12) << c.what;
            EXPECT_FALSE(changed.isSettled(midway)) << c.what;
        } else {
            EXPECT_EQ(lines, (std::vector<RollingFigureLine>{{c.text, 0, 1}})) << c.what;
            EXPECT_TRUE(changed.isSettled(midway)) << c.what;
        }
        EXPECT_EQ(changed.linesAt(start + 250ms), (std::vector<RollingFigureLine>{{c.text, 0, 1}})) << c.what;
    }
    EXPECT_EQ(figure.changedTo("37", 0.37, 0.371, true, start), figure) << "the same text does not roll";

    const auto rolling = figure.changedTo("52", 0.37, 0.52, true, start);
    const auto next = rolling.changedTo("60", 0.52, 0.6, true, midway);
    EXPECT_EQ(next.previousText, "52") << "a change mid-roll rolls on from the text being rolled to";
    EXPECT_EQ(next.roll.startedAt, midway);
    EXPECT_EQ(rolling.settled().linesAt(midway), (std::vector<RollingFigureLine>{{"52", 0, 1}}));
}

}  // namespace
}  // namespace pelorix
