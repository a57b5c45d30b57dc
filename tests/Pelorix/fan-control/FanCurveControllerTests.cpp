/*
 * Checks how a temperature becomes a fan speed, first as a pure mapping and then over time. The
 * curve turns a temperature and an RPM range into a rounded target or no answer; the controller
 * feeds successive readings through it, smooths rises, jumps at full speed and holds before easing
 * down. Its answers depend on the readings before them, so the order of steps inside a test
 * matters. Times are in milliseconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "Pelorix/fan-control/FanCurveController.h"

namespace pelorix {
namespace {

// The 30 degrees between the ends cover 4800 RPM in the range below, so one degree is worth 160
// RPM: 95 degrees gives 1200 + 15 * 160 = 3600.
const FanTemperatureCurve curve80to110{"smc:TCMz", 80, 110};
constexpr RPMRange range1200to6000{1200, 6000};

TEST(FanTemperatureCurve, TargetIsLinearBetweenTheEndsAndAbsentForUnusableInput) {
    struct Case {
        double temperature;
        RPMRange range;
        std::optional<std::int64_t> rpm;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Temperatures are usable from 0 up to but not including 150. A range minimum of 0 and a
    // maximum above 100000 are refused, while equal ends are allowed and give that one speed.
    const Case cases[] = {
        {70, range1200to6000, 1200},
        {95, range1200to6000, 3600},
        {120, range1200to6000, 6000},
        {80, range1200to6000, 1200},
        {110, range1200to6000, 6000},
        {0, range1200to6000, 1200},
        {149.99, range1200to6000, 6000},
        {150, range1200to6000, {}},
        {-0.1, range1200to6000, {}},
        {nan, range1200to6000, {}},
        {95, RPMRange{0, 6000}, {}},
        {95, RPMRange{1, 100000}, 50001},
        {95, RPMRange{1200, 100001}, {}},
        {95, RPMRange{3000, 3000}, 3000},
        // Halves round away from zero: 1000 + 4001 * 0.5 = 3000.5.
        {95, RPMRange{1000, 5001}, 3001},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(curve80to110.targetRPM(c.temperature, c.range), c.rpm) << c.temperature;
    }
    // The two ends must differ and the source must hold more than whitespace, or there is no
    // target.
    EXPECT_FALSE((FanTemperatureCurve{"smc:TCMz", 90, 90}.targetRPM(95, range1200to6000)));
    EXPECT_FALSE((FanTemperatureCurve{" \n", 80, 110}.targetRPM(95, range1200to6000)));
    EXPECT_EQ(roundedRPM(2500.5), 2501);
    EXPECT_EQ(roundedRPM(2500.4999), 2500);
}

TEST(FanCurveController, FollowsTheWorkedExampleRiseJumpHoldAndFall) {
    FanCurveController controller(curve80to110, range1200to6000);
    std::int64_t sequence = 0;
    std::int64_t time = 1000;
    // Captures each reading at the current time, so its age is 0, and moves both the sequence and
    // the clock forward, as the controller requires.
    auto step = [&](double temperature, std::int64_t advance = 1000) {
        time += advance;
        return controller.target(temperature, ++sequence, time, time);
    };
    EXPECT_EQ(step(95), 3600);  // the first reading is not smoothed
    // The curve asks for 4400, 800 above the stored 3600. One second closes 1 - exp(-1 / 1.5),
    // about 48.7 percent, of that gap: 3600 + 389.3 = 3989.3.
    EXPECT_EQ(step(100), 3989);
    // The stored target keeps its fraction and only the answer is rounded, so rounding errors do
    // not build up over many steps.
    EXPECT_NEAR(*controller.lastTarget, 3600 + 800 * (1 - std::exp(-1 / 1.5)), 1e-9);
    EXPECT_EQ(step(111), 6000);  // full speed at once
    EXPECT_EQ(step(95), 6000);   // the fall begins and holds
    std::int64_t fallStart = time;
    EXPECT_EQ(controller.coolingSince, fallStart);
    for (int second = 1; second <= 9; ++second) EXPECT_EQ(step(95), 6000) << second;
    // 2500 ms after the previous reading and 11500 ms after the fall began: only the 1.5 s past
    // the hold count, 150 * 1.5 = 225.
    EXPECT_EQ(step(95, 2500), 5775);
    EXPECT_EQ(step(95), 5625);
    EXPECT_EQ(step(95), 5475);
    // A curve target back above the stored target ends the fall; the next fall holds again.
    EXPECT_EQ(step(109.9), 5723);
    // The curve gives 5984 at 109.9, so the rise covered 48.7 percent of the 509 RPM above 5475
    // and cleared the start of the fall.
    EXPECT_FALSE(controller.coolingSince);
    EXPECT_EQ(step(95), 5723);
    EXPECT_EQ(controller.coolingSince, time);
}

TEST(FanCurveController, AFallNeverGoesBelowTheCurve) {
    FanCurveController controller(curve80to110, range1200to6000);
    std::int64_t time = 0;
    std::optional<std::int64_t> answer = controller.target(120, 1, time, time);
    // After the 10 s hold, the 2080 RPM from 6000 down to 3920 take about 14 s at 150 RPM per
    // second, so 98 readings run well past the point where the curve must stop the fall.
    for (int sequence = 2; sequence < 100; ++sequence) {
        time += 1000;
        answer = controller.target(97, sequence, time, time);
    }
    EXPECT_EQ(answer, 3920);  // the curve target at 97 degrees
}

TEST(FanCurveController, RefusesStaleRepeatedOrUnusableReadingsWithoutChanging) {
    struct Case {
        const char* name;
        std::optional<double> temperature;
        std::int64_t sequence;
        std::int64_t capturedAt;
        std::int64_t now;
        bool answered;
    };
    // After a first accepted step with sequence 5 captured at 20000.
    const Case cases[] = {
        {"14999 ms old", 95, 6, 21000, 35999, true},
        {"15000 ms old", 95, 6, 21000, 36000, false},
        {"captured later than now", 95, 6, 21000, 20999, false},
        {"negative capture", 95, 6, -1, 21000, false},
        {"absent temperature", std::nullopt, 6, 21000, 21000, false},
        {"same sequence", 95, 5, 21000, 21000, false},
        {"older sequence", 95, 4, 21000, 21000, false},
        {"same capture, new sequence", 95, 6, 20000, 21000, false},
        {"150 degrees", 150, 6, 21000, 21000, false},
        {"below zero", -1, 6, 21000, 21000, false},
    };
    for (const auto& c : cases) {
        FanCurveController controller(curve80to110, range1200to6000);
        ASSERT_EQ(controller.target(90, 5, 20000, 20000), 2800);
        // Copied after the accepted step, so a refusal that stored a sequence, time or target
        // would show up as a difference.
        auto before = controller;
        auto answer = controller.target(c.temperature, c.sequence, c.capturedAt, c.now);
        EXPECT_EQ(answer.has_value(), c.answered) << c.name;
        if (!c.answered) {
            EXPECT_EQ(controller, before) << c.name;
        }
    }

    FanCurveController fromZero(curve80to110, range1200to6000);
    EXPECT_EQ(fromZero.target(111, 0, 0, 0), 6000);  // capture 0 is accepted; first step at full speed
    EXPECT_EQ(fromZero.lastSequence, 0);
    EXPECT_FALSE(fromZero.coolingSince);

    for (auto range : {RPMRange{0, 6000}, RPMRange{1200, 100001}}) {
        FanCurveController unusable(curve80to110, range);
        EXPECT_FALSE(unusable.target(95, 1, 0, 0));
        EXPECT_EQ(unusable.lastSequence, -1);
    }
}

TEST(FanCurveController, JustBelowFullSpeedIsSmoothedButFullSpeedJumps) {
    FanCurveController controller(curve80to110, range1200to6000);
    ASSERT_EQ(controller.target(80, 1, 0, 0), 1200);
    // The curve gives 5999.84 here, which would round to 6000, yet one second of smoothing from
    // 1200 answers only about 3536.
    auto smoothed = controller.target(109.999, 2, 1000, 1000);
    ASSERT_TRUE(smoothed);
    EXPECT_LT(*smoothed, 6000);
    EXPECT_EQ(controller.target(110, 3, 2000, 2000), 6000);
}

}  // namespace
}  // namespace pelorix
