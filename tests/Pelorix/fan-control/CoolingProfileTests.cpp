/*
 * Checks how observed fans become a cooling profile, which stored texts name presets, and when a
 * fan's limits give a range that can be controlled. The fans come from the shared `fan()` helper,
 * so a case states only what departs from an ordinary 1200 to 6000 RPM fan. Tables hold the
 * accepted and refused inputs, and one loop per table prints the case on failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Pelorix/fan-control/CoolingProfile.h"
#include "Pelorix/fan-control/CoolingPreset.h"
#include "tests/Pelorix/fan-control/FakeFanControlViewModel.h"

namespace pelorix {
namespace {

using testing::fan;

// Numbers the fans from zero without gaps, so ten fans run from smc:F0 to smc:F9. All have the
// default limits.
std::vector<ObservedFan> fans(int count) {
    std::vector<ObservedFan> list;
    for (int index = 0; index < count; ++index) list.push_back(fan("smc:F" + std::to_string(index), "Fan"));
    return list;
}

TEST(CoolingProfile, IsBuiltOnlyForAKnownModelAndUpToTenControllableCanonicalFans) {
    struct Case {
        const char* name;
        std::optional<std::string> model;
        std::function<void(std::vector<ObservedFan>&)> change;
        bool built;
    };
    // Each change starts from two acceptable fans, which is why `f[1]` can be used. In the last
    // case 6000.2 rounds up to 6001 and 6000.8 down to 6000, leaving no whole speed between them.
    const std::vector<Case> cases{
        {"two fans", "X1", [](auto&) {}, true},
        {"no model", std::nullopt, [](auto&) {}, false},
        {"empty model", "", [](auto&) {}, false},
        {"no fans", "X1", [](auto& f) { f.clear(); }, false},
        {"ten fans", "X1", [](auto& f) { f = fans(10); }, true},
        {"eleven fans", "X1", [](auto& f) { f = fans(10), f.push_back(fan("smc:F10", "Eleventh")); }, false},
        {"shared identifier", "X1", [](auto& f) { f[1].id = "smc:F0"; }, false},
        {"identifier smc:F10", "X1", [](auto& f) { f[1].id = "smc:F10"; }, false},
        {"minimum 0", "X1", [](auto& f) { f[1].minimumRPM = 0; }, false},
        {"maximum absent", "X1", [](auto& f) { f[1].maximumRPM.reset(); }, false},
        {"limits inside one speed", "X1", [](auto& f) { f[1].minimumRPM = 6000.2, f[1].maximumRPM = 6000.8; }, false},
    };
    for (const auto& c : cases) {
        // A fresh list per case keeps one change from reaching the next.
        auto list = fans(2);
        c.change(list);
        EXPECT_EQ(CoolingProfile::make(c.model, list).has_value(), c.built) << c.name;
    }
    // Being accepted is not enough at the upper bound: all ten fans must also have a range.
    EXPECT_EQ(CoolingProfile::make("X1", fans(10))->fanRanges.size(), 10u);
}

TEST(CoolingProfile, RoundsLimitsInwardAndCarriesTheFixedPresetCurves) {
    // Rounding inward never leaves the reported limits: 1200.4 becomes 1201 and 5999.6 becomes
    // 5999. The second fan shrinks to the single speed 6000, which still counts as a range.
    std::vector<ObservedFan> list{fan("smc:F0", "Left", 0, 1200.4, 5999.6), fan("smc:F1", "Right", 0, 5999.6, 6000.2)};
    auto profile = CoolingProfile::make("Any Model", list);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->fanRanges.at("smc:F0"), (RPMRange{1201, 5999}));
    EXPECT_EQ(profile->fanRanges.at("smc:F1"), (RPMRange{6000, 6000}));
    EXPECT_EQ(profile->sourceID, "smc:TCMz");
    EXPECT_EQ(profile->gentle, (FanTemperatureCurve{"smc:TCMz", 80, 110}));
    EXPECT_EQ(profile->aggressive, (FanTemperatureCurve{"smc:TCMz", 70, 100}));
    EXPECT_TRUE(profile->gentle.isValid());
    EXPECT_TRUE(profile->aggressive.isValid());
}

TEST(CoolingPreset, OnlyTheFiveStoredTextsNamePresets) {
    for (auto preset : allCoolingPresets) EXPECT_EQ(coolingPresetFromRaw(rawValue(preset)), preset);
    // The match is exact, so case, spacing and the empty text all matter.
    for (auto text : {"Automatic", "fullblast", "FullBlast", "full blast", "", "turbo"}) {
        EXPECT_FALSE(coolingPresetFromRaw(text)) << text;
    }
    std::vector<CoolingPreset> curved;
    for (auto preset : allCoolingPresets) {
        if (usesTemperatureCurve(preset)) curved.push_back(preset);
    }
    EXPECT_EQ(curved, (std::vector{CoolingPreset::gentle, CoolingPreset::aggressive}));
}

TEST(ObservedFan, ControllableRangeNeedsAValidFanWithLimitsInsideTheHardwareBounds) {
    struct Case {
        std::optional<double> minimum;
        std::optional<double> maximum;
        std::optional<RPMRange> range;
    };
    // 1200.4 to 1200.6 would round to 1201 to 1200, which is empty. 100000.5 is refused although
    // it would round down to 100000, so the bound applies to the unrounded limit.
    const Case cases[] = {
        {1200.4, 6000.9, RPMRange{1201, 6000}},
        {1200.4, 1200.6, std::nullopt},
        {1, 100000, RPMRange{1, 100000}},
        {1, 100000.5, std::nullopt},
        {0, 6000, std::nullopt},
        {1200, 1000, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {-5, 6000, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fan("smc:F0", "Fan", 1000, c.minimum, c.maximum).controllableRPMRange(), c.range)
            << c.minimum.value_or(-1) << " " << c.maximum.value_or(-1);
    }
    // A blank name makes a fan invalid, while missing speed and limits do not; such a fan merely
    // has no controllable range.
    EXPECT_FALSE(fan("smc:F0", "  ").isValid());
    EXPECT_TRUE(fan("smc:F0", "Fan", std::nullopt, std::nullopt, std::nullopt).isValid());
}

}  // namespace
}  // namespace pelorix
