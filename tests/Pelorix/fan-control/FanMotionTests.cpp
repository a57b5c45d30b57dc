/*
 * Checks how observed fan speeds become the turning icon: which fan is followed, how fast it
 * turns, the angle over time, the airflow marks and the tint. A motion holds the chosen fan and
 * derives turns per second and an intensity from it. A cadence anchors that motion to an instant
 * in seconds, so angle, speed and intensity can be asked for at any later instant, and a landing
 * blends from one motion to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Pelorix/fan-control/FanMotion.h"
#include "Pelorix/fan-control/FanMotionTint.h"
#include "tests/Pelorix/fan-control/FakeFanControlViewModel.h"

namespace pelorix {
namespace {

using testing::fan;

TEST(FanMotion, FollowsTheFastestFanAndKeepsTheCurrentOneOnATie) {
    EXPECT_FALSE(FanMotion::make({}, std::nullopt).fan);
    std::vector<ObservedFan> silent{fan("smc:F0", "Left", std::nullopt), fan("smc:F1", "Right", std::nullopt)};
    // Fans without a speed cannot be followed, so the result is the same as for an empty list.
    auto none = FanMotion::make(silent, std::nullopt);
    EXPECT_FALSE(none.fan);
    EXPECT_EQ(none.speed(), 0);
    EXPECT_FALSE(none.intensity());

    std::vector<ObservedFan> tied{fan("smc:F1", "Right", 3000), fan("smc:F0", "Left", 3000),
                                  fan("smc:F2", "Mid", 2000)};
    // On a tie with no current fan, smc:F0 wins although smc:F1 is listed first.
    EXPECT_EQ(FanMotion::make(tied, std::nullopt).fan->id, "smc:F0");
    EXPECT_EQ(FanMotion::make(tied, "smc:F1").fan->id, "smc:F1");
    EXPECT_EQ(FanMotion::make(tied, "smc:F2").fan->id, "smc:F0");  // not among the fastest
    tied[2].speedRPM = 3500;
    EXPECT_EQ(FanMotion::make(tied, "smc:F1").fan->id, "smc:F2");
}

TEST(FanMotion, SpeedAndIntensityFollowTheRatioToAUsableMaximum) {
    struct Case {
        std::optional<double> speed;
        std::optional<double> maximum;
        double turns;
        std::optional<double> intensity;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A turning fan makes 0.18 + 1.4 * ratio^1.6 turns per second, with the ratio capped at 1:
    // half speed gives about 0.64. A maximum must be finite, above 0 and at most 100000; otherwise
    // only the base 0.18 remains and there is no intensity. Speed 0 gives 0 turns, not the base.
    const Case cases[] = {
        {0, 6000, 0, 0},
        {6000, 6000, 1.58, 1},
        {9000, 6000, 1.58, 1},
        {3000, 6000, 0.18 + 1.4 * std::pow(0.5, 1.6), 0.5},
        {3000, std::nullopt, 0.18, std::nullopt},
        {3000, 0, 0.18, std::nullopt},
        {3000, -1, 0.18, std::nullopt},
        {3000, inf, 0.18, std::nullopt},
        {3000, nan, 0.18, std::nullopt},
        {3000, 100001, 0.18, std::nullopt},
        {3000, 100000, 0.18 + 1.4 * std::pow(0.03, 1.6), 0.03},
    };
    for (const auto& c : cases) {
        FanMotion motion{fan("smc:F0", "Fan", c.speed, 1000, c.maximum)};
        EXPECT_NEAR(motion.speed(), c.turns, 1e-12) << c.speed.value_or(-1) << "/" << c.maximum.value_or(-1);
        // Stops the test on a mismatch, because the next check dereferences the motion's
        // intensity.
        ASSERT_EQ(motion.intensity().has_value(), c.intensity.has_value());
        if (c.intensity) {
            EXPECT_NEAR(*motion.intensity(), *c.intensity, 1e-12);
        }
    }
}

TEST(FanMotionCadence, LandsInSixTenthsOfASecondWithAContinuousAngle) {
    FanMotion slow{fan("smc:F0", "Fan", 1200, 1000, 6000)};
    FanMotion fast{fan("smc:F0", "Fan", 6000, 1000, 6000)};
    auto rest = FanMotionCadence::atRest(slow, 10);
    EXPECT_EQ(rest.degrees(10), 0);
    // The angle is 0 at the anchor instant 10 and grows steadily, so two seconds add 2 * 360 *
    // speed degrees.
    EXPECT_NEAR(rest.degrees(12), 720 * slow.speed(), 1e-9);
    auto landing = rest.landing(fast, 12);

    // Before and at the start: the start state; from 0.6 s on: the target.
    for (double instant : {11.0, 12.0}) {
        EXPECT_NEAR(landing.speed(instant), slow.speed(), 1e-12);
        EXPECT_NEAR(*landing.intensity(instant), 0.2, 1e-12);
    }
    EXPECT_NEAR(landing.degrees(11), landing.startDegrees, 1e-9);
    EXPECT_NEAR(landing.speed(12.6), 1.58, 1e-12);
    EXPECT_NEAR(*landing.intensity(13), 1, 1e-12);

    // The angle changes by 360 * speed degrees per second at every instant, so it never jumps.
    for (double instant = 12.01; instant < 13.5; instant += 0.05) {
        // A central difference over one microsecond each side. Starting the loop at 12.01 keeps
        // both samples after the landing begins, since the angle is held still before 12.
        double h = 1e-6;
        double rate = (landing.degrees(instant + h) - landing.degrees(instant - h)) / (2 * h);
        EXPECT_NEAR(rate, 360 * landing.speed(instant), 1e-3) << instant;
    }
    // One second adds 568.8 degrees, more than a full turn, so the angle must keep growing rather
    // than wrap at 360.
    EXPECT_NEAR(landing.degrees(14) - landing.degrees(13), 360 * 1.58, 1e-9);
    // A second landing in the middle of the first continues from where it is.
    auto again = landing.landing(slow, 12.3);
    EXPECT_NEAR(again.degrees(12.3), landing.degrees(12.3), 1e-9);
    EXPECT_NEAR(again.speed(12.3), landing.speed(12.3), 1e-12);
}

TEST(FanMotionCadence, FramesCarryAirflowOnlyForATurningFanWithIntensity) {
    FanMotion turning{fan("smc:F0", "Fan", 3000, 1000, 6000)};
    auto cadence = FanMotionCadence::atRest(turning, 0);
    auto frame = cadence.frame(0, true);
    ASSERT_EQ(frame.airflow.size(), 3u);
    // At angle 0 the phases are 0, 1/3 and 2/3.
    EXPECT_NEAR(frame.airflow[0].start.x, 0, 1e-12);
    // Marks start at radius 12 + 3 * phase, giving 12, 13 and 14, and point 120 degrees apart. Y
    // grows downwards, so the first points straight up.
    EXPECT_NEAR(frame.airflow[0].start.y, -12, 1e-12);
    EXPECT_NEAR(frame.airflow[0].end.y, -(12 + 1.5 + 3 * 0.5), 1e-12);
    // Opacity is (1 - phase) * (0.25 + 0.65 * intensity): 0.575 for the first mark at intensity
    // 0.5 and about 0.19 for the third.
    EXPECT_NEAR(frame.airflow[0].opacity, 0.25 + 0.65 * 0.5, 1e-12);
    EXPECT_NEAR(frame.airflow[1].start.x, 13 * std::cos(M_PI / 6), 1e-12);
    EXPECT_NEAR(frame.airflow[1].start.y, 13 * std::sin(M_PI / 6), 1e-12);
    EXPECT_NEAR(frame.airflow[2].start.x, -14 * std::cos(M_PI / 6), 1e-12);
    EXPECT_NEAR(frame.airflow[2].opacity, (1 - 2.0 / 3) * (0.25 + 0.65 * 0.5), 1e-12);

    // Without animation the angle is 0 whatever the instant, but the intensity stays so the icon
    // can still be tinted.
    auto still = cadence.frame(5, false);
    EXPECT_EQ(still.degrees, 0);
    EXPECT_EQ(still.intensity, 0.5);
    EXPECT_TRUE(still.airflow.empty());

    FanMotion stopped{fan("smc:F0", "Fan", 0, 1000, 6000)};
    auto stoppedFrame = FanMotionCadence::atRest(stopped, 0).frame(3, true);
    EXPECT_EQ(stoppedFrame.degrees, 0);
    // A stopped fan with a known maximum has intensity 0, which is different from having none.
    EXPECT_EQ(stoppedFrame.intensity, 0);
    EXPECT_TRUE(stoppedFrame.airflow.empty());

    FanMotion noMaximum{fan("smc:F0", "Fan", 3000, 1000, std::nullopt)};
    auto unlimited = FanMotionCadence::atRest(noMaximum, 0).frame(2, true);
    // The fan still turns at the base rate, 129.6 degrees in two seconds, but the marks need an
    // intensity for their length and opacity.
    EXPECT_NEAR(unlimited.degrees, 360 * 0.18 * 2, 1e-9);
    EXPECT_FALSE(unlimited.intensity);
    EXPECT_TRUE(unlimited.airflow.empty());
}

TEST(FanMotionTint, DeepensWithIntensityAndHonoursContrast) {
    EXPECT_TRUE(FanMotionTint::make(std::nullopt, false, false).isSecondary);
    auto light = FanMotionTint::make(1, false, false);
    EXPECT_FALSE(light.isSecondary);
    EXPECT_NEAR(light.hue, 0.5, 1e-12);
    EXPECT_NEAR(light.saturation, 0.82, 1e-12);
    EXPECT_NEAR(light.brightness, 0.55, 1e-12);
    // Even at intensity 0, both flags together give a stronger colour than intensity 1 does with
    // both off.
    auto dark = FanMotionTint::make(0, true, true);
    EXPECT_NEAR(dark.saturation, 0.95, 1e-12);
    EXPECT_NEAR(dark.brightness, 0.88, 1e-12);
    EXPECT_EQ(airflowOpacity(0.1, true), 0.5);
    EXPECT_EQ(airflowOpacity(0.1, false), 0.1);

    FanMotion turning{fan("smc:F0", "Fan", 3000)};
    // The one combination that animates; each line below changes a single input to show that it
    // alone is enough to stop the icon.
    EXPECT_TRUE(isFanIconAnimating(true, true, false, turning));
    EXPECT_FALSE(isFanIconAnimating(false, true, false, turning));
    EXPECT_FALSE(isFanIconAnimating(true, false, false, turning));
    EXPECT_FALSE(isFanIconAnimating(true, true, true, turning));
    EXPECT_FALSE(isFanIconAnimating(true, true, false, FanMotion{}));
}

}  // namespace
}  // namespace pelorix
